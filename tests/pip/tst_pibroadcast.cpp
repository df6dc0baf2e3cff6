/*
 * Tests a PIBroadcast transport that every instance sets up alike through configure: one multicast
 * group and port, a broadcast port, a loopback range of five ports starting at 13390, and a key
 * derived from a shared phrase. Receiver subclasses it and stores each payload handed to received,
 * so a test can wait for a given datagram or inspect all of them; instances built send-only serve
 * as senders. The tests check the bytes on the wire, how readers claim loopback ports in start
 * order, stopping and restarting, send-only behaviour, failure when every port is held, and that
 * datagrams not sealed with the shared key never reach received.
 */
#include "PIBroadcast.h"
#include "PICrypt.h"
#include "WaitFor.h"

#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const char* const phrase = "broadcast test";

// Every instance in these tests must share these settings; the loopback range here covers ports
// 13390 to 13394, which the tests below rely on.
void configure(PIBroadcast& b)
{
    b.setMulticastGroup("232.13.3.15");
    b.setMulticastPort(13380);
    b.setBroadcastPort(13382);
    b.setLoopbackPort(13390);
    b.setLoopbackPortsCount(5);
    b.setCryptKey(PIEthUtilBase::createCryptKey(phrase));
}

class Receiver : public PIBroadcast {
public:
    explicit Receiver(bool sendOnly = false) : PIBroadcast(sendOnly) { configure(*this); }
    // Both are stopped here, in the derived destructor, while got still exists.
    ~Receiver() override
    {
        PIThread::stop(true);
        stopRead();
    }
    void received(PIByteArray data) override { got.add(data); }
    // Returns whether the collector saw a datagram equal to d within ms milliseconds; the 10 s
    // default leaves room on slow hosts.
    bool waitFor(const PIByteArray& d, int ms = 10000)
    {
        bool found = false;
        got.waitFor([&](const PIByteArray& g) { return g == d; }, ms, &found);
        return found;
    }
    std::vector<PIByteArray> datagrams() { return got.all(); }

private:
    Collector<PIByteArray> got;
};

} // namespace

class TestPIBroadcast : public QObject {
    Q_OBJECT
private slots:
    void datagramIsTheCipherOfThePayload();
    void everyReceiverOnTheHostGetsEveryDatagram();
    void receiversBeyondTheLoopbackRangeGetNothingOnLoopback();
    void stopReadFreesThePortAndReadingCanRestart();
    void sendOnlyOpensNoReceiver();
    void startReadReportsWhenNoPortCanBeBound();
    void foreignDatagramsAreDroppedAndFloodIsSurvived();
};

void TestPIBroadcast::datagramIsTheCipherOfThePayload()
{
    // The raw socket takes the first loopback port before any PIBroadcast reads, so it sees
    // exactly what a send-only sender puts on the loopback path.
    QUdpSocket raw;
    QVERIFY(raw.bind(QHostAddress("127.0.0.1"), 13390));
    Receiver sender(true);
    sender.send(PIByteArray{1, 2, 3});
    QTRY_VERIFY_WITH_TIMEOUT(raw.hasPendingDatagrams(), 10000);
    QByteArray d(int(raw.pendingDatagramSize()), 0);
    raw.readDatagram(d.data(), d.size());
    // A 3-byte payload grows to 43 bytes on the wire, a fixed 40 bytes over the payload;
    // decrypting with a key from the same phrase must give the payload back and set ok.
    QCOMPARE(d.size(), 24 + 16 + 3);
    bool ok = false;
    QCOMPARE(PICrypt::decrypt(PIByteArray::fromQByteArray(d), PIEthUtilBase::createCryptKey(phrase), &ok),
             (PIByteArray{1, 2, 3}));
    QVERIFY(ok);
}

void TestPIBroadcast::everyReceiverOnTheHostGetsEveryDatagram()
{
    Receiver a;
    Receiver b;
    a.startRead();
    b.startRead();
    // Readers take the lowest free port of the loopback range in the order they start reading.
    QCOMPARE(a.readingLoopbackPort(), 13390);
    QCOMPARE(b.readingLoopbackPort(), 13391);
    Receiver sender(true);
    for (uint8_t i = 0; i < 10; ++i)
        sender.send(PIByteArray{i});
    for (uint8_t i = 0; i < 10; ++i) {
        QVERIFY(a.waitFor(PIByteArray{i}));
        QVERIFY(b.waitFor(PIByteArray{i}));
    }
}

void TestPIBroadcast::receiversBeyondTheLoopbackRangeGetNothingOnLoopback()
{
    std::vector<std::unique_ptr<Receiver>> receivers;
    // Six readers for a range of five: the sixth finds every loopback port taken and reports port
    // 0.
    for (int i = 0; i < 6; ++i) {
        receivers.emplace_back(new Receiver);
        receivers.back()->startRead();
    }
    for (int i = 0; i < 5; ++i)
        QCOMPARE(receivers[size_t(i)]->readingLoopbackPort(), 13390 + i);
    QCOMPARE(receivers[5]->readingLoopbackPort(), 0);
    Receiver sender(true);
    sender.send(PIByteArray{7});
    for (int i = 0; i < 5; ++i)
        QVERIFY(receivers[size_t(i)]->waitFor(PIByteArray{7}));
    // This host has no interface but loopback, so nothing travels by group or broadcast.
    QTest::qWait(300);
    QVERIFY(receivers[5]->datagrams().empty());
}

void TestPIBroadcast::stopReadFreesThePortAndReadingCanRestart()
{
    Receiver a;
    a.startRead();
    QVERIFY(a.isReading());
    a.stopRead();
    QVERIFY(!a.isReading());
    QCOMPARE(a.readingLoopbackPort(), 0);
    // a's stopRead released 13390, so b takes it, and a restarting gets the next free one, 13391,
    // and still receives.
    Receiver b;
    b.startRead();
    QCOMPARE(b.readingLoopbackPort(), 13390);
    a.startRead();
    QCOMPARE(a.readingLoopbackPort(), 13391);
    Receiver sender(true);
    sender.send(PIByteArray{1});
    QVERIFY(a.waitFor(PIByteArray{1}));
}

void TestPIBroadcast::sendOnlyOpensNoReceiver()
{
    // startRead on a send-only instance binds nothing, yet the same instance can send to a
    // listening one, and it never gets its own datagram back.
    Receiver quiet(true);
    quiet.startRead();
    QVERIFY(!quiet.isReading());
    QCOMPARE(quiet.readingLoopbackPort(), 0);
    Receiver listening;
    listening.startRead();
    QCOMPARE(listening.readingLoopbackPort(), 13390);
    quiet.send(PIByteArray{5});
    QVERIFY(listening.waitFor(PIByteArray{5}));
    QVERIFY(quiet.datagrams().empty());
}

void TestPIBroadcast::startReadReportsWhenNoPortCanBeBound()
{
    // Sockets of other programs that share nothing hold every port of the transport.
    std::vector<std::unique_ptr<QUdpSocket>> holders;
    // DontShareAddress keeps PIBroadcast from binding alongside these sockets, so every port of
    // configure (13380, 13382 and 13390 to 13394) is unavailable.
    auto hold = [&](const char* ip, quint16 port) {
        holders.emplace_back(new QUdpSocket);
        return holders.back()->bind(QHostAddress(ip), port, QAbstractSocket::DontShareAddress);
    };
    QVERIFY(hold("0.0.0.0", 13380));
    QVERIFY(hold("0.0.0.0", 13382));
    for (quint16 p = 13390; p < 13395; ++p)
        QVERIFY(hold("127.0.0.1", p));
    Receiver deaf;
    QVERIFY(!deaf.startRead());
    QVERIFY(!deaf.isReading());
    QCOMPARE(deaf.readingLoopbackPort(), 0);
    // One free port is enough to read.
    holders.pop_back();
    // Dropping the last holder frees 13394, the top of the loopback range, so reading succeeds
    // there.
    QVERIFY(deaf.startRead());
    QVERIFY(deaf.isReading());
    QCOMPARE(deaf.readingLoopbackPort(), 13394);
    // A send-only instance reports failure from startRead even with a loopback port free.
    QVERIFY(!Receiver(true).startRead());
}

void TestPIBroadcast::foreignDatagramsAreDroppedAndFloodIsSurvived()
{
    Receiver r;
    r.startRead();
    QUdpSocket raw;
    // A fixed seed makes the flood the same on every run.
    QRandomGenerator random(42);
    const PIByteArray otherKey = PIEthUtilBase::createCryptKey("another phrase");
    const quint16 ports[] = {13380, 13382, 13390, 13391, 13394};
    // Every fourth datagram is a proper cipher under another key and the rest are random bytes, 1
    // to 1399 long; since 4 and 5 share no factor, the foreign-key ones reach all five ports, e.g.
    // i = 0, 4, 8, 12, 16 go to 13380, 13394, 13391, 13390, 13382.
    for (int i = 0; i < 20000; ++i) {
        QByteArray d;
        if (i % 4 == 0) {
            d = PICrypt::crypt(PIByteArray{1, 2, 3}, otherKey).toQByteArray();
        } else {
            d.resize(int(random.bounded(1, 1400)));
            for (char& c : d)
                c = char(random.bounded(256));
        }
        raw.writeDatagram(d, QHostAddress("127.0.0.1"), ports[i % 5]);
    }
    // The kernel drops datagrams while the receiver's buffer is full of the flood, so the sender repeats
    // itself the way discovery does until one gets through.
    Receiver sender(true);
    bool arrived = false;
    // At most 100 tries of 200 ms each, so the test gives up after about 20 s.
    for (int attempt = 0; attempt < 100 && !arrived; ++attempt) {
        sender.send(PIByteArray{0xEE});
        arrived = r.waitFor(PIByteArray{0xEE}, 200);
    }
    QVERIFY(arrived);
    // Nothing from the flood may have reached received: each stored datagram must be one of the
    // sender's repeats.
    for (const auto& d : r.datagrams())
        QCOMPARE(d, (PIByteArray{0xEE}));
}

QTEST_GUILESS_MAIN(TestPIBroadcast)
#include "tst_pibroadcast.moc"
