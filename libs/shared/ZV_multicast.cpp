/*
 * Frames discovery payloads on the broadcast transport. send puts the magic and a 32-bit
 * identifier in front of each payload. received drops datagrams that are too short or carry
 * another magic, then passes the rest on.
 */
#include "ZV_multicast.h"

#include "ZV_passphrases.h"
#include "ZV_wire.h"

ZVMulticast::ZVMulticast(bool sendOnly) : PIBroadcast(sendOnly)
{
    setMulticastGroup(ZVWire::multicastGroup);
    setMulticastPort(ZVWire::multicastPort);
    setBroadcastPort(ZVWire::broadcastPort);
    setLoopbackPort(ZVWire::loopbackPort);
    setLoopbackPortsCount(ZVWire::loopbackPortsCount);
    setCryptKey(createCryptKey(discoveryPassPhrase()));
}

ZVMulticast::~ZVMulticast()
{
    // The thread is told to stop without waiting and reading ends; only then does waitForFinish
    // block.
    PIThread::stop(false);
    stopRead();
    // The interface watch calls virtual operations: it must be over before this part of the object goes.
    waitForFinish();
}

void ZVMulticast::send(const PIByteArray& data, uint id)
{
    if (data.isEmpty())
        return;
    PIByteArray datagram;
    datagram << magic << uint32_t(id);
    datagram.append(data);
    PIBroadcast::send(datagram);
}

void ZVMulticast::received(PIByteArray data)
{
    if (data.size() < prefixSize)
        return;
    uint16_t m = 0;
    uint32_t id = 0;
    // The prefix is read off the front, so the payload passed on starts after it.
    data >> m >> id;
    if (m != magic)
        return;
    receivedZV(data, id);
    receiveEventZV(data, id);
}

void ZVMulticast::receivedZV(PIByteArray, uint)
{}
