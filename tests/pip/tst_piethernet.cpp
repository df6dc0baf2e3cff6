/*
 * Exercises the Ethernet device over loopback. It covers address texts, name lookup, masks and the
 * interface list. It then runs TCP clients against a local server for events, time-outs, write
 * bounds, paused reading and reading on an owner's thread. ClientProbe subscribes to a device and
 * records its connects, disconnects and bytes through a WaitFor, which the test thread then waits
 * on. Server keeps each accepted device with a probe for it. FullListener makes connection
 * attempts hang, Relay passes reads on as events, OwnerLoop drives a device read by its owner, and
 * each helper that subscribes ends its subscriptions in its destructor.
 */
#include "PIEthernet.h"
#include "WaitFor.h"

#include <QtTest>

#include <poll.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every device test listens or connects here; disconnectedOnceWhenConnectRefused uses 13362, where
// nothing listens.
const int testPort = 13361;

PIEthernet::Address local(int port = testPort)
{
    return PIEthernet::Address("127.0.0.1", port);
}

// Records a client's events and what it reads.
class ClientProbe : public PIObject {
public:
    // Each handler changes counters and bytes only inside state.change. The device's thread and
    // the test's waiters therefore meet only through state. The bytes at d are appended inside the
    // handler itself.
    explicit ClientProbe(PIEthernet& e) : eth(e)
    {
        piConnectU(e.connected, this, [this]() { state.change([this] { ++connects; }); });
        piConnectU(e.disconnected, this, [this](bool error) {
            state.change([this, error] {
                lastError = error;
                ++disconnects;
            });
        });
        piConnectU(e.threadedReadEvent, this,
                   [this](const uint8_t* d, int n) { state.change([this, d, n] { bytes.append(d, n); }); });
    }
    // Ends the subscriptions before bytes and state are destroyed.
    ~ClientProbe() override { disconnectAll(); }

    // The predicate is checked through state.until with a limit of ms, 10 s by default; a false
    // result fails the caller's QVERIFY.
    bool waitFor(const std::function<bool()>& done, int ms = 10000) { return state.until(done, ms); }
    bool waitForBytes(int n, int ms = 10000)
    {
        return state.until([&] { return bytes.size() >= n; }, ms);
    }
    // Taken through state.read, like every other access to bytes, so an append on the reading
    // thread never interleaves with the copy out.
    PIByteArray received()
    {
        return state.read([this] { return bytes; });
    }

    PIEthernet& eth;
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    std::atomic<bool> lastError{false};

private:
    WaitFor state;
    PIByteArray bytes;
};

// A server that keeps the connections it accepts; started or not, as the test needs.
class Server : public PIObject {
public:
    // With acceptNow false the listener is never started, so handshakes queue up to backlog but
    // none is accepted; FullListener relies on this.
    explicit Server(bool acceptNow = true, int backlog = 64, int port = testPort)
        : listener(PIEthernet::TCP_Server, PIString(), PIEthernet::ReuseAddress)
    {
        // Subscribed before the listener starts, so accepted() sees every connection.
        piConnectU(listener.newConnection, this, &Server::accepted);
        ok = listener.listen(local(port), backlog);
        if (acceptNow)
            listener.start(-1);
    }
    // Subscriptions end first, so no accept runs while the listener closes. The fields then go in
    // reverse order, each probe before the device it watches.
    ~Server() override
    {
        disconnectAll();
        listener.close();
    }
    void accepted(PIEthernet* c)
    {
        // Ownership of each accepted device passes to clients. Its probe subscribes before the
        // device's thread starts, so the probe sees its first bytes and events. With startClients
        // false the device stays unstarted and reads nothing, which stalls the writer at the other
        // end. startClients is read here at accept time, so set it before any client connects.
        state.change([&] {
            clients.emplace_back(c);
            probes.emplace_back(new ClientProbe(*c));
            if (startClients)
                c->start(-1);
        });
    }
    bool waitForClients(int n)
    {
        return state.until([&] { return int(clients.size()) >= n; });
    }
    // i counts accepted devices from 0 in accept order; at() throws past the end, so wait for the
    // clients first.
    PIEthernet* client(int i)
    {
        return state.read([&] { return clients.at(size_t(i)).get(); });
    }
    ClientProbe* probe(int i)
    {
        return state.read([&] { return probes.at(size_t(i)).get(); });
    }

    PIEthernet listener;
    bool ok = false;
    bool startClients = true;

private:
    WaitFor state;
    std::vector<std::unique_ptr<PIEthernet>> clients;
    std::vector<std::unique_ptr<ClientProbe>> probes;
};

// A listener that accepts nothing and whose queue is full: it drops new handshakes, so a connect hangs.
// A backlog of 0 holds one connection; with it taken, the kernel drops every further handshake.
class FullListener {
public:
    // server is a field declared before filler, so it listens with a backlog of 0 before filler
    // exists. filler then connects with no thread of its own and takes the only slot, so later
    // attempts hang.
    FullListener() { filler.connect(false); }

private:
    Server server{false, 0};
    PIEthernet filler{PIEthernet::TCP_Client, local().toString()};
};

// Relays each block the device's thread reads as an event, as a stream packer and a channel do.
class Relay : public PIObject {
public:
    explicit Relay(PIEthernet& e)
    {
        // Each block is wrapped in a PIByteArray built from the pointer and length, so handlers of
        // blockEvent get a byte array instead of a raw pointer.
        piConnectU(e.threadedReadEvent, this, [this](const uint8_t* d, int n) { blockEvent(PIByteArray(d, n)); });
    }
    ~Relay() override { disconnectAll(); }
    PIEvent<PIByteArray> blockEvent;
};

// Ends its subscriptions when it goes.
class Subscriber : public PIObject {
public:
    ~Subscriber() override { disconnectAll(); }
};

// An owner that reads a client on a thread of its own, as the panel's event loop does: it waits for the
// owner's descriptor and reads what is due; run() puts work on that thread, in place of its reading.
class OwnerLoop {
public:
    // Owner reading is switched on before the thread starts. The constructor returns only once the
    // thread has stored its id, so isCurrent answers correctly at once. loop is the last field, so
    // all the thread touches exists before it runs.
    explicit OwnerLoop(PIEthernet& e) : eth(e)
    {
        e.setReadByOwner(true);
        loop = std::thread([this] {
            state.change([this] { id = std::this_thread::get_id(); });
            // Each turn runs pending work first, then waits at most 20 ms for the owner's
            // descriptor and reads up to 1048576 bytes. While work runs nothing is read, which
            // stalledWriteQueueEndsTheConnectionOnce uses.
            while (!done) {
                if (std::function<void()> work = takeWork())
                    work();
                pollfd p = {eth.ownerReadDescriptor(), POLLIN, 0};
                if (::poll(&p, 1, 20) > 0)
                    eth.readForOwner(1 << 20);
            }
        });
        state.until([this] { return id != std::thread::id(); });
    }
    ~OwnerLoop()
    {
        // The loop sees done within one 20 ms poll, unless work is running; join waits for that
        // too.
        done = true;
        loop.join();
    }
    // Only one piece of work is held: a second run before the thread takes the first replaces it.
    void run(std::function<void()> work)
    {
        state.change([&] { pending = std::move(work); });
    }
    // Whether this is the owner's thread.
    bool isCurrent() const
    {
        return state.read([this] { return id == std::this_thread::get_id(); });
    }

private:
    // The swap leaves pending empty, so each piece of work runs once; an empty function tests
    // false and is skipped.
    std::function<void()> takeWork()
    {
        std::function<void()> work;
        state.change([&] { std::swap(work, pending); });
        return work;
    }

    PIEthernet& eth;
    WaitFor state;
    std::thread::id id;
    std::function<void()> pending;
    std::atomic<bool> done{false};
    std::thread loop;
};

// Byte i is ((i * 131 + seed) >> 3) cut to 8 bits. With seed 0, byte 1 is 131 >> 3 = 16 and byte 2
// is 262 >> 3 = 32. Tests give each block its own seed and often its own size.
PIByteArray pattern(int size, int seed)
{
    PIByteArray b(size);
    for (int i = 0; i < size; ++i)
        b.data()[i] = uint8_t((unsigned(i) * 131u + unsigned(seed)) >> 3);
    return b;
}

} // namespace

class TestPIEthernet : public QObject {
    Q_OBJECT
private slots:
    void addressTexts_data();
    void addressTexts();
    void resolveNumericAndLocalName();
    void applyMask_data();
    void applyMask();
    void loopbackOnlyHostListsLoopback();
    void connectsAndExchangesBothWays();
    void largeWritesArriveWholeAndInOrder();
    void writeRefusedUnlessConnected();
    void connectRefusedWhileAttemptActive();
    void disconnectedOnceWhenPeerCloses();
    void disconnectedOnceWhenClosedLocally();
    void disconnectedOnceWhenConnectRefused();
    void disconnectedOnceWhenConnectTimesOut();
    void disconnectedOnceWhenClosedWhileConnecting();
    void readTimeoutClosesSilentConnection();
    void readTimeoutCountsFromTheLastByteReceived_data();
    void readTimeoutCountsFromTheLastByteReceived();
    void writeTimeoutClosesStalledConnection();
    void writesPastTheBoundWaitForASteadyReader_data();
    void writesPastTheBoundWaitForASteadyReader();
    void stalledWriteQueueEndsTheConnectionOnce_data();
    void stalledWriteQueueEndsTheConnectionOnce();
    void writePastTheBoundOnTheDeviceThreadIsRefused();
    void failedDirectSendIsReported();
    void keepConnectionReconnectsByItself();
    void unsubscribedServerClosesAcceptedConnections();
    void pausedReadingTakesNothingAndLosesNothing_data();
    void pausedReadingTakesNothingAndLosesNothing();
    void readTimeoutRestsWhilePausedAndCountsFromTheResume();
    void ownerReadsAndEndsOnItsOwnThread_data();
    void ownerReadsAndEndsOnItsOwnThread();
};

void TestPIEthernet::addressTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("null");
    QTest::newRow("ip and port") << "192.168.1.37:13361"
                                 << "192.168.1.37" << 13361 << false;
    QTest::newRow("ip alone") << "10.0.0.7"
                              << "10.0.0.7" << 0 << false;
    QTest::newRow("blanks around") << "  127.0.0.1:80 "
                                   << "127.0.0.1" << 80 << false;
    QTest::newRow("port too large") << "127.0.0.1:70000"
                                    << "0.0.0.0" << 0 << true;
    QTest::newRow("no number") << "127.0.0.1:x"
                               << "0.0.0.0" << 0 << true;
    QTest::newRow("not an address") << "hall-a:13361"
                                    << "0.0.0.0" << 0 << true;
    QTest::newRow("empty") << ""
                           << "0.0.0.0" << 0 << true;
}

void TestPIEthernet::addressTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, null);
    const PIEthernet::Address a{PIString(text)};
    QCOMPARE(a.isNull(), null);
    QCOMPARE(a.ipString().toQString(), ip);
    QCOMPARE(int(a.port()), port);
    if (!null)
        QCOMPARE(a.toString().toQString(), ip + ":" + QString::number(port));
}

void TestPIEthernet::resolveNumericAndLocalName()
{
    const PIEthernet::Address numeric = PIEthernet::Address::resolve("192.168.1.37", 13361);
    QCOMPARE(numeric.toString().toQString(), QString("192.168.1.37:13361"));
    QCOMPARE(PIEthernet::Address::resolve("localhost", 13361).toString().toQString(), QString("127.0.0.1:13361"));
    QVERIFY(PIEthernet::Address::resolve("", 13361).isNull());
}

void TestPIEthernet::applyMask_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("network");
    QTest::newRow("class C") << "192.168.1.37"
                             << "255.255.255.0"
                             << "192.168.1.0";
    QTest::newRow("class A") << "10.0.0.7"
                             << "255.0.0.0"
                             << "10.0.0.0";
    QTest::newRow("loopback") << "127.0.0.1"
                              << "255.0.0.0"
                              << "127.0.0.0";
    // Third byte 77 & 240 = 64, fourth byte 200 & 0 = 0.
    QTest::newRow("odd mask") << "172.16.77.200"
                              << "255.255.240.0"
                              << "172.16.64.0";
    // An ip of three parts yields an empty string instead of a network.
    QTest::newRow("bad ip") << "192.168.1"
                            << "255.255.255.0"
                            << "";
}

void TestPIEthernet::applyMask()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, network);
    QCOMPARE(PIEthernet::applyMask(PIString(ip), PIString(mask)).toQString(), network);
}

void TestPIEthernet::loopbackOnlyHostListsLoopback()
{
    const auto list = PIEthernet::interfaces();
    // Passes only where interfaces() lists a single entry, the loopback one, as on a host with no
    // other network.
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(list[0].address.toQString(), QString("127.0.0.1"));
    QCOMPARE(list[0].netmask.toQString(), QString("255.0.0.0"));
    QVERIFY(list[0].flags & PIEthernet::ifLoopback);
    QVERIFY(list[0].isActive());
}

void TestPIEthernet::connectsAndExchangesBothWays()
{
    Server server;
    QVERIFY(server.ok);
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    // connect(true) gives the device a thread of its own. The probe subscribed before this, so it
    // sees the first connected event.
    QVERIFY(client.connect(true));
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(client.isConnected());
    QVERIFY(!client.isConnecting());
    // address() is the far end the client was built with.
    QCOMPARE(client.address().toString().toQString(), QString("127.0.0.1:13361"));
    QVERIFY(server.waitForClients(1));

    QCOMPARE(client.write(PIByteArray{1, 2, 3}), 3);
    QVERIFY(server.probe(0)->waitForBytes(3));
    QCOMPARE(server.probe(0)->received(), (PIByteArray{1, 2, 3}));

    QCOMPARE(server.client(0)->write(PIByteArray{9, 8}), 2);
    QVERIFY(probe.waitForBytes(2));
    QCOMPARE(probe.received(), (PIByteArray{9, 8}));
    QCOMPARE(probe.disconnects.load(), 0);
}

void TestPIEthernet::largeWritesArriveWholeAndInOrder()
{
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    PIByteArray expected;
    for (int i = 0; i < 6; ++i) {
        // Six blocks of 3145728 + i bytes, 18874383 in all, each with its own seed and size, so a
        // split, lost or swapped block fails the comparison.
        const PIByteArray block = pattern(3 * 1024 * 1024 + i, i);
        expected.append(block);
        QCOMPARE(client.write(block), block.size());
    }
    ClientProbe* far = server.probe(0);
    QVERIFY(far->waitForBytes(expected.size(), 30000));
    QVERIFY(far->received() == expected);
}

void TestPIEthernet::writeRefusedUnlessConnected()
{
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // A device that never connected refuses a write with -1.
    QCOMPARE(client.write(PIByteArray{1}), -1);
}

void TestPIEthernet::connectRefusedWhileAttemptActive()
{
    FullListener listener;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // The first attempt hangs on the full listener, so the second finds an attempt active and
    // returns false.
    QVERIFY(client.connect(true));
    QVERIFY(!client.connect(true));
}

void TestPIEthernet::disconnectedOnceWhenPeerCloses()
{
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(server.waitForClients(1));
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    // The far end closes in order, so the client's disconnected event carries no error.
    server.client(0)->close();
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QVERIFY(!probe.lastError);
    QVERIFY(!client.isConnected());
    // A close after the peer's close must not emit a second disconnect; 300 ms lets any late event
    // arrive.
    client.close();
    QTest::qWait(300);
    QCOMPARE(probe.disconnects.load(), 1);
}

void TestPIEthernet::disconnectedOnceWhenClosedLocally()
{
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    int closedEvents = 0;
    // Both counts are checked right after close() returns, with no wait, so both events must fire
    // inside close.
    piConnectU(client.closed, &probe, [&closedEvents]() { ++closedEvents; });
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(client.close());
    QCOMPARE(probe.disconnects.load(), 1);
    QCOMPARE(closedEvents, 1);
    // A second close returns false and emits nothing.
    QVERIFY(!client.close());
    QCOMPARE(probe.disconnects.load(), 1);
    QCOMPARE(closedEvents, 1);
    // The far end sees the close.
    QVERIFY(server.waitForClients(1));
    QVERIFY(server.probe(0)->waitFor([&] { return server.probe(0)->disconnects == 1; }));
}

void TestPIEthernet::disconnectedOnceWhenConnectRefused()
{
    // Nothing listens on 13362, so the attempt is refused: one disconnect with an error and no
    // connect.
    PIEthernet client(PIEthernet::TCP_Client, local(13362).toString());
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QVERIFY(probe.lastError);
    QCOMPARE(probe.connects.load(), 0);
    QVERIFY(!client.isConnecting());
    QTest::qWait(300);
    QCOMPARE(probe.disconnects.load(), 1);
    // The next attempt is a new one.
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 2; }));
}

void TestPIEthernet::disconnectedOnceWhenConnectTimesOut()
{
    FullListener listener;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    QElapsedTimer clock;
    clock.start();
    client.connect(true);
    // The full listener drops the handshake, so the attempt stays in progress until its time-out.
    QVERIFY(client.isConnecting());
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }, 15000));
    // The attempt must last at least 2900 ms before it is given up; the 15 s wait bounds it from
    // above.
    QVERIFY(clock.elapsed() >= 2900);
    QVERIFY(probe.lastError);
    QCOMPARE(probe.connects.load(), 0);
    QVERIFY(!client.isConnecting());
}

void TestPIEthernet::disconnectedOnceWhenClosedWhileConnecting()
{
    FullListener listener;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    client.connect(true);
    QTest::qWait(200);
    QVERIFY(client.isConnecting());
    client.close();
    // close ends the attempt at once: the disconnect is counted before close returns.
    QCOMPARE(probe.disconnects.load(), 1);
    QVERIFY(!client.isConnecting());
    // 3500 ms runs past the 2900 ms an attempt lasts at least, so a time-out left over from the
    // closed attempt would show as a second disconnect.
    QTest::qWait(3500);
    QCOMPARE(probe.disconnects.load(), 1);
    QCOMPARE(probe.connects.load(), 0);
}

void TestPIEthernet::readTimeoutClosesSilentConnection()
{
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // The server's device never writes, so 300 ms after connecting nothing has come and the client
    // ends with an error.
    client.setReadTimeout(300.0);
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QVERIFY(probe.lastError);
}

void TestPIEthernet::readTimeoutCountsFromTheLastByteReceived_data()
{
    QTest::addColumn<bool>("queued");
    QTest::newRow("the reading thread itself is busy") << false;
    QTest::newRow("a queued handler on another thread is busy") << true;
}

void TestPIEthernet::readTimeoutCountsFromTheLastByteReceived()
{
    // A handler busy for 900 ms, a read time-out of 600 ms, and a peer that sends every 120 ms: the
    // connection is never silent, so it must stay up.
    QFETCH(bool, queued);
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    client.setReadTimeout(600.0);
    ClientProbe probe(client);
    Relay relay(client);
    PIObject owner;
    // exchange makes only the first block's handler sleep 900 ms; later blocks pass at once.
    std::atomic<bool> busyOnce{false};
    auto handler = [&](const PIByteArray&) {
        if (!busyOnce.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
    };
    // When queued, the handler runs on the thread that calls owner.callQueuedEvents, the pump
    // below. Otherwise it runs on the device's reading thread, which then reads nothing for 900
    // ms.
    piConnectU(relay.blockEvent, &owner, handler, queued ? &owner : nullptr);
    // The owner's queue runs on a thread of its own, as the panel's main thread drains it.
    std::atomic<bool> done{false};
    std::thread pump([&] {
        while (!done) {
            owner.callQueuedEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    // Twelve single bytes, 120 ms apart, span about 1440 ms; the loop stops early if the client
    // drops.
    for (int i = 0; i < 12 && client.isConnected(); ++i) {
        server.client(0)->write(PIByteArray{uint8_t(i)});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    done = true;
    pump.join();
    QVERIFY(probe.waitForBytes(12));
    QVERIFY(busyOnce);
    QCOMPARE(probe.disconnects.load(), 0);
    QVERIFY(client.isConnected());
}

void TestPIEthernet::writeTimeoutClosesStalledConnection()
{
    Server server;
    server.startClients = false; // the far end never reads
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    client.setWriteTimeout(300.0);
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    // Up to 32 blocks of 4 MiB, 128 MiB in all, that the unread far end cannot keep taking.
    // Writing stalls, and the 300 ms write time-out ends the connection with an error.
    const PIByteArray block = pattern(4 * 1024 * 1024, 1);
    for (int i = 0; i < 32 && client.isConnected(); ++i)
        client.write(block);
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QVERIFY(probe.lastError);
}

void TestPIEthernet::writesPastTheBoundWaitForASteadyReader_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("queueLimit"); // 0: the device's own
    QTest::addColumn<int>("readPauseMs");
    // Row one sends 17 MiB blocks under the device's own bound. Row two sends 40 blocks of 262144
    // bytes, 10 MiB, past a 1048576-byte bound, while the far end sleeps 3 ms per read.
    QTest::newRow("two 17 MiB blocks back to back, a fast reader") << 17 * 1024 * 1024 << 2 << 0 << 0;
    QTest::newRow("40 blocks past a 1 MiB bound, a slow reader") << 256 * 1024 << 40 << 1024 * 1024 << 3;
}

void TestPIEthernet::writesPastTheBoundWaitForASteadyReader()
{
    QFETCH(int, blockSize);
    QFETCH(int, blocks);
    QFETCH(int, queueLimit);
    QFETCH(int, readPauseMs);
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    if (queueLimit > 0)
        client.setWriteQueueLimit(queueLimit);
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    PIObject slowness;
    // Sleeps on the far end's reading thread for each block it reads; slowness is declared after
    // server, so this subscription ends first.
    piConnectU(server.client(0)->threadedReadEvent, &slowness, [readPauseMs](const uint8_t*, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(readPauseMs));
    });

    // Every write is taken, however far it goes past the bound; the writer waits instead. The blocks are
    // made first, so that they follow each other as closely as they can.
    std::vector<PIByteArray> written;
    PIByteArray expected;
    for (int i = 0; i < blocks; ++i) {
        written.push_back(pattern(blockSize, i));
        expected.append(written.back());
    }
    for (const PIByteArray& block : written)
        QCOMPARE(client.write(block), block.size());
    ClientProbe* far = server.probe(0);
    QVERIFY(far->waitForBytes(expected.size(), 60000));
    QVERIFY(far->received() == expected);
    QCOMPARE(probe.disconnects.load(), 0);
    QVERIFY(client.isConnected());
}

void TestPIEthernet::stalledWriteQueueEndsTheConnectionOnce_data()
{
    QTest::addColumn<bool>("closeWhileWaiting");
    QTest::addColumn<bool>("byOwner");
    QTest::newRow("the peer takes nothing for the write time-out") << false << false;
    QTest::newRow("closed while a writer waits") << true << false;
    // The writer is the thread that would read and end the connection: the time-out must free it.
    QTest::newRow("the owner's reading thread waits to write") << false << true;
}

void TestPIEthernet::stalledWriteQueueEndsTheConnectionOnce()
{
    QFETCH(bool, closeWhileWaiting);
    QFETCH(bool, byOwner);
    Server server;
    server.startClients = false; // the far end never reads
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // The bound is 1 MiB. The write time-out is 500 ms, or 60 s when the close is to end the wait,
    // so the time-out cannot come first.
    client.setWriteQueueLimit(1024 * 1024);
    client.setWriteTimeout(closeWhileWaiting ? 60000.0 : 500.0);
    ClientProbe probe(client);
    std::unique_ptr<OwnerLoop> owner(byOwner ? new OwnerLoop(client) : nullptr);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    // The kernel's buffers take some megabytes first; past them the queue fills up to its bound and the
    // writer waits, holding no more than that.
    const PIByteArray block = pattern(256 * 1024, 2);
    std::atomic<int> refusedAt{-1};
    std::atomic<int> accepted{0};
    std::atomic<bool> written{false};
    // At most 400 writes of 262144 bytes, 100 MiB. The loop stops at the first refusal and records
    // its index, and sets written when it ends.
    const auto writes = [&] {
        for (int i = 0; i < 400 && refusedAt < 0; ++i) {
            if (client.write(block) < 0)
                refusedAt = i;
            else
                ++accepted;
        }
        written = true;
    };
    std::thread writer;
    // With an owner the writes run on the owner's loop, which reads nothing while they wait.
    if (owner)
        owner->run(writes);
    else
        writer = std::thread(writes);
    if (closeWhileWaiting) {
        // Once the buffers are full the writer waits: it takes nothing more and is not refused.
        int before = -1;
        // Samples accepted every 300 ms until it stays the same across one interval, for at most
        // 50 rounds.
        for (int i = 0; i < 50 && accepted != before; ++i) {
            before = accepted;
            QTest::qWait(300);
        }
        QCOMPARE(accepted.load(), before);
        QCOMPARE(refusedAt.load(), -1);
        // The close must free the waiting writer, whose write then fails.
        client.close();
    }
    if (writer.joinable())
        writer.join();
    // The owner's thread is not joined here, so written is what shows that the writes ended.
    QVERIFY(QTest::qWaitFor([&] { return bool(written); }, 20000));
    // refusedAt above 0 means the first write was taken and a later one refused.
    QVERIFY(refusedAt > 0);
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    // A time-out ends the connection with an error; a local close ends it without one.
    QCOMPARE(bool(probe.lastError), !closeWhileWaiting);
    QVERIFY(!client.isConnected());
    // Once ended, a write is refused at once, and no second disconnect follows within 300 ms.
    QCOMPARE(client.write(block), -1);
    QTest::qWait(300);
    QCOMPARE(probe.disconnects.load(), 1);
}

void TestPIEthernet::writePastTheBoundOnTheDeviceThreadIsRefused()
{
    Server server;
    server.startClients = false; // reads only once the test starts it
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    client.setWriteQueueLimit(1024 * 1024);
    ClientProbe probe(client);
    // Answers the first byte it reads with blocks until one is refused: the device's thread cannot wait
    // for its own sending.
    PIByteArray sent;
    std::atomic<int> refusedAt{-1};
    PIObject answerer; // its subscription ends before what the handler touches goes
    // Runs on the client's own reading thread: up to 64 blocks of 262144 bytes, 16 MiB. Past the 1
    // MiB bound a write must return below 0 rather than wait. The first refusal stops later read
    // events from writing.
    piConnectU(client.threadedReadEvent, &answerer, [&](const uint8_t*, int) {
        for (int i = 0; i < 64 && refusedAt < 0; ++i) {
            const PIByteArray block = pattern(256 * 1024, i);
            if (client.write(block) < 0)
                refusedAt = i;
            else
                sent.append(block);
        }
    });
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    // This one byte starts the handler on the client's side.
    QCOMPARE(server.client(0)->write(PIByteArray{1}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(refusedAt >= 0, 10000);
    // Some blocks were taken before the refusal, and the refusal does not end the connection.
    QVERIFY(refusedAt > 0);
    QTest::qWait(200);
    QCOMPARE(probe.disconnects.load(), 0);

    // The connection stays, and what was taken arrives whole once the far end reads.
    server.client(0)->start(-1);
    // sent holds exactly the accepted blocks, so the far end must read those and nothing more.
    QVERIFY(server.probe(0)->waitForBytes(sent.size(), 30000));
    QVERIFY(server.probe(0)->received() == sent);
    QCOMPARE(probe.disconnects.load(), 0);
    QVERIFY(client.isConnected());
}

void TestPIEthernet::failedDirectSendIsReported()
{
    Server server;
    server.startClients = false;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // Connected without a thread of its own: nothing but the send itself notices that the far end is gone.
    QVERIFY(client.connect(false));
    QVERIFY(server.waitForClients(1));
    server.client(0)->close();
    // The first send after the far end closed draws a reset; a send after that fails.
    QTRY_COMPARE_WITH_TIMEOUT(client.write(PIByteArray{1}), -1, 10000);
}

void TestPIEthernet::keepConnectionReconnectsByItself()
{
    Server server;
    // With KeepConnection and a reopen time-out of 100 ms, the device reconnects by itself after
    // the peer closes.
    PIEthernet client(PIEthernet::TCP_Client, local().toString(), PIEthernet::KeepConnection);
    client.setReopenTimeout(100.0);
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(server.waitForClients(1));
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    server.client(0)->close();
    QVERIFY(probe.waitFor([&] { return probe.connects == 2; }));
    // The drop is reported once, before the new connect.
    QCOMPARE(probe.disconnects.load(), 1);
    QVERIFY(server.waitForClients(2));
    // Closing by hand ends it for good.
    client.close();
    // 400 ms spans four reopen intervals with no new connect.
    QTest::qWait(400);
    QCOMPARE(probe.connects.load(), 2);
}

void TestPIEthernet::unsubscribedServerClosesAcceptedConnections()
{
    // Nothing subscribes to newConnection, so the accepted connection is closed and the client
    // sees a disconnect.
    PIEthernet listener(PIEthernet::TCP_Server, PIString(), PIEthernet::ReuseAddress);
    QVERIFY(listener.listen(local()));
    listener.start(-1);
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
}

void TestPIEthernet::pausedReadingTakesNothingAndLosesNothing_data()
{
    QTest::addColumn<bool>("byOwner");
    QTest::newRow("read by the device's thread") << false;
    QTest::newRow("read by its owner's thread") << true;
}

void TestPIEthernet::pausedReadingTakesNothingAndLosesNothing()
{
    QFETCH(bool, byOwner);
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    ClientProbe probe(client);
    std::unique_ptr<OwnerLoop> owner(byOwner ? new OwnerLoop(client) : nullptr);
    // Paused before connecting, so nothing is read from the start.
    client.setReadPaused(true);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    PIByteArray expected;
    // Four blocks of 2097152 + i bytes, 8388614 in all, sent while reading is paused.
    for (int i = 0; i < 4; ++i) {
        const PIByteArray block = pattern(2 * 1024 * 1024 + i, i);
        expected.append(block);
        QCOMPARE(server.client(0)->write(block), block.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // After 500 ms the probe holds nothing and the connection stands; unpausing then brings every
    // byte in order.
    QCOMPARE(probe.received().size(), 0);
    QVERIFY(client.isConnected());
    client.setReadPaused(false);
    QVERIFY(probe.waitForBytes(expected.size(), 30000));
    QVERIFY(probe.received() == expected);
    QCOMPARE(probe.disconnects.load(), 0);
}

void TestPIEthernet::readTimeoutRestsWhilePausedAndCountsFromTheResume()
{
    // A silent peer, a read time-out of 300 ms, and reading paused for more than twice that.
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    // The pause of 700 ms is more than twice 300 ms, yet the connection stands. 100 ms after the
    // resume, less than 300 ms, it still stands, so the time-out counts from the resume; then it
    // ends with an error.
    client.setReadTimeout(300.0);
    ClientProbe probe(client);
    client.setReadPaused(true);
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    QVERIFY(client.isConnected());
    client.setReadPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QVERIFY(client.isConnected());
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QVERIFY(probe.lastError);
}

void TestPIEthernet::ownerReadsAndEndsOnItsOwnThread_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("error");
    QTest::newRow("the peer sends and closes") << "peer" << false;
    QTest::newRow("the read time-out ends it") << "time-out" << true;
    QTest::newRow("a reader closes it from its handler") << "reader" << false;
}

void TestPIEthernet::ownerReadsAndEndsOnItsOwnThread()
{
    QFETCH(QString, ending);
    QFETCH(bool, error);
    Server server;
    PIEthernet client(PIEthernet::TCP_Client, local().toString());
    if (ending == "time-out")
        client.setReadTimeout(300.0);
    ClientProbe probe(client);
    OwnerLoop owner(client);
    // onOwner stays true only if every read and disconnect event ran on the owner's thread.
    // watcher is declared after owner and probe, so its subscriptions end first.
    std::atomic<bool> onOwner{true};
    Subscriber watcher;
    piConnectU(client.threadedReadEvent, &watcher, [&](const uint8_t*, int) {
        onOwner = onOwner && owner.isCurrent();
        if (ending == "reader")
            client.close(); // as a stream packer does with a stream it cannot follow
    });
    piConnectU(client.disconnected, &watcher, [&](bool) { onOwner = onOwner && owner.isCurrent(); });
    client.connect(true);
    QVERIFY(probe.waitFor([&] { return probe.connects == 1; }));
    QVERIFY(server.waitForClients(1));
    // Before a close, bytes that the peer sends at once, so that they are read to the end first; else more
    // than one read takes.
    const PIByteArray sent = pattern(ending == "peer" ? 100 * 1024 : 3 * 1024 * 1024, 7);
    if (ending != "time-out") {
        QCOMPARE(server.client(0)->write(sent), sent.size());
        if (ending == "peer")
            server.client(0)->close();
    }
    // In the time-out row nothing is sent, so the silent peer lets 300 ms pass and the time-out
    // ends it with an error.
    QVERIFY(probe.waitFor([&] { return probe.disconnects == 1; }));
    QCOMPARE(bool(probe.lastError), error);
    QVERIFY(!client.isConnected());
    if (ending == "peer")
        QVERIFY(probe.received() == sent);
    // 3 MiB is three times the 1048576 bytes one owner read takes at most, so closing at the first
    // read leaves some unread.
    if (ending == "reader")
        QVERIFY(probe.received().size() > 0 && probe.received().size() < sent.size());
    // 200 ms for a late second disconnect to show.
    QTest::qWait(200);
    QCOMPARE(probe.disconnects.load(), 1);
    QVERIFY(onOwner);
}

// Runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestPIEthernet)
#include "tst_piethernet.moc"
