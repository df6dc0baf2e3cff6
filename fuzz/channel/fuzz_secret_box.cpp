// Opens arbitrary bytes as a secret box on one core and in slices, and seals them both ways: the two
// ways must always agree, whatever the size.
#include "PISecretBox.h"

#include <cstdlib>

namespace {

const int oneCore = 1 << 30;
const int sliced = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PIByteArray key = PICrypt::hash("fuzz");
    const PIByteArray input(data, int(size));
    PIByteArray byOneCore = input;
    PIByteArray bySlices = input;
    const bool openedByOneCore = PISecretBox::open(byOneCore, key, oneCore);
    const bool openedBySlices = PISecretBox::open(bySlices, key, sliced);
    if (openedByOneCore != openedBySlices || (openedByOneCore && byOneCore != bySlices))
        std::abort();
    PIByteArray box = PISecretBox::seal(input, key, 0, sliced);
    if (!PISecretBox::open(box, key, oneCore) || box != input)
        std::abort();
    box = PISecretBox::seal(input, key, 0, oneCore);
    if (!PISecretBox::open(box, key, sliced) || box != input)
        std::abort();
    return 0;
}
