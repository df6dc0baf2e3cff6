// The session channel (ZVTCP on PIEthernet, enciphered, both ends in this process) against baselines
// measured in the same run, over loopback, medians of five rounds taken in turns, with their spread:
// - throughput, CPU seconds per GiB (all threads of the process, both ends) and page faults per packet
//   at 64 KiB, 1 MiB and 100 MiB packets, against plain POSIX sockets and against TLS 1.3 sessions
//   (OpenSSL, whatever instruction sets it finds) with ChaCha20-Poly1305 and AES-128-GCM, whose
//   receivers read each packet into a fresh buffer as a receiver that hands packets on does. The
//   channel runs twice: its receiver lets go of each packet at once, or keeps it until the next one is
//   in (so that the packer cannot decipher into its buffer again); each channel connection carries a
//   window's worth of packets before its timed ones, so that the buffers it uses again are made;
// - what the wire has to cost: sealing and opening the same bytes with the box's primitives on one
//   core (bench/support/BoxPrimitives), plus plain TCP's CPU per GiB;
// - the round trip of small packets sent at a steady pace and echoed, against a plain TCP echo paced the
//   same way: once with the reply read on the timing thread, and once handed over from a reader thread
//   as the channel hands its packets over;
// - the discovery round trip from a request to the reply handler on the subscriber's thread, against a
//   bare enciphered datagram echo.
// Run inside a loopback-only namespace: scripts/testenv.sh --net build/bin/bench_channel
#include "BenchMachine.h"
#include "BenchSpread.h"
#include "BoxPrimitives.h"
#include "ControlPeer.h"
#include "PIBroadcast.h"
#include "PIEthernet.h"
#include "PlainLoopback.h"
#include "TlsLoopback.h"
#include "WaitFor.h"
#include "ZV_client_channel.h"
#include "ZV_tcp.h"
#include "ZV_wire.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int port = ZVWire::sessionPort;
const int rounds = 5;
const double gib = 1024.0 * 1024.0 * 1024.0;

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
    long long pageFaults = 0;
};

// Times send() on this thread against receive() on another, from the first byte sent to the last one
// received, with the CPU time and page faults of the whole process meanwhile.
Round timed(const std::function<void()>& send, const std::function<void()>& receive)
{
    const ProcessUsage before = ProcessUsage::now();
    const auto started = Clock::now();
    std::thread receiver(receive);
    send();
    receiver.join();
    Round r;
    r.seconds = secondsSince(started);
    const ProcessUsage used = ProcessUsage::now().since(before);
    r.cpuSeconds = used.cpuSeconds;
    r.pageFaults = used.pageFaults;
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

// Sealing and opening count packets with the box's primitives on this thread, in buffers made once:
// the CPU time the cipher of the wire needs at least.
Round boxOnOneCore(int size, int count)
{
    const std::vector<uint8_t> key(32, 0x17);
    const std::vector<uint8_t> packet(size_t(size), 0x5A);
    std::vector<uint8_t> box(size_t(size) + BoxPrimitives::overhead, 0);
    std::vector<uint8_t> text(size_t(size), 0);
    BoxPrimitives primitives;
    const double cpu = threadCpuSeconds();
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
        box[0] = uint8_t(i); // another nonce for every packet
        primitives.seal(box.data(), packet.data(), packet.size(), key.data());
        if (!primitives.open(text.data(), box.data(), packet.size(), key.data()))
            std::printf("not authentic\n");
    }
    Round r;
    r.seconds = secondsSince(started);
    r.cpuSeconds = threadCpuSeconds() - cpu;
    return r;
}

// Bytes under way from the channel's sender to its receiver. The baselines' senders sleep in the kernel
// while the socket buffers are full; the channel's sender sleeps here while more than a window is under
// way, so that it does not queue the whole transfer in fresh memory, until the receiver has taken enough
// to let the next packet go, or half the window for small packets, so that it is not woken for each.
class Window {
public:
    Window(long long limit, long long packetSize) : limit(limit), room(std::max(packetSize, limit / 2)) {}

    // Waits until size more bytes may go, and counts them as gone.
    void send(long long size)
    {
        if (sent + size - received.load() > limit) {
            std::unique_lock<std::mutex> guard(m);
            wakeAt = sent - (limit - room);
            drained.wait(guard, [&] { return received.load() >= wakeAt.load(); });
            wakeAt = never;
        }
        sent += size;
    }
    // The receiver took size bytes.
    void take(long long size)
    {
        if ((received += size) >= wakeAt.load()) {
            std::lock_guard<std::mutex> guard(m);
            drained.notify_one();
        }
    }
    long long taken() const { return received.load(); }

private:
    static constexpr long long never = std::numeric_limits<long long>::max();
    const long long limit;
    const long long room;
    long long sent = 0; // sender's thread only
    std::atomic<long long> received{0};
    std::atomic<long long> wakeAt{never};
    std::mutex m;
    std::condition_variable drained;
};

// keepPackets: the receiver holds each packet until the next one is in, as a receiver that hands
// packets on to another thread does; otherwise it lets go of each at once.
Round channelTransfer(int size, int count, bool keepPackets)
{
    ChannelPair pair;
    const long long windowBytes = std::max<long long>(8 << 20, 2LL * size);
    Window window(windowBytes, size);
    // A connection's first packets make the buffers its later ones use again: a window's worth goes
    // before the timing, so that the rounds see a connection in its steady state, as a session that lasts.
    const int warmUp = int(windowBytes / size);
    // Counted on the reading thread; the waiting thread is woken once, when the last packet is in, as
    // the baselines' receivers wake nobody per packet.
    const long long total = (long long)size * (count + warmUp);
    Counter done;
    PIByteArray kept;
    pair.onServerPacket([&](const PIByteArray& p) {
        if (keepPackets)
            kept = p;
        window.take(p.size());
        if (window.taken() == total)
            done.add(1);
    });
    pair.start();
    const PIByteArray packet(size, 0x5A);
    auto send = [&](int packets) {
        for (int i = 0; i < packets; ++i) {
            window.send(size);
            pair.clientLayer.send(packet);
        }
    };
    send(warmUp);
    while (window.taken() < (long long)size * warmUp)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    return timed([&] { send(count); }, [&] { done.waitFor(1); });
}

struct Series {
    const char* name;
    std::function<Round()> run;
    std::vector<double> mibPerSecond;
    std::vector<double> cpuPerGib;
    std::vector<double> faultsPerPacket;
};

void throughput(int size, int count)
{
    const double bytes = double(size) * count;
    auto series = [](const char* name, std::function<Round()> run) { return Series{name, std::move(run), {}, {}, {}}; };
    std::vector<Series> all = {
        series("plain sockets", [&] { return plainTransfer(size, count); }),
        series("TLS 1.3 AES-128-GCM", [&] { return tlsTransfer("TLS_AES_128_GCM_SHA256", size, count); }),
        series("TLS 1.3 ChaCha20-Poly1305", [&] { return tlsTransfer("TLS_CHACHA20_POLY1305_SHA256", size, count); }),
        series("channel, packets let go of", [&] { return channelTransfer(size, count, false); }),
        series("channel, packets kept", [&] { return channelTransfer(size, count, true); }),
        series("box on one core, no socket", [&] { return boxOnOneCore(size, count); }),
    };
    enum { plain, aes, chacha, channel, channelKeeping, box };
    // One warm-up of each, then the rounds in turns, so that a slow spell of the machine hits all alike.
    for (Series& s : all)
        s.run();
    for (int i = 0; i < rounds; ++i)
        for (Series& s : all) {
            const Round r = s.run();
            s.mibPerSecond.push_back(bytes / (1024.0 * 1024.0) / r.seconds);
            s.cpuPerGib.push_back(r.cpuSeconds / (bytes / gib));
            s.faultsPerPacket.push_back(double(r.pageFaults) / count);
        }
    std::printf("\npackets of %s x %d (%.0f MiB a round)    MiB/s (low-high)      CPU s/GiB (low-high)   page faults "
                "a packet (low-high)\n",
                size >= 1024 * 1024 ? (std::to_string(size / (1024 * 1024)) + " MiB").c_str()
                                    : (std::to_string(size / 1024) + " KiB").c_str(),
                count, bytes / (1024.0 * 1024.0));
    std::vector<BenchSpread> speed, cpu, faults;
    for (const Series& s : all) {
        speed.push_back(BenchSpread::of(s.mibPerSecond));
        cpu.push_back(BenchSpread::of(s.cpuPerGib));
        faults.push_back(BenchSpread::of(s.faultsPerPacket));
        std::printf("  %-27s %7.0f (%5.0f-%5.0f)    %6.2f (%4.2f-%4.2f)    %8.0f (%.0f-%.0f)\n", s.name,
                    speed.back().median, speed.back().low, speed.back().high, cpu.back().median, cpu.back().low,
                    cpu.back().high, faults.back().median, faults.back().low, faults.back().high);
    }
    // The wire's own cost: the cipher on one core and the bytes through TCP.
    const double wire = cpu[box].median + cpu[plain].median;
    auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    for (int c : {channel, channelKeeping}) {
        const double faultRatio = faults[c].median / std::max(1.0, faults[chacha].median);
        std::printf("  %s:\n", all[c].name);
        std::printf("    speed / ChaCha20-Poly1305 %.2f (target >= 0.8: %s), / AES-128-GCM %.2f, / plain %.2f\n",
                    speed[c].median / speed[chacha].median, verdict(speed[c].median >= 0.8 * speed[chacha].median),
                    speed[c].median / speed[aes].median, speed[c].median / speed[plain].median);
        std::printf("    CPU / (box on one core + plain) %.2f (target <= 1.3: %s), / ChaCha20-Poly1305 %.2f\n",
                    cpu[c].median / wire, verdict(cpu[c].median <= 1.3 * wire), cpu[c].median / cpu[chacha].median);
        std::printf("    page faults / ChaCha20-Poly1305 %.2f", faultRatio);
        if (size >= 100 * 1024 * 1024)
            std::printf(" (target <= 1.2: %s)", verdict(faultRatio <= 1.2));
        std::printf("\n");
    }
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
    // channel transfers and round trips alone, for a profiler; "profile size": transfers of packets of
    // size bytes alone.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "profile") {
        const std::vector<int> sizes = argc > 2 ? std::vector<int>{std::atoi(argv[2])}
                                                : std::vector<int>{64 * 1024, 1024 * 1024, 100 * 1024 * 1024};
        for (int size : sizes)
            for (int i = 0; i < rounds; ++i)
                channelTransfer(size, std::max(3, 256 * 1024 * 1024 / size), false);
        for (int i = 0; i < rounds && argc <= 2; ++i)
            channelEcho();
        return 0;
    }
    const bool quick = mode == "quick";
    std::printf("CPU features:%s\n", cpuFeatures().c_str());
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
