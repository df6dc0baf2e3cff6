#pragma once

#include "PIByteArray.h"
#include "PICrypt.h"

// Secret boxes as PICrypt::crypt makes them (nonce, tag, XSalsa20-Poly1305 cipher text) for buffers of
// any size, sealed and opened without extra copies. From parallelFrom bytes on, the keystream is cut into
// slices that a small pool of workers runs on several cores; the bytes are the same as the one-core
// cipher's.
class PISecretBox {
public:
    static constexpr int overhead = PICrypt::nonceSize + PICrypt::tagSize;
    // Keystream bytes a worker enciphers at once; a multiple of the 64-byte keystream block.
    static constexpr int sliceSize = 128 * 1024;
    // The size from which several cores pay for their start.
    static constexpr int parallelThreshold = 4 * 1024 * 1024;

    // A box of data under key with a fresh nonce, placed after headroom bytes that are left to the caller
    // (uncleared); empty when the key is not PICrypt::keySize bytes.
    static PIByteArray seal(const PIByteArray& data, const PIByteArray& key, int headroom = 0,
                            int parallelFrom = parallelThreshold);
    // Opens box where it lies; on success box holds the plain text. False for a wrong key size, a box
    // shorter than overhead, or one that fails authentication; box then holds nothing of use.
    static bool open(PIByteArray& box, const PIByteArray& key, int parallelFrom = parallelThreshold);
};
