/*
 * Four EvalSpinBox fields in a two-by-two grid edit one QRectF. A user edit emits valueChanged
 * with the whole rectangle, while setValue sets every field under the setting flag and emits once,
 * only if the result differs.
 */
#include "QRectEdit.h"

#include "EvalSpinBox.h"

#include <QGridLayout>
#include <QLabel>

QRectEdit::QRectEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString names[4] = {tr("x"), tr("y"), tr("width"), tr("height")};
    for (int i = 0; i < 4; ++i) {
        fields[i] = new EvalSpinBox;
        fields[i]->setRange(-1e9, 1e9);
        // Field i goes to row i / 2 and label column (i % 2) * 2: x and y on row 0, width and
        // height on row 1, labels in columns 0 and 2, fields in 1 and 3.
        layout->addWidget(new QLabel(names[i]), i / 2, (i % 2) * 2);
        layout->addWidget(fields[i], i / 2, (i % 2) * 2 + 1);
        connect(fields[i], qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            if (!setting)
                emit valueChanged(value());
        });
    }
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
}

QRectF QRectEdit::value() const
{
    return QRectF(fields[0]->value(), fields[1]->value(), fields[2]->value(), fields[3]->value());
}

int QRectEdit::decimals() const
{
    return fields[0]->decimals();
}

void QRectEdit::setDecimals(int decimals)
{
    for (QDoubleSpinBox* field : fields)
        field->setDecimals(decimals);
}

void QRectEdit::setValue(const QRectF& value)
{
    const QRectF before = this->value();
    setting = true;
    fields[0]->setValue(value.x());
    fields[1]->setValue(value.y());
    fields[2]->setValue(value.width());
    fields[3]->setValue(value.height());
    setting = false;
    if (this->value() != before)
        emit valueChanged(this->value());
}
