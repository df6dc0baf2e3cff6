#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTabBar>

// Tab bar of ZVKTabWidget: no scroll buttons; when its tabs do not fit it is as long as they need and
// the operator drags it along its tabs (sideways at the top or bottom, up and down at a side), with
// fading arrows at the ends where tabs are hidden. While it is dragged a press selects nothing; a tap
// (a touch that hardly moved) selects on release.
class ZVKTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit ZVKTabBar(QWidget* parent = nullptr);

    // Position along the tabs inside the tab widget (x at the top or bottom, y at a side): 0, or negative
    // while tabs are hidden before the widget's start.
    int offset() const { return m_offset; }
    // Longer than the tab widget along its tabs, as decided when the tab widget last placed the bar.
    bool isWide() const { return m_wide; }
    // Whether the tabs run down a side of the tab widget.
    bool isVertical() const;
    // Where the arrows at the start (left or top) and the end (right or bottom) are drawn, in the bar's
    // coordinates, and how strongly (0 when not drawn).
    QRect startArrowRect() const;
    QRect endArrowRect() const;
    double startArrowOpacity() const;
    double endArrowOpacity() const;

signals:
    // Asks the tab widget to size and place the bar again.
    void needMoveBar();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ZVKTabWidget;

    // The tab widget's extent along the tabs, and the bar's own.
    int visibleLength() const;
    int length() const;
    // The coordinate of p along the tabs.
    int along(QPoint p) const;
    QSize arrowSize() const;

    QImage m_leftArrow;
    QImage m_rightArrow;
    QImage m_upArrow;
    QImage m_downArrow;
    // Screen position at the previous press or move: the travelled sums must not move with the bar.
    QPoint m_lastPosition;
    // Press position in the bar's own coordinates; as the bar follows the finger, the distance from it
    // at each move is the step the bar still has to go.
    QPoint m_pressPosition;
    QPoint m_travelled;
    int m_offset = 0;
    bool m_wide = false;
    // The orientation the offset was measured in; a bar that moves between the top and a side starts
    // again from its first tab.
    bool m_placedVertical = false;
};
