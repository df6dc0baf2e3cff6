/*
 * Restarts an idle timer on each press and on each pointer move seen by a 100 ms poll. A press in
 * the left edge's top band goes to the screen button, which here only logs.
 */
#include "RPiWindow.h"

#include "PIConfig.h"
#include "PICout.h"
#include "PIString.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimerEvent>

#include <cmath>

namespace {

// Where the pointer was at the last poll; there is one window.
QPoint lastPointerPos;

} // namespace

RPiWindow::RPiWindow()
{
    // Relative to the working folder: the panel is started from its installation folder.
    const PIConfig config("tolv.conf", PIIODevice::ReadOnly);
    // With zero bands, every press on the left edge would fall in band 0.
    sidesCount = qMax(1, config.getValue("sides_count", "1").toInt());
    piCout << "Error: pin \"screen_state\" in \"gpio.conf\" not found!";
    pollTimerId = startTimer(pollMs, Qt::CoarseTimer);
}

RPiWindow::~RPiWindow()
{
    if (idleTimerId)
        killTimer(idleTimerId);
    killTimer(pollTimerId);
}

bool RPiWindow::isScreenButtonPress(const QPointF& pos, int height, int sidesCount)
{
    if (qRound(pos.x()) != 0 || height <= 0)
        return false;
    // Height 600 and three sides: y 199 gives 0.995, band 0, a screen press; y 200 gives 1.0, band
    // 1.
    const float band = float(qRound(pos.y())) / float(height) * float(sidesCount);
    return std::floor(band) == 0.0f;
}

void RPiWindow::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == idleTimerId)
        return;
    if (e->timerId() != pollTimerId) {
        ZVMainWindow::timerEvent(e);
        return;
    }
    const QPoint p = QCursor::pos();
    // lastPointerPos starts at (0, 0), so a first poll with the pointer elsewhere counts as a
    // move.
    if (p == lastPointerPos)
        return;
    restartIdleTimer();
    lastPointerPos = p;
}

void RPiWindow::mousePressEvent(QMouseEvent* e)
{
    restartIdleTimer();
    if (e->button() != Qt::NoButton && isScreenButtonPress(e->localPos(), height(), sidesCount))
        pressScreenButton();
    ZVMainWindow::mousePressEvent(e);
}

void RPiWindow::enableControl()
{}

void RPiWindow::restartIdleTimer()
{
    if (idleTimerId)
        killTimer(idleTimerId);
    idleTimerId = startTimer(idleMs, Qt::CoarseTimer);
}

void RPiWindow::pressScreenButton()
{
    piCout << "Error: pin \"screen\" in \"gpio.conf\" not found!";
}
