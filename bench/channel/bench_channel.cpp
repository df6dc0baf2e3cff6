// Throughput of packets through the session frame layer (ZVTCP + PIStreamPacker, enciphered) against the
// same bytes as plain TCP, both over loopback in this run (medians of five rounds, with their spread);
// and the discovery round trip from a request to the reply handler on the subscriber's thread against a
// bare enciphered datagram echo.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_channel
#include "ControlPeer.h"
#include "PIBroadcast.h"
#include "PIEthernet.h"
#include "WaitFor.h"
#include "ZV_client_channel.h"
#include "ZV_tcp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int port = 13361;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Accepts one connection and hands it over.
class OneAcceptor : public PIObject {
public:
    OneAcceptor() : listener(PIEthernet::TCP_Server, PIString(), PIEthernet::ReuseAddress)
    {
        piConnectU(listener.newConnection, this, &OneAcceptor::accepted);
        listener.listen(PIEthernet::Address("127.0.0.1", port));
        listener.start(-1);
    }
    ~OneAcceptor() override
    {
        disconnectAll();
        listener.close();
    }
    void accepted(PIEthernet* c)
    {
        state.change([&] { socket.reset(c); });
    }
    std::unique_ptr<PIEthernet> take()
    {
        state.until([this] { return bool(socket); }, -1);
        return state.read([this] { return std::move(socket); });
    }

private:
    PIEthernet listener;
    WaitFor state;
    std::unique_ptr<PIEthernet> socket;
};

class Counter {
public:
    void add(long long n)
    {
        state.change([&] { value += n; });
    }
    long long current() const
    {
        return state.read([this] { return value; });
    }
    void waitFor(long long n) const
    {
        state.until([&] { return value >= n; }, -1);
    }

private:
    WaitFor state;
    long long value = 0;
};

// Seconds to move count packets of size bytes; framed: through ZVTCP on both ends.
double transfer(int size, int count, bool framed)
{
    OneAcceptor acceptor;
    PIEthernet client(PIEthernet::TCP_Client, PIEthernet::Address("127.0.0.1", port).toString());
    // The packets are queued faster than loopback drains them; that is the point here.
    client.setWriteQueueLimit(0);
    ZVTCP clientLayer(framed ? &client : nullptr);
    client.connect(false);
    client.start(-1);
    std::unique_ptr<PIEthernet> server = acceptor.take();
    ZVTCP serverLayer(framed ? server.get() : nullptr);
    Counter received;
    PIObject owner;
    if (framed)
        piConnectU(serverLayer.packetReceivedZV, &owner, [&received](const PIByteArray& p) { received.add(p.size()); });
    else
        piConnectU(server->threadedReadEvent, &owner, [&received](const uint8_t*, int n) { received.add(n); });
    server->start(-1);

    const PIByteArray packet(size, 0x5A);
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (framed)
            clientLayer.send(packet);
        else
            client.write(packet);
    }
    received.waitFor((long long)size * count);
    const double s = secondsSince(started);
    server->close();
    client.close();
    return s;
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void throughput(int size, int count)
{
    // Warm the path once, then five rounds of each side, taken in turns.
    transfer(size, 1, true);
    const double mib = double(size) * count / (1024.0 * 1024.0);
    std::vector<double> plain, framed;
    for (int i = 0; i < 5; ++i) {
        plain.push_back(mib / transfer(size, count, false));
        framed.push_back(mib / transfer(size, count, true));
    }
    const Spread p = spread(plain);
    const Spread f = spread(framed);
    std::printf("packets of %6.1f MiB x %3d: plain TCP %7.1f MiB/s (%.0f-%.0f), framed %7.1f MiB/s (%.0f-%.0f), "
                "framed/plain %.2f\n",
                size / (1024.0 * 1024.0), count, p.median, p.low, p.high, f.median, f.low, f.high, f.median / p.median);
}

// Answers each datagram at once: the baseline round trip.
class Echo : public PIBroadcast {
public:
    explicit Echo(int listenPort, int answerPort) : PIBroadcast(false)
    {
        setLoopbackPort(listenPort);
        setLoopbackPortsCount(1);
        setCryptKey(createCryptKey("bench"));
        answer = answerPort;
    }
    ~Echo() override
    {
        PIThread::stop(true);
        stopRead();
    }
    void received(PIByteArray data) override
    {
        if (answer) {
            setLoopbackPort(answer);
            send(data);
        } else {
            got.add(1);
        }
    }
    int answer = 0;
    Counter got;
};

// Takes the reply calls queued for it on its own thread, as an owner's pump does.
class Subscriber : public PIObject {
public:
    explicit Subscriber(ZVClientChannel& c)
    {
        piConnectU(c.broadcastReceiveEvent, this, [this](const PIByteArray& p) {
            if (p.size() >= 4 && p.at(0) == 2)
                replies.add(1);
        }, this);
        pump = std::thread([this] {
            while (!done) {
                callQueuedEvents();
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    }
    ~Subscriber() override
    {
        done = true;
        pump.join();
        disconnectAll();
    }
    Counter replies;

private:
    std::atomic<bool> done{false};
    std::thread pump;
};

void discoveryRoundTrip()
{
    const int rounds = 200;
    std::vector<double> bare;
    {
        Echo far(13395, 13396);
        Echo near(13396, 0);
        far.startRead();
        near.startRead();
        near.setLoopbackPort(13395);
        for (int i = 0; i < rounds; ++i) {
            const auto t = Clock::now();
            near.send(PIByteArray{1, 2, 3, 4});
            near.got.waitFor(i + 1);
            bare.push_back(secondsSince(t));
        }
    }
    std::vector<double> discovery;
    {
        ControlPeer peer;
        peer.start();
        ZVClientChannel channel(false);
        channel.setID(77);
        // Requests of the channel's own tick would mix in; only this loop's requests are timed.
        Subscriber subscriber(channel);
        channel.startRead();
        const PIByteArray request = ZVClientChannel::discoveryRequest(PIStringList());
        long long seen = 0;
        for (int i = 0; i < rounds; ++i) {
            seen = subscriber.replies.current();
            const auto t = Clock::now();
            channel.broadcastSend(request);
            subscriber.replies.waitFor(seen + 1);
            discovery.push_back(secondsSince(t));
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // let stray replies settle
        }
    }
    const double b = spread(bare).median * 1e6;
    const double d = spread(discovery).median * 1e6;
    std::printf("discovery round trip: bare datagram echo %.0f us, request to reply handler %.0f us, ratio %.2f\n", b, d, d / b);
}

} // namespace

int main()
{
    throughput(1024 * 1024, 256);
    throughput(100 * 1024 * 1024, 4);
    discoveryRoundTrip();
    return 0;
}
