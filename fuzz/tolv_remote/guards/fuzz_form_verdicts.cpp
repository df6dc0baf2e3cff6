// Feeds the reader of the kept form verdicts whatever their file may decipher to: the bytes as they come, and
// (for an odd first byte) the rest behind the header this build writes, so that the count and the digests
// are read too. A set that reads stays within its bound and writes back to bytes that read to the same set.
#include "ZV_form_verdicts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    if (data[0] & 1) {
        // An empty set is the header and a count of none.
        bytes.prepend(FormVerdicts().encode().chopped(1));
    }
    const FormVerdicts read = FormVerdicts::decode(bytes);
    if (read.count() > FormVerdicts::maxCount)
        std::abort();
    const QByteArray written = read.encode();
    if (written.size() > FormVerdicts::maxEncodedSize || FormVerdicts::decode(written).encode() != written)
        std::abort();
    return 0;
}
