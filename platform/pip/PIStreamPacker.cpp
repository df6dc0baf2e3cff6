#include "PIStreamPacker.h"

#include "PIIODevice.h"

#include <QtEndian>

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
    deviceOpenedOrClosed();
    if (!device)
        return;
    piConnectU(device->threadedReadEvent, this, &PIStreamPacker::received);
    piConnectU(device->opened, this, &PIStreamPacker::deviceOpenedOrClosed);
    // A connection that ended leaves nothing held and no transfer shown until the next one.
    piConnectU(device->closed, this, &PIStreamPacker::deviceOpenedOrClosed);
}

bool PIStreamPacker::send(const PIByteArray& data)
{
    return send(nullptr, 0, data);
}

bool PIStreamPacker::send(const uint8_t* head, int headSize, const PIByteArray& data)
{
    if (!dev)
        return false;
    // The box is sealed behind room for its length, so that the packet goes out in one write, into a
    // buffer of an earlier packet that the device has written out.
    PIByteArray frame = PISecretBox::seal(nonces, head, headSize, data, getCryptKey(), lengthSize,
                                          PISecretBox::parallelThreshold, &sendBuffers);
    if (frame.isEmpty())
        return false;
    qToLittleEndian(uint32_t(frame.size() - lengthSize), frame.data());
    const bool written = dev->write(frame) > 0;
    sendBuffers.keep(frame);
    return written;
}

void PIStreamPacker::received(const uint8_t* data, int size)
{
    while (size > 0) {
        if (!inPacket) {
            const int take = std::min(lengthSize - headerFill, size);
            std::memcpy(header + headerFill, data, size_t(take));
            headerFill += take;
            data += take;
            size -= take;
            if (headerFill < lengthSize)
                return;
            headerFill = 0;
            const uint32_t packetSize = qFromLittleEndian<uint32_t>(header);
            if (packetSize > maxPacketSize) {
                // No peer of ours sends this: the stream is foreign or broken beyond repair.
                resetReceive();
                if (dev)
                    dev->close();
                return;
            }
            inPacket = true;
            // Deciphered as it arrives; what is held grows only with the bytes that arrive.
            opener.start(int(packetSize), getCryptKey());
            progressTotal = packetSize;
            progressReceived = 0;
            progressActive = true;
        }
        const int take = std::min(opener.missing(), size);
        opener.feed(data, take);
        data += take;
        size -= take;
        progressReceived += take;
        if (opener.missing() > 0)
            return;
        inPacket = false;
        progressActive = false;
        PIByteArray plain;
        if (opener.finish(plain)) {
            packetReceived(plain);
            plain = PIByteArray();
            opener.delivered();
        }
    }
}

void PIStreamPacker::deviceOpenedOrClosed()
{
    resetReceive();
    sendBuffers.clear();
}

void PIStreamPacker::resetReceive()
{
    headerFill = 0;
    inPacket = false;
    opener.reset();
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
{}
