/*
 * Couples a TouchSlider of 1000 positions to a QDoubleSpinBox that holds the real value, range,
 * step and decimals. The spin box is the single source: its change moves the slider through
 * showOnSlider and emits valueChanged. A slider move computes a value and sets it on the spin box
 * with the slider's signals blocked. The range setters place the slider again.
 */
#include "SpinSlider.h"

#include "DisplayScale.h"
#include "TouchSlider.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {
// Slider positions across the range: fine enough for a finger, independent of the step.
const int sliderSteps = 1000;
} // namespace

SpinSlider::SpinSlider(QWidget* parent) : QWidget(parent), slider(new TouchSlider), spin(new QDoubleSpinBox)
{
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(spin);
    slider->setRange(0, sliderSteps);
    spin->setMinimumHeight(2 * fontHeight(this));
    spin->setRange(0.0, 100.0);
    // Typed digits emit only on Enter or loss of focus, not on every keystroke.
    spin->setKeyboardTracking(false);
    setFocusProxy(spin);

    connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        showOnSlider();
        emit valueChanged(v);
    });
    connect(slider, &QSlider::valueChanged, this, [this](int position) {
        // Example: range 0 to 50 and position 250 give 12.5; the product is a double, so the
        // division does not truncate.
        const double v = minimum() + (maximum() - minimum()) * position / sliderSteps;
        // The spin box rounds to its decimals; the slider stays where the finger put it.
        const QSignalBlocker blocker(slider);
        spin->setValue(v);
    });
    showOnSlider();
}

double SpinSlider::value() const
{
    return spin->value();
}

double SpinSlider::minimum() const
{
    return spin->minimum();
}

void SpinSlider::setMinimum(double minimum)
{
    spin->setMinimum(minimum);
    showOnSlider();
}

double SpinSlider::maximum() const
{
    return spin->maximum();
}

void SpinSlider::setMaximum(double maximum)
{
    spin->setMaximum(maximum);
    showOnSlider();
}

double SpinSlider::singleStep() const
{
    return spin->singleStep();
}

void SpinSlider::setSingleStep(double step)
{
    spin->setSingleStep(step);
}

int SpinSlider::decimals() const
{
    return spin->decimals();
}

void SpinSlider::setDecimals(int decimals)
{
    spin->setDecimals(decimals);
}

Qt::Orientation SpinSlider::orientation() const
{
    return slider->orientation();
}

void SpinSlider::setOrientation(Qt::Orientation orientation)
{
    slider->setOrientation(orientation);
    static_cast<QBoxLayout*>(layout())->setDirection(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight
                                                                                   : QBoxLayout::BottomToTop);
}

void SpinSlider::setValue(double value)
{
    spin->setValue(value);
}

void SpinSlider::showOnSlider()
{
    const double span = maximum() - minimum();
    // Example: range 10 to 20 and value 12.5 give position 250; an empty or inverted span puts the
    // slider at 0.
    const int position = span > 0.0 ? int(std::lround((value() - minimum()) / span * sliderSteps)) : 0;
    // Blocked so that placing the slider does not feed back into the spin box and round the value
    // again.
    const QSignalBlocker blocker(slider);
    slider->setValue(position);
}
