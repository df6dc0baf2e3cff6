/*
 * Two EvalSpinBox fields edit one QPointF. An edit in either field emits valueChanged with the
 * whole point, while setValue silences the per-field signals through the setting flag and emits at
 * most once.
 */
#include "QPointEdit.h"

#include "EvalSpinBox.h"

#include <QHBoxLayout>
#include <QLabel>

QPointEdit::QPointEdit(QWidget* parent) : QWidget(parent), x(new EvalSpinBox), y(new EvalSpinBox)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("x")));
    layout->addWidget(x, 1);
    layout->addWidget(new QLabel(tr("y")));
    layout->addWidget(y, 1);
    for (QDoubleSpinBox* field : {x, y}) {
        // A wide range, so negative and large coordinates are not clamped.
        field->setRange(-1e9, 1e9);
        connect(field, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            if (!setting)
                emit valueChanged(value());
        });
    }
}

QPointF QPointEdit::value() const
{
    return QPointF(x->value(), y->value());
}

int QPointEdit::decimals() const
{
    return x->decimals();
}

void QPointEdit::setDecimals(int decimals)
{
    x->setDecimals(decimals);
    y->setDecimals(decimals);
}

void QPointEdit::setValue(const QPointF& value)
{
    const QPointF before = this->value();
    setting = true;
    x->setValue(value.x());
    y->setValue(value.y());
    setting = false;
    // Compared after both fields are set, so clamping or rounding to the decimals decides whether
    // anything changed.
    if (this->value() != before)
        emit valueChanged(this->value());
}
