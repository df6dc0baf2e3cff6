#pragma once

#include <QMetaType>
#include <QPoint>

class QTouchDevice;
class QWidget;
class QWindow;

// Real input on a shown widget, through its window as the platform delivers it: from a mouse, or from
// a touch screen, whose touches Qt turns into mouse events for widgets that take no touch events.
// Positions are in the widget's coordinates.
class PointerInput {
public:
    enum Kind : int { Mouse = 0, Touch = 1 };

    PointerInput(QWidget* widget, Kind kind);

    void press(QPoint pos);
    // With the finger down or the left button held.
    void move(QPoint pos);
    void release(QPoint pos);
    void tap(QPoint pos);

private:
    QPoint inWindow(QPoint pos) const;

    QWidget* widget;
    QWindow* window;
    Kind kind;
};

Q_DECLARE_METATYPE(PointerInput::Kind)
