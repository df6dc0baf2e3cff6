#pragma once

#include "PIBroadcast.h"
#include "ZV_wire.h"

#include <cstdint>

// Discovery datagrams between panels and servers: the transport with the system's group, ports and key,
// and a prefix (magic, channel identifier) in front of every payload.
class ZVMulticast : public PIBroadcast {
public:
    static constexpr uint16_t magic = ZVWire::datagramMagic;
    static constexpr int prefixSize = 6;

    // sendOnly: never receives. Reception starts with startRead().
    explicit ZVMulticast(bool sendOnly);
    ~ZVMulticast() override;

    // Every accepted datagram, prefix removed, whatever identifier it carries; on a receiving thread.
    PIEvent<PIByteArray, uint> receiveEventZV;

    // An empty payload sends nothing.
    void send(const PIByteArray& data, uint id);
    // Checks and strips the prefix of one deciphered datagram.
    void received(PIByteArray data) override;

protected:
    // Each accepted datagram, before the event.
    virtual void receivedZV(PIByteArray data, uint id);
};
