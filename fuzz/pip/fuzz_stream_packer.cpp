// Feeds arbitrary bytes, cut into pieces of a size the input chooses, to a stream packer; the input may
// also open with one genuine frame so that the paths after deciphering are reached.
#include "PICrypt.h"
#include "PIIODevice.h"
#include "PIStreamPacker.h"

#include <cstdlib>

namespace {

class NullDevice : public PIIODevice {
public:
    int write(const PIByteArray& data) override { return data.size(); }
    // A closed connection delivers nothing more.
    void feed(const uint8_t* data, int size)
    {
        if (closes == 0)
            threadedReadEvent(data, size);
    }
    int closes = 0;

protected:
    PIString fullPathPrefix() const override { return "null"; }
    bool closeDevice() override
    {
        ++closes;
        return true;
    }
};

class CountingPacker : public PIStreamPacker {
public:
    explicit CountingPacker(PIIODevice* d) : PIStreamPacker(d) { setCryptKey(createCryptKey("fuzz")); }
    long delivered = 0;

protected:
    void packetReceived(PIByteArray data) override { delivered += data.size(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int piece = data[0] ? data[0] : 1;
    const bool genuineFirst = data[1] & 1;
    PIByteArray stream;
    if (genuineFirst) {
        const int plainSize = (data[1] >> 1) % int(size);
        const PIByteArray cipher = PICrypt::crypt(PIByteArray(data + 2, std::min(plainSize, int(size) - 2)),
                                                  PIEthUtilBase::createCryptKey("fuzz"));
        stream << uint32_t(cipher.size());
        stream.append(cipher);
    }
    stream.append(data + 2, int(size) - 2);

    NullDevice device;
    CountingPacker packer(&device);
    for (int at = 0; at < stream.size(); at += piece)
        device.feed(stream.data() + at, std::min(piece, stream.size() - at));
    // Nothing is held or delivered beyond what arrived.
    if (packer.progressReceive().received > stream.size() || packer.delivered > stream.size())
        std::abort();
    return 0;
}
