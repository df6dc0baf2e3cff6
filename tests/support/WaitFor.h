#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// State that other threads change while a test waits for it: every change runs under one lock and wakes
// the waiters, so a wait sees each change whole.
class WaitFor {
public:
    // Runs change under the lock, then wakes every wait.
    template <typename F>
    void change(F&& change)
    {
        {
            std::lock_guard<std::mutex> guard(m);
            change();
        }
        changed.notify_all();
    }
    // Runs read under the lock and returns what it returns.
    template <typename F>
    auto read(F&& read) const -> decltype(read())
    {
        std::lock_guard<std::mutex> guard(m);
        return read();
    }
    // Waits until done() holds, checked under the lock; false when ms pass first (-1: no limit).
    template <typename F>
    bool until(F&& done, int ms = 10000) const
    {
        std::unique_lock<std::mutex> guard(m);
        if (ms < 0) {
            changed.wait(guard, done);
            return true;
        }
        return changed.wait_for(guard, std::chrono::milliseconds(ms), done);
    }

private:
    mutable std::mutex m;
    mutable std::condition_variable changed;
};

// Items that other threads hand in, kept in arrival order, and waits for them.
template <typename T>
class Collector {
public:
    void add(const T& item)
    {
        state.change([&] { items.push_back(item); });
    }
    void clear()
    {
        state.change([&] { items.clear(); });
    }
    std::vector<T> all() const
    {
        return state.read([&] { return items; });
    }
    int count() const
    {
        return state.read([&] { return int(items.size()); });
    }
    bool waitForCount(int n, int ms = 10000) const
    {
        return state.until([&] { return int(items.size()) >= n; }, ms);
    }
    // The first item that satisfies match, waiting up to ms for one; found tells whether one came.
    template <typename F>
    T waitFor(F&& match, int ms = 10000, bool* found = nullptr) const
    {
        T first{};
        const bool ok = state.until(
            [&] {
                for (const T& item : items)
                    if (match(item)) {
                        first = item;
                        return true;
                    }
                return false;
            },
            ms);
        if (found)
            *found = ok;
        return first;
    }

private:
    WaitFor state;
    std::vector<T> items;
};
