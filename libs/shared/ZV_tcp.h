#pragma once

#include "PIStreamPacker.h"
#include "ZV_wire.h"

#include <atomic>
#include <cstdint>

// Frame layer of a session connection: the packer with the session key, and a header (magic, sender
// identifier, running counter) in front of every packet.
class ZVTCP : public PIStreamPacker {
public:
    static constexpr uint16_t magic = ZVWire::frameMagic;
    static constexpr int headerSize = 10;

    explicit ZVTCP(PIIODevice* device = nullptr);
    ~ZVTCP() override;

    // One accepted packet, header removed, on the receiving thread.
    PIEvent<PIByteArray> packetReceivedZV;

    // Frames data and sends it; an empty packet sends nothing. Callers serialise their sends.
    bool send(const PIByteArray& data);
    // Checks and strips the header of one deciphered frame.
    void packetReceived(PIByteArray data) override;

    std::atomic<uint32_t> id{0}; // written as sender into every frame
    uint32_t receiveCounter = 0; // counter of the last frame accepted
    uint32_t sendCounter = 0; // counter of the last frame sent
    uint32_t lastSenderID = 0; // sender of the last frame long enough to carry one
    uint8_t strictCheck = 0; // drop frames of another sender or out of sequence
    uint8_t checkFailed = 0; // a frame failed the strict check
};
