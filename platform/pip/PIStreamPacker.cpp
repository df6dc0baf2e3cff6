#include "PIStreamPacker.h"

#include "PIIODevice.h"

#include <algorithm>
#include <cstring>

PIStreamPacker::PIStreamPacker(PIIODevice* device)
{
    assignDevice(device);
}

PIStreamPacker::~PIStreamPacker()
{
    disconnectAll();
}

void PIStreamPacker::assignDevice(PIIODevice* device)
{
    disconnectAll();
    dev = device;
    resetReceive();
    if (!device)
        return;
    piConnectU(device->threadedReadEvent, this, &PIStreamPacker::received);
    piConnectU(device->opened, this, &PIStreamPacker::deviceOpened);
}

bool PIStreamPacker::send(const PIByteArray& data)
{
    if (!dev)
        return false;
    const PIByteArray cipher = cryptData(data);
    if (cipher.isEmpty())
        return false;
    PIByteArray length;
    length << uint32_t(cipher.size());
    std::lock_guard<std::mutex> guard(sendMutex);
    return dev->write(length) > 0 && dev->write(cipher) > 0;
}

void PIStreamPacker::received(const uint8_t* data, int size)
{
    while (size > 0) {
        if (!inPacket) {
            const int take = std::min(4 - headerFill, size);
            std::memcpy(header + headerFill, data, size_t(take));
            headerFill += take;
            data += take;
            size -= take;
            if (headerFill < 4)
                return;
            headerFill = 0;
            packetSize = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
            if (packetSize > maxPacketSize) {
                // No peer of ours sends this: the stream is foreign or broken beyond repair.
                resetReceive();
                if (dev)
                    dev->close();
                return;
            }
            inPacket = true;
            packet.clear();
            progressTotal = packetSize;
            progressReceived = 0;
            progressActive = true;
        }
        // The buffer grows only with the bytes that arrive, whatever the announced length.
        const int take = int(std::min<uint32_t>(packetSize - uint32_t(packet.size()), uint32_t(size)));
        packet.append(data, take);
        data += take;
        size -= take;
        progressReceived = packet.size();
        if (uint32_t(packet.size()) < packetSize)
            return;
        PIByteArray cipher;
        std::swap(cipher, packet);
        inPacket = false;
        progressActive = false;
        bool ok = false;
        PIByteArray plain = decryptData(cipher, &ok);
        cipher.clear();
        if (ok)
            packetReceived(plain);
    }
}

void PIStreamPacker::resetReceive()
{
    headerFill = 0;
    inPacket = false;
    packetSize = 0;
    packet.clear();
    progressActive = false;
    progressTotal = 0;
    progressReceived = 0;
}

PIStreamPacker::Progress PIStreamPacker::progressReceive() const
{
    Progress p;
    p.active = progressActive;
    p.total = progressTotal;
    p.received = progressReceived;
    return p;
}

void PIStreamPacker::packetReceived(PIByteArray)
{
}
