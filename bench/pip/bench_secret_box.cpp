// The secret box alone, on the same bytes in this run, medians of five rounds with their spread: wall
// time and CPU time of the whole process per GiB of text, and each row's ratio to the first row of its
// group, libsodium's one-call box (crypto_secretbox_easy / _open_easy, random nonce included):
// - sealing: the box straight from its primitives on one core (libsodium's XSalsa20, OpenSSL's
//   Poly1305); PISecretBox on one core; PISecretBox sliced over its workers at every size;
// - the primitives alone: libsodium's XSalsa20 keystream (crypto_stream_xsalsa20_xor), libsodium's
//   Poly1305 (crypto_onetimeauth_poly1305), OpenSSL's Poly1305 (EVP_MAC "POLY1305");
// - opening: the box from its primitives; PISecretBox::open on a copy of the box; PISecretBox::Opener fed
//   in the 256 KiB pieces a socket delivers, its text let go of after each box.
// Buffers are made once outside the timing; PISecretBox seals into its Buffers, as the stream packer does.
#include "BenchMachine.h"
#include "BenchSpread.h"
#include "BoxPrimitives.h"
#include "PISecretBox.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const double gib = 1024.0 * 1024.0 * 1024.0;
const int rounds = 5;
const int neverSliced = 1 << 30;
const int everySize = 0;

struct Cost {
    Cost(const char* name, std::function<void()> work) : name(name), work(std::move(work)) {}
    const char* name;
    std::function<void()> work;
    std::vector<double> wall; // seconds per GiB
    std::vector<double> cpu;
};

void measure(Cost& cost, double bytes)
{
    const ProcessUsage before = ProcessUsage::now();
    const auto t = Clock::now();
    cost.work();
    cost.wall.push_back(std::chrono::duration<double>(Clock::now() - t).count() / (bytes / gib));
    cost.cpu.push_back(ProcessUsage::now().since(before).cpuSeconds / (bytes / gib));
}

void row(const Cost& c, const Cost& base)
{
    const BenchSpread w = BenchSpread::of(c.wall);
    const BenchSpread u = BenchSpread::of(c.cpu);
    const double baseWall = BenchSpread::of(base.wall).median;
    const double baseCpu = BenchSpread::of(base.cpu).median;
    std::printf("  %-40s %6.3f (%5.3f-%5.3f) x%5.2f %6.2f   %6.3f (%5.3f-%5.3f) x%5.2f\n", c.name, w.median, w.low,
                w.high, w.median / baseWall, 1.0 / w.median, u.median, u.low, u.high, u.median / baseCpu);
}

void sizeRows(int size)
{
    const PIByteArray key = PICrypt::hash("bench");
    const PIByteArray plain(size, 0x5A);
    const int count = std::max(1, int(256.0 * 1024 * 1024 / std::max(size, 64)));
    const double bytes = double(size) * count;
    const PIByteArray box = PISecretBox::seal(plain, key, 0, neverSliced);
    const uint8_t* nonce = box.constData();
    PISecretBox::NonceSequence nonces;
    PISecretBox::Buffers buffers;
    BoxPrimitives primitives;
    std::vector<uint8_t> out(size_t(size) + PISecretBox::overhead);
    std::vector<uint8_t> back(size_t(size) + 1);
    uint8_t tag[16];
    PISecretBox::Opener opener;
    auto repeat = [count](const std::function<void()>& once) {
        return [count, once] {
            for (int i = 0; i < count; ++i)
                once();
        };
    };
    std::vector<Cost> sealing = {
        {"libsodium crypto_secretbox_easy", repeat([&] {
             randombytes_buf(out.data(), 24);
             crypto_secretbox_easy(out.data() + 24, plain.constData(), size_t(size), out.data(), key.constData());
         })},
        {"box from its primitives, one core", repeat([&] {
             randombytes_buf(out.data(), 24);
             primitives.seal(out.data(), plain.constData(), size_t(size), key.constData());
         })},
        {"PISecretBox::seal, one core",
         repeat([&] { buffers.keep(PISecretBox::seal(nonces, nullptr, 0, plain, key, 4, neverSliced, &buffers)); })},
        {"PISecretBox::seal, sliced at any size",
         repeat([&] { buffers.keep(PISecretBox::seal(nonces, nullptr, 0, plain, key, 4, everySize, &buffers)); })},
        {"libsodium XSalsa20 keystream alone", repeat([&] {
             BoxPrimitives::keystream(out.data(), plain.constData(), size_t(size), nonce, key.constData());
         })},
        {"libsodium Poly1305 alone",
         repeat([&] { crypto_onetimeauth_poly1305(tag, plain.constData(), size_t(size), key.constData()); })},
        {"OpenSSL Poly1305 (EVP_MAC) alone",
         repeat([&] { primitives.mac(tag, plain.constData(), size_t(size), key.constData()); })},
    };
    std::vector<Cost> opening = {
        {"libsodium crypto_secretbox_open_easy", repeat([&] {
             if (crypto_secretbox_open_easy(back.data(), box.constData() + 24, size_t(box.size() - 24), box.constData(),
                                            key.constData())
                 != 0)
                 std::printf("not authentic\n");
         })},
        {"box from its primitives, one core", repeat([&] {
             if (!primitives.open(back.data(), box.constData(), size_t(size), key.constData()))
                 std::printf("not authentic\n");
         })},
        {"PISecretBox::open, the box at once", repeat([&] {
             PIByteArray b = box;
             PISecretBox::open(b, key);
         })},
        {"PISecretBox::Opener, 256 KiB pieces", repeat([&] {
             opener.start(box.size(), key);
             for (int at = 0; at < box.size(); at += 256 * 1024)
                 opener.feed(box.constData() + at, std::min(256 * 1024, box.size() - at));
             PIByteArray p;
             opener.finish(p);
             p = PIByteArray();
             opener.delivered();
         })},
    };
    for (int r = 0; r < rounds; ++r) {
        for (Cost& c : sealing)
            measure(c, bytes);
        for (Cost& c : opening)
            measure(c, bytes);
    }
    std::printf("\n%d bytes x %d                               wall s/GiB (low-high) ratio GiB/s   CPU s/GiB "
                "(low-high) ratio\n",
                size, count);
    for (const Cost& c : sealing)
        row(c, sealing.front());
    for (const Cost& c : opening)
        row(c, opening.front());
}

} // namespace

int main()
{
    if (sodium_init() < 0)
        return 1;
    std::printf("CPU features:%s\n", cpuFeatures().c_str());
    for (int size : {64, 4096, 64 * 1024, 256 * 1024, 1024 * 1024, 16 * 1024 * 1024})
        sizeRows(size);
    return 0;
}
