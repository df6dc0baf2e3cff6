#include "PISecretBox.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The keystream is seekable by its 64-byte block counter, so slices of it are computed apart, while the
// authenticator runs over the cipher text in order. The first half of keystream block 0 keys the
// authenticator; text byte i is enciphered with keystream byte authKeySize + i.
constexpr int blockSize = 64;
constexpr int authKeySize = 32;
constexpr int maxCipherThreads = 4;
// Bytes enciphered and authenticated in turns on one core: small enough to stay in the first-level cache.
constexpr size_t chunkSize = 16 * 1024;

static_assert(PISecretBox::sliceSize % blockSize == 0, "slices start on keystream block borders");
static_assert(PISecretBox::headLimit <= authKeySize, "a head fits in the rest of keystream block 0");

int cipherThreads()
{
    static const int n = std::max(1, std::min<int>(maxCipherThreads, int(std::thread::hardware_concurrency())));
    return n;
}

// Workers that run slices of cipher work for every box of the process; started on first use, because
// starting a thread per packet costs more than the slice it would run.
class CipherPool {
public:
    // The slices of one box. The caller submits them at once and may wait for one in particular: while
    // it waits it runs queued slices of its own batch, so a batch finishes even while the workers serve
    // others.
    class Batch {
    public:
        Batch(size_t count, std::function<void(size_t)> task) : task(std::move(task)), done(count, 0) {}

    private:
        friend class CipherPool;
        std::function<void(size_t)> task;
        std::vector<char> done;
        size_t pending = 0;
        bool waiting = false; // the caller sleeps until a slice of this batch is done
    };

    static CipherPool& instance()
    {
        static CipherPool pool;
        return pool;
    }

    void submitAll(Batch& batch)
    {
        const size_t count = batch.done.size();
        {
            std::lock_guard<std::mutex> guard(m);
            batch.pending += count;
            for (size_t i = 0; i < count; ++i)
                queue.push_back({&batch, i});
        }
        // The caller takes a share itself: wake no more workers than there are slices left for them.
        if (count > 2)
            work.notify_all();
        else if (count == 2)
            work.notify_one();
    }

    void waitFor(Batch& batch, size_t index)
    {
        helpUntil(batch, [&] { return batch.done[index] != 0; });
    }

    void waitAll(Batch& batch)
    {
        helpUntil(batch, [&] { return batch.pending == 0; });
    }

private:
    struct Slice {
        Batch* batch;
        size_t index;
    };

    CipherPool()
    {
        for (int i = 1; i < cipherThreads(); ++i)
            workers.emplace_back(&CipherPool::serve, this);
    }
    ~CipherPool()
    {
        {
            std::lock_guard<std::mutex> guard(m);
            quitting = true;
        }
        work.notify_all();
        for (auto& t : workers)
            t.join();
    }

    template <typename Done>
    void helpUntil(Batch& batch, Done isDone)
    {
        std::unique_lock<std::mutex> guard(m);
        while (!isDone()) {
            auto own = std::find_if(queue.begin(), queue.end(), [&](const Slice& s) { return s.batch == &batch; });
            if (own == queue.end()) {
                batch.waiting = true;
                finished.wait(guard);
                batch.waiting = false;
                continue;
            }
            const Slice s = *own;
            queue.erase(own);
            guard.unlock();
            s.batch->task(s.index);
            guard.lock();
            s.batch->done[s.index] = 1;
            --s.batch->pending;
        }
    }

    void serve()
    {
        std::unique_lock<std::mutex> guard(m);
        for (;;) {
            work.wait(guard, [this] { return quitting || !queue.empty(); });
            if (queue.empty())
                return;
            const Slice s = queue.front();
            queue.pop_front();
            guard.unlock();
            s.batch->task(s.index);
            guard.lock();
            s.batch->done[s.index] = 1;
            --s.batch->pending;
            if (s.batch->waiting)
                finished.notify_all();
        }
    }

    std::mutex m;
    std::condition_variable work;
    std::condition_variable finished;
    std::deque<Slice> queue;
    bool quitting = false;
    std::vector<std::thread> workers;
};

// The keystream of one box: the subkey that the nonce's first 16 bytes give, and block 0, kept for the
// authenticator's key and the first text bytes. Wiped when it goes.
class Keystream {
public:
    Keystream() = default;
    Keystream(const Keystream&) = delete;
    Keystream& operator=(const Keystream&) = delete;
    ~Keystream() { wipe(); }

    void start(const uint8_t* nonce, const uint8_t* key)
    {
        crypto_core_hsalsa20(subkey, nonce, key, nullptr);
        std::memcpy(streamNonce, nonce + 16, sizeof streamNonce);
        std::memset(block0, 0, sizeof block0);
        crypto_stream_salsa20_xor_ic(block0, block0, sizeof block0, streamNonce, 0, subkey);
    }
    void wipe()
    {
        sodium_memzero(subkey, sizeof subkey);
        sodium_memzero(block0, sizeof block0);
    }
    const uint8_t* authKey() const { return block0; }

    // out = in enciphered as text bytes [at, at + size); out may be in, or lie elsewhere.
    void apply(uint8_t* out, const uint8_t* in, size_t size, size_t at) const
    {
        size_t position = at + authKeySize;
        const size_t into = position % blockSize;
        if (into != 0 && size > 0) {
            // A piece that starts inside a block takes that block whole and uses its tail.
            const size_t n = std::min(size, size_t(blockSize) - into);
            uint8_t block[blockSize];
            const uint8_t* k = block0;
            if (position >= size_t(blockSize)) {
                std::memset(block, 0, sizeof block);
                crypto_stream_salsa20_xor_ic(block, block, sizeof block, streamNonce, position / blockSize, subkey);
                k = block;
            }
            for (size_t i = 0; i < n; ++i)
                out[i] = in[i] ^ k[into + i];
            sodium_memzero(block, sizeof block);
            out += n;
            in += n;
            size -= n;
            position += n;
        }
        if (size > 0)
            crypto_stream_salsa20_xor_ic(out, in, size, streamNonce, position / blockSize, subkey);
    }

private:
    uint8_t subkey[32];
    uint8_t streamNonce[8];
    uint8_t block0[blockSize];
};

// OpenSSL's Poly1305, fetched once for the process.
EVP_MAC* poly1305()
{
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "POLY1305", nullptr);
    return mac;
}

// The one-time authenticator of a box, keyed anew for every box. A step that fails (no Poly1305 in the
// OpenSSL found, no memory) reports it, and the box is then neither sealed nor opened.
class Authenticator {
public:
    Authenticator() : ctx(poly1305() ? EVP_MAC_CTX_new(poly1305()) : nullptr) {}
    Authenticator(const Authenticator&) = delete;
    Authenticator& operator=(const Authenticator&) = delete;
    // Freeing the context clears its state.
    ~Authenticator() { EVP_MAC_CTX_free(ctx); }

    bool start(const uint8_t* key)
    {
        running = ctx && EVP_MAC_init(ctx, key, authKeySize, nullptr) == 1;
        return running;
    }
    bool update(const uint8_t* bytes, size_t size) { return running && EVP_MAC_update(ctx, bytes, size) == 1; }
    // Finishing clears the state, whether the tag is wanted or not.
    bool finish(uint8_t* tag)
    {
        if (!running)
            return false;
        running = false;
        size_t n = 0;
        return EVP_MAC_final(ctx, tag, &n, PICrypt::tagSize) == 1 && n == size_t(PICrypt::tagSize);
    }
    void wipe()
    {
        uint8_t unused[PICrypt::tagSize];
        finish(unused);
    }

private:
    EVP_MAC_CTX* const ctx;
    bool running = false;
};

// The length of the chunk of text from byte at on, left bytes remaining: it ends on a keystream block
// border, so that the next chunk starts on one and needs no block of its own for its first bytes.
size_t chunkAt(size_t at, size_t left)
{
    return std::min(left, chunkSize - (at + authKeySize) % blockSize);
}

// Text bytes [0, size) in slices for the workers.
struct Slicing {
    explicit Slicing(size_t size) : size(size) {}
    size_t count() const { return (size + sliceBytes - 1) / sliceBytes; }
    size_t from(size_t i) const { return i * sliceBytes; }
    size_t length(size_t i) const { return std::min(sliceBytes, size - i * sliceBytes); }

    static constexpr size_t sliceBytes = PISecretBox::sliceSize;
    size_t size;
};

// Seals head and data into box, whose nonce is in place: tag and cipher text follow it. False when the
// authenticator failed.
bool sealInto(uint8_t* box, const uint8_t* head, size_t headSize, const uint8_t* data, size_t size, const uint8_t* key,
              bool sliced)
{
    // One per thread that seals, kept for its life: a context costs an allocation and a look-up.
    thread_local Authenticator auth;
    uint8_t* tag = box + PICrypt::nonceSize;
    uint8_t* cipher = tag + PICrypt::tagSize;
    Keystream stream;
    stream.start(box, key);
    bool ok = auth.start(stream.authKey());
    stream.apply(cipher, head, headSize, 0);
    ok = auth.update(cipher, headSize) && ok;
    uint8_t* text = cipher + headSize;
    if (!sliced || size <= Slicing::sliceBytes) {
        // Chunk by chunk, so that the authenticator reads what the keystream just wrote from the cache.
        for (size_t at = 0; at < size;) {
            const size_t n = chunkAt(headSize + at, size - at);
            stream.apply(text + at, data + at, n, headSize + at);
            ok = auth.update(text + at, n) && ok;
            at += n;
        }
    } else {
        // The workers encipher the slices; the authenticator follows them here, in order.
        const Slicing slicing(size);
        CipherPool::Batch batch(slicing.count(), [&](size_t i) {
            stream.apply(text + slicing.from(i), data + slicing.from(i), slicing.length(i), headSize + slicing.from(i));
        });
        CipherPool& pool = CipherPool::instance();
        pool.submitAll(batch);
        for (size_t i = 0; i < slicing.count(); ++i) {
            pool.waitFor(batch, i);
            ok = auth.update(text + slicing.from(i), slicing.length(i)) && ok;
        }
        pool.waitAll(batch);
    }
    return auth.finish(tag) && ok;
}

// size bytes of fresh memory, not cleared: every byte after the headroom is written by the sealing.
PIByteArray freshBuffer(int size)
{
    return PIByteArray::fromQByteArray(QByteArray(size, Qt::Uninitialized));
}

// A buffer that nobody else holds, of a capacity worth using for size bytes: a buffer much larger than
// the packets it serves would stay held for nothing.
bool fitsForReuse(const QByteArray& buffer, int size)
{
    return buffer.isDetached() && size <= buffer.capacity() && buffer.capacity() / 2 <= size;
}

// buffer, kept whole, at size bytes without moving it.
void resizeInPlace(QByteArray& buffer, int size)
{
    // Reserving its own capacity keeps a shrinking resize from giving memory back.
    buffer.reserve(buffer.capacity());
    buffer.resize(size);
}

} // namespace

PISecretBox::NonceSequence::NonceSequence()
{
    // Through PICrypt, which readies the library's random source.
    std::memcpy(prefix, PICrypt::generateRandomBuff(sizeof prefix).constData(), sizeof prefix);
}

void PISecretBox::NonceSequence::next(uint8_t* nonce)
{
    std::memcpy(nonce, prefix, sizeof prefix);
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < 8; ++i)
        nonce[sizeof prefix + i] = uint8_t(n >> (8 * i));
}

PIByteArray PISecretBox::Buffers::take(int size)
{
    if (size < pooledFrom)
        return freshBuffer(size);
    QByteArray buffer;
    {
        std::lock_guard<std::mutex> guard(m);
        // The oldest are the likeliest to be written out already.
        for (auto it = kept.begin(); it != kept.end();) {
            if (!it->isDetached()) {
                ++it;
            } else if (!fitsForReuse(*it, size)) {
                it = kept.erase(it);
            } else if (buffer.isNull()) {
                buffer = std::move(*it);
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (buffer.isNull())
        return freshBuffer(size);
    resizeInPlace(buffer, size);
    return PIByteArray::fromQByteArray(buffer);
}

void PISecretBox::Buffers::keep(const PIByteArray& buffer)
{
    if (buffer.size() < pooledFrom)
        return;
    const QByteArray b = buffer.toQByteArray();
    std::lock_guard<std::mutex> guard(m);
    kept.push_back(b);
    if (kept.size() > keptLimit)
        kept.pop_front();
}

void PISecretBox::Buffers::clear()
{
    std::lock_guard<std::mutex> guard(m);
    kept.clear();
}

struct PISecretBox::Opener::State {
    int boxSize = 0;
    int taken = 0; // bytes of the box fed so far
    bool usable = false; // a key of the right size and a box long enough to hold nonce and tag
    bool authFailed = false;
    uint8_t key[PICrypt::keySize];
    uint8_t nonceAndTag[overhead];
    Keystream stream;
    Authenticator auth;
    QByteArray text; // deciphered so far, or the last box's text

    int textSize() const { return boxSize - overhead; }

    void clear()
    {
        stream.wipe();
        auth.wipe();
        sodium_memzero(key, sizeof key);
        boxSize = 0;
        taken = 0;
        usable = false;
        authFailed = false;
    }

    // Room for size more text bytes: the buffer grows with what arrived, at most to the text's size.
    uint8_t* grow(int size)
    {
        const int had = text.size();
        const int needed = had + size;
        if (needed > text.capacity()) {
            const long long initial = 256 * 1024;
            text.reserve(
                int(std::min<long long>(textSize(), std::max({(long long)needed, 2LL * text.capacity(), initial}))));
        }
        text.resize(needed);
        return reinterpret_cast<uint8_t*>(text.data()) + had;
    }

    // On one core, chunk by chunk out of the arriving bytes: the authenticator is sequential, so workers
    // could only take the keystream, and handing it over costs more than it saves.
    void decipher(const uint8_t* cipher, int size)
    {
        const size_t at = size_t(text.size());
        uint8_t* out = grow(size);
        for (size_t done = 0; done < size_t(size);) {
            const size_t n = chunkAt(at + done, size_t(size) - done);
            authFailed = !auth.update(cipher + done, n) || authFailed;
            stream.apply(out + done, cipher + done, n, at + done);
            done += n;
        }
    }
};

PISecretBox::Opener::Opener() : d(new State)
{}

PISecretBox::Opener::~Opener()
{
    reset();
}

void PISecretBox::Opener::start(int boxSize, const PIByteArray& key)
{
    d->clear();
    d->boxSize = std::max(boxSize, 0);
    d->usable = key.size() == PICrypt::keySize && d->boxSize >= overhead;
    if (!d->usable)
        return;
    std::memcpy(d->key, key.constData(), sizeof d->key);
    if (fitsForReuse(d->text, d->textSize()))
        resizeInPlace(d->text, 0);
    else
        d->text = QByteArray();
}

void PISecretBox::Opener::feed(const uint8_t* bytes, int size)
{
    size = std::min(size, missing());
    if (size <= 0)
        return;
    const int before = d->taken;
    d->taken += size;
    if (!d->usable)
        return;
    if (before < overhead) {
        const int n = std::min(size, overhead - before);
        std::memcpy(d->nonceAndTag + before, bytes, size_t(n));
        bytes += n;
        size -= n;
        if (before + n < overhead)
            return;
        d->stream.start(d->nonceAndTag, d->key);
        d->authFailed = !d->auth.start(d->stream.authKey());
    }
    if (size > 0)
        d->decipher(bytes, size);
}

int PISecretBox::Opener::missing() const
{
    return d->boxSize - d->taken;
}

bool PISecretBox::Opener::finish(PIByteArray& plain)
{
    bool authentic = false;
    if (d->usable && missing() == 0) {
        uint8_t computed[PICrypt::tagSize];
        authentic = d->auth.finish(computed) && !d->authFailed
            && sodium_memcmp(computed, d->nonceAndTag + PICrypt::nonceSize, sizeof computed) == 0;
    }
    if (authentic)
        plain = PIByteArray::fromQByteArray(d->text);
    else
        d->text = QByteArray(); // a box that failed leaves no deciphered bytes behind
    d->clear();
    return authentic;
}

void PISecretBox::Opener::delivered()
{
    if (!d->text.isDetached())
        d->text = QByteArray();
}

void PISecretBox::Opener::reset()
{
    d->clear();
    d->text = QByteArray();
}

PIByteArray PISecretBox::seal(const PIByteArray& data, const PIByteArray& key, int headroom, int parallelFrom)
{
    if (key.size() != PICrypt::keySize || headroom < 0)
        return PIByteArray();
    PIByteArray r = freshBuffer(headroom + overhead + data.size());
    uint8_t* box = r.data() + headroom;
    std::memcpy(box, PICrypt::generateRandomBuff(PICrypt::nonceSize).constData(), PICrypt::nonceSize);
    if (!sealInto(box, nullptr, 0, data.constData(), size_t(data.size()), key.constData(), data.size() >= parallelFrom))
        return PIByteArray();
    return r;
}

PIByteArray PISecretBox::seal(NonceSequence& nonces, const uint8_t* head, int headSize, const PIByteArray& data,
                              const PIByteArray& key, int headroom, int parallelFrom, Buffers* buffers)
{
    if (key.size() != PICrypt::keySize || headroom < 0 || headSize < 0 || headSize > headLimit)
        return PIByteArray();
    const int size = headroom + overhead + headSize + data.size();
    PIByteArray r = buffers ? buffers->take(size) : freshBuffer(size);
    uint8_t* box = r.data() + headroom;
    nonces.next(box);
    if (!sealInto(box, head, size_t(headSize), data.constData(), size_t(data.size()), key.constData(),
                  headSize + data.size() >= parallelFrom))
        return PIByteArray();
    return r;
}

bool PISecretBox::open(PIByteArray& box, const PIByteArray& key)
{
    Opener opener;
    opener.start(box.size(), key);
    opener.feed(box.constData(), box.size());
    return opener.finish(box);
}
