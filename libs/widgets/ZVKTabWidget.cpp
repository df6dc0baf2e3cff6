#include "ZVKTabWidget.h"

#include "ZVKTabBar.h"

#include <QEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace {

// Aspect ratio beyond which the tabs move to the widget's longer edge.
constexpr float sideRatio = 1.2f;

} // namespace

ZVKTabWidget::ZVKTabWidget(QWidget* parent) : QTabWidget(parent), m_tabBar(new ZVKTabBar)
{
    connect(m_tabBar, &ZVKTabBar::needMoveBar, this, &ZVKTabWidget::moveBar);
    setUsesScrollButtons(false);
    // Makes this widget the bar's parent.
    setTabBar(m_tabBar);
}

QSize ZVKTabWidget::sizeHint() const
{
    return QTabWidget::sizeHint();
}

QSize ZVKTabWidget::minimumSizeHint() const
{
    QSize hint = QTabWidget::minimumSizeHint();
    hint.setWidth(1);
    return hint;
}

bool ZVKTabWidget::tabsAtTopOrBottom() const
{
    return tabPosition() == North || tabPosition() == South;
}

// The bar gets the length its tabs need, at least the widget's, and stands at its offset along them: at
// the top or bottom across the widget's width, at a side down its height.
void ZVKTabWidget::moveBar()
{
    const bool vertical = !tabsAtTopOrBottom();
    if (vertical != m_tabBar->m_placedVertical) {
        m_tabBar->m_placedVertical = vertical;
        m_tabBar->m_offset = 0;
    }
    const QSize hint = m_tabBar->sizeHint();
    const int visible = vertical ? height() : width();
    const int length = qMax(visible, vertical ? hint.height() : hint.width());
    if (vertical)
        m_tabBar->resize(m_tabBar->width(), length);
    else
        m_tabBar->resize(length, m_tabBar->height());
    m_tabBar->m_wide = length > visible;
    m_tabBar->m_offset = qBound(visible - length, m_tabBar->m_offset, 0);
    if (vertical)
        m_tabBar->move(m_tabBar->x(), m_tabBar->m_offset);
    else
        m_tabBar->move(m_tabBar->m_offset, m_tabBar->y());
}

void ZVKTabWidget::enable()
{
    setEnabled(true);
}

void ZVKTabWidget::disable()
{
    setEnabled(false);
}

void ZVKTabWidget::setCurrentIndex(int index)
{
    QTabWidget::setCurrentIndex(index);
    emit currentChangedID(m_emitID, index);
}

void ZVKTabWidget::setEmitID(int id)
{
    m_emitID = id;
}

void ZVKTabWidget::setSetID(int id)
{
    m_setID = id;
}

void ZVKTabWidget::enableID(int set_id)
{
    if (set_id == m_setID)
        setEnabled(true);
}

void ZVKTabWidget::disableID(int set_id)
{
    if (set_id == m_setID)
        setEnabled(false);
}

void ZVKTabWidget::setEnabledID(int set_id, bool on)
{
    if (set_id == m_setID)
        setEnabled(on);
}

void ZVKTabWidget::setDisabledID(int set_id, bool off)
{
    if (set_id == m_setID)
        setDisabled(off);
}

void ZVKTabWidget::setAutoSide(bool autoSide)
{
    m_autoSide = autoSide;
}

void ZVKTabWidget::setPreferredVerticalSide(ZVKTabWidget::VerticalSide side)
{
    m_preferredVerticalSide = side;
}

void ZVKTabWidget::setPreferredHorizontalSide(ZVKTabWidget::HorizontalSide side)
{
    m_preferredHorizontalSide = side;
}

bool ZVKTabWidget::event(QEvent* e)
{
    const bool handled = QTabWidget::event(e);
    // Tabs added, removed or renamed while shown: the base class lays the bar out again to fit the widget,
    // often without changing its size, so the bar would keep squeezed tabs.
    if (e->type() == QEvent::LayoutRequest)
        moveBar();
    return handled;
}

void ZVKTabWidget::paintEvent(QPaintEvent* e)
{
    if (!tabsAtTopOrBottom()) {
        QTabWidget::paintEvent(e);
        return;
    }
    // The frame only, as wide as the widget: the bar may be wider and scrolled.
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    option.tabBarSize.setWidth(width());
    p.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void ZVKTabWidget::resizeEvent(QResizeEvent* e)
{
    QTabWidget::resizeEvent(e);
    moveBar();
    if (!m_autoSide || width() < 2 || height() < 2)
        return;
    if (tabsAtTopOrBottom()) {
        const float ratio = float(width() - m_tabBar->height()) / float(height() - m_tabBar->height());
        if (ratio >= sideRatio)
            setTabPosition(m_preferredHorizontalSide == Left ? West : East);
    } else {
        const float ratio = float(height() - m_tabBar->width()) / float(width() - m_tabBar->width());
        if (ratio >= sideRatio)
            setTabPosition(m_preferredVerticalSide == Top ? North : South);
    }
}
