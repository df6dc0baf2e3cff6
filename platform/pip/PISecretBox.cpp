#include "PISecretBox.h"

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
// authenticator runs over the cipher text in order. The first 32 message bytes use the second half of
// keystream block 0 (its first half keys the authenticator); slices start on block borders after them.
constexpr int firstBytes = 32;
constexpr int maxCipherThreads = 4;

static_assert(PISecretBox::sliceSize % 64 == 0, "slices start on keystream block borders");

int cipherThreads()
{
    static const int n = std::max(1, std::min<int>(maxCipherThreads, int(std::thread::hardware_concurrency())));
    return n;
}

// Workers that run slices of cipher work for every box of the process; started on first use, because
// starting a thread per packet costs more than the slice it would run.
class CipherPool {
public:
    // The slices of one box. The caller submits them and may wait for one in particular: while it waits
    // it runs queued slices of its own batch, so a batch finishes even while the workers serve others.
    class Batch {
    public:
        Batch(size_t count, std::function<void(size_t)> task) : task(std::move(task)), done(count, 0) {}

    private:
        friend class CipherPool;
        std::function<void(size_t)> task;
        std::vector<char> done;
        size_t pending = 0;
    };

    static CipherPool& instance()
    {
        static CipherPool pool;
        return pool;
    }

    void submit(Batch& batch, size_t index)
    {
        {
            std::lock_guard<std::mutex> guard(m);
            ++batch.pending;
            queue.push_back({&batch, index});
        }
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
                finished.wait(guard);
                continue;
            }
            const Slice s = *own;
            queue.erase(own);
            guard.unlock();
            runSlice(s);
            guard.lock();
        }
    }

    void serve()
    {
        for (;;) {
            Slice s{nullptr, 0};
            {
                std::unique_lock<std::mutex> guard(m);
                work.wait(guard, [this] { return quitting || !queue.empty(); });
                if (queue.empty())
                    return;
                s = queue.front();
                queue.pop_front();
            }
            runSlice(s);
        }
    }

    void runSlice(const Slice& s)
    {
        s.batch->task(s.index);
        {
            std::lock_guard<std::mutex> guard(m);
            s.batch->done[s.index] = 1;
            --s.batch->pending;
        }
        finished.notify_all();
    }

    std::mutex m;
    std::condition_variable work;
    std::condition_variable finished;
    std::deque<Slice> queue;
    bool quitting = false;
    std::vector<std::thread> workers;
};

// The message bytes [firstBytes, size) in slices of whole keystream blocks.
struct Slicing {
    explicit Slicing(size_t size) : rest(size > size_t(firstBytes) ? size - firstBytes : 0) {}
    size_t count() const { return (rest + sliceBytes - 1) / sliceBytes; }
    size_t from(size_t i) const { return firstBytes + i * sliceBytes; }
    size_t length(size_t i) const { return std::min(sliceBytes, rest - i * sliceBytes); }
    uint64_t block(size_t i) const { return uint64_t(1 + i * sliceBytes / 64); }

    static constexpr size_t sliceBytes = PISecretBox::sliceSize;
    size_t rest;
};

// The start shared by both directions of a box: the subkey, keystream block 0 applied to the first bytes
// of the input (its first half keys the authenticator, its second half covers those bytes), and the
// authenticator. Wiped when it goes.
struct BoxStart {
    BoxStart(const uint8_t* nonce, const uint8_t* key, const uint8_t* in, size_t size)
        : head(std::min(size, size_t(firstBytes)))
    {
        crypto_core_hsalsa20(subkey, nonce, key, nullptr);
        std::memset(block, 0, sizeof block);
        std::memcpy(block + firstBytes, in, head);
        crypto_stream_salsa20_xor(block, block, head + firstBytes, nonce + 16, subkey);
        crypto_onetimeauth_poly1305_init(&auth, block);
    }
    ~BoxStart()
    {
        sodium_memzero(subkey, sizeof subkey);
        sodium_memzero(block, sizeof block);
        sodium_memzero(&auth, sizeof auth);
    }
    BoxStart(const BoxStart&) = delete;
    BoxStart& operator=(const BoxStart&) = delete;

    // The first bytes after block 0 was applied to them.
    const uint8_t* headOut() const { return block + firstBytes; }

    const size_t head;
    uint8_t subkey[32];
    uint8_t block[64];
    crypto_onetimeauth_poly1305_state auth;
};

void sealSliced(uint8_t* nonce, const uint8_t* plain, size_t size, const uint8_t* key)
{
    uint8_t* tag = nonce + PICrypt::nonceSize;
    uint8_t* cipher = tag + PICrypt::tagSize;
    BoxStart box(nonce, key, plain, size);
    std::memcpy(cipher, box.headOut(), box.head);
    crypto_onetimeauth_poly1305_update(&box.auth, cipher, box.head);
    // The workers encipher the slices; the authenticator follows them here, in order.
    const Slicing slicing(size);
    CipherPool::Batch batch(slicing.count(), [&](size_t i) {
        crypto_stream_salsa20_xor_ic(cipher + slicing.from(i), plain + slicing.from(i), slicing.length(i), nonce + 16,
                                     slicing.block(i), box.subkey);
    });
    CipherPool& pool = CipherPool::instance();
    for (size_t i = 0; i < slicing.count(); ++i)
        pool.submit(batch, i);
    for (size_t i = 0; i < slicing.count(); ++i) {
        pool.waitFor(batch, i);
        crypto_onetimeauth_poly1305_update(&box.auth, cipher + slicing.from(i), slicing.length(i));
    }
    pool.waitAll(batch);
    crypto_onetimeauth_poly1305_final(&box.auth, tag);
}

bool openSliced(uint8_t* nonce, size_t size, const uint8_t* key)
{
    const uint8_t* tag = nonce + PICrypt::nonceSize;
    uint8_t* text = nonce + PISecretBox::overhead;
    BoxStart start(nonce, key, text, size);
    crypto_onetimeauth_poly1305_update(&start.auth, text, start.head);
    // A slice is deciphered over its cipher text only after the authenticator has read it.
    const Slicing slicing(size);
    CipherPool::Batch batch(slicing.count(), [&](size_t i) {
        crypto_stream_salsa20_xor_ic(text + slicing.from(i), text + slicing.from(i), slicing.length(i), nonce + 16,
                                     slicing.block(i), start.subkey);
    });
    CipherPool& pool = CipherPool::instance();
    for (size_t i = 0; i < slicing.count(); ++i) {
        crypto_onetimeauth_poly1305_update(&start.auth, text + slicing.from(i), slicing.length(i));
        pool.submit(batch, i);
    }
    uint8_t computed[PICrypt::tagSize];
    crypto_onetimeauth_poly1305_final(&start.auth, computed);
    const bool authentic = sodium_memcmp(computed, tag, sizeof(computed)) == 0;
    std::memcpy(text, start.headOut(), start.head);
    pool.waitAll(batch);
    return authentic;
}

} // namespace

PIByteArray PISecretBox::seal(const PIByteArray& data, const PIByteArray& key, int headroom, int parallelFrom)
{
    if (key.size() != PICrypt::keySize || headroom < 0)
        return PIByteArray();
    const size_t size = size_t(data.size());
    // Every byte after the headroom is written below: no need to clear the buffer first.
    PIByteArray r = PIByteArray::fromQByteArray(QByteArray(headroom + overhead + data.size(), Qt::Uninitialized));
    uint8_t* nonce = r.data() + headroom;
    // Through PICrypt, which readies the library's random source.
    std::memcpy(nonce, PICrypt::generateRandomBuff(PICrypt::nonceSize).constData(), PICrypt::nonceSize);
    if (data.size() >= parallelFrom)
        sealSliced(nonce, data.constData(), size, key.constData());
    else
        crypto_secretbox_detached(nonce + overhead, nonce + PICrypt::nonceSize, data.constData(), size, nonce,
                                  key.constData());
    return r;
}

bool PISecretBox::open(PIByteArray& box, const PIByteArray& key, int parallelFrom)
{
    if (key.size() != PICrypt::keySize || box.size() < overhead)
        return false;
    const int size = box.size() - overhead;
    uint8_t* nonce = box.data();
    const bool authentic = size >= parallelFrom
        ? openSliced(nonce, size_t(size), key.constData())
        : crypto_secretbox_open_detached(nonce + overhead, nonce + overhead, nonce + PICrypt::nonceSize, size_t(size),
                                         nonce, key.constData())
            == 0;
    if (!authentic)
        return false;
    box.consume(overhead);
    return true;
}
