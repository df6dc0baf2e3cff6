// A full path comes from a file or a user: creating and configuring a device from any text must neither
// fail nor loop, and the full path the device writes must read back to the same device.
#include "PICout.h"
#include "PIGPIO.h"
#include "gserial.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The host's pins are not the fuzzer's to drive.
class NoPins : public PIGPIO::Driver {
public:
    bool initPin(int, PIGPIO::Direction) override { return true; }
    bool pinSet(int, bool) override { return true; }
    bool pinGet(int) override { return false; }
};

void checkRoundTrip(const PIIODevice& device)
{
    const PIString written = device.constructFullPath();
    PIGSerial again;
    again.configureFromFullPath(written);
    if (again.constructFullPath() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        piDebug = false;
        PIGPIO::instance()->setDriver(std::make_unique<NoPins>());
        return true;
    }();
    (void)quiet;
    const PIString text = PIString::fromUTF8(reinterpret_cast<const char*>(data), int(size));

    // As the fields of a serial device's full path.
    std::unique_ptr<PIIODevice> device(PIIODevice::createFromFullPath("gser://" + text));
    if (!dynamic_cast<PIGSerial*>(device.get()))
        std::abort();
    checkRoundTrip(*device);

    // As a whole full path: only the serial device's prefix makes one here.
    std::unique_ptr<PIIODevice> any(PIIODevice::createFromFullPath(text));
    if (any) {
        if (!text.startsWith("gser://") || !dynamic_cast<PIGSerial*>(any.get()))
            std::abort();
        checkRoundTrip(*any);
    }
    return 0;
}
