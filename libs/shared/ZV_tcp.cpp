/*
 * Puts a 10-byte header (magic, sender identifier, running counter) in front of each outgoing
 * packet and sends it through the packer keyed with the session pass phrase. On receipt it reads
 * that header back, checks it and hands only the rest to packetReceivedZV.
 */
#include "ZV_tcp.h"

#include "ZV_passphrases.h"

#include <QtEndian>

ZVTCP::ZVTCP(PIIODevice* device) : PIStreamPacker(device)
{
    setCryptKey(createCryptKey(sessionPassPhrase()));
}

ZVTCP::~ZVTCP()
{
    disconnectAll();
}

bool ZVTCP::send(const PIByteArray& data)
{
    if (data.isEmpty())
        return false;
    // Raised before use, so the first frame carries 1, which is the one a fresh receiver with
    // receiveCounter 0 accepts under the strict check.
    ++sendCounter;
    // The header is joined to the packet inside the box: the packet itself is never copied behind it.
    uint8_t header[headerSize];
    qToLittleEndian(magic, header);
    qToLittleEndian(uint32_t(id), header + 2);
    qToLittleEndian(sendCounter, header + 6);
    return PIStreamPacker::send(header, headerSize, data);
}

void ZVTCP::packetReceived(PIByteArray data)
{
    if (data.size() < headerSize)
        return;
    uint16_t m = 0;
    uint32_t sender = 0;
    uint32_t counter = 0;
    data >> m >> sender >> counter;
    lastSenderID = sender;
    if (m != magic)
        return;
    if (strictCheck && (sender != id || counter != receiveCounter + 1)) {
        checkFailed = 1;
        return;
    }
    receiveCounter = counter;
    packetReceivedZV(data);
}
