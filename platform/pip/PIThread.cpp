/*
 * Runs begin, then run repeatedly, then end on one std::thread, coordinated by stateMutex and
 * stateChanged. start launches loop, and stop raises stopRequested and wakes any sleep in
 * progress. The loop clears running and notifies as its final step, which lets waitForFinish join.
 * running stays true from start until end() has returned.
 */
#include "PIThread.h"

#include <chrono>

PIThread::~PIThread()
{
    stop(true);
    if (thread.joinable())
        thread.detach(); // only when destroyed from its own thread
}

bool PIThread::start(int loopDelay)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    if (running)
        return false;
    // A finished thread is joined first, because assigning to a joinable std::thread calls
    // std::terminate.
    if (thread.joinable())
        thread.join();
    stopRequested = false;
    running = true;
    thread = std::thread(&PIThread::loop, this, loopDelay);
    return true;
}

void PIThread::stop(bool wait)
{
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        // Setting the flag under the mutex stops a sleepUnlessStopped waiter from testing it just
        // before this point and then missing the notify.
        stopRequested = true;
    }
    stateChanged.notify_all();
    if (wait)
        waitForFinish();
}

bool PIThread::waitForFinish(int timeoutMs)
{
    if (isCurrentThread())
        return false;
    std::unique_lock<std::mutex> guard(stateMutex);
    auto finished = [this] { return !running; };
    if (timeoutMs < 0)
        stateChanged.wait(guard, finished);
    else if (!stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), finished))
        return false;
    if (thread.joinable())
        thread.join();
    return true;
}

bool PIThread::isRunning() const
{
    return running;
}

bool PIThread::isCurrentThread() const
{
    return std::this_thread::get_id() == runningThread.load();
}

bool PIThread::sleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> guard(stateMutex);
    return !stateChanged.wait_for(guard, std::chrono::milliseconds(ms), [this] { return bool(stopRequested); });
}

void PIThread::loop(int loopDelay)
{
    runningThread = std::this_thread::get_id();
    begin();
    while (!stopRequested) {
        run();
        if (loopDelay > 0 && !stopRequested)
            sleepUnlessStopped(loopDelay);
    }
    end();
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        running = false;
        runningThread = std::thread::id();
    }
    stateChanged.notify_all();
}
