// The bridge between a channel's threads and the Qt thread: what a network thread queues wakes the Qt
// thread at once, one pump runs only what waited within its budget, a handler waiting in a nested event
// loop holds back its owner's other handlers, and a full queue stops the connection reading until it
// drains.
#include "ControlPeer.h"
#include "ZV_channel_bridge.h"
#include "ZV_packets.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Records, on the thread that runs them, the calls the bridges queue for it.
class Receiver : public PIObject {
public:
    ~Receiver() override { disconnectAll(); }
    // A handler for bridge's channel's received packets that logs tag and the packet's first byte.
    void listen(ZVChannelBridge& bridge, const char* tag, std::function<void(const PIByteArray&)> also = nullptr)
    {
        piConnectU(
            bridge.channel().tcpReceiveEvent, this,
            [this, tag, also](const PIByteArray& data) {
                log << QString("%1 %2").arg(tag).arg(data.isEmpty() ? -1 : int(data.at(0)));
                onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
                if (also)
                    also(data);
            },
            &bridge);
    }

    QStringList log;
    bool onMainThread = true;
};

PIByteArray numbered(int n, int size = 1)
{
    PIByteArray p(std::max(size, 4));
    p.data()[0] = uint8_t(n);
    p.data()[1] = uint8_t(n >> 8);
    p.data()[2] = uint8_t(n >> 16);
    p.data()[3] = uint8_t(n >> 24);
    return p;
}

// A read of the socket takes up to 256 KiB and is queued whole: past the mark, the queue may hold that many
// more bytes and as many more packets as fit in them, each framed in at least 54 bytes.
constexpr int readMost = 256 << 10;
constexpr int frameOverhead = 54;

int numberOf(const PIByteArray& p)
{
    return p.size() < 4 ? -1 : int(p.at(0)) | int(p.at(1)) << 8 | int(p.at(2)) << 16 | int(p.at(3)) << 24;
}

} // namespace

class TestZVChannelBridge : public QObject {
    Q_OBJECT
private slots:
    void queuedCallWakesTheQtThreadAtOnce();
    void onePumpRunsWhatWaitedWithinItsBudget();
    void aTurnOfTheLoopRunsOnePump();
    void handlerInANestedLoopHoldsBackItsOwnersOtherHandlers();
    void fullQueueStopsReadingUntilItDrains_data();
    void fullQueueStopsReadingUntilItDrains();
};

void TestZVChannelBridge::queuedCallWakesTheQtThreadAtOnce()
{
    QObject owner;
    ZVChannelBridge bridge(true, &owner);
    Receiver receiver;
    receiver.listen(bridge, "packet");
    std::thread([&] { bridge.channel().tcpReceiveEvent(PIByteArray{7}); }).join();
    QCOMPARE(bridge.queuedEventsCount(), 1);
    // Posted events only: no timer runs here.
    QCoreApplication::sendPostedEvents(&bridge);
    QCOMPARE(receiver.log, QStringList{"packet 7"});
    QVERIFY(receiver.onMainThread);

    // Once pumping has stopped, nothing more runs.
    bridge.stopPumping();
    std::thread([&] { bridge.channel().tcpReceiveEvent(PIByteArray{8}); }).join();
    QTest::qWait(3 * ZVChannelBridge::pumpPeriodMs);
    QCOMPARE(receiver.log, QStringList{"packet 7"});
}

void TestZVChannelBridge::onePumpRunsWhatWaitedWithinItsBudget()
{
    QObject owner;
    ZVChannelBridge bridge(true, &owner);
    Receiver receiver;
    const int callMs = 2;
    receiver.listen(bridge, "packet",
                    [&](const PIByteArray&) { std::this_thread::sleep_for(std::chrono::milliseconds(callMs)); });
    const int total = 40;
    std::thread([&] {
        for (int i = 0; i < total; ++i)
            bridge.channel().tcpReceiveEvent(PIByteArray{uint8_t(i)});
    }).join();
    QCoreApplication::sendPostedEvents(&bridge);
    const int ran = receiver.log.size();
    QVERIFY(ran >= 1);
    QVERIFY2(ran <= ZVChannelBridge::pumpBudgetMs / callMs + 1, qPrintable(QString::number(ran)));
    // Each pump that leaves calls behind posts the next one: no timer is needed to finish.
    for (int pumps = 0; pumps < total && receiver.log.size() < total; ++pumps)
        QCoreApplication::sendPostedEvents(&bridge);
    QCOMPARE(receiver.log.size(), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(receiver.log[i], QString("packet %1").arg(i));
}

void TestZVChannelBridge::aTurnOfTheLoopRunsOnePump()
{
    // Each packet's handler queues the next one: the queue empties and fills again while a pump runs, and
    // the pump leaves a call behind; one pump is posted for both.
    QObject owner;
    ZVChannelBridge bridge(true, &owner);
    Receiver receiver;
    receiver.listen(bridge, "packet", [&](const PIByteArray& data) {
        if (data.at(0) < 5)
            bridge.channel().tcpReceiveEvent(PIByteArray{uint8_t(data.at(0) + 1)});
    });
    bridge.channel().tcpReceiveEvent(PIByteArray{0});
    for (int turn = 1; turn <= 6; ++turn) {
        QCoreApplication::sendPostedEvents(&bridge);
        QCOMPARE(receiver.log.size(), turn);
    }
}

void TestZVChannelBridge::handlerInANestedLoopHoldsBackItsOwnersOtherHandlers()
{
    QObject owner, otherOwner;
    ZVChannelBridge first(true, &owner), second(true, &owner), other(true, &otherOwner);
    Receiver receiver;
    QStringList seenInside;
    receiver.listen(first, "first", [&](const PIByteArray& data) {
        if (data.at(0) != 1)
            return;
        // A message box waiting for the operator, as a handler may open one; packets keep coming.
        second.channel().tcpReceiveEvent(PIByteArray{1});
        other.channel().tcpReceiveEvent(PIByteArray{1});
        first.channel().tcpReceiveEvent(PIByteArray{2});
        QEventLoop box;
        QTimer::singleShot(4 * ZVChannelBridge::pumpPeriodMs, &box, &QEventLoop::quit);
        box.exec();
        seenInside = receiver.log;
    });
    receiver.listen(second, "second");
    receiver.listen(other, "other");
    first.channel().tcpReceiveEvent(PIByteArray{1});
    QTRY_COMPARE(receiver.log.size(), 4);
    QCOMPARE(seenInside, (QStringList{"first 1", "other 1"}));
    QCOMPARE(receiver.log.mid(2), (QStringList{"first 2", "second 1"}));
}

void TestZVChannelBridge::fullQueueStopsReadingUntilItDrains_data()
{
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("size");
    QTest::newRow("many small packets") << 4000 << 64;
    QTest::newRow("few large packets") << 40 << (512 << 10);
}

void TestZVChannelBridge::fullQueueStopsReadingUntilItDrains()
{
    QFETCH(int, packets);
    QFETCH(int, size);
    ControlPeer peer;
    QVERIFY(peer.start());
    QObject owner;
    ZVChannelBridge bridge(true, &owner);
    Receiver receiver;
    std::vector<int> numbers;
    receiver.listen(bridge, "packet", [&](const PIByteArray& data) { numbers.push_back(numberOf(data)); });
    bridge.channel().tcpConnect(PIEthernet::Address("127.0.0.1", ZVWire::sessionPort));
    QVERIFY(peer.waitForSessions(1, 10000));
    PeerSession* session = peer.session(0);
    // The server keeps what the panel does not take, so that only the panel's reading holds it back.
    session->keepUnsent();
    bridge.setHeld(true);
    for (int n = 0; n < packets; ++n)
        session->send(numbered(n, size));

    // Nothing runs while the owner is held: the queue fills up to its mark, and reading stops there while
    // the event loop goes on turning.
    QTRY_VERIFY_WITH_TIMEOUT(bridge.channel().isReceivePaused(), 20000);
    QTest::qWait(300);
    const PIQueueLevel held = bridge.queuedEventsLevel();
    QVERIFY(held.calls < packets);
    QVERIFY2(held.calls <= ZVChannelBridge::pauseLevel.calls + readMost / (size + frameOverhead) + 1,
             qPrintable(QString::number(held.calls)));
    QVERIFY2(held.bytes <= ZVChannelBridge::pauseLevel.bytes + readMost + size,
             qPrintable(QString::number(held.bytes)));

    // The owner takes again: everything arrives, in order, and reading goes on.
    bridge.setHeld(false);
    QTRY_COMPARE_WITH_TIMEOUT(int(numbers.size()), packets, 30000);
    for (int n = 0; n < packets; ++n)
        QCOMPARE(numbers[size_t(n)], n);
    QVERIFY(!bridge.channel().isReceivePaused());
    QVERIFY(bridge.channel().tcpConnection().isConnected());
}

QTEST_MAIN(TestZVChannelBridge)
#include "tst_zv_channel_bridge.moc"
