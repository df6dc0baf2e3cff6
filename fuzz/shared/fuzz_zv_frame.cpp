// Reads arbitrary bytes as a deciphered session frame.
#include "ZV_tcp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZVTCP layer;
    static long lastSize = -1;
    static PIObject owner;
    // Connected once for the whole run; the static layer and owner outlive every input.
    static const bool subscribed = [] {
        piConnectU(layer.packetReceivedZV, &owner, [](const PIByteArray& p) { lastSize = p.size(); });
        return true;
    }();
    (void)subscribed;
    // Odd sizes run with strictCheck on and even sizes with it off, so both modes are reached.
    layer.strictCheck = size % 2;
    lastSize = -1;
    layer.packetReceived(PIByteArray(data, int(size)));
    // A delivered packet is the frame less its header: a 100-byte input must give 100 - headerSize
    // bytes.
    if (lastSize >= 0 && lastSize != long(size) - ZVTCP::headerSize)
        std::abort();
    return 0;
}
