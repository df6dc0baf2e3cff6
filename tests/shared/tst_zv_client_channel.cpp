/*
 * Tests ZVClientChannel against a ControlPeer that init starts fresh before each test and cleanup
 * destroys after it. The peer records, with timestamps, the discovery requests and session packets
 * it receives, and it answers or sends discovery replies and session packets on command.
 * ChannelOwner subscribes to a channel's events, but its handlers run only when pump() drains them
 * on the test thread. Most waits are therefore QTRY conditions that call pump() before reading the
 * counters. The tests cover the request rhythm and reply routing by identifier, then the TCP
 * session: framing, keep-alives, the read timeout, malformed or flooding input, and a disconnect
 * reported exactly once.
 */
#include "ControlPeer.h"
#include "PICrypt.h"
#include "ZV_client_channel.h"
#include "ZV_wire.h"

#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Every session test dials this loopback address on the shared session port, the port the raw
// sockets further down also reach the peer on.
const PIEthernet::Address peerAddress("127.0.0.1", ZVWire::sessionPort);

// Subscribes to a channel's events as the panel's owners do: with itself as performer, so the calls
// queue up and run on the test's thread when pump() drains them.
class ChannelOwner : public PIObject {
public:
    explicit ChannelOwner(ZVClientChannel& c) : channel(c)
    {
        // Each handler calls checkThread before counting, so any event delivered off the test
        // thread sets wrongThread, which several tests assert is still false.
        piConnectU(
            c.tcpConnected, this, [this]() { checkThread(), ++connects; }, this);
        piConnectU(
            c.tcpDisconnected, this, [this]() { checkThread(), ++disconnects; }, this);
        piConnectU(
            c.tcpReceiveEvent, this, [this](const PIByteArray& d) { checkThread(), packets.push_back(d); }, this);
        piConnectU(
            c.broadcastReceiveEvent, this, [this](const PIByteArray& d) { checkThread(), replies.push_back(d); }, this);
        piConnectU(
            c.addressesChangedEvent, this, [this]() { checkThread(), ++addressChanges; }, this);
    }
    // Owners are declared after their channel in every test, so each owner is destroyed, and
    // disconnects, before the channel it listens to.
    ~ChannelOwner() override { disconnectAll(); }
    // Runs the queued calls; true for use inside QTRY conditions.
    bool pump()
    {
        callQueuedEvents();
        return true;
    }

    ZVClientChannel& channel;
    int connects = 0;
    int disconnects = 0;
    int addressChanges = 0;
    std::vector<PIByteArray> packets;
    std::vector<PIByteArray> replies;
    bool wrongThread = false;

private:
    void checkThread()
    {
        if (std::this_thread::get_id() != testThread)
            wrongThread = true;
    }
    // The thread is captured at construction, so an owner must be built on the thread that later
    // calls pump().
    std::thread::id testThread = std::this_thread::get_id();
};

// Discovery payloads of the reply type; a channel also hears its own requests, which carry its identifier.
std::vector<PIByteArray> repliesIn(const std::vector<PIByteArray>& payloads)
{
    std::vector<PIByteArray> r;
    for (const auto& p : payloads)
        if (p.left(4).toHex() == "02000000")
            r.push_back(p);
    return r;
}

// Counts over the peer's whole history, so callers compare against a count taken earlier rather
// than against a fixed number.
int requestsFrom(const ControlPeer& peer, uint id)
{
    const auto all = peer.requests();
    return int(
        std::count_if(all.begin(), all.end(), [id](const ControlPeer::Request& r) { return r.channelId == id; }));
}

PIByteArray packet(std::initializer_list<uint8_t> bytes)
{
    return PIByteArray(bytes);
}

// A listener that accepts nothing and whose queue is full: a connect to it stays pending until it times out.
// A backlog of 0 holds one connection; with it taken, the kernel drops every further handshake.
struct BlackHole {
    BlackHole() : listener(PIEthernet::TCP_Server, PIString(), PIEthernet::ReuseAddress)
    {
        // The listener never accepts, and fill takes the single backlog slot, so any later connect
        // to this port can neither complete nor be refused.
        listener.listen(PIEthernet::Address("127.0.0.1", port), 0);
        fill.setPath(PIEthernet::Address("127.0.0.1", port).toString());
        fill.connect(false);
    }
    // The port is fixed, and ReuseAddress lets a later test bind it again while the previous
    // socket is still winding down.
    static const int port = 13363;
    PIEthernet listener;
    PIEthernet fill;
};

// Gaps between the keep-alives a peer received after the packet at index first, in seconds.
std::vector<double> keepAliveGaps(const std::vector<ControlPeer::Packet>& got, size_t first)
{
    std::vector<double> gaps;
    for (size_t i = first + 1; i < got.size(); ++i)
        if (got[i].data == PIByteArray{0, 0, 0, 0})
            gaps.push_back(got[i].time - got[i - 1].time);
    return gaps;
}

} // namespace

class TestZVClientChannel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void idleChannelMulticastsRequestsEvery200ms();
    void repliesReachOnlyTheChannelTheyAddress();
    void sendOnlyChannelRequestsButNeverHearsReplies();
    void connectsAndExchangesPacketsBothWays();
    void keepAlivesAreNeverDelivered();
    void noRequestsWhileConnectingOrConnected();
    void disconnectedOnceWhenPeerCloses();
    void disconnectedOnceWhenStoppedAndRequestsGoOn();
    void disconnectedOnceWhenConnectFails();
    void keepAliveAfterTenSecondsOfSilence();
    void keepAlivesFollowTheirPeriodAndNeverInterruptTraffic();
    void silentServerIsDroppedAfterTheReadTimeout();
    void foreignFramesAreDroppedAndTheConnectionSurvives();
    void hugeLengthEndsTheConnectionOnce();
    void truncatedFrameThenCloseDeliversNothing();
    void handlerMayStopItsOwnChannelWhileAPacketArrives();
    void peerSurvivesHostileClients();
    void discoverySurvivesADatagramFlood();

private:
    std::unique_ptr<ControlPeer> peer;
};

// Qt Test calls init before and cleanup after every test slot, so no test sees another's sessions,
// requests or discovery settings.
void TestZVClientChannel::init()
{
    peer.reset(new ControlPeer);
    QVERIFY(peer->start());
}

void TestZVClientChannel::cleanup()
{
    peer.reset();
}

void TestZVClientChannel::idleChannelMulticastsRequestsEvery200ms()
{
    // With replies turned off, the peer only records requests. The channel is never started, so
    // these requests go out from construction onwards.
    peer->setAnswerDiscovery(false);
    ZVClientChannel channel(false);
    channel.setID(0xC0FFEE);
    QVERIFY(peer->waitForRequests(8, 10000));
    std::vector<double> times;
    for (const auto& r : peer->requests()) {
        if (r.channelId != 0xC0FFEE)
            continue;
        // Only loopback here: no address in the list.
        QCOMPARE(r.payload.toHex(), QByteArray("0100000000000000"));
        times.push_back(r.time);
    }
    QVERIFY(times.size() >= 6);
    std::vector<double> gaps;
    // The first two gaps are left out so that start-up delay does not count; with six times, this
    // leaves four gaps, and the median is the third smallest.
    for (size_t i = 2; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    // A late tick makes the next gap shorter (the timer keeps its rate), so the median stays near 200 ms
    // even on a loaded machine.
    const double median = gaps[gaps.size() / 2];
    QVERIFY2(median > 0.16 && median < 0.26, qPrintable(QString::number(median)));
}

void TestZVClientChannel::repliesReachOnlyTheChannelTheyAddress()
{
    ZVClientChannel a(false);
    ZVClientChannel b(false);
    a.setID(1);
    b.setID(2);
    ChannelOwner ownerA(a);
    ChannelOwner ownerB(b);
    a.start();
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(ownerA.pump() && !repliesIn(ownerA.replies).empty(), 10000);
    PIByteArray reply = repliesIn(ownerA.replies).front();
    int32_t type = 0;
    PacketServerInfo info;
    // The extraction consumes the type field and then the server info from the front of the copied
    // payload.
    reply >> type >> info;
    QCOMPARE(type, 2);
    QCOMPARE(info.description.toQString(), QString("Test peer"));
    QCOMPARE(info.address.toQString(), QString("127.0.0.1"));

    // Only the two marked payloads count below, so replies still on their way do no harm.
    peer->setAnswerDiscovery(false);
    // Identifier 99 belongs to neither channel, so 0xEE must reach neither one, while 0xAA is
    // addressed to channel a only.
    peer->sendDiscovery(packet({0xEE}), 99);
    peer->sendDiscovery(packet({0xAA}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        ownerA.pump() && std::count(ownerA.replies.begin(), ownerA.replies.end(), packet({0xAA})) > 0, 10000);
    // The pause gives any misrouted datagram time to arrive before the negative checks below.
    QTest::qWait(200);
    ownerA.pump();
    ownerB.pump();
    for (const auto& r : ownerA.replies)
        QVERIFY(r != packet({0xEE}));
    for (const auto& r : ownerB.replies)
        QVERIFY(r != packet({0xAA}) && r != packet({0xEE}));
    QVERIFY(!ownerA.wrongThread && !ownerB.wrongThread);
}

void TestZVClientChannel::sendOnlyChannelRequestsButNeverHearsReplies()
{
    ZVClientChannel quiet(true);
    quiet.setID(3);
    ChannelOwner quietOwner(quiet);
    quiet.start();
    // These are requests the peer has seen, whatever their source; the next line checks that the
    // send-only channel sent at least one of them itself.
    QVERIFY(peer->waitForRequests(3, 10000));
    QVERIFY(requestsFrom(*peer, 3) >= 1);
    // A receiving channel with the same identifier hears the replies meant for it.
    ZVClientChannel listening(false);
    listening.setID(3);
    ChannelOwner listeningOwner(listening);
    listening.start();
    // The listening channel shares identifier 3 and does get replies, so the quiet channel's empty
    // list cannot come from the peer not answering that identifier.
    QTRY_VERIFY_WITH_TIMEOUT(listeningOwner.pump() && repliesIn(listeningOwner.replies).size() >= 2, 10000);
    quietOwner.pump();
    QVERIFY(quietOwner.replies.empty());
}

void TestZVClientChannel::connectsAndExchangesPacketsBothWays()
{
    ZVClientChannel channel(false);
    channel.setID(0xABCD);
    ChannelOwner owner(channel);
    // A session is opened without start(); tcpConnect alone is enough to connect.
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    QVERIFY(channel.tcpConnection().isConnected());
    QCOMPARE(channel.tcpConnection().address().ipString().toQString(), QString("127.0.0.1"));
    QVERIFY(peer->waitForSessions(1, 10000));

    channel.tcpSend(packet({0x0B, 0, 0, 0, 1, 2}));
    QVERIFY(peer->waitForPackets(1, 10000));
    QCOMPARE(peer->packets()[0].data, packet({0x0B, 0, 0, 0, 1, 2}));
    // The peer's frame layer records the channel's identifier as the sender, and a receive count
    // of 1 for the first frame.
    QCOMPARE(peer->session(0)->frameLayer().lastSenderID, 0xABCDu);
    QCOMPARE(peer->session(0)->frameLayer().receiveCounter, 1u);

    peer->session(0)->send(packet({0x0D, 0, 0, 0, 7}));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.packets.size() == 1, 10000);
    QCOMPARE(owner.packets[0], packet({0x0D, 0, 0, 0, 7}));
    // In the other direction, the channel records the identifier of the peer's session.
    QCOMPARE(channel.frameLayer().lastSenderID, peer->session(0)->frameLayer().id.load());
    QCOMPARE(owner.disconnects, 0);
    QVERIFY(!owner.wrongThread);
}

void TestZVClientChannel::keepAlivesAreNeverDelivered()
{
    ZVClientChannel channel(false);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    PeerSession* s = peer->session(0);
    // A payload of exactly four zero bytes is a keep-alive and must be swallowed, while the same
    // bytes followed by a fifth are ordinary data.
    s->send(packet({0, 0, 0, 0}));
    s->send(packet({0, 0, 0, 0, 5}));
    // An empty packet: a bare frame header.
    PIByteArray bare;
    bare << ZVTCP::magic << uint32_t(1) << uint32_t(99);
    // The header is passed to the packer's base send as it stands, so the channel receives a frame
    // with no payload.
    static_cast<PIStreamPacker&>(s->frameLayer()).send(bare);
    s->send(packet({1, 0, 0, 0}));
    // Three of the four sends arrive, in the order they were sent, with the bare frame as an empty
    // packet in the middle.
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.packets.size() == 3, 10000);
    QCOMPARE(owner.packets[0], packet({0, 0, 0, 0, 5}));
    QVERIFY(owner.packets[1].isEmpty());
    QCOMPARE(owner.packets[2], packet({1, 0, 0, 0}));
}

void TestZVClientChannel::noRequestsWhileConnectingOrConnected()
{
    peer->setAnswerDiscovery(false);
    BlackHole hole;
    ZVClientChannel channel(false);
    channel.setID(11);
    ChannelOwner owner(channel);
    QVERIFY(peer->waitForRequests(2, 10000));
    channel.tcpConnect(PIEthernet::Address("127.0.0.1", BlackHole::port));
    // The black hole keeps the attempt pending, which gives time to watch the request count while
    // connecting.
    QVERIFY(channel.tcpConnection().isConnecting());
    QTest::qWait(300); // a request already on its way may still land
    const int beforeConnecting = requestsFrom(*peer, 11);
    QTest::qWait(2000);
    QVERIFY(channel.tcpConnection().isConnecting());
    // No request may be added during the two seconds of connecting; the count was taken after the
    // pause above.
    QCOMPARE(requestsFrom(*peer, 11), beforeConnecting);
    // The attempt times out: one disconnected, and discovery resumes.
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    // After the failed attempt, more than two new requests must arrive, showing that discovery
    // restarted.
    QTRY_VERIFY_WITH_TIMEOUT(requestsFrom(*peer, 11) > beforeConnecting + 2, 10000);

    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    QTest::qWait(300);
    const int beforeConnected = requestsFrom(*peer, 11);
    QTest::qWait(1000); // five ticks
    // While connected, the count must stay the same through the next five 200 ms ticks; the
    // earlier failure still counts as the one disconnect.
    QCOMPARE(requestsFrom(*peer, 11), beforeConnected);
    QCOMPARE(owner.disconnects, 1);
}

void TestZVClientChannel::disconnectedOnceWhenPeerCloses()
{
    ZVClientChannel channel(false);
    channel.setID(12);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    const int before = requestsFrom(*peer, 12);
    peer->session(0)->close();
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(requestsFrom(*peer, 12) > before + 1, 10000);
    // Stopping an already closed session must not report a second disconnect.
    channel.tcpStop();
    QTest::qWait(300);
    owner.pump();
    QCOMPARE(owner.disconnects, 1);
}

void TestZVClientChannel::disconnectedOnceWhenStoppedAndRequestsGoOn()
{
    ZVClientChannel channel(false);
    channel.setID(13);
    ChannelOwner owner(channel);
    channel.start();
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    // stop() ends reading and closes the session, which the peer sees as a closed session.
    channel.stop();
    QVERIFY(!channel.isReading());
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QVERIFY(peer->waitForClosedSessions(1, 10000));
    const int before = requestsFrom(*peer, 13);
    // Requests keep going out after stop(), at least three more.
    QTRY_VERIFY_WITH_TIMEOUT(requestsFrom(*peer, 13) >= before + 3, 10000);
    // A second stop() must not report a second disconnect.
    channel.stop();
    QTest::qWait(200);
    owner.pump();
    QCOMPARE(owner.disconnects, 1);
}

void TestZVClientChannel::disconnectedOnceWhenConnectFails()
{
    ZVClientChannel channel(true);
    ChannelOwner owner(channel);
    // Nothing is expected to accept on this port, so the attempt must end with one disconnect, no
    // connect, and no attempt still pending.
    channel.tcpConnect(PIEthernet::Address("127.0.0.1", 13362));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QTest::qWait(300);
    owner.pump();
    QCOMPARE(owner.disconnects, 1);
    QCOMPARE(owner.connects, 0);
    QVERIFY(!channel.tcpConnection().isConnecting());
}

// The one test that waits out the panel's own period: it catches a clock that runs wrong.
void TestZVClientChannel::keepAliveAfterTenSecondsOfSilence()
{
    ZVClientChannel channel(true);
    // The default keep-alive period is 10 seconds.
    QCOMPARE(channel.keepAlivePeriod(), 10.0);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    channel.tcpSend(packet({5, 0, 0, 0}));
    // Up to 20 s is allowed for the keep-alive that should follow the data packet after about 10
    // s.
    QVERIFY(peer->waitForPackets(2, 20000));
    const auto got = peer->packets();
    QCOMPARE(got[1].data, packet({0, 0, 0, 0}));
    // Due 10 s after the last send, found by a tick within 200 ms; the rest is room for a loaded machine.
    const double gap = got[1].time - got[0].time;
    QVERIFY2(gap >= 9.9 && gap <= 11.0, qPrintable(QString::number(gap)));
    owner.pump();
    QCOMPARE(owner.disconnects, 0);
}

void TestZVClientChannel::keepAlivesFollowTheirPeriodAndNeverInterruptTraffic()
{
    const double period = 0.4;
    ZVClientChannel channel(true);
    // At 0.4 s, the period is short enough to watch several keep-alives within a test.
    channel.setKeepAlivePeriod(period);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);

    // Packets every 80 ms for two periods: each send restarts the clock, so no keep-alive goes out.
    const int flowing = 10;
    for (int i = 0; i < flowing; ++i) {
        channel.tcpSend(packet({5, 0, 0, uint8_t(i)}));
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    QVERIFY(peer->waitForPackets(flowing, 10000));
    const auto whileFlowing = peer->packets();
    QVERIFY(keepAliveGaps(whileFlowing, 0).empty());

    // Then silence: a keep-alive one period after the last packet, and one more each period after that.
    QVERIFY(peer->waitForPackets(flowing + 2, 10000));
    const auto got = peer->packets();
    // Counting starts at the last data packet, and every packet after it must be a keep-alive, so
    // the number of gaps equals the number of packets beyond the ten data packets.
    const auto gaps = keepAliveGaps(got, size_t(flowing - 1));
    QCOMPARE(int(gaps.size()), int(got.size()) - flowing);
    for (const double gap : gaps)
        QVERIFY2(gap >= period - 0.1 && gap <= period + 1.0, qPrintable(QString::number(gap)));
    owner.pump();
    QCOMPARE(owner.disconnects, 0);
}

void TestZVClientChannel::silentServerIsDroppedAfterTheReadTimeout()
{
    ZVClientChannel channel(true);
    // The default read timeout is 60,000, and it is lowered here to 300 so that the test is quick.
    QCOMPARE(channel.readTimeout(), 60000.0);
    channel.setReadTimeout(300.0);
    ChannelOwner owner(channel);
    QElapsedTimer clock;
    clock.start();
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    // The test peer says nothing for its ten seconds, and what the channel sends itself is not heard.
    channel.setKeepAlivePeriod(0.1);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    // The clock also covers the connect, so 300 ms is only a lower bound that shows the channel
    // did not drop the server early.
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(!channel.tcpConnection().isConnected());
    QVERIFY(peer->waitForClosedSessions(1, 10000));
}

void TestZVClientChannel::foreignFramesAreDroppedAndTheConnectionSurvives()
{
    ZVClientChannel channel(false);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    PeerSession* s = peer->session(0);
    // A frame under another key, one whose cipher is too short, and garbage of a plausible length.
    const PIByteArray foreign =
        PICrypt::crypt(packet({0xD0, 0xFE, 1, 0, 0, 0, 1, 0, 0, 0, 9}), PIEthUtilBase::createCryptKey("x"));
    PIByteArray raw;
    // On the wire, each frame is a 32-bit length followed by that many bytes; the three frames
    // here are built by hand in that form and sent raw.
    raw << uint32_t(foreign.size());
    raw.append(foreign);
    raw << uint32_t(3);
    raw.append(packet({1, 2, 3}));
    raw << uint32_t(200);
    raw.append(PICrypt::generateRandomBuff(200));
    s->sendRaw(raw);
    // Only this properly framed packet may reach the owner, after the three rejected frames.
    s->send(packet({0x0D, 0, 0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.packets.size() == 1, 10000);
    QCOMPARE(owner.packets[0], packet({0x0D, 0, 0, 0}));
    QVERIFY(channel.tcpConnection().isConnected());
    QCOMPARE(owner.disconnects, 0);
}

void TestZVClientChannel::hugeLengthEndsTheConnectionOnce()
{
    ZVClientChannel channel(false);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    PIByteArray raw;
    // The length field announces far more than the 4096 random bytes that follow, and the channel
    // must end the connection instead of waiting.
    raw << uint32_t(0xFFFFFFFF);
    raw.append(PICrypt::generateRandomBuff(4096));
    peer->session(0)->sendRaw(raw);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QVERIFY(peer->waitForClosedSessions(1, 10000));
    QTest::qWait(300);
    owner.pump();
    QCOMPARE(owner.disconnects, 1);
    QVERIFY(owner.packets.empty());
    // The channel dials again as usual.
    channel.tcpConnect(peerAddress);
    // The connect counter keeps counting across sessions, so the second connect is counted as 2.
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 2, 10000);
}

void TestZVClientChannel::truncatedFrameThenCloseDeliversNothing()
{
    ZVClientChannel channel(false);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    const PIByteArray cipher =
        PICrypt::crypt(packet({0xD0, 0xFE, 0, 0, 0, 0, 1, 0, 0, 0, 7}), PIEthUtilBase::createCryptKey("PLW_rno"));
    PIByteArray raw;
    raw << uint32_t(cipher.size());
    // Only the length field and the first half of the cipher are sent, so the channel starts a
    // receive of cipher.size() bytes and waits for the rest.
    raw.append(cipher.left(cipher.size() / 2));
    peer->session(0)->sendRaw(raw);
    // progressReceive reports the partial frame as active, with the announced total.
    QTRY_VERIFY_WITH_TIMEOUT(channel.frameLayer().progressReceive().active, 10000);
    QCOMPARE(channel.frameLayer().progressReceive().total, (long long)(cipher.size()));
    peer->session(0)->close();
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QVERIFY(owner.packets.empty());
    // Nothing of the half packet is held, or shown as a transfer, once the connection is gone.
    const auto progress = channel.frameLayer().progressReceive();
    QVERIFY(!progress.active);
    QCOMPARE(progress.received, 0LL);
}

void TestZVClientChannel::handlerMayStopItsOwnChannelWhileAPacketArrives()
{
    ZVClientChannel channel(false);
    ChannelOwner owner(channel);
    bool stopped = false;
    // As the panel's handlers do on a failed version check: stop the channel from inside a packet handler.
    piConnectU(
        channel.tcpReceiveEvent, &owner,
        [&](const PIByteArray& data) {
            // Only the first marked packet triggers the stop, so the second packet, sent from
            // inside this handler, cannot lead to another stop.
            if (data != packet({0x0D, 0, 0, 0, 1}))
                return;
            peer->session(0)->send(packet({0x0D, 0, 0, 0, 2}));
            // The second packet reaches the channel's read thread while this handler still runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // The owner is the performer, so this runs on the test thread inside pump(), while the
            // channel's reader may be handling the second packet.
            channel.tcpStop();
            stopped = true;
        },
        &owner);
    channel.tcpConnect(peerAddress);
    QVERIFY(peer->waitForSessions(1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    peer->session(0)->send(packet({0x0D, 0, 0, 0, 1}));
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && stopped, 10000);
    // Stopping from inside a handler still yields exactly one disconnect, checked again after a
    // pause.
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.disconnects == 1, 10000);
    QVERIFY(!channel.tcpConnection().isConnected());
    QTest::qWait(300);
    owner.pump();
    QCOMPARE(owner.disconnects, 1);
}

void TestZVClientChannel::peerSurvivesHostileClients()
{
    // The fixed seed makes the random noise the same on every run.
    QRandomGenerator random(7);
    {
        QTcpSocket noise;
        noise.connectToHost("127.0.0.1", ZVWire::sessionPort);
        QVERIFY(noise.waitForConnected(10000));
        QByteArray bytes(64 * 1024, 0);
        for (char& c : bytes)
            c = char(random.bounded(256));
        noise.write(bytes);
        // The noise ends with an all-ones length field, and the peer must close this session.
        noise.write(QByteArray("\xff\xff\xff\xff", 4));
        noise.waitForBytesWritten(10000);
        QVERIFY(peer->waitForClosedSessions(1, 10000));
    }
    {
        QTcpSocket truncated;
        truncated.connectToHost("127.0.0.1", ZVWire::sessionPort);
        QVERIFY(truncated.waitForConnected(10000));
        // A length field is followed by fewer bytes than it announces, then the socket closes, and
        // the peer must close its second session.
        truncated.write(QByteArray("\x00\x00\x10\x00", 4) + QByteArray(1000, 'x'));
        truncated.waitForBytesWritten(10000);
        truncated.disconnectFromHost();
        QVERIFY(peer->waitForClosedSessions(2, 10000));
    }
    // Neither raw client got a packet through; afterwards, a real channel must still connect and
    // deliver.
    QVERIFY(peer->packets().empty());
    ZVClientChannel channel(true);
    ChannelOwner owner(channel);
    channel.tcpConnect(peerAddress);
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && owner.connects == 1, 10000);
    channel.tcpSend(packet({1, 0, 0, 0}));
    QVERIFY(peer->waitForPackets(1, 10000));
    QCOMPARE(peer->packets()[0].data, packet({1, 0, 0, 0}));
}

void TestZVClientChannel::discoverySurvivesADatagramFlood()
{
    ZVClientChannel channel(false);
    channel.setID(21);
    ChannelOwner owner(channel);
    channel.start();
    QUdpSocket noise;
    QRandomGenerator random(3);
    // Every port a discovery receiver listens on.
    std::vector<quint16> ports{ZVWire::multicastPort, ZVWire::broadcastPort};
    for (int p = 0; p < ZVWire::loopbackPortsCount; ++p)
        ports.push_back(quint16(ZVWire::loopbackPort + p));
    for (int i = 0; i < 30000; ++i) {
        // Each datagram is 1 to 1499 bytes long, and the datagrams go to the ports in turn, by
        // index modulo the port count.
        QByteArray d(int(random.bounded(1, 1500)), 0);
        for (char& c : d)
            c = char(random.bounded(256));
        noise.writeDatagram(d, QHostAddress("127.0.0.1"), ports[size_t(i) % ports.size()]);
    }
    // Whatever the flood produced before this point is drained and discarded, so only later
    // deliveries are checked.
    owner.pump();
    owner.replies.clear();
    // Nothing of the noise comes through: only the channel's own requests and the peer's replies.
    QTRY_VERIFY_WITH_TIMEOUT(owner.pump() && repliesIn(owner.replies).size() >= 2, 10000);
    for (const auto& r : owner.replies)
        QVERIFY(r.left(4).toHex() == "02000000" || r.toHex() == "0100000000000000");
}

// QTEST_GUILESS_MAIN creates a QCoreApplication for the Qt sockets and QTRY waits, and the moc
// include is needed for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestZVClientChannel)
#include "tst_zv_client_channel.moc"
