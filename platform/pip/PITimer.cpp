/*
 * Raises tickEvent on its own thread every period until stop clears running, and start replaces
 * any previous thread. stateMutex is released around each tick, so stop and the handler can still
 * take it.
 */
#include "PITimer.h"

#include <chrono>

PITimer::~PITimer()
{
    stop();
    if (thread.joinable())
        thread.detach(); // only when destroyed from a tick
}

void PITimer::start(double interval)
{
    stop();
    if (thread.joinable())
        thread.join();
    // A zero or negative interval becomes 1 ms.
    intervalMs = interval > 0.0 ? interval : 1.0;
    running = true;
    thread = std::thread(&PITimer::loop, this);
}

void PITimer::stop()
{
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        running = false;
    }
    stateChanged.notify_all();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void PITimer::loop()
{
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(intervalMs));
    auto next = Clock::now() + period;
    std::unique_lock<std::mutex> guard(stateMutex);
    while (running) {
        if (stateChanged.wait_until(guard, next, [this] { return !running; }))
            break;
        guard.unlock();
        tickEvent(data, 1);
        guard.lock();
        const auto now = Clock::now();
        next += period;
        // This handles falling behind: with a 10 ms period and a tick ending at 35 ms, next
        // becomes 20, which is at or before 35, so it jumps to 45.
        if (next <= now)
            next = now + period;
    }
}
