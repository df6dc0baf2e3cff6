// Opens arbitrary bytes as a secret box on one core, in slices, and piece by piece as a socket would
// deliver them (the first byte chooses the piece size), and seals them both ways: every way must always
// agree, whatever the size.
#include "PISecretBox.h"

#include <algorithm>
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
    const int piece = size > 0 ? 1 + data[0] * 37 : 1;
    for (int parallelFrom : {oneCore, sliced}) {
        PISecretBox::Opener opener;
        opener.start(input.size(), key, parallelFrom);
        for (int at = 0; at < input.size(); at += piece)
            opener.feed(input.constData() + at, std::min(piece, input.size() - at));
        PIByteArray byPieces;
        if (opener.finish(byPieces) != openedByOneCore || (openedByOneCore && byPieces != byOneCore))
            std::abort();
    }
    PIByteArray box = PISecretBox::seal(input, key, 0, sliced);
    if (!PISecretBox::open(box, key, oneCore) || box != input)
        std::abort();
    box = PISecretBox::seal(input, key, 0, oneCore);
    if (!PISecretBox::open(box, key, sliced) || box != input)
        std::abort();
    // With a head taken from the input's front, the box holds head and rest as one text.
    const int headSize = int(std::min<size_t>(size, PISecretBox::headLimit));
    PISecretBox::NonceSequence nonces;
    box = PISecretBox::seal(nonces, input.constData(), headSize, input.mid(headSize), key, 0, sliced);
    if (!PISecretBox::open(box, key, oneCore) || box != input)
        std::abort();
    return 0;
}
