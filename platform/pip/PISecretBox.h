#pragma once

#include "PIByteArray.h"
#include "PICrypt.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// Secret boxes as PICrypt::crypt makes them (nonce, tag, XSalsa20-Poly1305 cipher text) for buffers of
// any size, sealed and opened without extra copies: libsodium's XSalsa20 keystream and OpenSSL's
// Poly1305, which give the same bytes as libsodium's one-call box at several times the authenticator's
// speed. Sealing from parallelFrom bytes of text on, the keystream is cut into slices that a small pool
// of workers runs on several cores while the authenticator reads the cipher text in order.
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

    // Storage for the boxes of one sender, used again once nobody else holds it (the device wrote the
    // packet out), so that a packet costs no fresh memory, whose every page faults on its first touch.
    // It keeps a reference to every box on its way out, which costs nothing while the device holds it:
    // a connection keeps at most what it last had on its way out. A kept buffer serves sizes from half
    // its capacity up only; one that nobody holds and that does not fit the box taken is let go. Boxes
    // below pooledFrom come from the allocator, which serves small blocks again without faults. Safe
    // from any thread.
    class Buffers {
    public:
        static constexpr int pooledFrom = 16 * 1024;

        // size bytes that nobody else holds, their contents undefined: a kept buffer when one is free
        // and fits, else a fresh one.
        PIByteArray take(int size);
        // Keeps buffer, whole as take() gave it, for a later take().
        void keep(const PIByteArray& buffer);
        // Lets go of every kept buffer.
        void clear();

    private:
        // Past it the oldest goes, so that packets queued by the thousand are not searched.
        static constexpr size_t keptLimit = 256;
        std::mutex m;
        std::deque<QByteArray> kept; // the oldest first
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
        // the bytes that arrive, never from boxSize alone; it goes into the last box's buffer when
        // nobody else holds that one and it fits.
        void start(int boxSize, const PIByteArray& key);
        // The next bytes of the box, at most missing() of them.
        void feed(const uint8_t* bytes, int size);
        int missing() const;
        // Once nothing is missing: true and the plain text when the box is authentic; false (plain left
        // alone) for a wrong key size, a box shorter than overhead or one that fails authentication.
        // plain shares the opener's buffer until delivered() is called.
        bool finish(PIByteArray& plain);
        // The plain text that finish() gave has been handed on and the caller let go of its own copy:
        // when nobody kept it, its buffer serves the next box; otherwise it belongs to those who kept
        // it, and the opener lets go of it, so that their writes into it never copy it.
        void delivered();
        // Forgets the box under way, wipes its keys and lets go of the buffer.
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
    // nonces: the head is joined to the data in the box, not copied in front of it first. With buffers,
    // the box is sealed into one of them; the caller gives it back with Buffers::keep once it has
    // written the headroom.
    static PIByteArray seal(NonceSequence& nonces, const uint8_t* head, int headSize, const PIByteArray& data,
                            const PIByteArray& key, int headroom = 0, int parallelFrom = parallelThreshold,
                            Buffers* buffers = nullptr);
    // Opens box; on success box holds the plain text. False for a wrong key size, a box shorter than
    // overhead, or one that fails authentication; box is then left as it was.
    static bool open(PIByteArray& box, const PIByteArray& key);
};
