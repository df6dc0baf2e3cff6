#pragma once

// The longest time the Qt thread stayed away from its event loop while a LongestHold lives: a timer of its
// own notes the time between its ticks, and the time since the last one.

#include <QElapsedTimer>
#include <QTimer>

class LongestHold {
public:
    explicit LongestHold(int tickMs = 10)
    {
        QObject::connect(&ticker, &QTimer::timeout, [this] { longest = qMax(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(tickMs);
    }

    qint64 ms() const { return qMax(longest, sinceTick.elapsed()); }

private:
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
};
