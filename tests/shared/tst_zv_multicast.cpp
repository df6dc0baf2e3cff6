/*
 * Tests ZVMulticast against real UDP sockets and by feeding datagrams straight into received().
 * Sends are checked as bytes on the wire, through DatagramProbe or through a raw QUdpSocket bound
 * to the loopback port. Receiving is checked through the receiveEventZV event, which EventRecorder
 * collects, and through the receivedZV hook of a subclass. The constructor flag decides whether an
 * instance reads after startRead(): an instance built with true only sends.
 */
#include "DatagramProbe.h"
#include "PICrypt.h"
#include "ZV_multicast.h"
#include "ZV_wire.h"

#include <QSettings>
#include <QUdpSocket>
#include <QtTest>

#include <vector>

namespace {

// Collects every receiveEventZV payload and identifier in arrival order. The mutex lets count() be
// polled by QTRY_COMPARE while the handler may be running on whichever thread delivers the event.
class EventRecorder : public PIObject {
public:
    explicit EventRecorder(ZVMulticast& m)
    {
        piConnectU(m.receiveEventZV, this, [this](const PIByteArray& d, uint id) {
            std::lock_guard<std::mutex> guard(lock);
            payloads.push_back(d);
            ids.push_back(id);
        });
    }
    // Disconnecting first keeps the event from calling a lambda that captures this after the
    // recorder is gone.
    ~EventRecorder() override { disconnectAll(); }
    int count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return int(payloads.size());
    }
    std::mutex lock;
    std::vector<PIByteArray> payloads;
    std::vector<uint> ids;
};

// Counts the hook's calls.
class HookedMulticast : public ZVMulticast {
public:
    HookedMulticast() : ZVMulticast(false) {}
    std::atomic<int> hookCalls{0};

protected:
    // Only datagrams that carry the full prefix reach this hook. The three-byte datagram in
    // hookRunsBeforeTheEvent leaves the count at one.
    void receivedZV(PIByteArray, uint) override { ++hookCalls; }
};

} // namespace

class TestZVMulticast : public QObject {
    Q_OBJECT
private slots:
    void transportSettings();
    void sendPutsMagicAndIdentifierFirst();
    void emptySendSendsNothing();
    void receivedDatagrams_data();
    void receivedDatagrams();
    void hookRunsBeforeTheEvent();
    void sendOnlyNeverReceives();
    void discoveryKeyComesFromTheSetting();
};

void TestZVMulticast::transportSettings()
{
    ZVMulticast m(false);
    QCOMPARE(m.multicastGroup().toQString(), QString("232.13.3.15"));
    QCOMPARE(m.multicastPort(), 13380);
    QCOMPARE(m.broadcastPort(), 13382);
    QCOMPARE(m.loopbackPort(), 13390);
    QCOMPARE(m.loopbackPortsCount(), 5);
    // The default key is made from the same phrase that discoveryPassPhrase() returns when nothing
    // overrides it.
    QVERIFY(m.getCryptKey() == PIEthUtilBase::createCryptKey("QRT_vlimb"));
    // Construction alone does not start reading; startRead() is needed, as sendOnlyNeverReceives
    // shows.
    QVERIFY(!m.isReading());
}

void TestZVMulticast::sendPutsMagicAndIdentifierFirst()
{
    DatagramProbe probe;
    ZVMulticast sender(true);
    sender.send(PIByteArray{1, 0, 0, 0}, 5);
    const PIByteArray d = probe.waitFor([](const PIByteArray&) { return true; });
    // Expected bytes are the two magic bytes d1 fe, then the identifier 5 as four little-endian
    // bytes, then the four payload bytes unchanged, with nothing after them.
    QCOMPARE(d.toHex(), QByteArray("d1fe0500000001000000"));
}

void TestZVMulticast::emptySendSendsNothing()
{
    DatagramProbe probe;
    ZVMulticast sender(true);
    sender.send(PIByteArray(), 5);
    sender.send(PIByteArray{9}, 6);
    const PIByteArray first = probe.waitFor([](const PIByteArray&) { return true; });
    // The first datagram the probe yields is the id-6 one, so the earlier empty send put nothing
    // on the wire.
    QCOMPARE(first.toHex(), QByteArray("d1fe0600000009"));
}

void TestZVMulticast::receivedDatagrams_data()
{
    QTest::addColumn<PIByteArray>("datagram");
    QTest::addColumn<bool>("raised");
    QTest::addColumn<PIByteArray>("payload");
    QTest::addColumn<uint>("id");
    // The rows sit on both sides of the six-byte prefix. Five bytes are too short, while exactly
    // six give an empty payload. A different first magic byte and an empty datagram are both
    // dropped.
    QTest::newRow("five bytes") << PIByteArray::fromHex("d1fe050000") << false << PIByteArray() << 0u;
    QTest::newRow("prefix only: empty payload") << PIByteArray::fromHex("d1fe05000000") << true << PIByteArray() << 5u;
    QTest::newRow("prefix and payload") << PIByteArray::fromHex("d1fe0700000002000000") << true
                                        << PIByteArray::fromHex("02000000") << 7u;
    QTest::newRow("frame magic") << PIByteArray::fromHex("d0fe0500000001") << false << PIByteArray() << 0u;
    QTest::newRow("nothing") << PIByteArray() << false << PIByteArray() << 0u;
}

void TestZVMulticast::receivedDatagrams()
{
    QFETCH(PIByteArray, datagram);
    QFETCH(bool, raised);
    QFETCH(PIByteArray, payload);
    QFETCH(uint, id);
    // received() is called directly, so no socket is used and the event fires even on an instance
    // built with true.
    ZVMulticast m(true);
    EventRecorder events(m);
    m.received(datagram);
    QCOMPARE(events.count(), raised ? 1 : 0);
    if (raised) {
        QCOMPARE(events.payloads[0], payload);
        QCOMPARE(events.ids[0], id);
    }
}

void TestZVMulticast::hookRunsBeforeTheEvent()
{
    HookedMulticast m;
    int hookCallsSeenByEvent = -1;
    PIObject owner;
    // The handler copies the hook count at the moment the event fires; seeing 1 shows that
    // receivedZV ran first.
    piConnectU(m.receiveEventZV, &owner, [&](const PIByteArray&, uint) { hookCallsSeenByEvent = m.hookCalls; });
    m.received(PIByteArray::fromHex("d1fe0100000001"));
    QCOMPARE(hookCallsSeenByEvent, 1);
    // Three bytes are shorter than the prefix, so they reach neither the hook nor the event.
    m.received(PIByteArray::fromHex("d1fe01"));
    QCOMPARE(m.hookCalls.load(), 1);
}

void TestZVMulticast::sendOnlyNeverReceives()
{
    ZVMulticast quiet(true);
    EventRecorder quietEvents(quiet);
    quiet.startRead();
    ZVMulticast listening(false);
    EventRecorder listeningEvents(listening);
    // Both instances read the same group and port; only the one built with false should report the
    // datagram.
    listening.startRead();
    ZVMulticast sender(true);
    sender.send(PIByteArray{3}, 1);
    // The 10 s retry allows for multicast delivery, and the check on the quiet instance relies on
    // both having had that same time.
    QTRY_COMPARE_WITH_TIMEOUT(listeningEvents.count(), 1, 10000);
    QCOMPARE(quietEvents.count(), 0);
}

void TestZVMulticast::discoveryKeyComesFromTheSetting()
{
    // The setting is written before the sender is built and removed right after, so the key must
    // be read at construction.
    QSettings("ZVK", "TolvRemote").setValue("crypt/discovery", "site phrase");
    ZVMulticast sender(true);
    QSettings("ZVK", "TolvRemote").remove("crypt/discovery");
    QUdpSocket raw;
    QVERIFY(raw.bind(QHostAddress("127.0.0.1"), ZVWire::loopbackPort));
    sender.send(PIByteArray{1}, 2);
    QTRY_VERIFY_WITH_TIMEOUT(raw.hasPendingDatagrams(), 10000);
    QByteArray d(int(raw.pendingDatagramSize()), 0);
    raw.readDatagram(d.data(), d.size());
    bool ok = false;
    // ok reports whether the datagram decrypts with the key made from the stored phrase rather
    // than from the default one.
    PICrypt::decrypt(PIByteArray::fromQByteArray(d), PIEthUtilBase::createCryptKey("site phrase"), &ok);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestZVMulticast)
#include "tst_zv_multicast.moc"
