// Feeds received packets to the message connection's reader. A packet that reads as a message must write
// back to a packet that reads as the same message; one that does not must leave the target alone.
#include "RemoteClientMessages.h"
#include "ZV_wire.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool same(const PacketMessage& a, const PacketMessage& b)
{
    return a.type == b.type && a.text == b.text && a.dateTime == b.dateTime;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PIByteArray packet;
    packet.append(data, int(size));
    const PacketMessage sentinel(5, "sentinel");
    PacketMessage message = sentinel;
    if (!RemoteClientMessages::readMessage(packet, message)) {
        check(same(message, sentinel));
        return 0;
    }
    PIByteArray again;
    again << int32_t(TypeMessage) << message;
    PacketMessage reread = sentinel;
    check(RemoteClientMessages::readMessage(again, reread));
    check(same(reread, message));
    // What the notifications get.
    (void)QString::fromUtf8(message.text.toUTF8().toQByteArray());
    return 0;
}
