#pragma once

#include "PIByteArray.h"
#include "PIEthUtilBase.h"
#include "PIObject.h"
#include "PISecretBox.h"

#include <atomic>
#include <cstdint>

class PIIODevice;

// Cuts a byte stream into packets: each packet travels as its enciphered length n (uint32, little-endian)
// and then the n bytes of its cipher text. A length above maxPacketSize closes the device; a packet that
// fails authentication is dropped and reading goes on.
class PIStreamPacker : public PIObject, public PIEthUtilBase {
public:
    // Progress of the packet being received.
    struct Progress {
        bool active = false; // a packet is partly received
        long long total = 0; // its length on the wire
        long long received = 0; // its bytes received so far
    };

    static constexpr uint32_t maxPacketSize = 1u << 30;
    static constexpr int lengthSize = 4;

    explicit PIStreamPacker(PIIODevice* device = nullptr);
    ~PIStreamPacker() override;

    // Reads what the device's thread receives and writes to the device; nullptr detaches.
    void assignDevice(PIIODevice* device);
    PIIODevice* device() const { return dev; }

    // Enciphers and frames one packet and hands it to the device in one write; false when there is no
    // device or key, or the device refused it. Safe from any thread.
    bool send(const PIByteArray& data);
    // The same for the packet head followed by data (head at most PISecretBox::headLimit bytes), joined
    // inside the box rather than copied together first.
    bool send(const uint8_t* head, int headSize, const PIByteArray& data);
    // Feeds received bytes; the assigned device's thread calls it. Not for several threads at once.
    void received(const uint8_t* data, int size);
    // Forgets a partly received packet and its progress; done whenever the device opens or closes.
    void resetReceive();
    Progress progressReceive() const;

protected:
    // Each whole packet, deciphered, on the receiving thread.
    virtual void packetReceived(PIByteArray data);

private:
    void deviceOpenedOrClosed();

    PIIODevice* dev = nullptr;
    PISecretBox::NonceSequence nonces;
    PISecretBox::Buffers sendBuffers;
    // Receiving state, touched by the receiving thread only.
    uint8_t header[lengthSize] = {0, 0, 0, 0};
    int headerFill = 0;
    bool inPacket = false;
    PISecretBox::Opener opener;
    // Read by other threads.
    std::atomic<bool> progressActive{false};
    std::atomic<long long> progressTotal{0};
    std::atomic<long long> progressReceived{0};
};
