#pragma once

// Mouse events delivered straight to one widget, with the buttons held chosen by the test; QTest's own
// helpers go through the window and cannot send a move with a button held.

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// Sends one event at pos (widget coordinates); returns what the event's handler or filter returned.
inline bool sendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button, held, Qt::NoModifier);
    return QApplication::sendEvent(widget, &event);
}

inline bool pressAt(QWidget* widget, QPointF pos, Qt::MouseButtons held = Qt::LeftButton)
{
    return sendMouse(widget, QEvent::MouseButtonPress, pos, held);
}

inline bool moveTo(QWidget* widget, QPointF pos, Qt::MouseButtons held = Qt::LeftButton)
{
    return sendMouse(widget, QEvent::MouseMove, pos, held);
}

inline bool releaseAt(QWidget* widget, QPointF pos)
{
    return sendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// The centre of a widget in its window's coordinates, where QTest's window events aim.
inline QPoint centreInWindow(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}
