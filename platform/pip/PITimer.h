#pragma once

#include "PIObject.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Periodic timer whose tickEvent is raised on the timer's own thread. Ticks keep a fixed rate; a tick
// that could not run in time is skipped, not made up.
class PITimer : public PIObject {
public:
    PITimer() = default;
    ~PITimer() override;
    const char* className() const override { return "PITimer"; }
    const char* parentClassName() const override { return "PIObject"; }

    // Event arguments: the timer's data pointer and the tick delimiter (always 1 here).
    PIEvent<void*, int> tickEvent;

    // (Re)starts with the interval in milliseconds.
    void start(double intervalMs);
    // Ends the ticks; waits for a tick under way unless called from a tick.
    void stop();
    bool isRunning() const { return running; }
    double interval() const { return intervalMs; }
    void setData(void* d) { data = d; }

private:
    void loop();

    std::mutex stateMutex;
    std::condition_variable stateChanged;
    std::thread thread;
    std::atomic<bool> running{false};
    double intervalMs = 0.0;
    void* data = nullptr;
};
