#pragma once

#include "PIObject.h"
#include "ZV_client_channel.h"

#include <QObject>

#include <atomic>

class QEvent;
class QSocketNotifier;
class QTimerEvent;

// The joint between a channel's threads and the Qt thread. It owns the channel and is the performer of its
// owner's subscriptions. The Qt thread reads the channel's TCP connection itself, so that a packet costs no
// second thread's wake-up, and runs what it brought at once; a call queued on another thread wakes the Qt
// thread (a 50 ms timer stands by). One pump runs what waits within a short budget and lets the event loop
// turn, and while too much waits the connection is not read, so that TCP holds the server back until the
// queue drains.
class ZVChannelBridge : public QObject, public PIObject {
    Q_OBJECT
public:
    static constexpr int pumpPeriodMs = 50;
    // How long one pump may go on running calls before the event loop gets its turn.
    static constexpr int pumpBudgetMs = 5;
    // Reading stops when the queue reaches either mark, and resumes once it is back under both of the
    // lower ones. What one read of the socket brought is queued whole, so the queue may pass the marks by
    // that much.
    static constexpr PIQueueLevel pauseLevel{256, 4 << 20};
    static constexpr PIQueueLevel resumeLevel{64, 1 << 20};
    // About how much one turn of the event loop reads off the connection.
    static constexpr int readBudgetBytes = 1 << 20;

    // The channel as ZVClientChannel(sendOnly), with a fresh identifier. The pumps of bridges that share an
    // owner never run inside one another: while one of the owner's handlers waits in a nested event loop
    // (a message box), the owner's other handlers wait too, and its packets are handled whole and in order.
    ZVChannelBridge(bool sendOnly, const QObject* owner);
    ~ZVChannelBridge() override;

    const char* className() const override { return "ZVChannelBridge"; }

    ZVClientChannel& channel() { return link; }
    const ZVClientChannel& channel() const { return link; }
    // No call runs from here on: the process is ending.
    void stopPumping();
    // While held, no call runs and the queue fills until the channel stops reading: for an owner that
    // cannot take more for now without dropping it.
    void setHeld(bool held);
    // The fullest the queue has been, in calls and in bytes (each at its own moment).
    PIQueueLevel peakLevel() const { return {peakCalls, peakBytes}; }

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void readConnection();
    void pump();
    // Posts a pump to the Qt thread; safe from any thread.
    void wake();
    // Under the queue's lock, on the thread that changed it.
    void levelChanged(PIQueueLevel level, bool grew);
    bool ownerPumping() const;

    const QObject* const owner;
    ZVClientChannel link;
    int timerId = 0;
    QSocketNotifier* readable = nullptr;
    // Qt thread only.
    bool pumping = false;
    bool heldBack = false; // a pump was refused while another of the owner's ran
    bool stopped = false;
    bool held = false;
    std::atomic<bool> wakePosted{false};
    // Under the queue's lock.
    bool receivePaused = false;
    std::atomic<int> peakCalls{0};
    std::atomic<long long> peakBytes{0};
};
