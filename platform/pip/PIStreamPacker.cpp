#include "PIStreamPacker.h"

#include "PICrypt.h"
#include "PIIODevice.h"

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

// Large packets are enciphered on several cores. The result is byte for byte what PICrypt::crypt makes
// (nonce, then the XSalsa20-Poly1305 secret box): the keystream is seekable by its 64-byte block counter,
// so slices of it are computed apart, and the authenticator runs over the cipher text as a whole.
constexpr int parallelThreshold = 4 * 1024 * 1024;
constexpr int maxCipherThreads = 4;
// The first 32 message bytes use the second half of keystream block 0; slices start on block borders.
constexpr int firstBytes = 32;

int cipherThreads()
{
    static const int n = std::max(1, std::min<int>(maxCipherThreads, int(std::thread::hardware_concurrency())));
    return n;
}

// Workers that run slices of cipher work for every packer of the process; started on first use, because
// starting a thread per packet costs more than the slice it would run.
class CipherPool {
public:
    // The slices of one packet. The caller submits them and may wait for one in particular: while it
    // waits it runs queued slices of its own batch, so a batch finishes even while the workers serve others.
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

    static constexpr size_t sliceBytes = 128 * 1024;
    size_t rest;
};

// The start shared by both directions of a secret box: the subkey, keystream block 0 applied to the
// first bytes of the input (its first half keys the authenticator, its second half covers those bytes),
// and the authenticator. Wiped when it goes.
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

PIByteArray parallelCrypt(const PIByteArray& data, const PIByteArray& key)
{
    const size_t size = size_t(data.size());
    // Every byte is written below: no need to clear the buffer first.
    PIByteArray r = PIByteArray::fromQByteArray(QByteArray(PICrypt::nonceSize + PICrypt::tagSize + data.size(), Qt::Uninitialized));
    uint8_t* nonce = r.data();
    uint8_t* tag = nonce + PICrypt::nonceSize;
    uint8_t* cipher = tag + PICrypt::tagSize;
    const uint8_t* plain = data.data();
    // Through PICrypt, which readies the library's random source.
    std::memcpy(nonce, PICrypt::generateRandomBuff(PICrypt::nonceSize).data(), PICrypt::nonceSize);
    BoxStart box(nonce, key.data(), plain, size);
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
    return r;
}

// Opens a secret box (nonce, tag, cipher text) where it lies; on success box holds the plain text.
bool openInPlace(PIByteArray& box, const PIByteArray& key)
{
    const int overhead = PICrypt::nonceSize + PICrypt::tagSize;
    if (key.size() != PICrypt::keySize || box.size() < overhead)
        return false;
    const size_t size = size_t(box.size() - overhead);
    uint8_t* nonce = box.data();
    const uint8_t* tag = nonce + PICrypt::nonceSize;
    uint8_t* text = nonce + overhead;
    if (size < size_t(parallelThreshold)) {
        if (crypto_secretbox_open_detached(text, text, tag, size, nonce, key.data()) != 0)
            return false;
    } else {
        BoxStart start(nonce, key.data(), text, size);
        crypto_onetimeauth_poly1305_update(&start.auth, text, start.head);
        // A slice is deciphered over its cipher text only after the authenticator has read it; nothing is
        // delivered unless the whole packet proves authentic.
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
        if (!authentic)
            return false;
    }
    box.consume(overhead);
    return true;
}

} // namespace

PIStreamPacker::PIStreamPacker(PIIODevice* device)
{
    assignDevice(device);
}

PIStreamPacker::~PIStreamPacker()
{
    disconnectAll();
}

void PIStreamPacker::assignDevice(PIIODevice* device)
{
    disconnectAll();
    dev = device;
    resetReceive();
    if (!device)
        return;
    piConnectU(device->threadedReadEvent, this, &PIStreamPacker::received);
    piConnectU(device->opened, this, &PIStreamPacker::deviceOpenedOrClosed);
    // A connection that ended leaves nothing held and no transfer shown until the next one.
    piConnectU(device->closed, this, &PIStreamPacker::deviceOpenedOrClosed);
}

bool PIStreamPacker::send(const PIByteArray& data)
{
    if (!dev)
        return false;
    const bool large = data.size() >= parallelThreshold && getCryptKey().size() == PICrypt::keySize;
    const PIByteArray cipher = large ? parallelCrypt(data, getCryptKey()) : cryptData(data);
    if (cipher.isEmpty())
        return false;
    PIByteArray length;
    length << uint32_t(cipher.size());
    std::lock_guard<std::mutex> guard(sendMutex);
    return dev->write(length) > 0 && dev->write(cipher) > 0;
}

void PIStreamPacker::received(const uint8_t* data, int size)
{
    while (size > 0) {
        if (!inPacket) {
            const int take = std::min(4 - headerFill, size);
            std::memcpy(header + headerFill, data, size_t(take));
            headerFill += take;
            data += take;
            size -= take;
            if (headerFill < 4)
                return;
            headerFill = 0;
            packetSize = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
            if (packetSize > maxPacketSize) {
                // No peer of ours sends this: the stream is foreign or broken beyond repair.
                resetReceive();
                if (dev)
                    dev->close();
                return;
            }
            inPacket = true;
            packet = QByteArray();
            progressTotal = packetSize;
            progressReceived = 0;
            progressActive = true;
        }
        // The buffer grows only with the bytes that arrive, whatever the announced length.
        const int take = int(std::min<uint32_t>(packetSize - uint32_t(packet.size()), uint32_t(size)));
        packet.append(reinterpret_cast<const char*>(data), take);
        data += take;
        size -= take;
        progressReceived = packet.size();
        if (uint32_t(packet.size()) < packetSize)
            return;
        PIByteArray box = PIByteArray::fromQByteArray(packet);
        packet = QByteArray();
        inPacket = false;
        progressActive = false;
        if (openInPlace(box, getCryptKey()))
            packetReceived(box);
    }
}

void PIStreamPacker::resetReceive()
{
    headerFill = 0;
    inPacket = false;
    packetSize = 0;
    packet = QByteArray();
    progressActive = false;
    progressTotal = 0;
    progressReceived = 0;
}

PIStreamPacker::Progress PIStreamPacker::progressReceive() const
{
    Progress p;
    p.active = progressActive;
    p.total = progressTotal;
    p.received = progressReceived;
    return p;
}

void PIStreamPacker::packetReceived(PIByteArray)
{
}
