#pragma once

#include "ZV_multicast.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Listens like a discovery transport and keeps every deciphered datagram as it came, prefix included.
class DatagramProbe : public ZVMulticast {
public:
    DatagramProbe() : ZVMulticast(false) { startRead(); }
    ~DatagramProbe() override
    {
        PIThread::stop(true);
        stopRead();
    }

    void received(PIByteArray data) override
    {
        std::lock_guard<std::mutex> guard(m);
        datagrams.push_back(data);
        changed.notify_all();
    }
    // Waits for a datagram that satisfies match; the first one found, or an empty array.
    template <typename F>
    PIByteArray waitFor(F match, int ms = 10000)
    {
        std::unique_lock<std::mutex> guard(m);
        PIByteArray found;
        changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
            for (const auto& d : datagrams)
                if (match(d)) {
                    found = d;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::vector<PIByteArray> all()
    {
        std::lock_guard<std::mutex> guard(m);
        return datagrams;
    }

private:
    std::mutex m;
    std::condition_variable changed;
    std::vector<PIByteArray> datagrams;
};
