#pragma once

#include "PIEthernet.h"
#include "PIObject.h"
#include "PISecretBox.h"
#include "PITimer.h"
#include "WaitFor.h"
#include "ZV_multicast.h"
#include "ZV_structs.h"
#include "ZV_tcp.h"
#include "ZV_wire.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ControlPeer;

// One accepted session connection of the peer, with its own frame layer.
class PeerSession : public PIObject {
public:
    PeerSession(ControlPeer* peer, int index, PIEthernet* socket);
    ~PeerSession() override;

    int index() const { return number; }
    PIEthernet::Address remoteAddress() const { return socket->address(); }
    // One packet, framed and enciphered.
    void send(const PIByteArray& packet);
    // One packet, framed and enciphered, written in that many pieces with a pause after each but the
    // last, so that the far end sees it arrive over a while.
    void sendPaced(const PIByteArray& packet, int pieces, int pauseMs);
    // Bytes as they are, past the frame layer.
    void sendRaw(const PIByteArray& bytes);
    // One packet framed and enciphered as send() writes it, counted as sent but not written: for a caller
    // that writes it in pieces with sendRaw().
    PIByteArray seal(const PIByteArray& packet);
    // The size of that frame on the wire for a packet of that size.
    static int wireSize(int packetSize)
    {
        return PIStreamPacker::lengthSize + PISecretBox::overhead + ZVTCP::headerSize + packetSize;
    }
    // From now on keeps whatever the far end does not read yet, however much, instead of ending the
    // connection past the socket's bound.
    void keepUnsent() { socket->setWriteQueueLimit(0); }
    void close();
    // Sends a keep-alive when nothing went out for the keep-alive period, as a server does.
    void keepAlive();
    // The frame layer, for its counters.
    ZVTCP& frameLayer() { return framer; }

private:
    void packetArrived(PIByteArray packet);
    void connectionEnded(bool error);

    ControlPeer* peer;
    const int number;
    std::unique_ptr<PIEthernet> socket;
    ZVTCP framer;
    std::mutex sendMutex;
    std::chrono::steady_clock::time_point lastSend = std::chrono::steady_clock::now();
};

// A scriptable control server for tests: answers discovery requests with its PacketServerInfo, accepts
// session connections, records what arrives and sends what a test asks for. Packet handlers by type let a
// test (or a later stage of the peer) answer packets as a server does.
class ControlPeer : public PIObject {
public:
    struct Options {
        PIString address = "127.0.0.1"; // where sessions are accepted, and the address of the replies
        int port = ZVWire::sessionPort;
        PIString description = "Test peer";
        bool answerDiscovery = true;
        uint32_t id = 0x5E4E0001; // sender identifier of the peer's frames
    };

    struct Request {
        uint channelId = 0;
        PIByteArray payload; // as received, prefix removed
        double time = 0.0; // seconds since the peer started
    };

    struct Packet {
        int session = 0;
        PIByteArray data; // frame header removed
        double time = 0.0;
    };

    // A handler gets the session and the packet body after its int32 type.
    using PacketHandler = std::function<void(PeerSession& session, PIByteArray body)>;

    ControlPeer();
    explicit ControlPeer(const Options& options);
    ~ControlPeer() override;

    // Listens and receives discovery; false when the session port cannot be bound.
    bool start();

    PacketServerInfo serverInfo() const;
    void setServerInfo(const PacketServerInfo& info);
    void setAnswerDiscovery(bool on);
    void setPacketHandler(int type, PacketHandler handler);

    std::vector<Request> requests() const;
    bool waitForRequests(int count, int timeoutMs) const;
    // A discovery datagram to the channel with that identifier.
    void sendDiscovery(const PIByteArray& payload, uint channelId);
    void sendReply(uint channelId);
    // Answers to the channel as count servers of their own, one answer each, spread evenly over spreadMs:
    // the n-th (from 0) at floodAddress(n), its description filling the answer to answerBytes. Returns
    // once the last went out.
    void floodDiscovery(uint channelId, int count, int answerBytes, int spreadMs);
    static PIString floodAddress(int n);

    int sessionCount() const;
    bool waitForSessions(int count, int timeoutMs) const;
    // Null for an unknown index.
    PeerSession* session(int index) const;
    int closedSessionCount() const;
    bool waitForClosedSessions(int count, int timeoutMs) const;
    // When the session opened and when it closed, in seconds since the peer started; -1 for not yet.
    double openedAt(int index) const;
    double closedAt(int index) const;

    std::vector<Packet> packets() const;
    bool waitForPackets(int count, int timeoutMs) const;

    // Raised on the peer's threads.
    PIEvent<int> sessionOpened;
    PIEvent<int> sessionClosed;
    PIEvent<int, PIByteArray> packetReceived;

private:
    friend class PeerSession;
    void datagramArrived(PIByteArray payload, uint id);
    void connectionAccepted(PIEthernet* socket);
    void recordPacket(PeerSession& session, PIByteArray packet);
    void recordClosed(int index);
    void keepSessionsAlive(void*, int);
    double now() const;

    Options options;
    PIEthernet listener;
    ZVMulticast discovery;
    // Guards and signals everything below.
    WaitFor state;
    PacketServerInfo info;
    std::map<int, PacketHandler> handlers;
    std::vector<Request> requestLog;
    std::vector<Packet> packetLog;
    std::vector<std::unique_ptr<PeerSession>> sessions;
    std::vector<double> openTimes;
    std::map<int, double> closeTimes;
    int closedCount = 0;
    std::chrono::steady_clock::time_point started;
    PITimer keepAliveTimer;
};
