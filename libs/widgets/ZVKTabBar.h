#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTabBar>

// Tab bar of ZVKTabWidget: no scroll buttons; when its tabs do not fit it is as wide as they need and
// the operator drags it sideways, with fading arrows at the edges where tabs are hidden. While it is
// dragged a press selects nothing; a tap (a touch that hardly moved) selects on release.
class ZVKTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit ZVKTabBar(QWidget* parent = nullptr);

    // Horizontal position inside the tab widget: 0, or negative while tabs are hidden on the left.
    int offset() const { return m_offset; }
    // Wider than the tab widget, as decided when the tab widget last placed the bar.
    bool isWide() const { return m_wide; }
    // Where the edge arrows are drawn, in the bar's coordinates, and how strongly (0 when not drawn).
    QRect leftArrowRect() const;
    QRect rightArrowRect() const;
    double leftArrowOpacity() const;
    double rightArrowOpacity() const;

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

    int visibleWidth() const;
    QSize arrowSize() const;

    QImage m_leftArrow;
    QImage m_rightArrow;
    // Screen position at the previous press or move: the travelled sums must not move with the bar.
    QPoint m_lastPosition;
    // Press position in the bar's own coordinates; as the bar follows the finger, the distance from it
    // at each move is the step the bar still has to go.
    QPoint m_pressPosition;
    QPoint m_travelled;
    int m_offset = 0;
    bool m_wide = false;
};
