/*
 * Draws a lamp that is either switched or dimmed: a level kept between a low and a high bound,
 * shown as stacked image layers whose opacities follow the level and, when not binary, a coloured
 * bar on a ring around them. Every level change goes through applyLevel, which clamps or snaps the
 * value, restarts the animation toward it and emits the level signals. The animation writes the
 * painted level through s_anim, so painting trails the stored level for up to 200 ms. A press
 * inside the ring calls click(); a press on the ring starts a drag that turns the pointer's angle
 * into a level. Scaled layers are cached by prepareLayers and rebuilt only when size, pixel ratio,
 * enabled state or, while disabled, the palette changes.
 */
#include "ZVKLight.h"

#include "DisplayScale.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include <cmath>

namespace {

// Indexed by icon type from Bulb to Spot, so the order has to follow those enum values.
const char* const iconNames[] = {"bulb", "led", "spot"};

// If low exceeds high, high wins: clamped(5, 4, 3) gives 3.
double clamped(double v, double low, double high)
{
    return qMin(qMax(v, low), high);
}

} // namespace

ZVKLight::ZVKLight(QWidget* parent) : QWidget(parent)
{
    init();
}

void ZVKLight::init()
{
    levelAnimation.setTargetObject(this);
    // The animation drives the painted level through this property's writer, s_anim.
    levelAnimation.setPropertyName("h__anim");
    levelAnimation.setDuration(200);
    levelAnimation.setEasingCurve(QEasingCurve::OutQuad);
    setIconType(Bulb);
}

bool ZVKLight::isOn() const
{
    return std::fabs(m_level - m_highLevel) < 0.001;
}

bool ZVKLight::isOff() const
{
    return std::fabs(m_level - m_lowLevel) < 0.001;
}

double ZVKLight::level() const
{
    if (!m_binary)
        return m_level;
    return m_level > 0.5 ? m_highLevel : m_lowLevel;
}

int ZVKLight::byteLevel() const
{
    // Byte levels run 0 to 254 relative to the high level, not to the low-to-high span: with high
    // 100 and level 50 the result is qRound(0.5 * 254) = 127.
    if (m_binary)
        return isOn() ? 254 : 0;
    // A high level of zero leaves nothing to scale by, reported as -1.
    if (std::fabs(m_highLevel) < 0.001)
        return -1;
    if (std::fabs(level() - m_lowLevel) < 0.001)
        return 0;
    return qRound(level() / m_highLevel * 254);
}

void ZVKLight::animate()
{
    // Stopping first lets the start value be the level as currently drawn, so a change in
    // mid-animation continues from where the lamp is.
    levelAnimation.stop();
    levelAnimation.setStartValue(m_shownLevel);
    levelAnimation.setEndValue(m_level);
    levelAnimation.start();
}

QSize ZVKLight::sizeHint() const
{
    const int side = qRound(appScale() * 120);
    return QSize(side, side);
}

QSize ZVKLight::minimumSizeHint() const
{
    const int side = qRound(appScale() * 40);
    return QSize(side, side);
}

int ZVKLight::heightForWidth(int) const
{
    return width();
}

bool ZVKLight::hasHeightForWidth() const
{
    return false;
}

void ZVKLight::s_anim(double v)
{
    m_shownLevel = v;
    update();
}

void ZVKLight::enable()
{
    setEnabled(true);
}

void ZVKLight::disable()
{
    setEnabled(false);
}

void ZVKLight::setReadOnly(bool y)
{
    m_readOnly = y;
}

void ZVKLight::setIconType(ZVKLight::IconType it)
{
    m_iconType = it;
    if (it >= Bulb && it <= Spot) {
        const QString base = QStringLiteral(":/icons/light_") + QLatin1String(iconNames[it]);
        // A layer the bundle lacks (the spot has no wire) stays null and is not drawn.
        layers[Unlit] = QImage(base + QStringLiteral("_0.png"));
        layers[Lit] = QImage(base + QStringLiteral("_100.png"));
        layers[Wire] = QImage(base + QStringLiteral("_w.png"));
        layers[Halo] = QImage(base + QStringLiteral("_h.png"));
        scaledSide = 0;
    }
    update();
}

void ZVKLight::setBinary(bool y)
{
    // Re-applying the stored level under the new mode snaps it when binary turns on: with
    // threshold 30 a level of 50 becomes the high level.
    const double remembered = m_level;
    m_binary = y;
    applyLevel(remembered);
    update();
}

void ZVKLight::setLevel(double l)
{
    // An unchanged level returns here, so no signals are emitted for it.
    if (l == m_level)
        return;
    applyLevel(l);
}

void ZVKLight::applyLevel(double l)
{
    // Only a level strictly above the threshold switches on; one equal to it switches off.
    if (m_binary)
        m_level = l > m_clickThreshold ? m_highLevel : m_lowLevel;
    else
        m_level = clamped(l, m_lowLevel, m_highLevel);
    animate();
    emit levelChanged(m_level);
    emit byteLevelChanged(byteLevel());
    // These exact comparisons hold because clamping or snapping stores the bound itself.
    if (m_level == m_lowLevel)
        emit turnedOff();
    if (m_level == m_highLevel)
        emit turnedOn();
}

void ZVKLight::setByteLevel(int byteLevel)
{
    if (byteLevel == 0) {
        setLevel(m_lowLevel);
        return;
    }
    // Byte 127 with high 100 gives 50; a result below the low level is raised to it.
    const double v = byteLevel / 254.0 * m_highLevel;
    setLevel(v > m_lowLevel ? v : m_lowLevel);
}

void ZVKLight::setLowLevel(double lowLevel)
{
    m_lowLevel = lowLevel;
    // Raising the low level above the on level drags the on level and the threshold up with it;
    // otherwise the threshold is pulled back into [low, on].
    if (lowLevel > m_onLevel) {
        m_onLevel = lowLevel;
        setClickThreshold(lowLevel);
    } else {
        setClickThreshold(qMin(m_onLevel, qMax(m_clickThreshold, lowLevel)));
    }
    // setLevel skips this when clamping changed nothing.
    setLevel(clamped(level(), m_lowLevel, m_highLevel));
    update();
}

void ZVKLight::setHighLevel(double highLevel)
{
    m_highLevel = highLevel;
    // The on level may not exceed the high level.
    if (m_onLevel > highLevel)
        m_onLevel = highLevel;
    setClickThreshold(qMin(m_onLevel, qMax(m_clickThreshold, m_lowLevel)));
    setLevel(clamped(level(), m_lowLevel, m_highLevel));
    update();
}

void ZVKLight::setOnLevel(double onLevel)
{
    m_onLevel = clamped(onLevel, m_lowLevel, m_highLevel);
    setClickThreshold(qMin(m_onLevel, qMax(m_clickThreshold, m_lowLevel)));
}

void ZVKLight::setOn(bool on)
{
    setLevel(on ? m_highLevel : m_lowLevel);
}

void ZVKLight::setRestoreLastOnLevel(bool yes)
{
    m_restoreLastOnLevel = yes;
}

void ZVKLight::setFillColor(QColor c)
{
    m_fillColor = c;
    update();
}

void ZVKLight::setBackColor(QColor c)
{
    m_backColor = c;
    update();
}

void ZVKLight::setAngleShift(double a)
{
    // Limited to 0 to 180 degrees; negative input or NaN gives 0.
    m_angleShift = a > 0 ? qMin(a, 180.0) : 0;
    update();
}

void ZVKLight::setBarSize(double a)
{
    m_barSize = a > 0 ? qMin(a, 100.0) : 0;
    update();
}

void ZVKLight::setClickThreshold(double a)
{
    // Keeps the threshold within [low, on]; if low exceeds on, the on level wins.
    m_clickThreshold = qMin(m_onLevel, qMax(a, m_lowLevel));
}

void ZVKLight::click()
{
    if (m_binary) {
        setLevel(isOn() ? m_lowLevel : m_highLevel);
        return;
    }
    // Dimmed at or above the threshold means on: the level is remembered and the lamp goes to low.
    // Example: threshold 20, level 60: the click stores 60, and the next click restores 60 when
    // restoring is enabled, otherwise the on level.
    if (m_level >= m_clickThreshold) {
        lastOnLevel = level();
        setLevel(m_lowLevel);
        return;
    }
    if (m_clickThreshold > lastOnLevel)
        lastOnLevel = m_highLevel;
    setLevel(m_restoreLastOnLevel ? lastOnLevel : m_onLevel);
}

double ZVKLight::ringWidth(double r) const
{
    // Binary mode draws only a thin outline; otherwise the bar takes barSize percent of the
    // radius, 20 of r 100 at barSize 20.
    return m_binary ? r / 80 : r * m_barSize / 100;
}

void ZVKLight::mousePressEvent(QMouseEvent* e)
{
    if (m_readOnly)
        return;
    const float r = qMin(width(), height()) / 2.0f;
    const float ring = float(ringWidth(r));
    const QPoint pos = e->pos();
    const float d = std::hypot(pos.x() - width() / 2.0f, pos.y() - height() / 2.0f);
    // Presses outside the circle are ignored; inside the ring's hole they click, on the ring they
    // start a drag and set a level at once.
    if (d > r)
        return;
    if (d < r - ring) {
        click();
        emit clicked();
        return;
    }
    dragging = true;
    mouseMoveEvent(e);
}

void ZVKLight::mouseMoveEvent(QMouseEvent* e)
{
    // Binary lamps have no bar, so dragging never changes them.
    if (!dragging || m_readOnly || m_binary)
        return;
    const QPoint pos = e->pos();
    const float dx = pos.x() - width() / 2.0f;
    const float dy = pos.y() - height() / 2.0f;
    // Degrees from straight down, clockwise on screen: left is 90, top 180, right 270.
    const float a = qRadiansToDegrees(std::atan2(dx, dy));
    const float angle = a >= 0 ? 360 - a : -a;
    // The bar spans 360 - 2 * shift degrees from its lower left end: with shift 45, the top (180)
    // gives t = 135 / 270 = 0.5, halfway between low and high. NaN or before the start gives 0,
    // past the end 1.
    float t = float((angle - m_angleShift) / (360 - 2 * m_angleShift));
    if (!(t > 0))
        t = 0;
    else if (t > 1)
        t = 1;
    setLevel(m_lowLevel + (m_highLevel - m_lowLevel) * t);
}

void ZVKLight::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
}

void ZVKLight::prepareLayers(int side, qreal pixelRatio)
{
    const bool disabled = !isEnabled();
    const qint64 paletteKey = palette().cacheKey();
    // The palette counts only while disabled, because only then are the layers redrawn through the
    // style.
    if (side == scaledSide && pixelRatio == scaledPixelRatio && disabled == scaledDisabled
        && (!disabled || paletteKey == scaledPaletteKey))
        return;
    // Scaled in device pixels, then tagged with the ratio so drawImage shows them at the logical
    // side.
    const int pixels = qRound(side * pixelRatio);
    QStyleOption option;
    option.initFrom(this);
    for (int i = 0; i < 4; ++i) {
        if (layers[i].isNull() || pixels < 1) {
            scaledLayers[i] = QImage();
            continue;
        }
        scaledLayers[i] = layers[i].scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (disabled) {
            const QPixmap scaled = QPixmap::fromImage(scaledLayers[i]);
            scaledLayers[i] = style()->generatedIconPixmap(QIcon::Disabled, scaled, &option).toImage();
        }
        scaledLayers[i].setDevicePixelRatio(pixelRatio);
    }
    scaledSide = side;
    scaledPixelRatio = pixelRatio;
    scaledDisabled = disabled;
    scaledPaletteKey = paletteKey;
}

void ZVKLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    float r = qMin(width(), height()) / 2.0f;
    const float k = r / 80;
    float penWidth = 1, gap = 1;
    // The radius shrinks by the pen width so the outline stays inside: a 400 px widget gives k
    // 2.5, r 197.5, gap 1.
    if (k <= 1) {
        r -= 1;
    } else {
        r -= k;
        penWidth = k;
        gap = qMax(k / 3, 1.0f);
    }
    const double ring = ringWidth(r);

    p.translate(width() / 2.0, height() / 2.0);
    p.save();
    // Qt's zero angle now points down and its positive angles run counter-clockwise on screen.
    p.rotate(90);
    // The animated level as a fraction of the span; qMax keeps the division finite when the bounds
    // meet or cross.
    double shown = (m_shownLevel - m_lowLevel) / qMax(m_highLevel - m_lowLevel, 0.001);
    if (!(shown > 0))
        shown = 0;
    else if (shown > 1)
        shown = 1;
    const double percent = shown * 100;

    // Disabled, the lamp takes its colours from the palette's disabled group, as Qt's own widgets do.
    const bool enabled = isEnabled();
    const QColor fill = enabled ? m_fillColor : palette().color(QPalette::Disabled, QPalette::Highlight);
    const QColor back = enabled ? m_backColor : palette().color(QPalette::Disabled, QPalette::Button);
    const QColor outline = enabled ? QColor(Qt::darkGray) : palette().color(QPalette::Disabled, QPalette::Mid);
    p.setPen(QPen(outline, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRectF outer(-r, -r, 2 * r, 2 * r);
    if (m_binary) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(outer);
    } else {
        const double sweep = 360 - 2 * m_angleShift;
        const QRectF inner = outer.adjusted(ring, ring, -ring, -ring);
        QPainterPath bar;
        // Outer arc forward, inner arc back: a ring segment whose 2 * shift degree opening is
        // centred at the bottom.
        bar.arcMoveTo(outer, m_angleShift);
        bar.arcTo(outer, m_angleShift, sweep);
        bar.arcTo(inner, -m_angleShift, -sweep);
        bar.closeSubpath();
        // The lit part grows from the ring's lower left end; the colour changes just outside the bar
        // at both ends, and a full lamp (which would put the change below zero) stays fully lit.
        double t = (sweep / 360) * (1 - percent / (100 - gap / 3.6)) + m_angleShift / 360;
        t = qBound(0.0, t, 1.0);
        QConicalGradient gradient(0, 0, 0);
        gradient.setColorAt(1.0, fill);
        // Two stops a gap apart give a hard edge between back and fill instead of a blend.
        gradient.setColorAt(qMin(gap / 360 + t, 1.0), fill);
        gradient.setColorAt(t, back);
        gradient.setColorAt(0, back);
        p.setBrush(gradient);
        p.drawPath(bar);
    }
    p.restore();

    // The icon square sits inside the ring's hole with a margin.
    const double hs = (r - ring) / 1.2;
    const QRect square(int(-hs), int(-hs), int(2 * hs), int(2 * hs));
    prepareLayers(square.width(), p.device()->devicePixelRatioF());
    const float fraction = float(percent);
    // Per layer index: the first always full, the second full from 75 percent, the third full from
    // 20 percent, the fourth rising from 70 to 100. At 50 percent the second gets sqrt(50 / 75),
    // about 0.82.
    const float opacities[4] = {1.0f, qMin(std::sqrt(fraction / 75), 1.0f), qMin(std::pow(fraction / 20, 0.4f), 1.0f),
                                qMin(std::pow((fraction - 70) / 30, 1.5f), 1.0f)};
    for (int i = 0; i < 4; ++i) {
        if (scaledLayers[i].isNull() || (i == Halo && !(fraction > 70)))
            continue;
        p.setOpacity(opacities[i]);
        p.drawImage(square, scaledLayers[i]);
    }
}
