/*
 * Runs a PeerServer end to end with a bare TCP channel in the panel's place. PanelEnd records
 * every packet it receives and sends identification, key probes and other typed packets built by
 * PeerServer::packet. init gives each test a fresh peer and server with a known record, a known
 * key and the sample interface, and cleanup destroys the server before the peer it was built on.
 * liveSession walks the handshake a panel needs before the server counts it live, and the helpers
 * decode diffs and find widget positions as the synchroniser numbers them.
 */
#include "FormText.h"
#include "PICrypt.h"
#include "PeerServer.h"
#include "SyncWire.h"
#include "WaitFor.h"
#include "ZVKUiLoader.h"
#include "ZV_base.h"
#include "ZV_client_channel.h"
#include "ZV_packets.h"
#include "ZV_wire.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The panel's end of a session, played by a bare channel: what it receives, in order.
class PanelEnd : public PIObject {
public:
    // The connect starts in the constructor, so callers wait on up before sending anything.
    PanelEnd() : channel(true)
    {
        piConnectU(channel.tcpConnected, this, [this]() { up = true; });
        piConnectU(channel.tcpReceiveEvent, this, [this](const PIByteArray& p) { received.add(p); });
        channel.tcpConnect(PIEthernet::Address("127.0.0.1", ZVWire::sessionPort));
    }
    ~PanelEnd() override
    {
        // Callbacks are cut before the channel stops, so none of them runs against a PanelEnd
        // being destroyed.
        disconnectAll();
        channel.tcpStop();
    }

    std::vector<PIByteArray> packets() const { return received.all(); }
    int count() const { return received.count(); }
    // Types of the packets received so far.
    QList<int> types() const
    {
        QList<int> t;
        for (const PIByteArray& p : packets())
            t << PacketReader(p).type();
        return t;
    }
    // Searches from the newest packet backwards, returning an empty array when no packet of that
    // type came.
    PIByteArray last(int type) const
    {
        const std::vector<PIByteArray> all = packets();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (PacketReader(*it).type() == type)
                return *it;
        return PIByteArray();
    }
    void send(int32_t type, const PIByteArray& body = PIByteArray())
    {
        channel.tcpSend(PeerServer::packet(type, body));
    }
    void identify(const PacketHashes& hashes = PacketHashes())
    {
        PacketIdentification id = PacketIdentification::makeLocal(ZV_Server::RoleGui, ZVWire::syncVersion);
        id.hashes = hashes;
        PIByteArray body;
        body << id;
        send(TypeIdentification, body);
    }
    void probe(const PIString& key)
    {
        PIByteArray body;
        body << key;
        send(TypeKeyProbe, body);
    }

    ZVClientChannel channel;
    std::atomic<bool> up{false};

private:
    Collector<PIByteArray> received;
};

// Drops the four-byte type that leads every packet.
PIByteArray bodyOf(const PIByteArray& packet)
{
    return packet.mid(4);
}

// The position of a named widget of the sample form in the synchroniser's object list.
int positionOf(const QString& name)
{
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> form(buildForm(loader, PeerServer::sampleForm()));
    int position = 0;
    for (QObject* o : loader.objects) {
        // Unnamed objects and those named with the qt_ prefix take no position, so they are
        // skipped without counting.
        if (o->objectName().isEmpty() || o->objectName().startsWith("qt_"))
            continue;
        if (o->objectName() == name)
            return position;
        ++position;
    }
    // -1 when the sample form has no such widget.
    return -1;
}

// The diff a packet carries.
ZVUISync::PropertyDiff diffIn(const PIByteArray& packet)
{
    return decodeDiff(bodyOf(packet).toQByteArray());
}

QVariant diffValue(const ZVUISync::PropertyDiff& diff, const QObject* object, const char* property)
{
    // Looks up the object's entry by its hash, then the property by its name's hash; an empty
    // QVariant means the diff does not carry it.
    for (const auto& p : diff.value(objectHashOf(object)))
        if (p.first == hashOf(property))
            return p.second;
    return QVariant();
}

} // namespace

// The peer as a whole server, driven by a bare channel in the panel's place.
class TestPeerServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answersServerRecordAndChecksKey();
    void servesInterface_data();
    void servesInterface();
    void replaysObjectEventAndAnswersWithDiff();
    void scheduledDiffsCarryTheFormsChanges();
    void lateSessionCatchesUp();
    void hostileFramesAreDroppedAndTheStreamGoesOn();
    void oversizedFormClaimsItsSize();

private:
    // Connects a panel end, proves the key and waits until the interface went out.
    std::unique_ptr<PanelEnd> liveSession(const PacketHashes& hashes = PacketHashes());

    std::unique_ptr<ControlPeer> peer;
    std::unique_ptr<PeerServer> server;
};

void TestPeerServer::init()
{
    peer = std::make_unique<ControlPeer>();
    QVERIFY(peer->start());
    PacketServerInfo info = peer->serverInfo();
    info.appVersion = "0.4.7";
    info.description = "Boiler room";
    peer->setServerInfo(info);
    server = std::make_unique<PeerServer>(*peer);
    server->setKey("sesame");
    QVERIFY(server->setInterface(PeerServer::sampleBundle(), PeerServer::sampleForm()));
}

void TestPeerServer::cleanup()
{
    server.reset();
    peer.reset();
}

std::unique_ptr<PanelEnd> TestPeerServer::liveSession(const PacketHashes& hashes)
{
    auto panel = std::make_unique<PanelEnd>();
    // Each wait returns nullptr on timeout, so callers only need QVERIFY(panel).
    if (!QTest::qWaitFor([&] { return panel->up.load(); }, 10000))
        return nullptr;
    panel->identify(hashes);
    panel->probe("sesame");
    if (!QTest::qWaitFor([&] { return panel->types().contains(TypeClientAccepted); }, 10000))
        return nullptr;
    // Acceptance alone does not make the session live; the server waits for this Ready, as
    // answersServerRecordAndChecksKey shows.
    panel->send(TypeReady);
    if (!QTest::qWaitFor([&] { return server->liveSessionCount() == 1; }, 10000))
        return nullptr;
    return panel;
}

void TestPeerServer::answersServerRecordAndChecksKey()
{
    PanelEnd panel;
    QTRY_VERIFY_WITH_TIMEOUT(panel.up, 10000);
    panel.identify();
    panel.send(TypeServerInfoRequest);
    // Only the record answers the request; the identification itself brings no packet.
    QTRY_VERIFY_WITH_TIMEOUT(panel.count() == 1, 10000);
    PacketReader record(panel.packets()[0]);
    PacketServerInfo info;
    record >> info;
    QVERIFY(record.isOk());
    QCOMPARE(record.type(), int(TypeServerInfo));
    QCOMPARE(info.appVersion.toQString(), QString("0.4.7"));
    QCOMPARE(info.description.toQString(), QString("Boiler room"));

    // A wrong key must bring a single verdict with body 0 and no acceptance, so the count goes
    // from 1 to 2.
    panel.probe("guess");
    QTRY_VERIFY_WITH_TIMEOUT(panel.count() == 2, 10000);
    QCOMPARE(panel.packets()[1], PeerServer::packet(TypeKeyVerdict, PIByteArray{0}));
    panel.probe("sesame");
    // The right key brings two packets at once, a verdict with body 1 and the acceptance, taking
    // the count from 2 to 4.
    QTRY_VERIFY_WITH_TIMEOUT(panel.count() == 4, 10000);
    QCOMPARE(panel.packets()[2], PeerServer::packet(TypeKeyVerdict, PIByteArray{1}));
    QCOMPARE(panel.packets()[3], PeerServer::packet(TypeClientAccepted));
    // keys holds every probe in order, the failed one first.
    QTRY_VERIFY_WITH_TIMEOUT(server->session(0).keys.size() == 2, 10000);
    QCOMPARE(server->session(0).keys[0].toQString(), QString("guess"));
    QVERIFY(server->session(0).accepted);
    QCOMPARE(server->session(0).identification.role, int(ZV_Server::RoleGui));
    // Without Ready the session is accepted but not live.
    QVERIFY(!server->session(0).live);
}

void TestPeerServer::servesInterface_data()
{
    QTest::addColumn<bool>("cachedRcc");
    QTest::addColumn<bool>("cachedUi");
    QTest::newRow("empty cache: bundle and form sent") << false << false;
    QTest::newRow("both cached: two restore orders") << true << true;
    QTest::newRow("only the bundle cached") << true << false;
    QTest::newRow("only the form cached") << false << true;
}

void TestPeerServer::servesInterface()
{
    QFETCH(bool, cachedRcc);
    QFETCH(bool, cachedUi);
    PacketHashes hashes;
    // Hashing an empty array stands for an empty cache, so only the sample's own hash counts as
    // cached.
    hashes.rccHash = dataHash(PIByteArray::fromQByteArray(cachedRcc ? PeerServer::sampleBundle() : QByteArray()));
    hashes.uiHash = dataHash(PIByteArray::fromQByteArray(cachedUi ? PeerServer::sampleForm() : QByteArray()));
    std::unique_ptr<PanelEnd> panel = liveSession(hashes);
    QVERIFY(panel);
    // Verdict, acceptance and the two interface packets make four.
    QTRY_VERIFY_WITH_TIMEOUT(panel->count() == 4, 10000);
    const QList<int> expected{TypeKeyVerdict, TypeClientAccepted, cachedRcc ? TypeRestoreRcc : TypeRccData,
                              cachedUi ? TypeRestoreUi : TypeUiData};
    QCOMPARE(panel->types(), expected);
    // A restore order is a bare type with no body, four bytes in all; the bundle is sent as it is.
    if (!cachedRcc)
        QCOMPARE(bodyOf(panel->packets()[2]).toQByteArray(), PeerServer::sampleBundle());
    else
        QCOMPARE(panel->packets()[2].size(), 4);
    // The form goes compressed, so it is compared after qUncompress.
    if (!cachedUi)
        QCOMPARE(qUncompress(bodyOf(panel->packets()[3]).toQByteArray()), PeerServer::sampleForm());
    else
        QCOMPARE(panel->packets()[3].size(), 4);
    QCOMPARE(server->session(0).restoredRcc, cachedRcc);
    QCOMPARE(server->session(0).restoredUi, cachedUi);
    // Nothing changed on the server's form: no catch-up diff follows.
    QTest::qWait(100);
    QCOMPARE(panel->count(), 4);
}

void TestPeerServer::replaysObjectEventAndAnswersWithDiff()
{
    std::unique_ptr<PanelEnd> panel = liveSession();
    QVERIFY(panel);
    QSignalSpy replayed(server.get(), &PeerServer::objectEventReplayed);
    auto* night = server->widget<QCheckBox>("checkNight");
    QVERIFY(night);
    // The event names the checkbox by its position among the named objects, the signal by the hash
    // of its signature, and carries the value true.
    const QByteArray event = eventBytes(positionOf("checkNight"), hashOf("toggled(bool)"), true);
    panel->send(TypeObjectEvent, PIByteArray::fromQByteArray(event));

    QTRY_VERIFY_WITH_TIMEOUT(night->isChecked(), 10000);
    QCOMPARE(replayed.count(), 1);
    QCOMPARE(replayed[0][1].toByteArray(), event);
    QCOMPARE(server->objectEvents().size(), size_t(1));
    QCOMPARE(server->objectEvents()[0].bytes, event);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->last(TypePropertyDiff).isEmpty(), 10000);
    const ZVUISync::PropertyDiff diff = diffIn(panel->last(TypePropertyDiff));
    // Only the toggled checkbox changed, so the answering diff holds a single object.
    QCOMPARE(diff.size(), 1);
    QCOMPARE(diffValue(diff, night, "checked"), QVariant(true));
}

void TestPeerServer::scheduledDiffsCarryTheFormsChanges()
{
    std::unique_ptr<PanelEnd> panel = liveSession();
    QVERIFY(panel);
    const int before = panel->count();
    server->setDiffPeriod(20);
    // Unchanged: the schedule sends nothing.
    QTest::qWait(150);
    QCOMPARE(panel->count(), before);

    auto* level = server->widget<QSlider>("sliderGain");
    level->setValue(42);
    QTRY_VERIFY_WITH_TIMEOUT(panel->count() == before + 1, 10000);
    QCOMPARE(diffValue(diffIn(panel->last(TypePropertyDiff)), level, "value"), QVariant(42));
    QCOMPARE(server->sentDiffs().size(), size_t(1));
    QTest::qWait(150);
    // Once sent, the change is not sent again on later periods.
    QCOMPARE(panel->count(), before + 1);
}

void TestPeerServer::lateSessionCatchesUp()
{
    // The label is changed before any session exists, so only a catch-up diff can carry it.
    server->widget<QLabel>("labelState")->setText("Running");
    std::unique_ptr<PanelEnd> panel = liveSession();
    QVERIFY(panel);
    // Four handshake and interface packets, then the catch-up diff as the fifth.
    QTRY_VERIFY_WITH_TIMEOUT(panel->count() == 5, 10000);
    QCOMPARE(panel->types().last(), int(TypePropertyDiff));
    QCOMPARE(diffValue(diffIn(panel->last(TypePropertyDiff)), server->widget<QLabel>("labelState"), "text"),
             QVariant(QString("Running")));
}

void TestPeerServer::hostileFramesAreDroppedAndTheStreamGoesOn()
{
    PanelEnd panel;
    QTRY_VERIFY_WITH_TIMEOUT(panel.up, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(peer->session(0), 10000);
    // The verdict is sealed under another key's hash and followed by 64 bytes of garbage; only the
    // plain acceptance after them must arrive, so the stream survives both.
    server->sendUnderKey(0, PeerServer::packet(TypeKeyVerdict, PIByteArray{1}), PICrypt::hash("another phrase"));
    server->sendGarbageFrame(0, 64);
    server->sendTo(0, PeerServer::packet(TypeClientAccepted));
    QTRY_VERIFY_WITH_TIMEOUT(panel.count() == 1, 10000);
    QCOMPARE(panel.types(), QList<int>{TypeClientAccepted});
}

void TestPeerServer::oversizedFormClaimsItsSize()
{
    // The body claims 0x7fff0000 bytes in the big-endian length prefix qUncompress reads, while
    // holding only 1000 compressed zero bytes.
    const QByteArray body = PeerServer::oversizedForm(0x7fff0000u, 1000);
    QCOMPARE(body.left(4).toHex(), QByteArray("7fff0000"));
    QByteArray honest = body;
    // Writes the true length 1000 as 00 00 03 E8 (1000 >> 8 is 3, 1000 & 0xff is 0xE8), after
    // which the body must expand to exactly 1000 zero bytes.
    honest[0] = honest[1] = 0;
    honest[2] = char(1000 >> 8);
    honest[3] = char(1000 & 0xff);
    QCOMPARE(qUncompress(honest), QByteArray(1000, '\0'));
}

QTEST_MAIN(TestPeerServer)
#include "tst_peer_server.moc"
