/*
 * Checks the control peer on its own: a broadcast-mode client channel must receive the server
 * record set through setServerInfo, a TCP client must see a packet routed only to the handler
 * registered for its leading type, and a second peer must fail to start on a port already held.
 */
#include "ControlPeer.h"
#include "ZV_client_channel.h"
#include "ZV_wire.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <vector>

// The peer's own hooks, which later stages build on: its server record and packet handlers by type.
class TestControlPeer : public QObject {
    Q_OBJECT
private slots:
    void repliesCarryTheServerRecordSet();
    void handlerAnswersItsPacketType();
    void secondPeerCannotTakeThePort();
};

void TestControlPeer::repliesCarryTheServerRecordSet()
{
    ControlPeer peer;
    QVERIFY(peer.start());
    PacketServerInfo info = peer.serverInfo();
    info.description = "Hall B";
    info.appVersion = "0.5.0";
    peer.setServerInfo(info);

    // The false flag gives a channel whose broadcast event collects discovery payloads; payloads
    // is shared with that callback, so both sides take m.
    ZVClientChannel channel(false);
    channel.setID(44);
    std::mutex m;
    std::vector<PIByteArray> payloads;
    PIObject owner;
    piConnectU(channel.broadcastReceiveEvent, &owner, [&](const PIByteArray& p) {
        std::lock_guard<std::mutex> guard(m);
        payloads.push_back(p);
    });
    channel.start();
    // Only a payload whose four leading bytes are 02 00 00 00 is taken as the record reply; any
    // other broadcast is skipped.
    auto reply = [&]() -> PIByteArray {
        std::lock_guard<std::mutex> guard(m);
        for (const auto& p : payloads)
            if (p.left(4).toHex() == "02000000")
                return p;
        return PIByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!reply().isEmpty(), 10000);
    PIByteArray r = reply();
    int32_t type = 0;
    PacketServerInfo got;
    r >> type >> got;
    QCOMPARE(got.description.toQString(), QString("Hall B"));
    QCOMPARE(got.appVersion.toQString(), QString("0.5.0"));
    channel.stop();
}

void TestControlPeer::handlerAnswersItsPacketType()
{
    ControlPeer peer;
    QVERIFY(peer.start());
    std::atomic<int> otherTypes{0};
    // Echoes type 15 as type 16 with the same body: {15,0,0,0,0xAB} must come back as
    // {16,0,0,0,0xAB}, the type being a little-endian int32 ahead of the body.
    peer.setPacketHandler(15, [](PeerSession& session, PIByteArray body) {
        PIByteArray answer;
        answer << int32_t(16);
        answer.append(body);
        session.send(answer);
    });
    peer.setPacketHandler(3, [&otherTypes](PeerSession&, PIByteArray) { ++otherTypes; });

    ZVClientChannel channel(true);
    std::mutex m;
    std::vector<PIByteArray> packets;
    std::atomic<bool> connected{false};
    PIObject owner;
    piConnectU(channel.tcpConnected, &owner, [&]() { connected = true; });
    piConnectU(channel.tcpReceiveEvent, &owner, [&](const PIByteArray& p) {
        std::lock_guard<std::mutex> guard(m);
        packets.push_back(p);
    });
    channel.tcpConnect(PIEthernet::Address("127.0.0.1", ZVWire::sessionPort));
    QTRY_VERIFY_WITH_TIMEOUT(connected, 10000);
    channel.tcpSend(PIByteArray{15, 0, 0, 0, 0xAB});
    // Two bytes cannot hold a four-byte type, so this packet must reach the peer, as
    // waitForPackets(2) confirms, without firing the type-3 handler.
    channel.tcpSend(PIByteArray{1, 2});
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> guard(m);
            return packets.size() == 1;
        }(),
        10000);
    QCOMPARE(packets[0], (PIByteArray{16, 0, 0, 0, 0xAB}));
    QVERIFY(peer.waitForPackets(2, 10000));
    QCOMPARE(otherTypes.load(), 0);
    channel.tcpStop();
}

void TestControlPeer::secondPeerCannotTakeThePort()
{
    ControlPeer first;
    QVERIFY(first.start());
    ControlPeer second;
    // Both peers use the default port, so the second start fails while the first still listens.
    QVERIFY(!second.start());
}

QTEST_GUILESS_MAIN(TestControlPeer)
#include "tst_control_peer.moc"
