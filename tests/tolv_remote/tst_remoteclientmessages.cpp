// The message connection against the test peer: when it dials, what it says, how it follows the last
// server, and what it shows of what arrives.
#include "ControlPeer.h"
#include "DesktopLayer.h"
#include "NotificationWidget.h"
#include "Notifications.h"
#include "OpenPopups.h"
#include "PeerMessages.h"
#include "RemoteClientMessages.h"
#include "ServerRecord.h"
#include "ZV_packets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<ControlPeer> startedPeer(const char* address, const char* description)
{
    ControlPeer::Options options;
    options.address = address;
    options.description = description;
    options.answerDiscovery = false;
    auto peer = std::make_unique<ControlPeer>(options);
    return peer->start() ? std::move(peer) : nullptr;
}

QStringList popupTexts()
{
    QStringList texts;
    for (NotificationWidget* p : openPopups())
        texts << p->text().section(" - ", 1);
    texts.sort();
    return texts;
}

// The server the message connection dials at its next start.
QByteArray storedServer()
{
    return QSettings("ZVK", "TolvRemote").value("messages.last_server").toByteArray();
}

void storeServer(const PacketServerInfo& server)
{
    QSettings("ZVK", "TolvRemote").setValue("messages.last_server", server.toByteArray().toQByteArray());
}

} // namespace

// The service's connection and the bridge that queues its events.
template <>
struct ZVTestAccess<RemoteClientMessages> {
    static ZVClientChannel& channel(RemoteClientMessages& m) { return m.channel; }
    static ZVChannelBridge& link(RemoteClientMessages& m) { return m.link; }
    static void connect(RemoteClientMessages& m) { m.connect(); }
};

using Access = ZVTestAccess<RemoteClientMessages>;

class TestRemoteClientMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartDialsNothing();
    void storedServerDialsAtStart();
    void identifiesAsMessages();
    void messagesBecomePopups();
    void hugeMessageIsCut();
    void badPacketsAreDropped_data();
    void badPacketsAreDropped();
    void sameServerIsDialledAgain();
    void emptyAddressEndsAndDialsNothing();
    void retriesEveryTenSeconds();
    void followsTheLastServerAcrossARestart();
    void addressChangeDialsAtOnce();
    void disconnectClosesNothing();
    void floodNeitherStallsNorPilesUp();
    void fullLayerHoldsTheServerBack();

private:
    static PIEthernet& tcp(RemoteClientMessages& m)
    {
        return const_cast<PIEthernet&>(Access::channel(m).tcpConnection());
    }
    static bool isUp(RemoteClientMessages& m) { return Access::channel(m).tcpConnection().isConnected(); }

    QWidget window;
};

void TestRemoteClientMessages::initTestCase()
{
    qRegisterMetaType<PacketServerInfo>();
    DesktopLayer::instance()->mainWindow = &window;
}

void TestRemoteClientMessages::init()
{
    QSettings("ZVK", "TolvRemote").clear();
}

// Every message closed, those waiting for room included.
void TestRemoteClientMessages::cleanup()
{
    QMetaObject::invokeMethod(DesktopLayer::instance(), "closeAll");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(DesktopLayer::instance()->openCount(), 0);
}

void TestRemoteClientMessages::firstStartDialsNothing()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    RemoteClientMessages messages;
    QTest::qWait(500); // a dial on loopback arrives within a few milliseconds
    QCOMPARE(peer->sessionCount(), 0);
    QVERIFY(storedServer().isEmpty());
}

void TestRemoteClientMessages::storedServerDialsAtStart()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    storeServer(serverRecord("Hall A", "127.0.0.1"));
    RemoteClientMessages messages;
    QSignalSpy status(&messages, &RemoteClientMessages::status);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, 10000);
    QCOMPARE(status.at(0).at(0).toString(), QString("Connected to \"Hall A\" (127.0.0.1)"));
}

void TestRemoteClientMessages::identifiesAsMessages()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QTRY_VERIFY_WITH_TIMEOUT(!peer->packets().empty(), 10000);

    const ControlPeer::Packet first = peer->packets().front();
    PacketReader in(first.data);
    QCOMPARE(in.type(), int32_t(TypeIdentification));
    PacketIdentification id;
    in >> id;
    QVERIFY(in.isOk());
    QCOMPARE(id.role, int32_t(ZV_Server::RoleMessages));
    QCOMPARE(id.syncVersion, ZVWire::syncVersion);
    QVERIFY(id.hashes.uiHash.isEmpty() && id.hashes.rccHash.isEmpty());
    // Stored when the connection opened, as the record it was opened with.
    QTRY_VERIFY(!storedServer().isEmpty());
    const PacketServerInfo stored = PacketServerInfo::fromByteArray(PIByteArray::fromQByteArray(storedServer()));
    QCOMPARE(stored.description.toQString(), QString("Hall A"));
    QCOMPARE(stored.address.toQString(), QString("127.0.0.1"));
}

void TestRemoteClientMessages::messagesBecomePopups()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    PeerMessages server(*peer);
    // Entry type and time do not matter; a message without them is still shown, one without text is not.
    server.setGreeting({PacketMessage(ZV_Server::Warning, "Boiler 2 overheated", PIDateTime::current()),
                        PacketMessage(-1, "no type, no time"), PacketMessage(ZV_Server::Info, "")});
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(QTest::qWaitFor([&] { return server.sessionCount() == 1; }, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(popupTexts(), QStringList({"Boiler 2 overheated", "no type, no time"}), 10000);

    QCOMPARE(server.send(PacketMessage(ZV_Server::Error, "Pump 1 stopped", PIDateTime::current())), 1);
    QTRY_COMPARE_WITH_TIMEOUT(popupTexts().size(), 3, 10000);
    QVERIFY(popupTexts().contains("Pump 1 stopped"));
}

// One message of 20 million characters once froze the panel for a minute and took a gigabyte: it is cut
// to its bound on arrival and shown cut, and the messages after it go on.
void TestRemoteClientMessages::hugeMessageIsCut()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    PeerMessages server(*peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(QTest::qWaitFor([&] { return server.sessionCount() == 1; }, 10000));
    QCOMPARE(server.send(PacketMessage(ZV_Server::Error, PIString(QString(20000000, 'W')))), 1);
    QCOMPARE(server.send(PacketMessage(ZV_Server::Info, "after it")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(DesktopLayer::instance()->openCount(), 2, 20000);
    QTRY_VERIFY(!openPopups().isEmpty());
    const QString shown = openPopups().value(0)->text().section(" - ", 1);
    QCOMPARE(shown, QString(Notifications::maxTextLength - 1, 'W') + QChar(0x2026));
    // The long one fills the screen; the other waits for it.
    QCOMPARE(openPopups().size(), 1);
    QCOMPARE(peer->closedSessionCount(), 0);
}

void TestRemoteClientMessages::badPacketsAreDropped_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("read");
    QTest::newRow("shorter than a type") << QByteArray::fromHex("0d00") << false;
    // A record that runs short keeps its empty text, which the notifications drop.
    QTest::newRow("type alone") << QByteArray::fromHex("0d000000") << true;
    QTest::newRow("another type")
        << (PeerMessages::messagePacket(PacketMessage(0, "not a message")).toQByteArray().replace(0, 1, "\x0c"))
        << false;
    QTest::newRow("length past the end") << QByteArray::fromHex("0d000000ffffff7f0102") << false;
    QTest::newRow("negative length") << QByteArray::fromHex("0d000000ffffffff") << false;
}

void TestRemoteClientMessages::badPacketsAreDropped()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, read);
    PacketMessage m(7, "kept");
    QCOMPARE(RemoteClientMessages::readMessage(PIByteArray::fromQByteArray(packet), m), read);
    QCOMPARE(m.text.toQString(), QString(read ? "" : "kept"));

    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    PeerMessages server(*peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(QTest::qWaitFor([&] { return server.sessionCount() == 1; }, 10000));
    peer->session(0)->send(PIByteArray::fromQByteArray(packet));
    server.send(PacketMessage(ZV_Server::Info, "after it"));
    QTRY_COMPARE_WITH_TIMEOUT(popupTexts(), QStringList({"after it"}), 10000);
    QCOMPARE(peer->closedSessionCount(), 0);
}

// The server already connected is dialled again: the old connection ends, a new one opens.
void TestRemoteClientMessages::sameServerIsDialledAgain()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(isUp(messages), 10000);
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(peer->waitForClosedSessions(1, 10000));
    QVERIFY(peer->waitForSessions(2, 10000));
}

void TestRemoteClientMessages::emptyAddressEndsAndDialsNothing()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(peer->waitForSessions(1, 10000));
    messages.connectedToServer(serverRecord("Hall A", ""));
    QVERIFY(peer->waitForClosedSessions(1, 10000));
    // What the reconnect timer and an address change do.
    Access::connect(messages);
    Access::channel(messages).addressesChangedEvent();
    QTest::qWait(500); // a dial on loopback arrives within a few milliseconds
    QCOMPARE(peer->sessionCount(), 1);
}

void TestRemoteClientMessages::retriesEveryTenSeconds()
{
    storeServer(serverRecord("Hall A", "127.0.0.1"));
    RemoteClientMessages messages;
    QSignalSpy status(&messages, &RemoteClientMessages::status);
    // Nobody listens yet: the first attempt fails at once.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, 10000);
    QCOMPARE(status.at(0).at(0).toString(), QString("Idle"));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    QVERIFY(QTest::qWaitFor([&] { return peer->sessionCount() == 1; }, 15000));
    // Not before the retry.
    QVERIFY2(sinceFailure.elapsed() > 5000, qPrintable(QString::number(sinceFailure.elapsed())));
}

// The panel follows the last server that accepted it, also after a restart of the panel.
void TestRemoteClientMessages::followsTheLastServerAcrossARestart()
{
    auto hallA = startedPeer("127.0.0.1", "Hall A");
    auto hallB = startedPeer("127.0.0.2", "Hall B");
    QVERIFY(hallA && hallB);
    {
        RemoteClientMessages messages;
        messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
        QVERIFY(hallA->waitForSessions(1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(isUp(messages), 10000);
        messages.connectedToServer(serverRecord("Hall B", "127.0.0.2"));
        QVERIFY(hallA->waitForClosedSessions(1, 10000));
        QVERIFY(hallB->waitForSessions(1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(isUp(messages), 10000);
        QTRY_VERIFY(PacketServerInfo::fromByteArray(PIByteArray::fromQByteArray(storedServer())).address
                    == "127.0.0.2");
    }
    QVERIFY(hallB->waitForClosedSessions(1, 10000));

    RemoteClientMessages restarted;
    QVERIFY(hallB->waitForSessions(2, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(isUp(restarted), 10000);
    QCOMPARE(hallA->sessionCount(), 1);
}

void TestRemoteClientMessages::addressChangeDialsAtOnce()
{
    storeServer(serverRecord("Hall A", "127.0.0.1"));
    RemoteClientMessages messages;
    QSignalSpy status(&messages, &RemoteClientMessages::status);
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, 10000); // failed: nobody listens
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    QElapsedTimer t;
    t.start();
    // Raised on the channel's thread when the host's addresses change.
    std::thread([&] { Access::channel(messages).addressesChangedEvent(); }).join();
    QVERIFY(QTest::qWaitFor([&] { return peer->sessionCount() == 1; }, 10000));
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
}

void TestRemoteClientMessages::disconnectClosesNothing()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QTRY_VERIFY_WITH_TIMEOUT(isUp(messages), 10000);
    messages.disconnect();
    QTest::qWait(500); // a dial on loopback arrives within a few milliseconds
    QVERIFY(isUp(messages));
    QCOMPARE(peer->closedSessionCount(), 0);
    QCOMPARE(peer->sessionCount(), 1);
}

// 10,000 messages at once: the event loop keeps turning, every message is read and stays open, and only
// the pop-ups that fit on the screen are windows; the others wait for room.
void TestRemoteClientMessages::floodNeitherStallsNorPilesUp()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    PeerMessages server(*peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(QTest::qWaitFor([&] { return server.sessionCount() == 1; }, 10000));

    const int count = 10000;
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        for (int i = 0; i < count; ++i)
            server.send(PacketMessage(ZV_Server::Info, PIString("flood ") + PIString::fromNumber(i)));
        sent = true;
    });
    // The longest the event loop went without a turn while the messages came in.
    QElapsedTimer turn, total;
    turn.start();
    total.start();
    qint64 longest = 0;
    bool last = false;
    while (!last && total.elapsed() < 60000) {
        QTest::qWait(10);
        longest = qMax(longest, turn.restart());
        last = DesktopLayer::instance()->openCount() == count;
    }
    flood.join();
    QVERIFY(sent);
    QVERIFY(last);
    qInfo() << "flood of" << count << "read in" << total.elapsed() << "ms; longest turn" << longest << "ms";
    // Generous for a loaded machine; a panel that placed every message would take many seconds.
    QVERIFY2(longest < 2000, qPrintable(QString::number(longest)));
    QTRY_VERIFY(openPopups().size() >= 2);
    const int open = openPopups().size();
    QVERIFY(open < 64);
    // The first ones are shown; the others wait for them.
    QVERIFY(popupTexts().contains("flood 0"));
    QVERIFY(!popupTexts().contains("flood 9999"));
    int windows = 0;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<NotificationWidget*>(w) ? 1 : 0;
    QCOMPARE(windows, open);
    QCOMPARE(Access::link(messages).queuedEventsCount(), 0);
}

// More long messages than the pop-ups have room for: the server is held back rather than a message dropped,
// and the held messages come, in the order sent, once the operator has closed the ones before them.
void TestRemoteClientMessages::fullLayerHoldsTheServerBack()
{
    auto peer = startedPeer("127.0.0.1", "Hall A");
    QVERIFY(peer);
    PeerMessages server(*peer);
    RemoteClientMessages messages;
    messages.connectedToServer(serverRecord("Hall A", "127.0.0.1"));
    QVERIFY(QTest::qWaitFor([&] { return server.sessionCount() == 1; }, 10000));

    const int length = 16000;
    const int room = int(DesktopLayer::maxWaitingCharacters / length);
    const int count = room * 5 / 2;
    const PIString padding(QString(length, 'p'));
    // The server's own queue fills while the panel holds it back: it sends from a thread of its own.
    std::thread flood([&] {
        for (int i = 0; i < count; ++i)
            server.send(PacketMessage(ZV_Server::Info, PIString("flood ") + PIString::fromNumber(i) + " " + padding));
    });
    const auto number = [](const NotificationWidget* p) {
        return p->text().section(" - ", 1).section(' ', 1, 1).toInt();
    };
    DesktopLayer* layer = DesktopLayer::instance();
    int taken = 0;
    int rounds = 0;
    while (taken < count) {
        // The layer fills up and the rest is held back, or the last message has come. Hundreds of pop-ups of
        // the longest text take a while in a sanitizer build on a busy machine.
        QVERIFY2(QTest::qWaitFor([&] { return !layer->hasRoom() || taken + layer->openCount() == count; }, 120000),
                 "messages stopped coming while there was room");
        QTest::qWait(100);
        const int open = layer->openCount();
        QVERIFY(open > 0);
        // Held back: what the layer holds stays near its room and grows no more while the operator waits.
        QVERIFY2(open < room + 300, qPrintable(QString::number(open)));
        QTest::qWait(400);
        QCOMPARE(layer->openCount(), open);
        // The oldest on screen is the next one sent: none before it was lost.
        const QList<NotificationWidget*> shown = openPopups();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(number(*std::min_element(shown.begin(), shown.end(),
                                          [&](auto* a, auto* b) { return number(a) < number(b); })),
                 taken);
        taken += open;
        ++rounds;
        QMetaObject::invokeMethod(layer, "closeAll");
    }
    flood.join();
    QCOMPARE(taken, count);
    QVERIFY(rounds >= 3);
    QTest::qWait(200);
    QCOMPARE(layer->openCount(), 0);
    QCOMPARE(Access::link(messages).queuedEventsCount(), 0);
}

QTEST_MAIN(TestRemoteClientMessages)
#include "tst_remoteclientmessages.moc"
