#include "ZVKTabBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Hidden pixels over which an arrow fades in, and its final opacity.
constexpr double fadeDistance = 50.0;
constexpr double fullOpacity = 1 / 1.666;

double arrowOpacity(int hidden)
{
    return hidden > 0 ? qMin(hidden / fadeDistance, 1.0) * fullOpacity : 0.0;
}

} // namespace

ZVKTabBar::ZVKTabBar(QWidget* parent)
    : QTabBar(parent), m_leftArrow(QStringLiteral(":/icons/arrow-left.png")),
      m_rightArrow(QStringLiteral(":/icons/arrow-right.png"))
{
    setUsesScrollButtons(false);
    setExpanding(true);
}

int ZVKTabBar::visibleWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

QSize ZVKTabBar::arrowSize() const
{
    const int h = height() - 10;
    return QSize(int(h / 1.8), h);
}

QRect ZVKTabBar::leftArrowRect() const
{
    return QRect(QPoint(-m_offset, 5), arrowSize());
}

QRect ZVKTabBar::rightArrowRect() const
{
    const QSize size = arrowSize();
    return QRect(QPoint(visibleWidth() - m_offset - size.width(), 5), size);
}

double ZVKTabBar::leftArrowOpacity() const
{
    return arrowOpacity(-m_offset);
}

double ZVKTabBar::rightArrowOpacity() const
{
    return arrowOpacity(m_offset - (visibleWidth() - width()));
}

void ZVKTabBar::mousePressEvent(QMouseEvent* e)
{
    m_travelled = QPoint();
    if (!m_wide) {
        QTabBar::mousePressEvent(e);
        return;
    }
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
        m_offset += position.x() - m_pressPosition.x();
        m_travelled += QPoint(qAbs(onScreen.x() - m_lastPosition.x()), qAbs(onScreen.y() - m_lastPosition.y()));
        m_lastPosition = onScreen;
        emit needMoveBar();
    }
    QTabBar::mouseMoveEvent(e);
}

void ZVKTabBar::mouseReleaseEvent(QMouseEvent* e)
{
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
    if (arrowSize().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double left = leftArrowOpacity();
    if (left > 0) {
        p.setOpacity(left);
        p.drawImage(leftArrowRect(), m_leftArrow);
    }
    const double right = rightArrowOpacity();
    if (right > 0) {
        p.setOpacity(right);
        p.drawImage(rightArrowRect(), m_rightArrow);
    }
}

void ZVKTabBar::resizeEvent(QResizeEvent* e)
{
    QTabBar::resizeEvent(e);
    emit needMoveBar();
}
