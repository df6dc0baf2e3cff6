/*
 * Puts a recording driver in place of the chip's and keeps what it is asked for in a record that
 * the watch and the driver share. Each driver call counts itself and adds to the record under the
 * record's mutex. The accessors hand out copies taken under the same mutex. Level sets also wake
 * any thread waiting in waitForLevels.
 */
#pragma once

#include "PIGPIO.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Puts a recording driver in place of the GPIO chip for its lifetime: every claimed pin and every level
// set is kept, levels with the time they were set. Every pin exists and can be claimed.
class GPIOWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Claim {
        int pin;
        PIGPIO::Direction direction;
    };
    struct Level {
        int pin;
        bool value;
        Clock::time_point at;
    };

    // The driver that was in place is kept and put back by the destructor, so watches that overlap
    // must end in the reverse order from the one they began in.
    GPIOWatch() : record(std::make_shared<Record>())
    {
        previous = PIGPIO::instance()->setDriver(std::make_unique<RecordingDriver>(record));
    }
    ~GPIOWatch() { PIGPIO::instance()->setDriver(std::move(previous)); }
    GPIOWatch(const GPIOWatch&) = delete;
    GPIOWatch& operator=(const GPIOWatch&) = delete;

    // A copy taken under the mutex, so the test can read it while another thread goes on claiming
    // or setting pins.
    std::vector<Claim> claims() const
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        return record->claims;
    }
    std::vector<Level> levels() const
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        return record->levels;
    }
    // Every call the driver got, claims, sets and reads.
    int calls() const
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        return record->calls;
    }
    // True once count levels were set, false when timeoutMs passed before.
    bool waitForLevels(int count, int timeoutMs) const
    {
        // The predicate is checked before any wait and again on each wake, so it returns true at
        // once when the levels are already there. Example: with count 3 and two levels kept, it
        // waits for one more pinSet.
        std::unique_lock<std::mutex> guard(record->mutex);
        return record->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                        [&] { return int(record->levels.size()) >= count; });
    }
    // The state map is left as it is, so pinGet still reads the last level set before the clear.
    void clear()
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        record->claims.clear();
        record->levels.clear();
        record->calls = 0;
    }

private:
    struct Record {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Claim> claims;
        std::vector<Level> levels;
        // The last level set on each pin; a pin never set reads as false.
        std::map<int, bool> state;
        int calls = 0;
    };

    class RecordingDriver : public PIGPIO::Driver {
    public:
        explicit RecordingDriver(std::shared_ptr<Record> r) : record(std::move(r)) {}
        bool initPin(int pin, PIGPIO::Direction direction) override
        {
            std::lock_guard<std::mutex> guard(record->mutex);
            ++record->calls;
            record->claims.push_back({pin, direction});
            return true;
        }
        bool pinSet(int pin, bool value) override
        {
            // The time is taken before the lock, so waiting for the mutex does not delay the
            // stamp.
            const auto at = Clock::now();
            {
                std::lock_guard<std::mutex> guard(record->mutex);
                ++record->calls;
                record->levels.push_back({pin, value, at});
                record->state[pin] = value;
            }
            // The notify comes after the lock is released, so a waiter that wakes need not block
            // again on the mutex.
            record->changed.notify_all();
            return true;
        }
        bool pinGet(int pin) override
        {
            std::lock_guard<std::mutex> guard(record->mutex);
            ++record->calls;
            const auto s = record->state.find(pin);
            return s != record->state.end() && s->second;
        }

    private:
        std::shared_ptr<Record> record;
    };

    std::shared_ptr<Record> record;
    std::unique_ptr<PIGPIO::Driver> previous;
};
