/*
 * Counts and serves the message-role sessions of a ControlPeer by listening to its packet and
 * close events. A session joins the open set when an identification packet naming the messages
 * role arrives on it, and leaves it on its close event. Greeting messages and later messages are
 * built into TypeMessage packets, and the sends always run outside the lock.
 */
#include "PeerMessages.h"

#include "ZV_packets.h"

PeerMessages::PeerMessages(ControlPeer& peer) : peer(peer)
{
    piConnectU(peer.packetReceived, this, &PeerMessages::packetArrived);
    piConnectU(peer.sessionClosed, this, &PeerMessages::sessionClosed);
}

PeerMessages::~PeerMessages()
{
    disconnectAll();
}

void PeerMessages::setGreeting(const std::vector<PacketMessage>& messages)
{
    state.change([&] { greeting = messages; });
}

int PeerMessages::send(const PacketMessage& message)
{
    // The set is copied under the lock so the sends run without holding it. A session that closed
    // in the meantime gives null from peer.session() and is not counted in the result.
    const std::set<int> sessions = state.read([&] { return openSessions; });
    const PIByteArray packet = messagePacket(message);
    int sent = 0;
    for (int index : sessions) {
        if (PeerSession* session = peer.session(index)) {
            session->send(packet);
            ++sent;
        }
    }
    return sent;
}

int PeerMessages::sessionCount() const
{
    return state.read([&] { return identified; });
}

bool PeerMessages::waitForSessions(int count, int timeoutMs) const
{
    return state.until([&] { return identified >= count; }, timeoutMs);
}

int PeerMessages::openSessionCount() const
{
    return state.read([&] { return int(openSessions.size()); });
}

PIByteArray PeerMessages::messagePacket(const PacketMessage& message)
{
    PIByteArray packet;
    packet << int32_t(TypeMessage) << message;
    return packet;
}

void PeerMessages::packetArrived(int session, PIByteArray packet)
{
    // Every packet of the peer arrives here. Any packet that is unreadable, is not an
    // identification, or names another role is ignored.
    PacketReader in(packet);
    if (!in.isOk() || in.type() != TypeIdentification)
        return;
    PacketIdentification identification;
    in >> identification;
    if (!in.isOk() || identification.role != ZV_Server::RoleMessages)
        return;
    std::vector<PacketMessage> messages;
    state.change([&] {
        openSessions.insert(session);
        // A session that identifies twice is counted twice in identified but held once in
        // openSessions, and it gets the greeting both times.
        ++identified;
        messages = greeting;
    });
    if (PeerSession* s = peer.session(session))
        for (const PacketMessage& message : messages)
            s->send(messagePacket(message));
}

void PeerMessages::sessionClosed(int session)
{
    state.change([&] { openSessions.erase(session); });
}
