#pragma once

#include "ZVMainWindow.h"
#include "ZV_test_access.h"

#include <QPointF>

// The kiosk variant of the main window: it keeps an idle timer of 30 s restarted by pointer moves and
// presses, and takes a press on its left edge, in the top one of "sides_count" bands ("tolv.conf"), for
// a press of the screen button. This panel has no screen pins, so the button and the idle timer's expiry
// only report that.
class RPiWindow : public ZVMainWindow {
    Q_OBJECT
public:
    RPiWindow();
    ~RPiWindow() override;

    // Whether a press at pos, in the coordinates of a window of that height, is one of the screen button.
    static bool isScreenButtonPress(const QPointF& pos, int height, int sidesCount);

protected:
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private slots:
    // No screen control on this panel.
    void enableControl();

private:
    friend struct ZVTestAccess<RPiWindow>;

    static constexpr int idleMs = 30000;
    static constexpr int pollMs = 100;

    void restartIdleTimer();
    void pressScreenButton();

    int idleTimerId = 0;
    int pollTimerId = 0;
    int sidesCount = 1;
};
