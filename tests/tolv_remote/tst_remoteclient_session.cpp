#include "BoxWatch.h"
#include "PICrypt.h"
#include "PIOwnFileAccess.h"
#include "SessionFixture.h"
#include "ShotFile.h"
#include "StderrCapture.h"
#include "SyncWire.h"
#include "TempFiles.h"
#include "ZVKSlider.h"
#include "ZV_base.h"
#include "ZV_buildinfo.h"
#include "ZV_keystore.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QMutex>
#include <QProcess>
#include <QtCore/private/qabstractfileengine_p.h>
#include <QtTest>

namespace {

QByteArray md5Hex(const QByteArray& data)
{
    return dataHash(PIByteArray::fromQByteArray(data)).toHex();
}

QByteArray cachedEntry(const char* name)
{
    const QByteArray stored = readFile(DOD::userPath(1, name));
    return PICrypt::decrypt(PIByteArray::fromQByteArray(stored), RemoteClient::key()).toQByteArray();
}

// Everything written to the Qt message stream and to the base layer's debug stream while it lives.
class LogCapture {
public:
    LogCapture()
    {
        captured().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { captured() << text; });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QString text() { return captured().join('\n') + '\n' + QString::fromUtf8(baseLayer.text()); }

private:
    static QStringList& captured()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler previous = nullptr;
    StderrCapture baseLayer;
};

// The names of the files Qt is asked about on this thread while it lives: Qt asks the handler made last
// first, and this one hands every name on.
class FileNamesAsked : public QAbstractFileEngineHandler {
public:
    QAbstractFileEngine* create(const QString& fileName) const override
    {
        if (QThread::currentThread() == thread) {
            const QMutexLocker lock(&mutex);
            asked << fileName;
        }
        return nullptr;
    }
    QStringList names() const
    {
        const QMutexLocker lock(&mutex);
        return asked;
    }

private:
    QThread* const thread = QThread::currentThread();
    mutable QMutex mutex;
    mutable QStringList asked;
};

} // namespace

// The main road of a session, end to end on loopback: the real window and controller against the peer
// playing a whole server.
class TestRemoteClientSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void discoveryListsThePeerAndAChosenServerConnects();
    void refusedKeyShowsTheKeyPageAndTheTypedKeyIsStored();
    void nextConnectionSendsTheStoredKeyAndRestoresTheCache();
    void formEventsReachThePeerAndItsDiffsComeBackWithoutEcho();
    void touchesAskForNoFile();
    void theServedFormIsShownAndRestoredAfterARestart();
    void aLatePanelShowsTheServersState_data();
    void aLatePanelShowsTheServersState();
    void killedPeerReturnsThePanelToDiscoveryAndItReconnects();
    void killedPeerProgramIsRejoinedWhenItComesBack();
    void keyTextsNeverReachALog();

private:
    // The first session against a server with the key "sesame": the empty key refused, "sesame" typed.
    static bool firstSessionWithTypedKey(Panel& panel, Server& server);

    BoxWatch boxes;
};

void TestRemoteClientSession::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientSession::init()
{
    clearPanelFiles();
}

void TestRemoteClientSession::cleanup()
{
    // No step of the main road opens a message box.
    QCOMPARE(boxes.texts(), QStringList());
    boxes.clear();
}

bool TestRemoteClientSession::firstSessionWithTypedKey(Panel& panel, Server& server)
{
    server->setKey("sesame");
    panel.window.show();
    panel.client.connectRequest("127.0.0.1", true);
    if (!QTest::qWaitFor([&] { return panel.page() == Panel::PageKey; }, 20000))
        return false;
    panel.keyField()->setText("sesame");
    QTest::mouseClick(panel.keyCommit(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return server->session(0).live; }, 20000);
}

void TestRemoteClientSession::discoveryListsThePeerAndAChosenServerConnects()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    panel.client.start();
    QTRY_COMPARE_WITH_TIMEOUT(panel.servers()->count(), 1, 20000);
    QListWidgetItem* item = panel.servers()->item(0);
    QCOMPARE(item->text(), QString("Test peer (127.0.0.1)"));
    QVERIFY(!server.peer->requests().empty());
    QCOMPARE(panel.page(), int(Panel::PageConnect));

    // A double tap: the first click, then the double click on the same row.
    const QPoint row = panel.servers()->visualItemRect(item).center();
    QTest::mouseClick(panel.servers()->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(panel.servers()->viewport(), Qt::LeftButton, {}, row);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).live, 20000);

    // Identification first, with the digests of an empty cache, then the request for the server record.
    const PeerServer::Session session = server->session(0);
    QCOMPARE(session.identification.role, int(ZV_Server::RoleGui));
    QCOMPARE(session.identification.syncVersion, ZVWire::syncVersion);
    QCOMPARE(session.identification.appVersion.toQString(), QString(ZV_VERSION));
    QCOMPARE(session.identification.hashes.uiHash.toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(session.identification.hashes.rccHash.toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    const std::vector<ControlPeer::Packet> received = server.peer->packets();
    QVERIFY(received.size() >= 4);
    QCOMPARE(PacketReader(received[0].data).type(), int(TypeIdentification));
    QCOMPARE(PacketReader(received[1].data).type(), int(TypeServerInfoRequest));
    QCOMPARE(PacketReader(received[2].data).type(), int(TypeKeyProbe));
    QCOMPARE(PacketReader(received[3].data).type(), int(TypeReady));
    QCOMPARE(storedSetting("last_connect_ip").toString(), QString("127.0.0.1"));
}

void TestRemoteClientSession::refusedKeyShowsTheKeyPageAndTheTypedKeyIsStored()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    server->setKey("sesame");
    QSignalSpy accepted(&panel.client, &RemoteClient::serverConnected);
    panel.client.connectRequest("127.0.0.1", true);

    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageKey), 20000);
    QCOMPARE(panel.keyPageServer(), QString("Test peer"));
    QCOMPARE(server->session(0).keys, std::vector<PIString>{PIString()});
    QVERIFY(storedKeys().isEmpty());
    QCOMPARE(accepted.count(), 0);

    panel.keyField()->setText("sesame");
    QTest::mouseClick(panel.keyCommit(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).live, 20000);
    QCOMPARE(server->session(0).keys.size(), size_t(2));
    QCOMPARE(server->session(0).keys[1].toQString(), QString("sesame"));
    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(accepted[0][0].value<PacketServerInfo>().description.toQString(), QString("Test peer"));

    // Stored under the digest of the server's description, in a file only its owner may read.
    KeyStore expected;
    expected.insert(QCryptographicHash::hash("Test peer", QCryptographicHash::Sha1), "sesame");
    QTRY_COMPARE(storedKeys(), expected);
    QFile::Permissions permissions;
    {
        const PIOwnFileAccess access;
        permissions = QFileInfo(panelSettingsFile()).permissions();
    }
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(permissions & others, QFile::Permissions());
    QVERIFY(permissions.testFlag(QFile::ReadOwner));

    // The interface arrived and is cached: the form uncompressed, the bundle as sent.
    QTRY_COMPARE_WITH_TIMEOUT(cachedEntry("form_ui"), PeerServer::sampleForm(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cachedEntry("form_rcc"), PeerServer::sampleBundle(), 20000);
    QVERIFY(!server->session(0).restoredUi);
    QVERIFY(!server->session(0).restoredRcc);
}

void TestRemoteClientSession::nextConnectionSendsTheStoredKeyAndRestoresTheCache()
{
    Server server;
    QVERIFY(server.started);
    {
        Panel first;
        QVERIFY(firstSessionWithTypedKey(first, server));
        QTRY_COMPARE_WITH_TIMEOUT(cachedEntry("form_ui"), PeerServer::sampleForm(), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).closed, 20000);

    // A new start of the panel: the controller reads the cache when it is built.
    Panel next;
    QVERIFY(goLive(next, server, 1));
    const PeerServer::Session session = server->session(server.interfaceSession(1));
    QCOMPARE(session.keys.size(), size_t(1));
    QCOMPARE(session.keys[0].toQString(), QString("sesame"));
    QVERIFY(next.page() != Panel::PageKey);
    QCOMPARE(session.identification.hashes.uiHash.toHex(), md5Hex(PeerServer::sampleForm()));
    QCOMPARE(session.identification.hashes.rccHash.toHex(), md5Hex(PeerServer::sampleBundle()));
    QVERIFY(session.restoredUi);
    QVERIFY(session.restoredRcc);
}

void TestRemoteClientSession::formEventsReachThePeerAndItsDiffsComeBackWithoutEcho()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(showForm(panel, server));
    auto* start = panel.window.findChild<ZVKButton*>("buttonStart");
    auto* state = panel.window.findChild<QLabel*>("labelState");
    auto* level = panel.window.findChild<ZVKSlider*>("sliderLevel");
    QVERIFY(start && state && level);
    // Server logic: its start button sets the state text.
    QObject::connect(server->widget<ZVKButton>("buttonStart"), &ZVKButton::clicked,
                     [&] { server->widget<QLabel>("labelState")->setText("Pumping"); });

    QTest::mouseClick(start, Qt::LeftButton);
    // The click goes out as its three forwarded signals, in order, naming the button by one position.
    QTRY_COMPARE_WITH_TIMEOUT(server->objectEvents().size(), size_t(3), 20000);
    QStringList signatures;
    QSet<qint32> positions;
    for (const PeerServer::ObjectEvent& e : server->objectEvents()) {
        const ObjectEvent event = decodeEvent(e.bytes);
        positions << event.position;
        for (const char* s : {"pressed()", "released()", "clicked(bool)"})
            if (event.signatureHash == hashOf(s))
                signatures << s;
    }
    QCOMPARE(signatures, (QStringList{"pressed()", "released()", "clicked(bool)"}));
    QCOMPARE(positions.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QString("Pumping"), 20000);

    // A diff of the server's own: the slider moves, and nothing goes back.
    QSignalSpy moved(level, qOverload<double>(&ZVKSlider::valueChanged));
    server->widget<ZVKSlider>("sliderLevel")->setValue(30);
    QVERIFY(!server->sendChanges().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(level->value(), 30.0, 20000);
    QVERIFY(moved.count() >= 1);
    // Longer than the synchroniser's flush of coalesced values and a pump or two.
    QTest::qWait(400);
    QCOMPARE(server->objectEvents().size(), size_t(3));

    // The operator's own move of the same slider does go out, coalesced into one event.
    level->setValue(12);
    QTRY_COMPARE_WITH_TIMEOUT(server->objectEvents().size(), size_t(4), 20000);
    const ObjectEvent last = decodeEvent(server->objectEvents().back().bytes);
    QCOMPARE(last.signatureHash, hashOf("valueChanged(double)"));
    QCOMPARE(last.value, QVariant(12.0));
    QTRY_COMPARE(server->widget<ZVKSlider>("sliderLevel")->value(), 12.0);
}

void TestRemoteClientSession::touchesAskForNoFile()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    panel.window.show();
    QVERIFY(showForm(panel, server));
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    auto* start = panel.window.findChild<ZVKButton*>("buttonStart");
    auto* pump = panel.window.findChild<ZVKSwitch*>("switchPump");
    auto* level = panel.window.findChild<ZVKSlider*>("sliderLevel");
    QVERIFY(start && pump && level);
    // Once each, so that what a first paint loads is loaded.
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::mouseClick(pump, Qt::LeftButton);
    // Three signals of the button, four of the switch.
    QTRY_COMPARE_WITH_TIMEOUT(server->objectEvents().size(), size_t(7), 20000);

    // A touch is painted and sent while it is handled, with the file guard armed.
    QStringList asked;
    {
        const FileNamesAsked names;
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(pump, Qt::LeftButton);
        QTest::mouseClick(level, Qt::LeftButton, {}, QPoint(level->width() / 4, level->height() / 2));
        asked = names.names();
    }
    QCOMPARE(asked, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(server->objectEvents().size() >= size_t(14), 20000);
}

void TestRemoteClientSession::theServedFormIsShownAndRestoredAfterARestart()
{
    Server server;
    QVERIFY(server.started);
    server->setKey("sesame");
    {
        Panel first;
        first.window.resize(800, 480);
        first.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.window));
        first.client.start();
        QTRY_COMPARE_WITH_TIMEOUT(first.servers()->count(), 1, 20000);
        saveShot(&first.window, "session_servers");
        first.client.connectRequest("127.0.0.1", true);
        QTRY_COMPARE_WITH_TIMEOUT(first.page(), int(Panel::PageKey), 20000);
        saveShot(&first.window, "session_key");
        first.keyField()->setText("sesame");
        QTest::mouseClick(first.keyCommit(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(first.page(), int(Panel::PageForm), 20000);
        auto* start = first.window.findChild<ZVKButton*>("buttonStart");
        QVERIFY(start);
        // The button's picture comes from the bundle the server sent.
        QVERIFY(!start->icon().pixmap(32).isNull());
        QCOMPARE(first.status(), QString("Connected to \"Test peer\" (127.0.0.1)"));
        saveShot(&first.window, "session_form");
    }
    Panel next;
    next.window.show();
    QVERIFY(showForm(next, server, 1));
    QVERIFY(server->session(server.interfaceSession(1)).restoredUi);
    auto* start = next.window.findChild<ZVKButton*>("buttonStart");
    QVERIFY(start);
    QVERIFY(!start->icon().pixmap(32).isNull());
}

void TestRemoteClientSession::aLatePanelShowsTheServersState_data()
{
    QTest::addColumn<int>("bundleSize");
    QTest::newRow("the sample bundle") << 0;
    // Storing it takes longer than a pump period, so the pump comes due while the packets are handled.
    QTest::newRow("a bundle that takes long to store") << (48 << 20);
}

void TestRemoteClientSession::aLatePanelShowsTheServersState()
{
    QFETCH(int, bundleSize);
    Server server;
    QVERIFY(server.started);
    if (bundleSize)
        server->setInterface(QByteArray(bundleSize, 'b'), PeerServer::sampleForm());
    server->widget<QLabel>("labelState")->setText("Cooling");
    server->widget<ZVKSlider>("sliderLevel")->setValue(20);
    Panel panel;
    QVERIFY(showForm(panel, server));
    // The server's diff follows its form straight away; the panel builds the form first, then applies it.
    QTRY_COMPARE_WITH_TIMEOUT(panel.window.findChild<QLabel*>("labelState")->text(), QString("Cooling"), 20000);
    QCOMPARE(panel.window.findChild<ZVKSlider*>("sliderLevel")->value(), 20.0);
}

void TestRemoteClientSession::killedPeerReturnsThePanelToDiscoveryAndItReconnects()
{
    auto server = std::make_unique<Server>();
    QVERIFY(server->started);
    Panel panel;
    panel.autoConnectLast()->setChecked(true);
    panel.client.start();
    QVERIFY(showForm(panel, *server));

    // Listens on another port, so that only the discovery requests reach it.
    ControlPeer::Options listenerOptions;
    listenerOptions.port = 13362;
    listenerOptions.answerDiscovery = false;
    ControlPeer listener(listenerOptions);
    QVERIFY(listener.start());

    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageConnect), 20000);
    const size_t before = listener.requests().size();
    QTRY_VERIFY_WITH_TIMEOUT(listener.requests().size() > before, 20000);

    Server back;
    QVERIFY(back.started);
    QTRY_VERIFY_WITH_TIMEOUT(back->session(back.interfaceSession()).live, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageForm), 20000);
}

void TestRemoteClientSession::killedPeerProgramIsRejoinedWhenItComesBack()
{
    // The peer program as it is run by hand, killed without a chance to close anything itself.
    auto startPeer = [](QProcess& process) {
        process.start(ZV_PEER_PROGRAM, QStringList());
        return QTest::qWaitFor([&] { return process.readAllStandardOutput().contains("listening on"); }, 20000);
    };
    QProcess program;
    QVERIFY(startPeer(program));
    Panel panel;
    panel.autoConnectLast()->setChecked(true);
    panel.client.start();
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageForm), 20000);

    program.kill();
    QVERIFY(program.waitForFinished(20000));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageConnect), 20000);
    QCOMPARE(panel.status(), QString("Idle"));

    QProcess again;
    QVERIFY(startPeer(again));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageForm), 30000);
    again.terminate();
    QVERIFY(again.waitForFinished(20000));
}

void TestRemoteClientSession::keyTextsNeverReachALog()
{
    Server server;
    QVERIFY(server.started);
    QString log;
    {
        LogCapture capture;
        {
            Panel first;
            QVERIFY(firstSessionWithTypedKey(first, server));
        }
        Panel next;
        QVERIFY(goLive(next, server, 1));
        QCOMPARE(server->session(server.interfaceSession(1)).keys[0].toQString(), QString("sesame"));
        log = capture.text();
    }
    QVERIFY(log.contains("save key"));
    QVERIFY(log.contains("probe key"));
    QVERIFY(!log.contains("sesame"));
}

QTEST_MAIN(TestRemoteClientSession)
#include "tst_remoteclient_session.moc"
