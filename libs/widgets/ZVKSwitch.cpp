/*
 * Draws a two-state switch as a bar with a knob, either one slanted knob that slides end to end or
 * two half-knobs that meet in the middle. Two property animations, knob and colour, move positions
 * where 0 is the checked end and 1 the unchecked end; painting blends the knob's corners and the
 * colours by these positions through the colour operators. A press inside the bar either becomes a
 * click, toggled by the button base through nextCheckState, or after a short move a drag that sets
 * the knob directly and decides the state on release. Programmatic changes come through
 * checkStateSet, so every state change restarts both animations.
 */
#include "ZVKSwitch.h"

#include "DisplayScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

// A channel after scaling, or -1 when it leaves 0..255 (NaN included).
int scaledChannel(double v)
{
    // Truncates toward zero: 255.9 gives 255 and -0.5 gives 0. NaN fails both comparisons.
    return v > -1.0 && v < 256.0 ? int(v) : -1;
}

// Every channel through one scaling; invalid when any channel leaves 0..255.
template <typename Scale>
QColor scaled(const QColor& c, Scale scale)
{
    const int r = scaledChannel(scale(c.red()));
    const int g = scaledChannel(scale(c.green()));
    const int b = scaledChannel(scale(c.blue()));
    const int a = scaledChannel(scale(c.alpha()));
    if (r < 0 || g < 0 || b < 0 || a < 0)
        return QColor();
    return QColor(r, g, b, a);
}

// Knob corners in units of the knob's half-size: the shape at the on end (t = 0) and at the off end
// (t = 1); drawn shapes blend the two.
struct KnobShape {
    QPointF on[4];
    QPointF off[4];
};

// The one-sided knob's straight side lies against the end of the bar it sits at and its slant faces the
// middle, so that at either end the whole knob stays on the bar.
const KnobShape oneSideHorizontal{{{-2.5, -1}, {-1, 1}, {1, 1}, {1, -1}}, {{-1, -1}, {-1, 1}, {2.5, 1}, {1, -1}}};
const KnobShape oneSideVertical{{{-1, -1}, {-1, 1}, {1, 2.5}, {1, -1}}, {{-1, -2.5}, {-1, 1}, {1, 1}, {1, -1}}};
const KnobShape centerHorizontal{{{-1, -1}, {-1, 1}, {0.8, 1}, {0.125, -1}}, {{-1, -1}, {-1, 1}, {0, 1}, {0, -1}}};
const KnobShape centerVertical{{{-1, -0.8}, {-1, 1}, {1, 1}, {1, -0.125}}, {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}}};

QPolygonF knobPolygon(const KnobShape& shape, double t, double halfSize, QPointF shift)
{
    QPolygonF polygon;
    for (int i = 0; i < 4; ++i)
        polygon << (shape.on[i] * (1 - t) + shape.off[i] * t) * halfSize + shift;
    return polygon;
}

} // namespace

// Channels add and saturate at 255, so blends whose weights sum to 1 stay in range.
QColor operator+(const QColor& a, const QColor& b)
{
    return QColor(qMin(255, a.red() + b.red()), qMin(255, a.green() + b.green()), qMin(255, a.blue() + b.blue()),
                  qMin(255, a.alpha() + b.alpha()));
}

QColor operator*(const QColor& c, double factor)
{
    // Example: a channel of 200 times 0.4 is 80.
    return scaled(c, [factor](int channel) { return channel * factor; });
}

// Divided, not multiplied by the reciprocal, so that exact divisions stay exact (98 / 49 is 2, not 1.99...).
QColor operator/(const QColor& c, double divisor)
{
    return scaled(c, [divisor](int channel) { return channel / divisor; });
}

ZVKSwitch::ZVKSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // Checkable so that clicks toggle; both animations take 200 ms with an ease-in-out curve.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCheckable(true);
    m_knobAnimation.setTargetObject(this);
    m_knobAnimation.setPropertyName("h__anim");
    m_colorAnimation.setTargetObject(this);
    m_colorAnimation.setPropertyName("h__anim_s");
    for (QPropertyAnimation* animation : {&m_knobAnimation, &m_colorAnimation}) {
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
}

QSize ZVKSwitch::sizeHint() const
{
    // scale comes with server forms: a hint past the largest widget, or below nothing, is held there.
    const double height = fontHeight() * m_scale * 1.25;
    // Example: a height of 20 gives 60 by 24 horizontally. The cap at a third keeps 3 * h within
    // the widget maximum, and NaN fails the test and gives 0.
    const int h = height > 0 ? int(qMin(height, double(QWIDGETSIZE_MAX / 3))) : 0;
    return m_orientation == Qt::Horizontal ? QSize(3 * h, h + 4) : QSize(h + 4, 3 * h);
}

QSize ZVKSwitch::minimumSizeHint() const
{
    const int m = qRound(10 * appScale());
    return QSize(m, m);
}

void ZVKSwitch::enable()
{
    setEnabled(true);
}

void ZVKSwitch::disable()
{
    setEnabled(false);
}

void ZVKSwitch::setReadOnly(bool yes)
{
    // Only stored; the mouse handlers and nextCheckState read it.
    m_readOnly = yes;
}

void ZVKSwitch::setInvertedAppearance(bool yes)
{
    m_invertedAppearance = yes;
    update();
}

void ZVKSwitch::setOrientation(Qt::Orientation o)
{
    m_orientation = o;
    update();
}

void ZVKSwitch::setSwitchStyle(ZVKSwitch::SwitchStyle s)
{
    m_switchStyle = s;
    update();
}

void ZVKSwitch::setOn()
{
    setChecked(true);
}

void ZVKSwitch::setOff()
{
    setChecked(false);
}

void ZVKSwitch::setFillColor(QColor c)
{
    m_fillColor = c;
    update();
}

void ZVKSwitch::setBackColor(QColor c)
{
    m_backColor = c;
    update();
}

void ZVKSwitch::setScale(double s)
{
    m_scale = s;
    // The size hint depends on the scale, so layouts must ask again.
    updateGeometry();
}

void ZVKSwitch::s_anim(float value)
{
    m_knobPosition = value;
    update();
}

void ZVKSwitch::s_anim_s(float value)
{
    m_colorPosition = value;
    update();
}

// Both animations restart from the current positions, so a toggle during an animation turns back
// from where the knob is instead of jumping.
void ZVKSwitch::animate()
{
    const float target = isChecked() ? 0.0f : 1.0f;
    m_knobAnimation.stop();
    m_knobAnimation.setStartValue(m_knobPosition);
    m_knobAnimation.setEndValue(target);
    m_knobAnimation.start();
    m_colorAnimation.stop();
    m_colorAnimation.setStartValue(m_colorPosition);
    m_colorAnimation.setEndValue(target);
    m_colorAnimation.start();
}

void ZVKSwitch::checkStateSet()
{
    // Reached when setChecked changes the state from code, so setOn and setOff animate too.
    QAbstractButton::checkStateSet();
    animate();
}

void ZVKSwitch::nextCheckState()
{
    // Read-only, a click leaves the state as it is.
    if (m_readOnly)
        return;
    QAbstractButton::nextCheckState();
    animate();
}

double ZVKSwitch::barLength() const
{
    // The bar keeps a 3:1 shape: a 300 by 40 horizontal widget gives a length of 120.
    return m_orientation == Qt::Horizontal ? qMin(double(width()), 3.0 * height())
                                           : qMin(double(height()), 3.0 * width());
}

QRectF ZVKSwitch::inputBar() const
{
    const double length = barLength();
    const double thickness = length / 3;
    if (m_orientation == Qt::Horizontal)
        return QRectF((width() - length) / 2, (height() - thickness) / 2, length, thickness);
    return QRectF((width() - thickness) / 2, (height() - length) / 2, thickness, length);
}

void ZVKSwitch::paintEvent(QPaintEvent*)
{
    if (width() <= 1 || height() <= 1)
        return;
    const bool horizontal = m_orientation == Qt::Horizontal;
    const double length = barLength();
    // Half the bar, less a small margin so the outline fits inside the widget.
    const double half = length / 2 - length / 80;
    const double thick = half / 3;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);

    // Disabled, the switch takes its colours from the palette's disabled group, as Qt's own widgets do.
    const bool enabled = isEnabled();
    const QPalette& pal = palette();
    const QColor fill = enabled ? m_fillColor : pal.color(QPalette::Disabled, QPalette::Highlight);
    const QColor back = enabled ? m_backColor : pal.color(QPalette::Disabled, QPalette::Button);
    const QColor outline = enabled ? QColor(Qt::darkGray) : pal.color(QPalette::Disabled, QPalette::Mid);

    // Colour position 0 gives 0.4 fill and 0.6 back; position 1 gives back only.
    const double f = 0.6 + 0.4 * m_colorPosition;
    p.setPen(QPen(outline, qMax(1.0, half / 40)));
    p.setBrush(fill * (1 - f) + back * f);
    p.drawRect(horizontal ? QRectF(QPointF(-half, -thick), QPointF(half, thick))
                          : QRectF(QPointF(-thick, -half), QPointF(thick, half)));

    // The square root moves the knob colour toward the back colour quickly near the checked end:
    // position 0.25 gives 0.5.
    const double r = std::sqrt(m_knobPosition);
    const QColor knobColor = fill * (1 - r) + back.darker(120) * r;
    p.setPen(QPen(knobColor.darker(200), qMax(1.0, half / 120)));
    p.setBrush(knobColor);

    const double t = m_invertedAppearance ? 1 - m_knobPosition : m_knobPosition;
    const double knobHalf = thick / 1.1;
    if (m_switchStyle == OneSide) {
        // At t 0 the knob sits at the right end horizontally and at the top vertically; at t 1 it
        // sits at the opposite end.
        const QPointF shift =
            horizontal ? QPointF(2 * (thick - half) * (t - 0.5), 0) : QPointF(0, 2 * (half - thick) * (t - 0.5));
        p.drawPolygon(knobPolygon(horizontal ? oneSideHorizontal : oneSideVertical, t, knobHalf, shift),
                      Qt::OddEvenFill);
        return;
    }
    // Two half-knobs, the second the first turned about the centre: they meet in the middle when on.
    const QPointF shift = horizontal ? QPointF((thick - half) * t, 0) : QPointF(0, (half - thick) * t);
    const QPolygonF halfKnob = knobPolygon(horizontal ? centerHorizontal : centerVertical, t, knobHalf, shift);
    p.drawPolygon(halfKnob, Qt::OddEvenFill);
    p.rotate(180);
    p.drawPolygon(halfKnob, Qt::OddEvenFill);
}

void ZVKSwitch::mousePressEvent(QMouseEvent* e)
{
    // Reset on every press; only a press inside the bar may start a drag or a release.
    m_pressedInside = false;
    if (m_readOnly) {
        m_dragging = false;
        QAbstractButton::mousePressEvent(e);
        return;
    }
    // Stopped so that a drag starts from the knob's current place; the colour animation keeps
    // running.
    m_knobAnimation.stop();
    if (width() <= 1 || height() <= 1) {
        e->ignore();
        return;
    }
    if (!inputBar().contains(e->localPos())) {
        // The knob was just stopped, so animate sends it back to its state; the ignored event
        // never presses the button.
        animate();
        e->ignore();
        return;
    }
    m_pressedInside = true;
    m_lastPos = e->pos();
    // In Center style the two halves move in mirrored directions, so the half first pressed
    // decides the drag's sign.
    if (m_switchStyle == Center)
        m_pressedFirstHalf = m_orientation == Qt::Horizontal ? e->pos().x() < width() / 2 : e->pos().y() < height() / 2;
    m_dragging = false;
    QAbstractButton::mousePressEvent(e);
}

void ZVKSwitch::mouseMoveEvent(QMouseEvent* e)
{
    if (m_readOnly) {
        QAbstractButton::mouseMoveEvent(e);
        return;
    }
    if (width() < 2 || height() < 2 || !m_pressedInside)
        return;
    const QPoint pos = e->pos();
    // The sign makes a drag toward the checked end lower the position, or raise it when the
    // appearance is inverted.
    const QPoint step = m_invertedAppearance ? pos - m_lastPos : m_lastPos - pos;
    if (!m_dragging) {
        // A drag starts only after a move longer than the platform's drag distance; that first
        // move is not applied to the knob.
        if (step.manhattanLength() > QApplication::startDragDistance()) {
            m_dragging = true;
            m_lastPos = pos;
        }
    } else {
        const bool horizontal = m_orientation == Qt::Horizontal;
        const double length = barLength();
        double moved = m_knobPosition;
        if (m_switchStyle == OneSide) {
            // A drag of half the bar's length moves the knob from end to end; in Center style a
            // quarter does.
            moved += horizontal ? 2.0 * step.x() / length : -2.0 * step.y() / length;
        } else {
            const double delta = 4.0 * (horizontal ? step.x() : step.y()) / length;
            moved += m_pressedFirstHalf ? delta : -delta;
        }
        m_knobPosition = float(qBound(0.0, moved, 1.0));
        m_lastPos = pos;
        update();
    }
    // The button still receives the move, so it can keep its pressed state up to date.
    QAbstractButton::mouseMoveEvent(e);
}

void ZVKSwitch::mouseReleaseEvent(QMouseEvent* e)
{
    // Neither path hands the release to the button, which would otherwise stay down and report a
    // release later, at the next focus loss or disabling; setDown(false) emits nothing.
    if (m_readOnly) {
        setDown(false);
        return;
    }
    if (!m_pressedInside)
        return;
    m_pressedInside = false;
    if (m_dragging) {
        setDown(false);
        // The knob at or past the middle toward 0 means checked.
        setChecked(m_knobPosition <= 0.5f);
    } else {
        // animate resumes the knob stopped at the press; the button's release then toggles through
        // nextCheckState, which starts the animation toward the new state.
        animate();
        QAbstractButton::mouseReleaseEvent(e);
    }
    m_dragging = false;
}
