#pragma once

#include "PIByteArray.h"
#include "PICrypt.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Secret boxes as PICrypt::crypt makes them (nonce, tag, XSalsa20-Poly1305 cipher text) for buffers of
// any size, sealed and opened without extra copies. Sealing from parallelFrom bytes of text on, the
// keystream is cut into slices that a small pool of workers runs on several cores while the
// authenticator reads the cipher text in order; the bytes are the same as the one-core cipher's.
class PISecretBox {
public:
    static constexpr int overhead = PICrypt::nonceSize + PICrypt::tagSize;
    // Text bytes a worker enciphers at once.
    static constexpr int sliceSize = 64 * 1024;
    // The text size from which several cores pay for handing slices over when sealing. The
    // authenticator reads the text in order on one core whatever the workers do, so below it the slices
    // save little time and cost more processor time than they save.
    static constexpr int parallelThreshold = 16 * 1024 * 1024;
    // The longest head that seal() puts in front of the data.
    static constexpr int headLimit = 32;

    // Nonces for the boxes of one sender: a random prefix drawn once and a 64-bit counter after it, so
    // that no two boxes share a nonce and sealing a box costs no call to the random source. Safe from
    // any thread.
    class NonceSequence {
    public:
        NonceSequence();
        // Writes the next nonce (PICrypt::nonceSize bytes).
        void next(uint8_t* nonce);

    private:
        uint8_t prefix[PICrypt::nonceSize - 8];
        std::atomic<uint64_t> counter{0};
    };

    // Opens one box while its bytes arrive: each piece is authenticated and deciphered into the plain
    // text as it comes, and the plain text is handed out only once the whole box proved authentic.
    class Opener {
    public:
        Opener();
        ~Opener();
        Opener(const Opener&) = delete;
        Opener& operator=(const Opener&) = delete;

        // Expects a box of boxSize bytes under key (nonce, tag, cipher text). The plain text grows with
        // the bytes that arrive, never from boxSize alone.
        void start(int boxSize, const PIByteArray& key);
        // The next bytes of the box, at most missing() of them.
        void feed(const uint8_t* bytes, int size);
        int missing() const;
        // Once nothing is missing: true and the plain text when the box is authentic; false (plain left
        // alone) for a wrong key size, a box shorter than overhead or one that fails authentication.
        bool finish(PIByteArray& plain);
        // Forgets the box under way and wipes its keys.
        void reset();

    private:
        struct State;
        const std::unique_ptr<State> d;
    };

    // A box of data under key with a fresh random nonce, placed after headroom bytes that are left to the
    // caller (uncleared); empty when the key is not PICrypt::keySize bytes.
    static PIByteArray seal(const PIByteArray& data, const PIByteArray& key, int headroom = 0,
                            int parallelFrom = parallelThreshold);
    // The same for the text head followed by data (headSize at most headLimit), under the next nonce of
    // nonces: the head is joined to the data in the box, not copied in front of it first.
    static PIByteArray seal(NonceSequence& nonces, const uint8_t* head, int headSize, const PIByteArray& data,
                            const PIByteArray& key, int headroom = 0, int parallelFrom = parallelThreshold);
    // Opens box; on success box holds the plain text. False for a wrong key size, a box shorter than
    // overhead, or one that fails authentication; box is then left as it was.
    static bool open(PIByteArray& box, const PIByteArray& key);
};
