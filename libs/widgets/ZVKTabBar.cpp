/*
 * Tab bar that, once it is longer than its tab widget, is moved by dragging along its tabs rather
 * than scrolled. On a wide bar a press is held back, each move adds the finger's step to m_offset
 * and emits needMoveBar so that the tab widget's moveBar bounds the offset and moves the bar, and
 * a release after little travel replays the press so that a tab is selected. Painting adds an
 * arrow at each end where tabs are hidden; it grows more opaque as more pixels are hidden, up to a
 * fixed limit.
 */
#include "ZVKTabBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace {

// Hidden pixels over which an arrow fades in, and its final opacity.
constexpr double fadeDistance = 50.0;
// The most any arrow shows: about 0.6.
constexpr double fullOpacity = 1 / 1.666;

// A linear ramp over the hidden pixels: 25 hidden gives 0.5 * 0.6 = 0.3, and 50 or more gives 0.6.
// Zero or a negative count gives 0, which paintEvent takes as "draw nothing".
double arrowOpacity(int hidden)
{
    return hidden > 0 ? qMin(hidden / fadeDistance, 1.0) * fullOpacity : 0.0;
}

} // namespace

ZVKTabBar::ZVKTabBar(QWidget* parent)
    : QTabBar(parent), m_leftArrow(QStringLiteral(":/icons/arrow-left.png")),
      m_rightArrow(QStringLiteral(":/icons/arrow-right.png"))
{
    // A side bar points its arrows up and down: the same pictures turned a quarter clockwise.
    const QTransform quarter = QTransform().rotate(90);
    m_upArrow = m_leftArrow.transformed(quarter);
    m_downArrow = m_rightArrow.transformed(quarter);
    setUsesScrollButtons(false);
    setExpanding(true);
}

bool ZVKTabBar::isVertical() const
{
    switch (shape()) {
    case RoundedWest:
    case RoundedEast:
    case TriangularWest:
    case TriangularEast: return true;
    default: return false;
    }
}

int ZVKTabBar::visibleLength() const
{
    // Without a parent the bar measures itself, so nothing is hidden beyond its end.
    const QWidget* tabs = parentWidget() ? parentWidget() : this;
    return isVertical() ? tabs->height() : tabs->width();
}

int ZVKTabBar::length() const
{
    return isVertical() ? height() : width();
}

int ZVKTabBar::along(QPoint p) const
{
    return isVertical() ? p.y() : p.x();
}

// A 5 px margin on each side across the bar, and a length along the tabs of the thickness / 1.8. A
// horizontal bar 40 px high has h = 30, giving 16 x 30.
QSize ZVKTabBar::arrowSize() const
{
    if (isVertical()) {
        const int w = width() - 10;
        return QSize(w, int(w / 1.8));
    }
    const int h = height() - 10;
    return QSize(int(h / 1.8), h);
}

QRect ZVKTabBar::startArrowRect() const
{
    // The bar stands at m_offset inside the tab widget, so -m_offset in its own coordinates is the
    // widget's start edge. The arrow stays put while the bar moves.
    return QRect(isVertical() ? QPoint(5, -m_offset) : QPoint(-m_offset, 5), arrowSize());
}

QRect ZVKTabBar::endArrowRect() const
{
    const QSize size = arrowSize();
    // The widget's far edge in the bar's coordinates, less the arrow's length.
    if (isVertical())
        return QRect(QPoint(5, visibleLength() - m_offset - size.height()), size);
    return QRect(QPoint(visibleLength() - m_offset - size.width(), 5), size);
}

double ZVKTabBar::startArrowOpacity() const
{
    return arrowOpacity(-m_offset);
}

double ZVKTabBar::endArrowOpacity() const
{
    // The bar ends at m_offset + length() in the widget, so this many pixels lie past its far
    // edge. With visible 300, length 500 and offset -120, 80 pixels are hidden at the end and 120
    // at the start.
    return arrowOpacity(m_offset - (visibleLength() - length()));
}

void ZVKTabBar::mousePressEvent(QMouseEvent* e)
{
    // The travel is counted afresh for each press; a tap is judged on it at release.
    m_travelled = QPoint();
    if (!m_wide) {
        QTabBar::mousePressEvent(e);
        return;
    }
    // The base class never sees this press, so dragging a wide bar cannot select a tab.
    if (e->buttons() != Qt::NoButton) {
        m_pressPosition = e->localPos().toPoint();
        m_lastPosition = e->screenPos().toPoint();
    }
}

void ZVKTabBar::mouseMoveEvent(QMouseEvent* e)
{
    if (m_wide && e->buttons() != Qt::NoButton) {
        const QPoint position = e->localPos().toPoint();
        const QPoint onScreen = e->screenPos().toPoint();
        // The step can be negative, moving the bar toward its end. moveBar limits the offset to
        // the range visible - length .. 0.
        m_offset += along(position) - along(m_pressPosition);
        // Sums each axis's absolute screen movement, so dragging back and forth still counts as
        // travel.
        m_travelled += QPoint(qAbs(onScreen.x() - m_lastPosition.x()), qAbs(onScreen.y() - m_lastPosition.y()));
        m_lastPosition = onScreen;
        emit needMoveBar();
    }
    QTabBar::mouseMoveEvent(e);
}

void ZVKTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    // A tap has moved at most twice the drag distance in total, for example 20 px when that
    // distance is 10. A narrow bar's base class already had the real press, so nothing is
    // replayed.
    if (m_wide && m_travelled.x() + m_travelled.y() <= 2 * QApplication::startDragDistance()) {
        // A tap: the press that was held back selects the tab under the finger now.
        QMouseEvent press(QEvent::MouseButtonPress, e->localPos().toPoint(), e->windowPos(), e->screenPos(),
                          e->button(), e->buttons(), e->modifiers());
        QTabBar::mousePressEvent(&press);
    }
    QTabBar::mouseReleaseEvent(e);
}

void ZVKTabBar::paintEvent(QPaintEvent* e)
{
    QTabBar::paintEvent(e);
    // Empty when the bar is 10 px thick or less; no arrows are drawn then.
    if (arrowSize().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool vertical = isVertical();
    const double start = startArrowOpacity();
    if (start > 0) {
        p.setOpacity(start);
        p.drawImage(startArrowRect(), vertical ? m_upArrow : m_leftArrow);
    }
    const double end = endArrowOpacity();
    if (end > 0) {
        p.setOpacity(end);
        p.drawImage(endArrowRect(), vertical ? m_downArrow : m_rightArrow);
    }
}

void ZVKTabBar::resizeEvent(QResizeEvent* e)
{
    QTabBar::resizeEvent(e);
    // A new size changes the tabs' hint and the hidden lengths, so the tab widget places the bar
    // again.
    emit needMoveBar();
}
