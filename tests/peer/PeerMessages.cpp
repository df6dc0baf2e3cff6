#include "PeerMessages.h"

#include "ZV_packets.h"

#include <chrono>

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
    std::lock_guard<std::mutex> guard(mutex);
    greeting = messages;
}

int PeerMessages::send(const PacketMessage& message)
{
    std::set<int> sessions;
    {
        std::lock_guard<std::mutex> guard(mutex);
        sessions = openSessions;
    }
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
    std::lock_guard<std::mutex> guard(mutex);
    return identified;
}

bool PeerMessages::waitForSessions(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return identified >= count; });
}

int PeerMessages::openSessionCount() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return int(openSessions.size());
}

PIByteArray PeerMessages::messagePacket(const PacketMessage& message)
{
    PIByteArray packet;
    packet << int32_t(TypeMessage) << message;
    return packet;
}

void PeerMessages::packetArrived(int session, PIByteArray packet)
{
    PacketReader in(packet);
    if (!in.isOk() || in.type() != TypeIdentification)
        return;
    PacketIdentification identification;
    in >> identification;
    if (!in.isOk() || identification.role != ZV_Server::RoleMessages)
        return;
    std::vector<PacketMessage> messages;
    {
        std::lock_guard<std::mutex> guard(mutex);
        openSessions.insert(session);
        ++identified;
        messages = greeting;
    }
    changed.notify_all();
    if (PeerSession* s = peer.session(session))
        for (const PacketMessage& message : messages)
            s->send(messagePacket(message));
}

void PeerMessages::sessionClosed(int session)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        openSessions.erase(session);
    }
    changed.notify_all();
}
