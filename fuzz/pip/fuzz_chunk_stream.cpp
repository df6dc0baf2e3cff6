// Indexes arbitrary bytes as a chunk stream and reads every chunk it claims to have.
#include "PIChunkStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PIByteArray raw(data, int(size));
    PIChunkStream cs(raw);
    if (!cs.readAll())
        return 0;
    long total = 0;
    for (uint32_t id = 0; id < 64; ++id)
        total += cs.content(id).size();
    if (total > long(size))
        std::abort();
    return 0;
}
