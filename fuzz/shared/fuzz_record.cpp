// Feeds arbitrary bytes to one wire-record reader (RECORD). A record that reads must write and read back
// to the same encoding; nothing may crash, hang or allocate from a length in the data.
#include "ZV_structs.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PIByteArray in(data, int(size));
    RECORD record;
    in >> record;
    if (in.readStatus() != PIByteArray::ReadOk)
        return 0;
    PIByteArray once;
    once << record;
    RECORD again;
    PIByteArray copy = once;
    copy >> again;
    PIByteArray twice;
    twice << again;
    if (copy.readStatus() != PIByteArray::ReadOk || once != twice)
        std::abort();
    return 0;
}
