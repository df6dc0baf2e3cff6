/*
 * Builds an IPv4 editor from four line edits joined by dot labels, each limited to 0–255 by a
 * validator. An event filter on every field turns a dot or an empty-field backspace into a move
 * between fields, and a third digit also moves on. IP() joins the fields, and setIP checks a whole
 * address before writing any field. Both edits and setIP emit valueChanged.
 */
#include "QIPEdit.h"

#include "DisplayScale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>

QIPEdit::QIPEdit(QWidget* parent, const QString& ip) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // 0 to 255; a number that cannot become one of those is refused while typing.
    const QRegularExpression octet(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]"));
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral(".")));
        fields[i] = new QLineEdit;
        fields[i]->setValidator(new QRegularExpressionValidator(octet, fields[i]));
        fields[i]->setAlignment(Qt::AlignCenter);
        fields[i]->setMaxLength(3);
        fields[i]->setMinimumHeight(2 * fontHeight(this));
        fields[i]->setMinimumWidth(fields[i]->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        fields[i]->installEventFilter(this);
        layout->addWidget(fields[i], 1);
        // i is captured by value, so each lambda reports its own field.
        connect(fields[i], &QLineEdit::textEdited, this, [this, i] { fieldEdited(i); });
    }
    // Focus given to the widget goes to the first field.
    setFocusProxy(fields[0]);
    setIP(ip);
}

QString QIPEdit::IP() const
{
    bool allEmpty = true;
    QStringList parts;
    for (QLineEdit* field : fields) {
        allEmpty = allEmpty && field->text().isEmpty();
        parts.append(QString::number(field->text().toInt()));
    }
    return allEmpty ? QString() : parts.join('.');
}

void QIPEdit::setIP(const QString& ip)
{
    const QStringList parts = ip.trimmed().split('.');
    QStringList numbers;
    if (!ip.trimmed().isEmpty()) {
        if (parts.size() != 4)
            return;
        for (const QString& part : parts) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 0 || n > 255)
                return;
            numbers.append(QString::number(n));
        }
    }
    // Comparing before and after keeps a repeated address from emitting. Empty numbers clear every
    // field.
    const QString before = IP();
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(numbers.isEmpty() ? QString() : numbers.at(i));
    if (IP() != before)
        emit valueChanged(IP());
}

bool QIPEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < 4; ++i) {
            if (watched != fields[i])
                continue;
            if ((key->text() == QLatin1String(".") || key->key() == Qt::Key_Period) && i < 3) {
                fields[i + 1]->setFocus();
                fields[i + 1]->selectAll();
                // Consuming the key keeps the dot out of the field. In the last field the dot
                // passes on, and the validator refuses it.
                return true;
            }
            // Backspace in an empty field goes back to the one before.
            if (key->key() == Qt::Key_Backspace && fields[i]->text().isEmpty() && i > 0) {
                fields[i - 1]->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QIPEdit::fieldEdited(int index)
{
    // The next field's text is selected so that typing replaces it. In the last field, focus
    // stays.
    if (fields[index]->text().size() == 3 && index < 3) {
        fields[index + 1]->setFocus();
        fields[index + 1]->selectAll();
    }
    // Unlike setIP, every edit emits, without comparing to the previous address.
    emit valueChanged(IP());
}
