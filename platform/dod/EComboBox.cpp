#include "EComboBox.h"

#include "DisplayScale.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

EComboBox::EComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    auto* filter = new QCompleter(model(), this);
    filter->setCaseSensitivity(Qt::CaseInsensitive);
    filter->setFilterMode(Qt::MatchContains);
    filter->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(filter);
    connect(filter, qOverload<const QString&>(&QCompleter::activated), this, &EComboBox::chooseFiltered);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { chooseFiltered(lineEdit()->text()); });
    filter->popup()->installEventFilter(this);
}

bool EComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Enter while the list of matches shows but none is picked: the typed text decides, as without the list.
    if (completer() && watched == completer()->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !completer()->popup()->currentIndex().isValid()) {
            completer()->popup()->hide();
            chooseFiltered(lineEdit()->text());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

QSize EComboBox::minimumSizeHint() const
{
    const QSize base = QComboBox::minimumSizeHint();
    return QSize(base.width(), qMax(base.height(), 2 * fontHeight(this)));
}

void EComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // currentText() of an editable box is the typed text; the item is what is shown again.
    if (lineEdit() && lineEdit()->text() != itemText(currentIndex()))
        lineEdit()->setText(itemText(currentIndex()));
}

void EComboBox::chooseFiltered(const QString& text)
{
    int index = findText(text, Qt::MatchFixedString);
    // Enter on a part of one item's text picks that item when it is the only one that matches.
    if (index < 0) {
        const QList<int> matches = [&] {
            QList<int> found;
            for (int i = 0; i < count(); ++i) {
                if (itemText(i).contains(text, Qt::CaseInsensitive))
                    found.append(i);
            }
            return found;
        }();
        if (matches.size() == 1)
            index = matches.first();
    }
    if (index >= 0)
        setCurrentIndex(index);
    // After the completer's own handling of the same key, which puts the typed text back.
    QMetaObject::invokeMethod(
        this, [this] { lineEdit()->setText(itemText(currentIndex())); }, Qt::QueuedConnection);
}
