#include "ZV_tcp.h"

#include "ZV_passphrases.h"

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
    ++sendCounter;
    PIByteArray frame;
    frame << magic << uint32_t(id) << sendCounter;
    frame.append(data);
    return PIStreamPacker::send(frame);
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
