// Reads arbitrary bytes as a deciphered discovery datagram.
#include "ZV_multicast.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZVMulticast transport(true);
    static long lastSize = -1;
    static PIObject owner;
    // The subscription is made once, on the first input, and the static transport and owner
    // outlive every call, so each later input reuses the same connection.
    static const bool subscribed = [] {
        piConnectU(transport.receiveEventZV, &owner, [](const PIByteArray& p, uint) { lastSize = p.size(); });
        return true;
    }();
    (void)subscribed;
    // Reset per input, so an input that raises no event keeps -1 and skips the size check.
    lastSize = -1;
    transport.received(PIByteArray(data, int(size)));
    if (lastSize >= 0 && lastSize != long(size) - ZVMulticast::prefixSize)
        std::abort();
    return 0;
}
