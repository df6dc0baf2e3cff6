// Feeds the bounded inflate of a received form every body a server may send. What it accepts must be what
// qUncompress gives for the same bytes, and never more than the limit.
#include "ZV_uncompress.h"

#include <cstdlib>

namespace {

constexpr int limit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    UncompressResult result = UncompressResult::Corrupt;
    const QByteArray form = boundedUncompress(body, limit, &result);
    if (form.size() > limit || (result != UncompressResult::Ok && !form.isEmpty()))
        std::abort();
    // qUncompress trusts the length field; ask it only where that field stays within the limit.
    if (result == UncompressResult::Ok && form != qUncompress(body))
        std::abort();
    return 0;
}
