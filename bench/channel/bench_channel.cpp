// The session channel (ZVTCP on PIEthernet, enciphered, both ends in this process) against baselines
// measured in the same run, over loopback, medians of five rounds taken in turns, with their spread:
// - throughput and CPU seconds per GiB (all threads of the process, both ends) at 64 KiB, 1 MiB and
//   100 MiB packets, against plain POSIX sockets and against TLS 1.3 sessions (OpenSSL) with
//   ChaCha20-Poly1305 and AES-128-GCM;
// - the round trip of small packets sent at a steady pace and echoed, against a plain TCP echo paced the
//   same way: once with the reply read on the timing thread, and once handed over from a reader thread
//   as the channel hands its packets over;
// - the discovery round trip from a request to the reply handler on the subscriber's thread, against a
//   bare enciphered datagram echo.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_channel
#include "BenchSpread.h"
#include "ControlPeer.h"
#include "PIBroadcast.h"
#include "PIEthernet.h"
#include "PlainLoopback.h"
#include "TlsLoopback.h"
#include "WaitFor.h"
#include "ZV_client_channel.h"
#include "ZV_tcp.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int port = 13361;
const int rounds = 5;
const double gib = 1024.0 * 1024.0 * 1024.0;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// CPU seconds of every thread of the process so far, user and system.
double processCpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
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

// Both ends of a channel session over loopback: the client's frame layer sends, the server's receives.
class ChannelPair {
public:
    ChannelPair() : client(PIEthernet::TCP_Client, PIEthernet::Address("127.0.0.1", port).toString())
    {
        // A transfer queues packets faster than loopback drains them; that is the point here.
        client.setWriteQueueLimit(0);
        clientLayer.assignDevice(&client);
        client.connect(false);
        client.start(-1);
        server = acceptor.take();
        server->setWriteQueueLimit(0);
        serverLayer.assignDevice(server.get());
    }
    ~ChannelPair()
    {
        server->close();
        client.close();
    }
    // Handlers of what each end receives, on that end's reading thread; set before start().
    template <typename F>
    void onServerPacket(F f)
    {
        piConnectU(serverLayer.packetReceivedZV, &owner, f);
    }
    template <typename F>
    void onClientPacket(F f)
    {
        piConnectU(clientLayer.packetReceivedZV, &owner, f);
    }
    void start() { server->start(-1); }

private:
    // The devices outlive the frame layers that read them.
    OneAcceptor acceptor;
    PIEthernet client;
    std::unique_ptr<PIEthernet> server;

public:
    ZVTCP clientLayer;
    ZVTCP serverLayer;

private:
    PIObject owner;
};

struct Round {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
};

// Times send() on this thread against receive() on another, from the first byte sent to the last one
// received, with the CPU time of the whole process meanwhile.
Round timed(const std::function<void()>& send, const std::function<void()>& receive)
{
    const double cpu = processCpuSeconds();
    const auto started = Clock::now();
    std::thread receiver(receive);
    send();
    receiver.join();
    Round r;
    r.seconds = secondsSince(started);
    r.cpuSeconds = processCpuSeconds() - cpu;
    return r;
}

Round plainTransfer(int size, int count)
{
    PlainLoopback link;
    const std::vector<uint8_t> packet(size_t(size), 0x5A);
    return timed(
        [&] {
            for (int i = 0; i < count; ++i)
                PlainLoopback::writeAll(link.clientSocket(), packet.data(), packet.size());
        },
        [&] {
            for (int i = 0; i < count; ++i) {
                // A fresh buffer per packet, not cleared, as a receiver that hands packets on allocates.
                std::unique_ptr<uint8_t[]> got(new uint8_t[size_t(size)]);
                PlainLoopback::readAll(link.serverSocket(), got.get(), size_t(size));
            }
        });
}

Round tlsTransfer(const char* suite, int size, int count)
{
    TlsLoopback session(suite);
    if (!session.isReady()) {
        std::printf("no TLS session with %s\n", suite);
        return Round();
    }
    const std::vector<uint8_t> packet(size_t(size), 0x5A);
    return timed(
        [&] {
            for (int i = 0; i < count; ++i)
                session.clientWrite(packet.data(), packet.size());
        },
        [&] {
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<uint8_t[]> got(new uint8_t[size_t(size)]);
                session.serverRead(got.get(), size_t(size));
            }
        });
}

Round channelTransfer(int size, int count)
{
    ChannelPair pair;
    // Counted on the reading thread; the waiting thread is woken once, when the last packet is in, as
    // the baselines' receivers wake nobody per packet.
    const long long total = (long long)size * count;
    std::atomic<long long> received{0};
    Counter done;
    pair.onServerPacket([&](const PIByteArray& p) {
        if ((received += p.size()) == total)
            done.add(1);
    });
    pair.start();
    const PIByteArray packet(size, 0x5A);
    return timed(
        [&] {
            // The baselines' senders wait while the socket buffers are full; this one waits while more
            // than a window is under way, so that it does not queue the whole transfer in fresh memory.
            const long long window = std::max<long long>(8 << 20, 2LL * size);
            long long sent = 0;
            for (int i = 0; i < count; ++i) {
                while (sent + size - received.load() > window)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                pair.clientLayer.send(packet);
                sent += size;
            }
        },
        [&] { done.waitFor(1); });
}

struct Series {
    const char* name;
    std::function<Round()> run;
    std::vector<double> mibPerSecond;
    std::vector<double> cpuPerGib;
};

void throughput(int size, int count)
{
    const double bytes = double(size) * count;
    std::vector<Series> series = {
        {"plain sockets", [&] { return plainTransfer(size, count); }, {}, {}},
        {"TLS 1.3 AES-128-GCM", [&] { return tlsTransfer("TLS_AES_128_GCM_SHA256", size, count); }, {}, {}},
        {"TLS 1.3 ChaCha20-Poly1305", [&] { return tlsTransfer("TLS_CHACHA20_POLY1305_SHA256", size, count); }, {}, {}},
        {"channel", [&] { return channelTransfer(size, count); }, {}, {}},
    };
    // One warm-up of each, then the rounds in turns, so that a slow spell of the machine hits all alike.
    for (Series& s : series)
        s.run();
    for (int i = 0; i < rounds; ++i)
        for (Series& s : series) {
            const Round r = s.run();
            s.mibPerSecond.push_back(bytes / (1024.0 * 1024.0) / r.seconds);
            s.cpuPerGib.push_back(r.cpuSeconds / (bytes / gib));
        }
    std::printf("\npackets of %s x %d (%.0f MiB a round)        MiB/s (low-high)        CPU s/GiB (low-high)\n",
                size >= 1024 * 1024 ? (std::to_string(size / (1024 * 1024)) + " MiB").c_str()
                                    : (std::to_string(size / 1024) + " KiB").c_str(),
                count, bytes / (1024.0 * 1024.0));
    std::vector<BenchSpread> speed, cpu;
    for (const Series& s : series) {
        speed.push_back(BenchSpread::of(s.mibPerSecond));
        cpu.push_back(BenchSpread::of(s.cpuPerGib));
        std::printf("  %-27s %8.0f (%5.0f-%5.0f)    %6.2f (%4.2f-%4.2f)\n", s.name, speed.back().median,
                    speed.back().low, speed.back().high, cpu.back().median, cpu.back().low, cpu.back().high);
    }
    const BenchSpread& channel = speed[3];
    std::printf("  channel speed / plain %.2f, / AES-128-GCM %.2f, / ChaCha20-Poly1305 %.2f;"
                " channel CPU / ChaCha20-Poly1305 %.2f\n",
                channel.median / speed[0].median, channel.median / speed[1].median, channel.median / speed[2].median,
                cpu[3].median / cpu[2].median);
}

// Round trips of count small packets, one sent every interval, each echoed by the far end.
struct Latency {
    double p50 = 0.0;
    double p99 = 0.0;
};

const int smallSize = 64;
const int tripsPerRound = 2000;
const auto pace = std::chrono::microseconds(500);

template <typename SendAndWait>
Latency pacedTrips(SendAndWait sendAndWait)
{
    std::vector<double> trips;
    trips.reserve(tripsPerRound);
    auto next = Clock::now();
    for (int i = 0; i < tripsPerRound; ++i) {
        std::this_thread::sleep_until(next);
        next += pace;
        const auto t = Clock::now();
        sendAndWait(i);
        trips.push_back(secondsSince(t) * 1e6);
    }
    return {benchPercentile(trips, 0.5), benchPercentile(trips, 0.99)};
}

// The plain echo: the far end's thread reads and writes back; handOver: a reader thread of the near
// end reads each reply and wakes the timing thread through a counter, as the channel's reading thread does.
Latency plainEcho(bool handOver)
{
    PlainLoopback link;
    std::thread echo([&] {
        uint8_t b[smallSize];
        while (PlainLoopback::readAll(link.serverSocket(), b, sizeof b))
            PlainLoopback::writeAll(link.serverSocket(), b, sizeof b);
    });
    Counter replies;
    std::thread reader;
    if (handOver)
        reader = std::thread([&] {
            uint8_t b[smallSize];
            while (PlainLoopback::readAll(link.clientSocket(), b, sizeof b))
                replies.add(1);
        });
    const std::vector<uint8_t> packet(smallSize, 0x5A);
    const Latency l = pacedTrips([&](int i) {
        PlainLoopback::writeAll(link.clientSocket(), packet.data(), packet.size());
        if (handOver) {
            replies.waitFor(i + 1);
        } else {
            uint8_t b[smallSize];
            PlainLoopback::readAll(link.clientSocket(), b, sizeof b);
        }
    });
    ::shutdown(link.clientSocket(), SHUT_RDWR);
    ::shutdown(link.serverSocket(), SHUT_RDWR);
    echo.join();
    if (reader.joinable())
        reader.join();
    return l;
}

Latency channelEcho()
{
    ChannelPair pair;
    Counter replies;
    pair.onServerPacket([&pair](const PIByteArray& p) { pair.serverLayer.send(p); });
    pair.onClientPacket([&replies](const PIByteArray&) { replies.add(1); });
    pair.start();
    const PIByteArray packet(smallSize - ZVTCP::headerSize, 0x5A);
    return pacedTrips([&](int i) {
        pair.clientLayer.send(packet);
        replies.waitFor(i + 1);
    });
}

void smallRoundTrips()
{
    struct LatencySeries {
        const char* name;
        std::function<Latency()> run;
        std::vector<double> p50, p99;
    };
    std::vector<LatencySeries> series = {
        {"plain TCP echo, read on the timing thread", [] { return plainEcho(false); }, {}, {}},
        {"plain TCP echo, handed over by a reader", [] { return plainEcho(true); }, {}, {}},
        {"channel", [] { return channelEcho(); }, {}, {}},
    };
    for (int i = 0; i < rounds; ++i)
        for (LatencySeries& s : series) {
            const Latency l = s.run();
            s.p50.push_back(l.p50);
            s.p99.push_back(l.p99);
        }
    std::printf("\nround trips of %d-byte packets, one every %lld us, %d a round      p50 us (low-high)     p99 us "
                "(low-high)\n",
                smallSize, (long long)pace.count(), tripsPerRound);
    std::vector<BenchSpread> p50, p99;
    for (const LatencySeries& s : series) {
        p50.push_back(BenchSpread::of(s.p50));
        p99.push_back(BenchSpread::of(s.p99));
        std::printf("  %-43s %6.1f (%5.1f-%5.1f)    %6.1f (%5.1f-%5.1f)\n", s.name, p50.back().median, p50.back().low,
                    p50.back().high, p99.back().median, p99.back().low, p99.back().high);
    }
    std::printf("  channel / handed-over echo: p50 %.2f, p99 %.2f; channel / echo read on the timing thread: p50 %.2f, "
                "p99 %.2f\n",
                p50[2].median / p50[1].median, p99[2].median / p99[1].median, p50[2].median / p50[0].median,
                p99[2].median / p99[0].median);
}

// Answers each datagram at once: the baseline of the discovery round trip.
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
        piConnectU(
            c.broadcastReceiveEvent, this,
            [this](const PIByteArray& p) {
                if (p.size() >= 4 && p.at(0) == 2)
                    replies.add(1);
            },
            this);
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
    const int trips = 200;
    std::vector<double> bare;
    {
        Echo far(13395, 13396);
        Echo near(13396, 0);
        far.startRead();
        near.startRead();
        near.setLoopbackPort(13395);
        for (int i = 0; i < trips; ++i) {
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
        for (int i = 0; i < trips; ++i) {
            seen = subscriber.replies.current();
            const auto t = Clock::now();
            channel.broadcastSend(request);
            subscriber.replies.waitFor(seen + 1);
            discovery.push_back(secondsSince(t));
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // let stray replies settle
        }
    }
    const double b = benchPercentile(bare, 0.5) * 1e6;
    const double d = benchPercentile(discovery, 0.5) * 1e6;
    std::printf("\ndiscovery round trip: bare datagram echo %.0f us, request to reply handler %.0f us, ratio %.2f\n", b,
                d, d / b);
}

} // namespace

int main(int argc, char** argv)
{
    // "quick": the throughput at 1 MiB and the round trips only, for a look while working; "profile":
    // channel transfers and round trips alone, for a profiler.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "profile") {
        for (int size : {64 * 1024, 1024 * 1024, 100 * 1024 * 1024})
            for (int i = 0; i < rounds; ++i)
                channelTransfer(size, std::max(3, 256 * 1024 * 1024 / size));
        for (int i = 0; i < rounds; ++i)
            channelEcho();
        return 0;
    }
    const bool quick = mode == "quick";
    if (!quick)
        throughput(64 * 1024, 4096);
    throughput(1024 * 1024, 256);
    if (!quick)
        throughput(100 * 1024 * 1024, 3);
    smallRoundTrips();
    if (!quick)
        discoveryRoundTrip();
    return 0;
}
