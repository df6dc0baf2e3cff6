/*
 * Thermometer widget whose value is limited to the graduated range [gradMinimum, gradMaximum].
 * Every change animates the h__anim property from the shown value to the new one over 200 ms. Each
 * animation step stores the shown value, recolours the column from where it falls in [minimum,
 * maximum], and repaints. The geometry comes from the widget's size alone. The outline path built
 * on resize is used to fill the liquid and the glass and to draw the border, and presses map a row
 * back to a value on the same scale that is drawn.
 */
#include "ZVKThermometer.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// Maps the value to u in [-1, 1]: cold at -1, warm at 1. The square root makes the colour leave
// grey quickly. With the defaults -30 and 30, a value of 15 gives u = 0.5, x ≈ -0.707 and s ≈
// 0.444, so saturation 204 and brightness 198. The midpoint gives s = 1, a grey of brightness 127.
QColor colorFor(double value, double minimum, double maximum)
{
    const double t = (value - minimum) / (maximum - minimum);
    double u = 2 * t - 1;
    // NaN only arises as 0/0, when both bounds equal the value; that case is shown warm. Equal
    // bounds with another value give an infinite u, which the bound below brings back to ±1.
    if (std::isnan(u))
        u = 1;
    u = qBound(-1.0, u, 1.0);
    const int hue = u < 0 ? 200 : 20;
    const double x = u < 0 ? std::sqrt(-u) : -std::sqrt(u);
    // cos(πx/2) is sin(π(x/2 + 1/2)), without the rounding that would keep the cold end off 255.
    const double s = std::cos(M_PI * x / 2);
    return QColor::fromHsv(hue, int((1 - s * s) * 255), int((1 - s / 2) * 255), 255);
}

} // namespace

ZVKThermometer::ZVKThermometer(QWidget* parent) : QWidget(parent)
{
    animation.setTargetObject(this);
    animation.setPropertyName("h__anim");
    animation.setDuration(200);
    animation.setEasingCurve(QEasingCurve::OutQuad);
    // Equal to the initial value, so this returns at once; the next line sets the first colour.
    setValue(0);
    updateColor();
}

QSize ZVKThermometer::sizeHint() const
{
    return QSize(120, 300);
}

QSize ZVKThermometer::minimumSizeHint() const
{
    return QSize(30, 60);
}

void ZVKThermometer::s_anim(double v)
{
    m_shownValue = v;
    updateColor();
}

void ZVKThermometer::enable()
{
    setEnabled(true);
}

void ZVKThermometer::disable()
{
    setEnabled(false);
}

void ZVKThermometer::setReadOnly(bool y)
{
    m_readOnly = y;
}

void ZVKThermometer::setValue(double v)
{
    // Written so that a scale whose minimum exceeds its maximum yields the minimum.
    const double limited = qMax(m_gradMinimum, qMin(v, m_gradMaximum));
    if (limited == m_value)
        return;
    m_value = limited;
    // Colours from the shown value, not the new one, so the colour follows the column while it
    // animates.
    updateColor();
    emit valueChanged(limited);
    // The new animation starts from wherever the column is, so a change during an animation
    // continues without a jump.
    animation.stop();
    animation.setStartValue(float(m_shownValue));
    animation.setEndValue(float(m_value));
    animation.start();
}

void ZVKThermometer::setMinimum(double v)
{
    if (v == m_minimum)
        return;
    // Moves only the colour range; the value is not limited by it.
    m_minimum = v;
    updateColor();
}

void ZVKThermometer::setMaximum(double v)
{
    if (v == m_maximum)
        return;
    m_maximum = v;
    updateColor();
}

void ZVKThermometer::setGradMinimum(double v)
{
    if (v == m_gradMinimum)
        return;
    m_gradMinimum = v;
    updateColor();
    // Limits the old value to the new scale. It emits valueChanged only if that moves the value.
    setValue(m_value);
}

void ZVKThermometer::setGradMaximum(double v)
{
    if (v == m_gradMaximum)
        return;
    m_gradMaximum = v;
    updateColor();
    setValue(m_value);
}

void ZVKThermometer::updateColor()
{
    m_columnColor = colorFor(m_shownValue, m_minimum, m_maximum);
    update();
}

ZVKThermometer::Geometry ZVKThermometer::geometry() const
{
    const float w = width();
    const float h = height();
    // The divisor falls as the widget gets taller: at 120x300 it is 7 - 2.5 = 4.5. That gives a
    // bulb radius of 26.7, a tube half width of 13.3, a scale length of 233.3 and an origin at
    // (60, 273.3). From h/w = 5 upward the bulb fills the width.
    const float q = qBound(2.0f, 7 - h / w, 7.0f);
    Geometry g;
    g.bulbRadius = qMin(w, h) / q;
    g.tubeHalfWidth = g.bulbRadius / 2;
    g.scaleLength = h - 2.5f * g.bulbRadius;
    g.penWidth = qMax(g.tubeHalfWidth / 25, 1.0f);
    g.origin = QPointF(w / 2, h - g.bulbRadius);
    return g;
}

void ZVKThermometer::resizeEvent(QResizeEvent*)
{
    const Geometry g = geometry();
    const float r = g.bulbRadius;
    const float w = g.tubeHalfWidth;
    const float h = height();
    QPainterPath bulb, top, tube;
    // Coordinates relative to the bulb's centre. The tube's top at -h + 1.5r is r/2 below the
    // widget's top, and the bulb is drawn 3 px inside its radius.
    bulb.addEllipse(QPointF(0, 0), r - 3, r - 3);
    top.addEllipse(QPointF(0, -h + 1.5f * r + 3), w, w);
    tube.addRect(QRectF(QPointF(-w, -h + 1.5f * r), QPointF(w, 3 - w)));
    m_shape = bulb.united(top).united(tube);
}

void ZVKThermometer::paintEvent(QPaintEvent* e)
{
    const Geometry g = geometry();
    const float r = g.bulbRadius;
    const float w = g.tubeHalfWidth;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(g.origin);

    // With no room for a scale only the outline is drawn.
    if (g.scaleLength > 5) {
        const float t = float((m_shownValue - m_gradMinimum) / (m_gradMaximum - m_gradMinimum));
        float level = t * g.scaleLength;
        // Equal graduated limits give NaN or an infinite t; the column is shown full.
        if (t >= 1 || std::isnan(t))
            level = g.scaleLength;
        else if (t < 0)
            level = 0;
        const int left = int(-r);
        const int right = int(r);
        const int liquidTop = int(-r - level);

        // Clips to the column from the liquid's top down to the bulb's bottom. The shape is then
        // filled with a white focal highlight that fades to the column colour.
        p.setClipRect(QRectF(QPointF(left, liquidTop), QPointF(right, int(r))));
        QRadialGradient liquid(QPointF(0, 0), r, QPointF(-w / 1.5, w / 1.5));
        liquid.setColorAt(0, Qt::white);
        liquid.setColorAt(1, isEnabled() ? m_columnColor : palette().color(QPalette::Disabled, QPalette::Highlight));
        p.fillPath(m_shape, liquid);

        // Above the liquid the empty tube gets a white-to-transparent sheen across its width.
        p.setClipRect(QRectF(QPointF(left, liquidTop - height()), QPointF(right, liquidTop)));
        QLinearGradient glass(QPointF(-w, 0), QPointF(w, 0));
        glass.setColorAt(0, Qt::white);
        glass.setColorAt(1, Qt::transparent);
        p.fillPath(m_shape, glass);

        p.setClipping(false);
        // Places drawScale's zero row at the bulb's top, where a level of 0 begins.
        p.translate(0, -r);
        drawScale(p, g, e->rect());
        p.translate(0, r);
    }

    // Drawn last so the border lies over the liquid and the sheen.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink(), g.penWidth, Qt::SolidLine));
    p.drawPath(m_shape);
}

// Disabled, the gauge takes its colours from the palette's disabled group, as Qt's own widgets do.
QColor ZVKThermometer::ink() const
{
    return isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
}

// Ticks from the scale's lower end (at the origin) upward: numbers every 10, medium ticks every 5.
void ZVKThermometer::drawScale(QPainter& p, const Geometry& g, const QRect& exposed)
{
    const float w = g.tubeHalfWidth;
    const float length = g.scaleLength;
    QFont font;
    // At 120x300 this is min(58, 6.7), so 6 px.
    font.setPixelSize(qMax(1, int(qMin(length / 4, w / 2))));
    p.setFont(font);
    const int digitHeight = p.fontMetrics().boundingRect(QStringLiteral("0")).height();

    const double first = std::trunc(m_gradMinimum);
    const double last = std::trunc(m_gradMaximum);
    const double span = m_gradMaximum - m_gradMinimum;
    if (!std::isfinite(first) || !std::isfinite(last) || !(span > 0))
        return;
    // One tick per unit, unless they would lie closer than a quarter pixel: then one per 10, 100, ...
    // units, so a scale from a server of any width is drawn in bounded time.
    double unit = 1;
    // A range of 1e6 on a 233 px scale stops at unit 10000: 100 ticks, at most four per pixel.
    while ((last - first) / unit > 4 * length)
        unit *= 10;
    // The scale's values at the exposed rows, a number's height to spare above and below: a tall widget
    // draws what it shows, not its whole length.
    const double scaleTop = g.origin.y() - g.bulbRadius - length;
    const double rowToValue = span / length;
    const double low = qMax(first, m_gradMaximum - (exposed.bottom() + digitHeight - scaleTop) * rowToValue);
    const double high = qMin(last, m_gradMaximum - (exposed.top() - digitHeight - scaleTop) * rowToValue);
    // The first multiple of unit at or above low; count is how many multiples fit up to high.
    const double start = std::ceil(low / unit) * unit;
    const int count = high < start ? 0 : int(std::floor((high - start) / unit)) + 1;
    for (int j = 0; j < count; ++j) {
        const double i = start + j * unit;
        const int y = int(-(i - m_gradMinimum) / span * length);
        // The tick's index in units: every tenth is a long labelled tick and every fifth a medium
        // one. With unit 10 the labels fall on multiples of 100.
        const double steps = std::round(i / unit);
        if (std::fmod(steps, 10) == 0) {
            p.setPen(QPen(ink(), g.penWidth));
            p.drawLine(int(-w), y, int(-w / 4), y);
            // Centred on the tube's axis, lowered by a quarter of a digit's height to sit on its
            // tick.
            p.drawText(QPointF(0, int(-(i - m_gradMinimum) / span * length + digitHeight / 4.0)),
                       QString::number(i, 'f', 0));
        } else if (std::fmod(steps, 5) == 0) {
            p.setPen(QPen(ink(), g.penWidth / 1.5));
            p.drawLine(int(-w), y, int(-w / 2), y);
        } else {
            p.setPen(QPen(ink(), g.penWidth / 2));
            p.drawLine(int(-w), y, int(-w / 1.25), y);
        }
    }
}

void ZVKThermometer::mousePressEvent(QMouseEvent* e)
{
    // A press alone sets the value, without waiting for a move.
    mouseMoveEvent(e);
}

void ZVKThermometer::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::NoButton || m_readOnly)
        return;
    const Geometry g = geometry();
    if (g.scaleLength <= 5)
        return;
    // Row r/2 maps to gradMaximum and row r/2 + scaleLength to gradMinimum, the same rows
    // drawScale uses. At 120x300 row 130 gives f = 0.5, so the value 0; rows outside are limited
    // by setValue.
    const float f = 1 - (e->pos().y() - g.bulbRadius / 2) / g.scaleLength;
    setValue(f * (m_gradMaximum - m_gradMinimum) + m_gradMinimum);
}
