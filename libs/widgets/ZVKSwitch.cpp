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
    return v > -1.0 && v < 256.0 ? int(v) : -1;
}

QColor scaled(const QColor& c, double factor)
{
    const int r = scaledChannel(c.red() * factor);
    const int g = scaledChannel(c.green() * factor);
    const int b = scaledChannel(c.blue() * factor);
    const int a = scaledChannel(c.alpha() * factor);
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

const KnobShape oneSideHorizontal{{{-1, -1}, {-1, 1}, {2.5, 1}, {1, -1}}, {{-2.5, -1}, {-1, 1}, {1, 1}, {1, -1}}};
const KnobShape oneSideVertical{{{-1, -2.5}, {-1, 1}, {1, 1}, {1, -1}}, {{-1, -1}, {-1, 1}, {1, 2.5}, {1, -1}}};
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

QColor operator+(const QColor& a, const QColor& b)
{
    return QColor(qMin(255, a.red() + b.red()), qMin(255, a.green() + b.green()), qMin(255, a.blue() + b.blue()),
                  qMin(255, a.alpha() + b.alpha()));
}

QColor operator*(const QColor& c, double factor)
{
    return scaled(c, factor);
}

QColor operator/(const QColor& c, double divisor)
{
    return scaled(c, 1.0 / divisor);
}

ZVKSwitch::ZVKSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCheckable(true);
    knobAnimation.setTargetObject(this);
    knobAnimation.setPropertyName("h__anim");
    colorAnimation.setTargetObject(this);
    colorAnimation.setPropertyName("h__anim_s");
    for (QPropertyAnimation* animation : {&knobAnimation, &colorAnimation}) {
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
}

QSize ZVKSwitch::sizeHint() const
{
    const int h = int(fontHeight() * sizeScale * 1.25);
    return direction == Qt::Horizontal ? QSize(3 * h, h + 4) : QSize(h + 4, 3 * h);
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
    readOnlyMode = yes;
}

void ZVKSwitch::setInvertedAppearance(bool yes)
{
    inverted = yes;
    update();
}

void ZVKSwitch::setOrientation(Qt::Orientation o)
{
    direction = o;
    update();
}

void ZVKSwitch::setSwitchStyle(ZVKSwitch::SwitchStyle s)
{
    knobStyle = s;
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
    fill = c;
    update();
}

void ZVKSwitch::setBackColor(QColor c)
{
    back = c;
    update();
}

void ZVKSwitch::setScale(double s)
{
    sizeScale = s;
    updateGeometry();
}

void ZVKSwitch::s_anim(float value)
{
    knobPos = value;
    update();
}

void ZVKSwitch::s_anim_s(float value)
{
    colorPos = value;
    update();
}

void ZVKSwitch::animate()
{
    const float target = isChecked() ? 0.0f : 1.0f;
    knobAnimation.stop();
    knobAnimation.setStartValue(knobPos);
    knobAnimation.setEndValue(target);
    knobAnimation.start();
    colorAnimation.stop();
    colorAnimation.setStartValue(colorPos);
    colorAnimation.setEndValue(target);
    colorAnimation.start();
}

void ZVKSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    animate();
}

void ZVKSwitch::nextCheckState()
{
    if (readOnlyMode)
        return;
    QAbstractButton::nextCheckState();
    animate();
}

double ZVKSwitch::barLength() const
{
    return direction == Qt::Horizontal ? qMin(double(width()), 3.0 * height())
                                       : qMin(double(height()), 3.0 * width());
}

QRectF ZVKSwitch::inputBar() const
{
    const double length = barLength();
    const double thickness = length / 3;
    if (direction == Qt::Horizontal)
        return QRectF((width() - length) / 2, (height() - thickness) / 2, length, thickness);
    return QRectF((width() - thickness) / 2, (height() - length) / 2, thickness, length);
}

void ZVKSwitch::paintEvent(QPaintEvent*)
{
    if (width() <= 1 || height() <= 1)
        return;
    const bool horizontal = direction == Qt::Horizontal;
    const double length = barLength();
    const double half = length / 2 - length / 80;
    const double thick = half / 3;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);

    const double f = 0.6 + 0.4 * colorPos;
    p.setPen(QPen(Qt::darkGray, qMax(1.0, half / 40)));
    p.setBrush(fill * (1 - f) + back * f);
    p.drawRect(horizontal ? QRectF(QPointF(-half, -thick), QPointF(half, thick))
                          : QRectF(QPointF(-thick, -half), QPointF(thick, half)));

    const double r = std::sqrt(knobPos);
    const QColor knobColor = fill * (1 - r) + back.darker(120) * r;
    p.setPen(QPen(knobColor.darker(200), qMax(1.0, half / 120)));
    p.setBrush(knobColor);

    const double t = inverted ? 1 - knobPos : knobPos;
    const double knobHalf = thick / 1.1;
    if (knobStyle == OneSide) {
        const QPointF shift = horizontal ? QPointF(2 * (thick - half) * (t - 0.5), 0)
                                         : QPointF(0, 2 * (half - thick) * (t - 0.5));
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
    pressedInside = false;
    if (readOnlyMode) {
        dragging = false;
        QAbstractButton::mousePressEvent(e);
        return;
    }
    knobAnimation.stop();
    if (width() <= 1 || height() <= 1) {
        e->ignore();
        return;
    }
    if (!inputBar().contains(e->localPos())) {
        animate();
        e->ignore();
        return;
    }
    pressedInside = true;
    lastPos = e->pos();
    if (knobStyle == Center)
        pressedFirstHalf = direction == Qt::Horizontal ? e->pos().x() < width() / 2 : e->pos().y() < height() / 2;
    dragging = false;
    QAbstractButton::mousePressEvent(e);
}

void ZVKSwitch::mouseMoveEvent(QMouseEvent* e)
{
    if (readOnlyMode) {
        QAbstractButton::mouseMoveEvent(e);
        return;
    }
    if (width() < 2 || height() < 2 || !pressedInside)
        return;
    const QPoint pos = e->pos();
    const QPoint step = inverted ? pos - lastPos : lastPos - pos;
    if (!dragging) {
        if (step.manhattanLength() > QApplication::startDragDistance()) {
            dragging = true;
            lastPos = pos;
        }
    } else {
        const bool horizontal = direction == Qt::Horizontal;
        const double length = barLength();
        double moved = knobPos;
        if (knobStyle == OneSide) {
            moved += horizontal ? 2.0 * step.x() / length : -2.0 * step.y() / length;
        } else {
            const double delta = 4.0 * (horizontal ? step.x() : step.y()) / length;
            moved += pressedFirstHalf ? delta : -delta;
        }
        knobPos = float(qBound(0.0, moved, 1.0));
        lastPos = pos;
        update();
    }
    QAbstractButton::mouseMoveEvent(e);
}

void ZVKSwitch::mouseReleaseEvent(QMouseEvent* e)
{
    // Neither path hands the release to the button, which would otherwise stay down and report a
    // release later, at the next focus loss or disabling; setDown(false) emits nothing.
    if (readOnlyMode) {
        setDown(false);
        return;
    }
    if (!pressedInside)
        return;
    pressedInside = false;
    if (dragging) {
        setDown(false);
        setChecked(knobPos <= 0.5f);
    } else {
        animate();
        QAbstractButton::mouseReleaseEvent(e);
    }
    dragging = false;
}
