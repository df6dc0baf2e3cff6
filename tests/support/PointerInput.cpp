/*
 * Drives a shown widget through its top-level window, turning the widget's coordinates into the
 * window's. Mouse input uses the left button. Touch input uses point id 0 each time on one shared
 * touch device, so a press, moves and a release form one touch.
 */
#include "PointerInput.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

QTouchDevice* touchScreen()
{
    // Made once and kept for the whole process, so every PointerInput uses the same device.
    static QTouchDevice* device = QTest::createTouchDevice();
    return device;
}

} // namespace

// The window handle is taken here, so the widget's window must already exist.
PointerInput::PointerInput(QWidget* widget, Kind kind)
    : widget(widget), window(widget->window()->windowHandle()), kind(kind)
{}

QPoint PointerInput::inWindow(QPoint pos) const
{
    return widget->mapTo(widget->window(), pos);
}

void PointerInput::press(QPoint pos)
{
    if (kind == Mouse)
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(pos));
    else
        QTest::touchEvent(window, touchScreen()).press(0, inWindow(pos), window);
}

void PointerInput::move(QPoint pos)
{
    if (kind == Mouse)
        QTest::mouseMove(window, inWindow(pos));
    else
        QTest::touchEvent(window, touchScreen()).move(0, inWindow(pos), window);
}

void PointerInput::release(QPoint pos)
{
    if (kind == Mouse)
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(pos));
    else
        QTest::touchEvent(window, touchScreen()).release(0, inWindow(pos), window);
}

// There is no move between the press and the release.
void PointerInput::tap(QPoint pos)
{
    press(pos);
    release(pos);
}
