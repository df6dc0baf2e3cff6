// Sealing and opening secret boxes (PISecretBox: the packer's cipher, sealed on one core and sliced over
// the workers at any size, which shows where slicing pays; opened whole and fed in the pieces a socket
// delivers) against libsodium's one-call secret box on the same bytes, in this run: medians of five
// rounds with their spread, wall time and CPU time of the whole process per GiB.
#include "BenchSpread.h"
#include "PISecretBox.h"

#include <sodium.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Costs are reported per GiB, so rounds of different packet sizes and counts compare directly.
const double gib = 1024.0 * 1024.0 * 1024.0;
const int rounds = 5;
// As the last argument of seal, 1 << 30 bytes is above every size measured here (at most 16 MiB),
// and 0 is below all of them; the two rows differ only in this value.
const int neverSliced = 1 << 30;
const int everySize = 0;

// User plus system time of all threads, so work that seal hands to other threads is counted as
// well.
double processCpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Cost {
    std::vector<double> wall; // seconds per GiB
    std::vector<double> cpu;
};

// Divides both times by the GiB handled: 256 MiB taking 0.5 s of wall time records 2.0 s/GiB.
void measure(Cost& cost, double bytes, const std::function<void()>& work)
{
    const double cpu = processCpuSeconds();
    const auto t = Clock::now();
    work();
    cost.wall.push_back(std::chrono::duration<double>(Clock::now() - t).count() / (bytes / gib));
    cost.cpu.push_back((processCpuSeconds() - cpu) / (bytes / gib));
}

// Each column is a median with its lowest and highest round, plus its ratio to the median of base;
// the libsodium rows pass themselves as base and show x1.00.
void row(const char* name, const Cost& c, const Cost& base)
{
    const BenchSpread w = BenchSpread::of(c.wall);
    const BenchSpread u = BenchSpread::of(c.cpu);
    const BenchSpread bw = BenchSpread::of(base.wall);
    const BenchSpread bu = BenchSpread::of(base.cpu);
    std::printf("  %-34s %6.2f (%4.2f-%4.2f) x%5.2f    %6.2f (%4.2f-%4.2f) x%5.2f\n", name, w.median, w.low, w.high,
                w.median / bw.median, u.median, u.low, u.high, u.median / bu.median);
}

void sizeRow(int size)
{
    const PIByteArray key = PICrypt::hash("bench");
    const PIByteArray plain(size, 0x5A);
    // Aims at about 256 MiB a round: 64-byte packets give 4194304 of them, 16 MiB packets give 16.
    // Sizes below 64 count as 64, and max(1, ...) keeps at least one packet.
    const int count = std::max(1, int(256.0 * 1024 * 1024 / std::max(size, 64)));
    const double bytes = double(size) * count;
    // Sealed once before the rounds; every open below works on this same box.
    const PIByteArray box = PISecretBox::seal(plain, key, 0, neverSliced);
    PISecretBox::NonceSequence nonces;
    Cost sodiumSeal, sodiumOpen, oneCoreSeal, slicedSeal, wholeOpen, piecesOpen;
    // The first 24 bytes of out take a fresh random nonce per packet, and libsodium's output
    // follows them.
    std::vector<uint8_t> out(size_t(size) + PISecretBox::overhead);
    std::vector<uint8_t> back(static_cast<size_t>(size));
    for (int r = 0; r < rounds; ++r) {
        measure(sodiumSeal, bytes, [&] {
            for (int i = 0; i < count; ++i) {
                randombytes_buf(out.data(), 24);
                crypto_secretbox_easy(out.data() + 24, plain.constData(), size_t(size), out.data(), key.constData());
            }
        });
        // Reads the first 24 bytes of the box as the nonce and the rest as cipher text; a failed
        // check prints "not authentic".
        measure(sodiumOpen, bytes, [&] {
            for (int i = 0; i < count; ++i)
                if (crypto_secretbox_open_easy(back.data(), box.constData() + 24, size_t(box.size() - 24),
                                               box.constData(), key.constData())
                    != 0)
                    std::printf("not authentic\n");
        });
        measure(oneCoreSeal, bytes, [&] {
            for (int i = 0; i < count; ++i)
                PISecretBox::seal(nonces, nullptr, 0, plain, key, 4, neverSliced);
        });
        measure(slicedSeal, bytes, [&] {
            for (int i = 0; i < count; ++i)
                PISecretBox::seal(nonces, nullptr, 0, plain, key, 4, everySize);
        });
        measure(wholeOpen, bytes, [&] {
            for (int i = 0; i < count; ++i) {
                // Each open works on its own copy of the box, and that copy is timed too.
                PIByteArray b = box;
                PISecretBox::open(b, key);
            }
        });
        // As a stream packer gets them: pieces of at most 256 KiB.
        PISecretBox::Opener opener;
        // One opener serves every packet; start() begins each box anew with its full size.
        measure(piecesOpen, bytes, [&] {
            for (int i = 0; i < count; ++i) {
                opener.start(box.size(), key);
                // The last piece is whatever remains, so std::min keeps every feed inside the box.
                for (int at = 0; at < box.size(); at += 256 * 1024)
                    opener.feed(box.constData() + at, std::min(256 * 1024, box.size() - at));
                PIByteArray p;
                opener.finish(p);
            }
        });
    }
    std::printf("\n%d bytes x %d                         wall s/GiB (low-high) ratio  CPU s/GiB (low-high) ratio\n",
                size, count);
    row("libsodium seal", sodiumSeal, sodiumSeal);
    row("seal, one core", oneCoreSeal, sodiumSeal);
    row("seal, sliced at any size", slicedSeal, sodiumSeal);
    row("libsodium open", sodiumOpen, sodiumOpen);
    row("open, the box at once", wholeOpen, sodiumOpen);
    row("open in 256 KiB pieces", piecesOpen, sodiumOpen);
}

} // namespace

int main()
{
    // libsodium must be set up before randombytes_buf and the secret box calls; a failure exits
    // with 1.
    if (sodium_init() < 0)
        return 1;
    // Each size prints its own table, from 64 bytes to 16 MiB.
    for (int size : {64, 4096, 64 * 1024, 256 * 1024, 1024 * 1024, 16 * 1024 * 1024})
        sizeRow(size);
    return 0;
}
