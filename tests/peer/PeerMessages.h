#pragma once

#include "ControlPeer.h"
#include "PIObject.h"
#include "WaitFor.h"
#include "ZV_structs.h"

#include <set>
#include <vector>

// The peer's message connections: sessions that identify with the messages role get the greeting
// messages at once and every message sent later, as a server's message service does.
class PeerMessages : public PIObject {
public:
    explicit PeerMessages(ControlPeer& peer);
    ~PeerMessages() override;

    // Sent to each message session as soon as it identifies.
    void setGreeting(const std::vector<PacketMessage>& messages);
    // To every open message session; returns how many sessions it went to.
    int send(const PacketMessage& message);

    // Sessions that identified with the messages role, closed ones included.
    int sessionCount() const;
    bool waitForSessions(int count, int timeoutMs) const;
    int openSessionCount() const;

    static PIByteArray messagePacket(const PacketMessage& message);

private:
    void packetArrived(int session, PIByteArray packet);
    void sessionClosed(int session);

    ControlPeer& peer;
    WaitFor state;
    std::vector<PacketMessage> greeting;
    std::set<int> openSessions;
    int identified = 0;
};
