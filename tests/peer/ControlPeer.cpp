/*
 * A test peer that accepts TCP connections and answers discovery datagrams, and records what
 * arrives so tests can inspect it and wait on it. Each accepted socket gets a PeerSession, which
 * frames and sends on that connection, keeps it alive and hands every received packet back to
 * ControlPeer::recordPacket. That method logs the packet, emits packetReceived and runs any
 * handler registered for the packet's type. The logs, sessions and handlers are read and changed
 * inside state.read and state.change, and the waitFor methods block in state.until until a count
 * is reached or timeoutMs runs out. Times are seconds since the peer was constructed.
 */
#include "ControlPeer.h"

#include "ZV_wire.h"

#include <QtEndian>

#include <algorithm>
#include <thread>

PeerSession::PeerSession(ControlPeer* peer, int index, PIEthernet* socket) : peer(peer), number(index), socket(socket)
{
    // The framer uses the peer's configured id in every frame it writes.
    framer.id = peer->options.id;
    framer.assignDevice(socket);
    piConnectU(framer.packetReceivedZV, this, &PeerSession::packetArrived);
    piConnectU(socket->disconnected, this, &PeerSession::connectionEnded);
}

PeerSession::~PeerSession()
{
    disconnectAll();
    socket->close();
}

void PeerSession::send(const PIByteArray& packet)
{
    std::lock_guard<std::mutex> guard(sendMutex);
    framer.send(packet);
    lastSend = std::chrono::steady_clock::now();
}

// Builds, under sendMutex, the same frame the framer would send: magic, id, the next send counter,
// then the packet, sealed with the framer's key. The seal leaves lengthSize bytes at the front,
// and these then receive the little-endian length of everything after them.
PIByteArray PeerSession::seal(const PIByteArray& packet)
{
    std::lock_guard<std::mutex> guard(sendMutex);
    PIByteArray frame;
    frame << ZVTCP::magic << uint32_t(framer.id) << ++framer.sendCounter;
    frame.append(packet);
    PIByteArray wire = PISecretBox::seal(frame, framer.getCryptKey(), PIStreamPacker::lengthSize);
    qToLittleEndian(uint32_t(wire.size() - PIStreamPacker::lengthSize), wire.data());
    return wire;
}

void PeerSession::sendPaced(const PIByteArray& packet, int pieces, int pauseMs)
{
    // The frame as the frame layer writes it, cut up before it goes out.
    const PIByteArray wire = seal(packet);
    std::lock_guard<std::mutex> guard(sendMutex);
    // Rounds up, so for example a 100-byte frame in 3 pieces is sent as 34, 34 and 32 bytes with
    // two pauses between them.
    const int piece = std::max(1, (wire.size() + pieces - 1) / std::max(1, pieces));
    for (int at = 0; at < wire.size(); at += piece) {
        if (at > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        socket->write(wire.mid(at, piece));
        lastSend = std::chrono::steady_clock::now();
    }
}

// Writes the bytes exactly as given, without framing or sealing.
void PeerSession::sendRaw(const PIByteArray& bytes)
{
    std::lock_guard<std::mutex> guard(sendMutex);
    socket->write(bytes);
    lastSend = std::chrono::steady_clock::now();
}

// Runs on each timer tick. Because every send path updates lastSend, a keep-alive packet goes out
// only after keepAliveSeconds with no other traffic.
void PeerSession::keepAlive()
{
    std::lock_guard<std::mutex> guard(sendMutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSend < std::chrono::duration<double>(ZVWire::keepAliveSeconds))
        return;
    PIByteArray packet;
    packet << int32_t(TypeKeepAlive);
    framer.send(packet);
    lastSend = now;
}

void PeerSession::close()
{
    socket->close();
}

void PeerSession::packetArrived(PIByteArray packet)
{
    peer->recordPacket(*this, packet);
}

void PeerSession::connectionEnded(bool)
{
    peer->recordClosed(number);
}

ControlPeer::ControlPeer() : ControlPeer(Options())
{}

// The identification is filled in first, and then address and description are overwritten from the
// options.
ControlPeer::ControlPeer(const Options& options)
    : options(options), listener(PIEthernet::TCP_Server, PIString(), PIEthernet::ReuseAddress), discovery(false),
      started(std::chrono::steady_clock::now())
{
    static_cast<PacketIdentification&>(info) = PacketIdentification::makeLocal(ZV_Server::RoleNone, 1);
    info.address = options.address;
    info.description = options.description;
    piConnectU(discovery.receiveEventZV, this, &ControlPeer::datagramArrived);
    piConnectU(listener.newConnection, this, &ControlPeer::connectionAccepted);
    piConnectU(keepAliveTimer.tickEvent, this, &ControlPeer::keepSessionsAlive);
}

// The timer is stopped first, so keepSessionsAlive can no longer reach sessions that are about to
// be destroyed. The sessions are moved out inside state.change and destroyed after it returns, and
// each PeerSession closes its own socket.
ControlPeer::~ControlPeer()
{
    keepAliveTimer.stop();
    disconnectAll();
    listener.close();
    discovery.stopRead();
    std::vector<std::unique_ptr<PeerSession>> ending;
    state.change([&] { ending.swap(sessions); });
    ending.clear();
}

// If listen fails, nothing else is started and the peer stays idle.
bool ControlPeer::start()
{
    if (!listener.listen(PIEthernet::Address(options.address, options.port)))
        return false;
    listener.start(-1);
    discovery.startRead();
    keepAliveTimer.start(1000);
    return true;
}

PacketServerInfo ControlPeer::serverInfo() const
{
    return state.read([&] { return info; });
}

void ControlPeer::setServerInfo(const PacketServerInfo& i)
{
    state.change([&] { info = i; });
}

void ControlPeer::setAnswerDiscovery(bool on)
{
    state.change([&] { options.answerDiscovery = on; });
}

void ControlPeer::setPacketHandler(int type, PacketHandler handler)
{
    state.change([&] { handlers[type] = std::move(handler); });
}

std::vector<ControlPeer::Request> ControlPeer::requests() const
{
    return state.read([&] { return requestLog; });
}

bool ControlPeer::waitForRequests(int count, int timeoutMs) const
{
    return state.until([&] { return int(requestLog.size()) >= count; }, timeoutMs);
}

void ControlPeer::sendDiscovery(const PIByteArray& payload, uint channelId)
{
    discovery.send(payload, channelId);
}

void ControlPeer::sendReply(uint channelId)
{
    PIByteArray payload;
    payload << int32_t(DiscoveryReply) << serverInfo();
    sendDiscovery(payload, channelId);
}

// First the reply is measured with an empty description, and then the description is padded with
// 'x' so that each reply comes to about answerBytes. For example, answerBytes 1000 with a 120-byte
// bare reply gives 440 characters. If the bare reply is already larger, the description stays
// empty.
void ControlPeer::floodDiscovery(uint channelId, int count, int answerBytes, int spreadMs)
{
    PacketServerInfo record = serverInfo();
    record.description = PIString();
    PIByteArray bare;
    bare << int32_t(DiscoveryReply) << record;
    // A description character takes two bytes.
    record.description = PIString(QString(std::max(0, (answerBytes - bare.size()) / 2), QChar('x')));
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < count; ++n) {
        // Send times are spread evenly from start: count 4 over 1000 ms sends at 0, 250, 500 and
        // 750 ms.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(qint64(spreadMs) * n / std::max(1, count)));
        record.address = floodAddress(n);
        PIByteArray payload;
        payload << int32_t(DiscoveryReply) << record;
        sendDiscovery(payload, channelId);
    }
}

PIString ControlPeer::floodAddress(int n)
{
    return PIString(QString("10.%1.%2.%3").arg(n >> 16 & 0xff).arg(n >> 8 & 0xff).arg(n & 0xff));
}

int ControlPeer::sessionCount() const
{
    return state.read([&] { return int(sessions.size()); });
}

bool ControlPeer::waitForSessions(int count, int timeoutMs) const
{
    return state.until([&] { return int(sessions.size()) >= count; }, timeoutMs);
}

// An index outside the session list gives nullptr.
PeerSession* ControlPeer::session(int index) const
{
    return state.read(
        [&] { return index >= 0 && index < int(sessions.size()) ? sessions[size_t(index)].get() : nullptr; });
}

// -1.0 is returned for an index that was never opened, and closedAt returns the same for a session
// that has not closed.
double ControlPeer::openedAt(int index) const
{
    return state.read([&] { return index >= 0 && index < int(openTimes.size()) ? openTimes[size_t(index)] : -1.0; });
}

double ControlPeer::closedAt(int index) const
{
    return state.read([&] {
        const auto it = closeTimes.find(index);
        return it == closeTimes.end() ? -1.0 : it->second;
    });
}

int ControlPeer::closedSessionCount() const
{
    return state.read([&] { return closedCount; });
}

bool ControlPeer::waitForClosedSessions(int count, int timeoutMs) const
{
    return state.until([&] { return closedCount >= count; }, timeoutMs);
}

std::vector<ControlPeer::Packet> ControlPeer::packets() const
{
    return state.read([&] { return packetLog; });
}

bool ControlPeer::waitForPackets(int count, int timeoutMs) const
{
    return state.until([&] { return int(packetLog.size()) >= count; }, timeoutMs);
}

// The type is read from a copy, so the logged payload still starts with its type. Datagrams that
// are too short or carry another type are ignored.
void ControlPeer::datagramArrived(PIByteArray payload, uint id)
{
    PIByteArray probe = payload;
    int32_t type = 0;
    probe >> type;
    if (probe.readFailed() || type != DiscoveryRequest)
        return;
    bool answer = false;
    state.change([&] {
        requestLog.push_back({id, payload, now()});
        answer = options.answerDiscovery;
    });
    // The reply is sent after state.change returns, because sendReply reads the server info
    // through state.read.
    if (answer)
        sendReply(id);
}

void ControlPeer::connectionAccepted(PIEthernet* socket)
{
    int index = 0;
    state.change([&] {
        // A session's index is its position in sessions, and the same index is used in openTimes.
        index = int(sessions.size());
        sessions.push_back(std::make_unique<PeerSession>(this, index, socket));
        openTimes.push_back(now());
    });
    sessionOpened(index);
    // Reading starts only after the session exists and has connected its packet and disconnect
    // handlers.
    socket->start(-1); // begins reading
}

void ControlPeer::recordPacket(PeerSession& session, PIByteArray packet)
{
    PacketHandler handler;
    state.change([&] {
        // A packet whose type cannot be read is still logged and emitted, but no handler runs for
        // it.
        packetLog.push_back({session.index(), packet, now()});
        PIByteArray body = packet;
        int32_t type = 0;
        body >> type;
        if (!body.readFailed()) {
            auto it = handlers.find(type);
            if (it != handlers.end())
                handler = it->second;
        }
    });
    // The handler is copied out inside state.change and called after it returns, as is the
    // packetReceived signal.
    packetReceived(session.index(), packet);
    if (handler) {
        PIByteArray body = packet;
        // Skips the int32 type, so the handler gets only the body after it.
        body.consume(4);
        handler(session, body);
    }
}

// Each call counts as a close. A second report for the same index raises closedCount again and
// replaces the stored time.
void ControlPeer::recordClosed(int index)
{
    state.change([&] {
        ++closedCount;
        closeTimes[index] = now();
    });
    sessionClosed(index);
}

void ControlPeer::keepSessionsAlive(void*, int)
{
    // Session pointers are copied inside state.read, and the keep-alive sends run after it
    // returns.
    std::vector<PeerSession*> all;
    state.read([&] {
        for (const auto& s : sessions)
            all.push_back(s.get());
    });
    for (PeerSession* s : all)
        s->keepAlive();
}

double ControlPeer::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}
