/*
 * Drives RemoteClient end to end against a test peer. Each test builds a Server, which records the
 * packets the panel sends in each session and can send hand-made or broken ones, and a Panel that
 * holds the client and its window. init clears the panel's stored files and the collected
 * message-box texts before every test, so stored keys and caches start empty. The tests act
 * through connectRequest, reconnect, keyProbe, start and the fixture helpers goLive, showForm and
 * goServed, then wait with the QTRY_ macros and check recorded packets, statuses, pages, box texts
 * and settings. Plain timed waits give late packets or signals a chance to appear before their
 * absence is checked.
 */
#include "BoxWatch.h"
#include "DialogAnswer.h"
#include "PICrypt.h"
#include "SessionFixture.h"
#include "SyncWire.h"
#include "TempFiles.h"
#include "ZV_base.h"
#include "ZV_buildinfo.h"
#include "ZV_keystore.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProcess>
#include <QVersionNumber>
#include <QtTest>

namespace {

// SHA-1 of a server description, the form in which the key store names a server, as the expected
// KeyStore entries show.
QByteArray sha1(const char* text)
{
    return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1);
}

// Serialises a server record on its own, as the body of a TypeServerInfo packet.
PIByteArray recordBody(const PacketServerInfo& info)
{
    PIByteArray body;
    body << info;
    return body;
}

// Builds a server record marked local with role RoleNone and a loopback address. By default it
// carries the panel's own build version.
PacketServerInfo serverRecord(const char* description, const char* version = ZV_VERSION)
{
    PacketServerInfo info;
    static_cast<PacketIdentification&>(info) = PacketIdentification::makeLocal(ZV_Server::RoleNone, 1);
    info.appVersion = version;
    info.description = description;
    info.address = "127.0.0.1";
    return info;
}

// Runs a shell command and gives true only when it exits with 0, so a command that cannot start
// also gives false.
bool run(const QString& command)
{
    return QProcess::execute("sh", {"-c", command}) == 0;
}

} // namespace

// The session controller's edge cases, failures and a hostile server, end to end against the peer.
class TestRemoteClientEdges : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versionCheck_data();
    void versionCheck();
    void serverWithoutVersionEndsTheProgram();
    void secondServerRecordIsIgnored();
    void recordWithoutOperatingSystemSendsNoKey();
    void emptyStoredKeyIsSentAsEmptyText();
    void damagedKeyStoreGivesAnEmptyStoreAndIsRewritten();
    void unforcedConnectLeavesTheSessionAlone();
    void forcedConnectDialsTheNewAddress();
    void emptyAddressDoesNothing();
    void operatorKeyIsSentWhateverTheState();
    void restoreWithUnreadableCacheHandsOnEmptyData();
    void discoveryReplies();
    void diffBeforeAFormIsIgnored();
    void hostileServerChangesNothing();
    void brokenFormReplacingAShownOneThenADiff();
    void syncVersionFailureEndsTheSession();
    void addressChangeRestartsAConnectingAttempt();
    void lostConnectionRestartsDiscoveryOnce();

private:
    // Collects the texts of the message boxes the client shows; it is cleared before and after
    // each test.
    BoxWatch boxes;
};

void TestRemoteClientEdges::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientEdges::init()
{
    clearPanelFiles();
    boxes.clear();
}

void TestRemoteClientEdges::cleanup()
{
    boxes.clear();
}

void TestRemoteClientEdges::versionCheck_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("update");
    // Servers around the panel's own version; only the first two numbers count.
    const QVersionNumber own = QVersionNumber::fromString(ZV_VERSION);
    const int major = own.majorVersion();
    const int minor = own.minorVersion();
    // For a panel at 1.4.2 the rows would be 1.4.2, 1.4.98, 1.3.9, 1.5.0 and 2.0; at 1.0.x the
    // older server would be 0.9.9.
    const QVersionNumber older = minor > 0 ? QVersionNumber(major, minor - 1, 9) : QVersionNumber(major - 1, 9, 9);
    QTest::newRow("the same version") << QString(ZV_VERSION) << false;
    QTest::newRow("a later patch level") << QVersionNumber(major, minor, own.microVersion() + 96).toString() << false;
    QTest::newRow("an older server") << older.toString() << false;
    QTest::newRow("a newer minor version") << QVersionNumber(major, minor + 1, 0).toString() << true;
    QTest::newRow("a newer major version of two parts") << QVersionNumber(major + 1, 0).toString() << true;
}

void TestRemoteClientEdges::versionCheck()
{
    QFETCH(QString, version);
    QFETCH(bool, update);
    Server server;
    QVERIFY(server.started);
    setServerVersion(server, PIString(version));
    // The operator declines the package the update offers (the watch answers Cancel): no key goes out.
    server->setPackage("ZVK_Tolv_remote_0.5.0_Linux_x86_64.deb", "package");
    Panel panel;
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
    panel.client.connectRequest("127.0.0.1", true);

    // A version that calls for an update makes the client ask for the package name instead of
    // sending a key, and the other packet must not follow within 200 ms.
    const int expected = update ? TypePackageNameRequest : TypeKeyProbe;
    QTRY_VERIFY_WITH_TIMEOUT(!server.packets(0, expected).empty(), 20000);
    QTest::qWait(200);
    QVERIFY(server.packets(0, update ? TypeKeyProbe : TypePackageNameRequest).empty());
    if (update) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"New package available, download from server?"}, 20000);
        // The update notice is the only status change.
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses[0][0].toString(), QString("Updating package ..."));
        // Cancel in the box means no package is requested.
        QVERIFY(server.packets(0, TypePackageRequest).empty());
    }
}

void TestRemoteClientEdges::serverWithoutVersionEndsTheProgram()
{
    Server server;
    QVERIFY(server.started);
    setServerVersion(server, PIString());
    Panel panel;
    // The missing version ends the program with exit code 0 after the box is shown.
    QCOMPARE(exitCodeOf([&] { panel.client.connectRequest("127.0.0.1", true); }), 0);
    QCOMPARE(boxes.texts(), QStringList{"Too old server (\"\")!"});
    QCOMPARE(panel.status(), QString("Server error"));
    QVERIFY(server.packets(0, TypeKeyProbe).empty());
}

void TestRemoteClientEdges::secondServerRecordIsIgnored()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QSignalSpy accepted(&panel.client, &RemoteClient::serverConnected);
    QVERIFY(goLive(panel, server, 0));
    QTRY_COMPARE(accepted.count(), 1);

    // A second record with another name and an older version.
    server->sendTo(0, PeerServer::packet(TypeServerInfo, recordBody(serverRecord("Intruder", "0.9"))));
    // A packet the panel answers shows the record was read past.
    server->sendTo(0, PeerServer::packet(TypeClientAccepted));
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 2, 20000);
    // The repeated serverConnected still carries the first record, so the second one was not taken
    // in.
    QCOMPARE(accepted[1][0].value<PacketServerInfo>().description.toQString(), QString("Test peer"));
    // Still one key and no package request: the old version in the second record set nothing off.
    QCOMPARE(server.packets(0, TypeKeyProbe).size(), size_t(1));
    QCOMPARE(server.packets(0, TypePackageNameRequest).size(), size_t(0));
}

void TestRemoteClientEdges::recordWithoutOperatingSystemSendsNoKey()
{
    Server server;
    QVERIFY(server.started);
    PacketServerInfo info = server.peer->serverInfo();
    // A record with no known operating system.
    info.os = ZV_Server::OS_Unknown;
    info.description = "Nameless";
    server.peer->setServerInfo(info);
    Panel panel;
    QSignalSpy accepted(&panel.client, &RemoteClient::serverConnected);
    panel.client.connectRequest("127.0.0.1", true);

    // The window is told all the same.
    QTRY_COMPARE_WITH_TIMEOUT(panel.servers()->count(), 1, 20000);
    // The entry shows the description followed by the address.
    QCOMPARE(panel.servers()->item(0)->text(), QString("Nameless (127.0.0.1)"));
    QCOMPARE(panel.page(), int(Panel::PageStatus));
    server->sendTo(0, PeerServer::packet(TypeClientAccepted));
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 20000);
    // Even after acceptance, no key goes to a server whose record has no operating system.
    QVERIFY(server.packets(0, TypeKeyProbe).empty());

    // A later record is handled.
    server->sendTo(0, PeerServer::packet(TypeServerInfo, recordBody(serverRecord("Named"))));
    // The later record built by serverRecord brings the key probe.
    QTRY_COMPARE_WITH_TIMEOUT(server.packets(0, TypeKeyProbe).size(), size_t(1), 20000);
}

void TestRemoteClientEdges::emptyStoredKeyIsSentAsEmptyText()
{
    Server server;
    QVERIFY(server.started);
    {
        // The first panel lives in its own scope, so it is destroyed before the second one
        // connects.
        Panel first;
        QVERIFY(goLive(first, server, 0));
    }
    QCOMPARE(server.packets(0, TypeKeyProbe).size(), size_t(1));
    // The probe the first panel sends with nothing stored; the second panel sends the same bytes,
    // now read from its stored empty entry.
    QCOMPARE(server.packets(0, TypeKeyProbe)[0].toHex(), QByteArray("0200000000000000"));
    KeyStore expected;
    expected.insert(sha1("Test peer"), QString());
    // After the first session the store holds one entry: this server's description hash mapped to
    // an empty key.
    QCOMPARE(storedKeys(), expected);
    Panel next;
    QVERIFY(goLive(next, server, 1));
    const int second = server.interfaceSession(1);
    QCOMPARE(server.packets(second, TypeKeyProbe).size(), size_t(1));
    QCOMPARE(server.packets(second, TypeKeyProbe)[0].toHex(), QByteArray("0200000000000000"));
}

void TestRemoteClientEdges::damagedKeyStoreGivesAnEmptyStoreAndIsRewritten()
{
    Server server;
    QVERIFY(server.started);
    server->setKey("");
    // Bytes that do not read as a key store.
    QSettings("ZVK", "TolvRemote").setValue("keys", QByteArray::fromHex("ffffffff0000000a01"));
    Panel panel;
    QVERIFY(goLive(panel, server, 0));
    // The server expects an empty key and received exactly one key, which was empty.
    QCOMPARE(server->session(0).keys, std::vector<PIString>{PIString()});
    KeyStore expected;
    expected.insert(sha1("Test peer"), QString());
    // The damaged value was replaced by a store holding this server alone.
    QCOMPARE(storedKeys(), expected);
}

void TestRemoteClientEdges::unforcedConnectLeavesTheSessionAlone()
{
    Server a("127.0.0.1", "Peer A");
    Server b("127.0.0.2", "Peer B");
    QVERIFY(a.started && b.started);
    Panel panel;
    QVERIFY(showForm(panel, a));
    // Without force, the new address is only remembered.
    panel.client.connectRequest("127.0.0.2", false);
    // The remembered address changed: a reconnect without force leaves the session alone too.
    panel.client.reconnect();
    QTest::qWait(500);
    // Nobody dialled B within 500 ms, and A's session stays open with its form shown.
    QCOMPARE(b.peer->sessionCount(), 0);
    QVERIFY(!a->session(0).closed);
    QCOMPARE(panel.page(), int(Panel::PageForm));
}

void TestRemoteClientEdges::forcedConnectDialsTheNewAddress()
{
    Server a("127.0.0.1", "Peer A");
    Server b("127.0.0.2", "Peer B");
    QVERIFY(a.started && b.started);
    Panel panel;
    // Auto-connect to the last server is on, so the checks below show that the dropped session is
    // not redialled even so.
    panel.autoConnectLast()->setChecked(true);
    QVERIFY(goLive(panel, a, 0));
    QSignalSpy accepted(&panel.client, &RemoteClient::serverConnected);
    panel.client.connectRequest("127.0.0.2", true);
    QTRY_VERIFY_WITH_TIMEOUT(a->session(0).closed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(b->session(0).live, 20000);
    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(accepted[0][0].value<PacketServerInfo>().description.toQString(), QString("Peer B"));
    // The new address is stored as the last one.
    QCOMPARE(storedSetting("last_connect_ip").toString(), QString("127.0.0.2"));
    // The dropped session does not bring the panel back to the server it left.
    QTest::qWait(1000);
    // A still has only the single session it ever had.
    QCOMPARE(a.interfaceSessionCount(), 1);
    QVERIFY(!b->session(0).closed);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QCOMPARE(panel.status(), QString("Connected to \"Peer B\" (127.0.0.2)"));
}

void TestRemoteClientEdges::emptyAddressDoesNothing()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
    // An empty address is refused even with force: no session starts and the status stays Idle.
    panel.client.connectRequest(QString(), true);
    QTest::qWait(300);
    QCOMPARE(server.peer->sessionCount(), 0);
    QCOMPARE(panel.status(), QString("Idle"));

    QVERIFY(goLive(panel, server, 0));
    // Once the interface has been handed on, the status stays.
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(DOD::userPath(1, "form_ui")).isEmpty(), 20000);
    QTest::qWait(200);
    const QString before = panel.status();
    panel.client.connectRequest(QString(), true);
    panel.client.reconnect(); // the last address is still the server's
    QTest::qWait(300);
    // The live session neither closes nor is dialled again, and the status is untouched.
    QVERIFY(!server->session(0).closed);
    QCOMPARE(server.interfaceSessionCount(), 1);
    QCOMPARE(panel.status(), before);
}

void TestRemoteClientEdges::operatorKeyIsSentWhateverTheState()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    // Not connected: the key goes nowhere.
    panel.client.keyProbe(QString("early"));
    QVERIFY(goLive(panel, server, 0));
    panel.client.keyProbe(QString("late"));
    // Two keys: the one goLive sent, then "late"; "early" never reached the server.
    QTRY_COMPARE_WITH_TIMEOUT(server->session(0).keys.size(), size_t(2), 20000);
    QCOMPARE(server->session(0).keys[1].toQString(), QString("late"));
}

void TestRemoteClientEdges::restoreWithUnreadableCacheHandsOnEmptyData()
{
    // Entries that exist but cannot be opened as files.
    QVERIFY(QDir().mkpath(DOD::userPath(1, "form_ui")));
    QVERIFY(QDir().mkpath(DOD::userPath(1, "form_rcc")));
    Server server;
    QVERIFY(server.started);
    server->setAlwaysRestore(true);
    Panel panel;
    panel.autoConnectLast()->setChecked(true);
    // The panel refuses the empty form at once, so the session may end before the server counts it live.
    QVERIFY(goServed(panel, server, 0));
    // The session took the restore path, and the client still reported hashes of the empty data it
    // read.
    QVERIFY(server->session(0).restoredUi);
    // The same digest that the cache tests expect for an empty result.
    QCOMPARE(server->session(0).identification.hashes.uiHash.toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    // The window cannot build an empty form: it says so and ends the session for good.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Can`t load UI!"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).closed, 20000);
    QTRY_COMPARE(panel.page(), int(Panel::PageConnect));
    // The failure also unticks auto-connect to the last server.
    QVERIFY(!panel.autoConnectLast()->isChecked());
    // The folders are left where they were; nothing replaced them with files.
    QVERIFY(QFileInfo(DOD::userPath(1, "form_ui")).isDir());
}

void TestRemoteClientEdges::discoveryReplies()
{
    Server server;
    QVERIFY(server.started);
    // The peer stays silent, so only the replies sent by hand below can list a server.
    server.peer->setAnswerDiscovery(false);
    Panel panel;
    panel.client.start();
    QTRY_VERIFY_WITH_TIMEOUT(!server.peer->requests().empty(), 20000);
    // Replies are sent on the channel that the panel's request came from.
    const uint channelId = server.peer->requests().front().channelId;

    auto reply = [](int32_t type, const PacketServerInfo& info) {
        PIByteArray p;
        p << type << info;
        return p;
    };
    PacketServerInfo nowhere = serverRecord("Nowhere");
    // A reply with no address.
    nowhere.address = PIString();
    server.peer->sendDiscovery(reply(DiscoveryReply, nowhere), channelId);
    // A request, not a reply.
    server.peer->sendDiscovery(reply(DiscoveryRequest, serverRecord("Asking")), channelId);
    // Two raw packets that do not hold a whole reply.
    server.peer->sendDiscovery(PIByteArray{2, 0, 0}, channelId);
    server.peer->sendDiscovery(PIByteArray{2, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff}, channelId);
    PacketServerInfo elsewhere = serverRecord("Elsewhere");
    elsewhere.address = "10.9.8.7";
    // A sound record, but on another channel.
    server.peer->sendDiscovery(reply(DiscoveryReply, elsewhere), channelId + 1);
    // A record without operating system is listed all the same: only the address counts.
    PacketServerInfo hall = serverRecord("Hall");
    hall.address = "10.0.0.5";
    hall.os = 0;
    server.peer->sendDiscovery(reply(DiscoveryReply, hall), channelId);

    QTRY_COMPARE_WITH_TIMEOUT(panel.servers()->count(), 1, 20000);
    // A further 300 ms lets any late entry appear before the count is checked again.
    QTest::qWait(300);
    QCOMPARE(panel.servers()->count(), 1);
    QCOMPARE(panel.servers()->item(0)->text(), QString("Hall (10.0.0.5)"));
}

void TestRemoteClientEdges::diffBeforeAFormIsIgnored()
{
    Server server;
    QVERIFY(server.started);
    server->setKey("sesame");
    Panel panel;
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageKey), 20000);
    // A diff for a form the panel does not show yet reaches a synchroniser without objects.
    QLabel stand("Idle");
    // A label outside the panel, named like the form's label, from which the diff is built.
    stand.setObjectName("labelState");
    server->sendTo(0, PeerServer::packet(TypePropertyDiff, diffOf({{&stand, properties({{"text", "Early"}})}})));
    // An empty diff body as well.
    server->sendTo(0, PeerServer::packet(TypePropertyDiff, PIByteArray()));
    panel.client.keyProbe(QString("sesame"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageForm), 20000);
    // The label shows "Heating", not "Early": the diff sent before the form was dropped.
    QCOMPARE(panel.window.findChild<QLabel*>("labelState")->text(), QString("Heating"));
}

void TestRemoteClientEdges::hostileServerChangesNothing()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(showForm(panel, server));
    auto* label = panel.window.findChild<QLabel*>("labelState");
    QVERIFY(label);
    // The label's text before the hostile packets arrive.
    const QString shownText = label->text();

    const QByteArray cachedForm = readFile(DOD::userPath(1, "form_ui"));
    const QByteArray cachedBundle = readFile(DOD::userPath(1, "form_rcc"));
    QVERIFY(!cachedForm.isEmpty());
    const QString status = panel.status();
    // Packets recorded so far; every later one from this session must be a keep-alive.
    const size_t sent = server.peer->packets().size();
    const QByteArray valid = diffOf({{label, properties({{"text", "After"}})}});

    server->sendGarbageFrame(0, 200);
    // A valid diff under a key from another phrase, and a verdict under a random key.
    server->sendUnderKey(0, PeerServer::packet(TypePropertyDiff, valid), PICrypt::hash("another phrase"));
    server->sendUnderKey(0, PeerServer::packet(TypeKeyVerdict, PIByteArray{0}), PICrypt::generateRandomBuff(32));
    // Packets of one to three raw bytes.
    for (const PIByteArray& shortPacket : {PIByteArray{0x0a}, PIByteArray{0x0a, 0}, PIByteArray{3, 0, 0}})
        server->sendTo(0, shortPacket);
    PIByteArray text;
    text << PIString("hello");
    PIByteArray message;
    message << PacketMessage(0, "hello");
    // Unknown type numbers, and types the panel does not act on when a server sends them, with and
    // without bodies.
    for (const PIByteArray& unknown :
         {PeerServer::packet(14), PeerServer::packet(999, text), PeerServer::packet(-1, text),
          PeerServer::packet(TypeMessage, message), PeerServer::packet(TypeKeyProbe, text),
          PeerServer::packet(TypeReady), PeerServer::packet(TypeObjectEvent, valid)})
        server->sendTo(0, unknown);
    // Bodies shorter than their layout, and diffs that cannot be read whole.
    server->sendTo(0, PeerServer::packet(TypeKeyVerdict));
    server->sendTo(0, PeerServer::packet(TypeSyncVersionFailed, PIByteArray{2, 0}));
    server->sendTo(0, PeerServer::packet(TypePropertyDiff, valid.left(valid.size() - 1)));
    server->sendTo(0, PeerServer::packet(TypePropertyDiff, PIByteArray()));
    QTest::qWait(300);
    // After 300 ms none of it has changed the label.
    QCOMPARE(label->text(), shownText);

    // The session goes on: the next diff is applied.
    server->sendDiff(valid);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString("After"), 20000);
    QCOMPARE(panel.window.findChild<QLabel*>("labelState"), label);
    QCOMPARE(panel.status(), status);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    // Both caches are byte for byte as before.
    QCOMPARE(readFile(DOD::userPath(1, "form_ui")), cachedForm);
    QCOMPARE(readFile(DOD::userPath(1, "form_rcc")), cachedBundle);
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(!server->session(0).closed);
    // The only key is the one sent at the start.
    QCOMPARE(server->session(0).keys.size(), size_t(1));
    // Nothing was answered.
    for (size_t i = sent; i < server.peer->packets().size(); ++i)
        if (server.peer->packets()[i].session == 0)
            QCOMPARE(PacketReader(server.peer->packets()[i].data).type(), int(TypeKeepAlive));
}

void TestRemoteClientEdges::brokenFormReplacingAShownOneThenADiff()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(showForm(panel, server));
    auto* label = panel.window.findChild<QLabel*>("labelState");
    QVERIFY(label);
    const QByteArray diff = diffOf({{label, properties({{"text", "Late"}})}});
    // The shown form goes before the next one is built; a diff right behind a form that cannot be built
    // finds none of the widgets that went.
    server->sendTo(0, PeerServer::packet(TypeUiData, qCompress("not a form")));
    server->sendDiff(diff);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Can`t load UI!"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).closed, 20000);
    QTRY_COMPARE(panel.page(), int(Panel::PageConnect));
    // The old label is gone, so the diff had nothing to apply to.
    QVERIFY(!panel.window.findChild<QLabel*>("labelState"));
}

void TestRemoteClientEdges::syncVersionFailureEndsTheSession()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.autoConnectLast()->setChecked(true);
    QVERIFY(goLive(panel, server, 0));
    PIByteArray version;
    // Version 2, against the panel's 3 shown in the message.
    version << int32_t(2);
    server->sendTo(0, PeerServer::packet(TypeSyncVersionFailed, version));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Mismatch version!\nMy 3 != 2 server!"}, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).closed, 20000);
    QTRY_COMPARE(panel.page(), int(Panel::PageConnect));
    QVERIFY(!panel.autoConnectLast()->isChecked());
    QTest::qWait(1000);
    // Still one session after a second: the panel did not dial again.
    QCOMPARE(server.interfaceSessionCount(), 1);
}

void TestRemoteClientEdges::addressChangeRestartsAConnectingAttempt()
{
    // A network routed into loopback where no host answers: the attempt stays connecting until its time-out.
    QVERIFY(run("ip route add 10.9.8.0/24 dev lo"));
    Panel panel;
    panel.client.start();
    // Static because the message handler must be a captureless lambda to convert to the
    // QtMessageHandler function pointer; it is cleared in case the test runs again.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    panel.client.connectRequest("10.9.8.2", true);
    // Waits up to 10 s for the connecting status; the result is checked only after the handler and
    // the route have been undone.
    const bool connecting = QTest::qWaitFor([&] { return panel.status() == "Connecting to 10.9.8.2 ..."; }, 10000);
    // What the channel reports when the host's interfaces change.
    panel.client.addressesChangedEvent();
    QTest::qWait(300);
    // Handler and route are undone before the checks, so a failing QVERIFY leaves neither behind.
    qInstallMessageHandler(previous);
    run("ip route del 10.9.8.0/24 dev lo");
    QVERIFY(connecting);
    QVERIFY(lines.contains("addressesChanged"));
    // The replaced attempt ended, and its end neither shows the idle page nor stops the new attempt.
    QCOMPARE(lines.count("disconnected"), 1);
    QCOMPARE(panel.status(), QString("Connecting to 10.9.8.2 ..."));
    QCOMPARE(panel.page(), int(Panel::PageConnect));
}

void TestRemoteClientEdges::lostConnectionRestartsDiscoveryOnce()
{
    auto server = std::make_unique<Server>();
    QVERIFY(server->started);
    Panel panel;
    QVERIFY(goLive(panel, *server, 0));
    // Discovery restarts at once, inside the disconnect's handler; nothing is left to start it again from
    // the event queue.
    struct QueuedCalls : QObject {
        // Number of queued calls seen.
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // QEvent::MetaCall is the event that a queued slot call or a queued invokeMethod posts
            // to the client.
            count += e->type() == QEvent::MetaCall ? 1 : 0;
            // Returning false lets every event through unchanged.
            return false;
        }
    } queued;
    panel.client.installEventFilter(&queued);
    // Destroying the server drops the live session.
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageConnect), 20000);
    QTest::qWait(300);
    panel.client.removeEventFilter(&queued);
    // No queued call reached the client between the drop and the end of the wait.
    QCOMPARE(queued.count, 0);
    QCOMPARE(panel.status(), QString("Idle"));
}

QTEST_MAIN(TestRemoteClientEdges)
#include "tst_remoteclient_edges.moc"
