// Opens arbitrary bytes as a secret box whole and piece by piece as a socket would deliver them (the
// first byte chooses the piece size), and seals them on one core and in slices: every way must agree,
// whatever the size.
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
    PIByteArray whole = input;
    const bool opened = PISecretBox::open(whole, key);
    const int piece = size > 0 ? 1 + data[0] * 37 : 1;
    PISecretBox::Opener opener;
    opener.start(input.size(), key);
    for (int at = 0; at < input.size(); at += piece)
        opener.feed(input.constData() + at, std::min(piece, input.size() - at));
    PIByteArray byPieces;
    if (opener.finish(byPieces) != opened || (opened && byPieces != whole))
        std::abort();
    PIByteArray box = PISecretBox::seal(input, key, 0, sliced);
    if (!PISecretBox::open(box, key) || box != input)
        std::abort();
    box = PISecretBox::seal(input, key, 0, oneCore);
    if (!PISecretBox::open(box, key) || box != input)
        std::abort();
    // With a head taken from the input's front, the box holds head and rest as one text.
    const int headSize = int(std::min<size_t>(size, PISecretBox::headLimit));
    PISecretBox::NonceSequence nonces;
    box = PISecretBox::seal(nonces, input.constData(), headSize, input.mid(headSize), key, 0, sliced);
    if (!PISecretBox::open(box, key) || box != input)
        std::abort();
    return 0;
}
