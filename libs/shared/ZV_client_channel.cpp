/*
 * The constructor wires the TCP device's connection events, the frame layer's packets and the tick
 * into the channel and fills the address list. Frames from any thread are serialised by sendMutex;
 * each connect and send restarts the keep-alive clock that the tick reads. Incoming keep-alives
 * are swallowed, datagrams with another identifier dropped, and each accepted packet reaches the
 * virtual hook before the event.
 */
#include "ZV_client_channel.h"

#include "ZV_wire.h"

namespace {

// The packet is only the type code; packetReceivedZV compares whole packets with it, so longer
// packets beginning with the same code are delivered.
PIByteArray keepAlivePacket()
{
    PIByteArray p;
    p << int32_t(TypeKeepAlive);
    return p;
}

} // namespace

ZVClientChannel::ZVClientChannel(bool sendOnly)
    : ZVMulticast(sendOnly),
      tcp(PIEthernet::TCP_Client, PIString(), PIEthernet::ReuseAddress | PIEthernet::KeepConnection), packer(nullptr)
{
    packer.assignDevice(&tcp);
    piConnectU(tcp.connected, this, [this]() { tcpConnected(); });
    piConnectU(tcp.disconnected, this, [this](bool) { tcpDisconnected(); });
    piConnectU(packer.packetReceivedZV, this, &ZVClientChannel::packetReceivedZV);
    piConnectU(timer.tickEvent, this, &ZVClientChannel::timerRequest);
    tcp.setDebug(false);
    tcp.setReopenEnabled(false);
    // Reconnecting is the owners' business.
    tcp.setParameter(PIEthernet::KeepConnection, false);
    tcp.setReadTimeout(60000.0);
    tcp.setWriteTimeout(60000.0);
    addressesChanged();
    timer.start(ZVWire::tickMs);
}

ZVClientChannel::~ZVClientChannel()
{
    // Stopping the tick first keeps it from sending while the channel is torn down.
    timer.stop();
    stop();
    // The interface watch calls addressesChanged() on its thread: end it before the members go.
    PIThread::stop(true);
    disconnectAll();
}

void ZVClientChannel::setID(uint id)
{
    packer.id = id;
}

void ZVClientChannel::start()
{
    startRead();
    timerRequest(nullptr, 0);
}

void ZVClientChannel::stop()
{
    stopRead();
    tcpStop();
}

void ZVClientChannel::tcpConnect(const PIEthernet::Address& address)
{
    // The clock restart below keeps the first tick after connecting from sending a keep-alive for
    // time spent before.
    tcp.setPath(address.toString());
    tcp.connect(true);
    tcp.start(-1);
    resetKeepAliveElapsed();
}

void ZVClientChannel::tcpStop()
{
    tcp.stopThreadedRead();
    tcp.stopThreadedWrite();
    tcp.close();
}

void ZVClientChannel::tcpSend(const PIByteArray& data)
{
    {
        PIMutexLocker guard(sendMutex);
        packer.send(data);
    }
    resetKeepAliveElapsed();
}

void ZVClientChannel::setReceivePaused(bool paused)
{
    tcp.setReadPaused(paused);
}

void ZVClientChannel::broadcastSend(const PIByteArray& data)
{
    send(data, id());
}

double ZVClientChannel::keepAliveElapsed()
{
    PIMutexLocker guard(keepAliveMutex);
    return keepAliveClock.elapsed_s();
}

void ZVClientChannel::resetKeepAliveElapsed()
{
    PIMutexLocker guard(keepAliveMutex);
    keepAliveClock.reset();
}

PIStringList ZVClientChannel::localAddresses() const
{
    PIMutexLocker guard(addressesMutex);
    return addresses;
}

PIByteArray ZVClientChannel::discoveryRequest(const PIStringList& addresses)
{
    PIByteArray p;
    p << int32_t(DiscoveryRequest) << addresses;
    return p;
}

void ZVClientChannel::addressesChanged()
{
    // Loopback is left out by flag and by its masked address; the list is built unlocked and
    // swapped in under the lock, so readers never see a partial list.
    PIStringList list;
    for (const auto& i : PIEthernet::interfaces()) {
        if (i.flags & PIEthernet::ifLoopback)
            continue;
        const PIString network = PIEthernet::applyMask(i.address, i.netmask);
        if (network == "127.0.0.0")
            continue;
        list << network;
    }
    {
        PIMutexLocker guard(addressesMutex);
        addresses = list;
    }
    addressesChangedEvent();
}

void ZVClientChannel::receivedZV(PIByteArray data, uint id)
{
    if (id != this->id())
        return;
    broadcastReceived(data);
    broadcastReceiveEvent(data);
}

void ZVClientChannel::packetReceivedZV(PIByteArray data)
{
    static const PIByteArray keepAlive = keepAlivePacket();
    if (data == keepAlive)
        return;
    tcpReceived(data);
    tcpReceiveEvent(data);
}

void ZVClientChannel::timerRequest(void*, int)
{
    // Connected: a keep-alive once the period has passed, e.g. 10.1 s since the last send with a
    // 10 s period, and tcpSend restarts the clock. Connecting: nothing. Otherwise a discovery
    // request.
    if (tcp.isConnected()) {
        if (keepAliveElapsed() >= keepAliveSeconds)
            tcpSend(keepAlivePacket());
        return;
    }
    if (tcp.isConnecting())
        return;
    broadcastSend(discoveryRequest(localAddresses()));
}

void ZVClientChannel::tcpReceived(PIByteArray)
{}

void ZVClientChannel::broadcastReceived(PIByteArray)
{}
