// Opens arbitrary bytes as a secret box whole and piece by piece as a socket would deliver them (the
// first byte chooses the piece size), with the same verdict and text as libsodium's one-call box; seals
// them on one core and in slices into exactly libsodium's box under the same nonce, and opens
// libsodium's box of them in pieces.
#include "PISecretBox.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace {

const int oneCore = 1 << 30;
const int sliced = 0;

PIByteArray key()
{
    static const PIByteArray k = PICrypt::hash("fuzz");
    return k;
}

// libsodium's box of text under the nonce at the front of box.
PIByteArray libsodiumBox(const PIByteArray& box, const PIByteArray& text)
{
    PIByteArray r = box.left(PICrypt::nonceSize);
    r.resize(PISecretBox::overhead + text.size());
    crypto_secretbox_easy(r.data() + PICrypt::nonceSize, text.constData(), size_t(text.size()), r.constData(),
                          key().constData());
    return r;
}

PIByteArray openInPieces(const PIByteArray& box, int piece, bool* ok)
{
    PISecretBox::Opener opener;
    opener.start(box.size(), key());
    for (int at = 0; at < box.size(); at += piece)
        opener.feed(box.constData() + at, std::min(piece, box.size() - at));
    PIByteArray plain;
    *ok = opener.finish(plain);
    return plain;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PIByteArray input(data, int(size));
    const int piece = size > 0 ? 1 + data[0] * 37 : 1;
    // Arbitrary bytes as a box: libsodium's verdict and text, whole and in pieces.
    PIByteArray whole = input;
    const bool opened = PISecretBox::open(whole, key());
    bool sodiumOpened = false;
    if (input.size() >= PISecretBox::overhead) {
        PIByteArray text(input.size() - PISecretBox::overhead);
        sodiumOpened =
            crypto_secretbox_open_easy(text.data(), input.constData() + PICrypt::nonceSize,
                                       size_t(input.size() - PICrypt::nonceSize), input.constData(), key().constData())
            == 0;
        check(!sodiumOpened || text == whole);
    }
    check(opened == sodiumOpened);
    bool openedInPieces = false;
    const PIByteArray byPieces = openInPieces(input, piece, &openedInPieces);
    check(openedInPieces == opened && (!opened || byPieces == whole));
    // The input as text: sealed into libsodium's box, and libsodium's box opened in pieces.
    for (int parallelFrom : {sliced, oneCore}) {
        const PIByteArray box = PISecretBox::seal(input, key(), 0, parallelFrom);
        check(box == libsodiumBox(box, input));
    }
    bool ok = false;
    check(openInPieces(libsodiumBox(PICrypt::generateRandomBuff(PICrypt::nonceSize), input), piece, &ok) == input
          && ok);
    // With a head taken from the input's front, the box holds head and rest as one text.
    const int headSize = int(std::min<size_t>(size, PISecretBox::headLimit));
    PISecretBox::NonceSequence nonces;
    PISecretBox::Buffers buffers;
    const PIByteArray box =
        PISecretBox::seal(nonces, input.constData(), headSize, input.mid(headSize), key(), 0, sliced, &buffers);
    check(box == libsodiumBox(box, input));
    return 0;
}
