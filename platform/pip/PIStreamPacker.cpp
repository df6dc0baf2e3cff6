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
constexpr int parallelThreshold = 256 * 1024;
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
    static CipherPool& instance()
    {
        static CipherPool pool;
        return pool;
    }

    // Runs task(i) for every i below n and returns when all are done. The caller runs slices too, so
    // the work finishes even while the workers serve other packers.
    void run(size_t n, const std::function<void(size_t)>& task)
    {
        Job job{&task, n};
        {
            std::lock_guard<std::mutex> guard(m);
            for (size_t i = 1; i < n; ++i)
                queue.push_back({&job, i});
        }
        work.notify_all();
        runSlice({&job, 0});
        for (;;) {
            Slice own{nullptr, 0};
            {
                std::lock_guard<std::mutex> guard(m);
                auto it = std::find_if(queue.begin(), queue.end(), [&](const Slice& s) { return s.job == &job; });
                if (it == queue.end())
                    break;
                own = *it;
                queue.erase(it);
            }
            runSlice(own);
        }
        std::unique_lock<std::mutex> guard(m);
        done.wait(guard, [&] { return job.left == 0; });
    }

private:
    struct Job {
        const std::function<void(size_t)>* task;
        size_t left;
    };
    struct Slice {
        Job* job;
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
        (*s.job->task)(s.index);
        std::lock_guard<std::mutex> guard(m);
        if (--s.job->left == 0)
            done.notify_all();
    }

    std::mutex m;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Slice> queue;
    bool quitting = false;
    std::vector<std::thread> workers;
};

// out = in XOR keystream for message bytes [firstBytes, size), in slices on the pool; out may be in.
void xorKeystream(uint8_t* out, const uint8_t* in, size_t size, const uint8_t* nonceTail, const uint8_t* subkey)
{
    const size_t rest = size > size_t(firstBytes) ? size - firstBytes : 0;
    const size_t slices = size_t(cipherThreads());
    const size_t blocksPerSlice = ((rest + 63) / 64 + slices - 1) / slices;
    const std::function<void(size_t)> task = [&](size_t i) {
        const size_t from = i * blocksPerSlice * 64;
        if (from >= rest)
            return;
        const size_t len = std::min(rest - from, blocksPerSlice * 64);
        crypto_stream_salsa20_xor_ic(out + firstBytes + from, in + firstBytes + from, len, nonceTail,
                                     uint64_t(1 + from / 64), subkey);
    };
    CipherPool::instance().run(slices, task);
}

// Keystream block 0: its first half keys the authenticator, its second half covers the first bytes.
void firstBlock(uint8_t block[64], const uint8_t* in, size_t size, const uint8_t* nonceTail, const uint8_t* subkey)
{
    std::memset(block, 0, 64);
    const size_t head = std::min(size, size_t(firstBytes));
    std::memcpy(block + firstBytes, in, head);
    crypto_stream_salsa20_xor(block, block, head + firstBytes, nonceTail, subkey);
}

PIByteArray parallelCrypt(const PIByteArray& data, const PIByteArray& key)
{
    const size_t size = size_t(data.size());
    // Every byte is written below: no need to clear the buffer first.
    PIByteArray r = PIByteArray::fromQByteArray(QByteArray(PICrypt::nonceSize + PICrypt::tagSize + data.size(), Qt::Uninitialized));
    uint8_t* nonce = r.data();
    uint8_t* tag = nonce + PICrypt::nonceSize;
    uint8_t* cipher = tag + PICrypt::tagSize;
    // Through PICrypt, which readies the library's random source.
    std::memcpy(nonce, PICrypt::generateRandomBuff(PICrypt::nonceSize).data(), PICrypt::nonceSize);
    uint8_t subkey[32];
    crypto_core_hsalsa20(subkey, nonce, key.data(), nullptr);
    uint8_t block[64];
    firstBlock(block, data.data(), size, nonce + 16, subkey);
    std::memcpy(cipher, block + firstBytes, std::min(size, size_t(firstBytes)));
    xorKeystream(cipher, data.data(), size, nonce + 16, subkey);
    crypto_onetimeauth_poly1305(tag, cipher, size, block);
    sodium_memzero(subkey, sizeof(subkey));
    sodium_memzero(block, sizeof(block));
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
        uint8_t subkey[32];
        crypto_core_hsalsa20(subkey, nonce, key.data(), nullptr);
        uint8_t block[64];
        firstBlock(block, text, size, nonce + 16, subkey);
        // Authenticate before anything is deciphered over the cipher text.
        const bool authentic = crypto_onetimeauth_poly1305_verify(tag, text, size, block) == 0;
        if (authentic) {
            std::memcpy(text, block + firstBytes, std::min(size, size_t(firstBytes)));
            xorKeystream(text, text, size, nonce + 16, subkey);
        }
        sodium_memzero(subkey, sizeof(subkey));
        sodium_memzero(block, sizeof(block));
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
    piConnectU(device->opened, this, &PIStreamPacker::deviceOpened);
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
