/*
 * A non-recursive mutex over std::mutex, and a non-copyable locker that holds it for the locker's
 * lifetime.
 */
#pragma once

#include <mutex>

// Plain non-recursive mutex.
class PIMutex {
public:
    void lock() { m.lock(); }
    void unlock() { m.unlock(); }
    // Returns false instead of waiting when the mutex cannot be taken.
    bool tryLock() { return m.try_lock(); }

private:
    std::mutex m;
};

class PIMutexLocker {
public:
    explicit PIMutexLocker(PIMutex& mutex) : m(mutex) { m.lock(); }
    ~PIMutexLocker() { m.unlock(); }
    PIMutexLocker(const PIMutexLocker&) = delete;
    PIMutexLocker& operator=(const PIMutexLocker&) = delete;

private:
    PIMutex& m;
};
