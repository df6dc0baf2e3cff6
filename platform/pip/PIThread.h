#pragma once

#include "PIObject.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// A thread that runs begin(), then run() again and again until stopped, then end(). A derived class
// stops and waits for its thread in its own destructor: the loop calls its overrides.
class PIThread : public PIObject {
public:
    PIThread() = default;
    ~PIThread() override;
    const char* className() const override { return "PIThread"; }
    const char* parentClassName() const override { return "PIObject"; }

    // loopDelay: milliseconds between two run() calls, or -1 for none. False when already running.
    bool start(int loopDelay = -1);
    // Asks the loop to end after the current run(); with wait, joins it (not from the thread itself).
    void stop(bool wait = false);
    // Joins the thread; false when it is still running after timeoutMs (-1: no limit) or when called
    // from the thread itself.
    bool waitForFinish(int timeoutMs = -1);
    bool isRunning() const;
    bool isStopping() const { return stopRequested; }
    bool isCurrentThread() const;

protected:
    virtual void begin() {}
    virtual void run() {}
    virtual void end() {}
    // Sleeps up to ms; returns early (false) when stop() is called meanwhile.
    bool sleepUnlessStopped(int ms);

private:
    void loop(int loopDelay);

    mutable std::mutex stateMutex;
    std::condition_variable stateChanged;
    std::thread thread;
    // Set by the thread itself before anything else runs on it, so isCurrentThread() never races start().
    std::atomic<std::thread::id> runningThread{};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};
