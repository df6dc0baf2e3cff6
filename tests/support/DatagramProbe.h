#pragma once

#include "WaitFor.h"
#include "ZV_multicast.h"

// Listens like a discovery transport and keeps every deciphered datagram as it came, prefix included.
class DatagramProbe : public ZVMulticast {
public:
    DatagramProbe() : ZVMulticast(false) { startRead(); }
    ~DatagramProbe() override
    {
        PIThread::stop(true);
        stopRead();
    }

    void received(PIByteArray data) override { datagrams.add(data); }
    // The first datagram that satisfies match, waiting up to ms for one; an empty array when none came.
    template <typename F>
    PIByteArray waitFor(F&& match, int ms = 10000) const
    {
        return datagrams.waitFor(match, ms);
    }
    std::vector<PIByteArray> all() const { return datagrams.all(); }

private:
    Collector<PIByteArray> datagrams;
};
