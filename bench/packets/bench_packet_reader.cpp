// Cost of reading plot batches through the bounds-checked packet reader, against a bare decoding loop
// over the same bytes measured in the same run.
#include "ZV_packets.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds a packet of an int32 type tag followed by the serialized data, with x growing by 100 a
// point and y by 0.01.
PIByteArray graphicPacket(int points)
{
    ZV_Designer::PacketGraphicData data;
    data.name = "boiler.temperature";
    for (int i = 0; i < points; ++i)
        data.points.append({uint64_t(1700000000000ULL + i * 100), 20.0 + i * 0.01});
    PIByteArray b;
    b << int32_t(TypeGraphicData) << data;
    return b;
}

// The least any reader has to do: decode the pairs into a vector, trusting every length.
double bareDecode(const PIByteArray& packet, std::vector<ZV_Designer::PacketGraphicData::Point>& out)
{
    // Skips the 4-byte type tag that graphicPacket writes first.
    const uint8_t* p = packet.data() + 4;
    const int32_t nameLength = qFromLittleEndian<int32_t>(p);
    // The name takes two bytes per unit of its length, so a length of 18 moves p on by 40 bytes.
    p += 4 + 2 * nameLength;
    const int32_t count = qFromLittleEndian<int32_t>(p);
    p += 4;
    // Once the size matches, resize keeps the storage, so later rounds do not allocate.
    out.resize(size_t(count));
    for (auto& point : out) {
        point.x = qFromLittleEndian<uint64_t>(p);
        const uint64_t bits = qFromLittleEndian<uint64_t>(p + 8);
        // Copies the little-endian bits into the double without breaking aliasing rules.
        std::memcpy(&point.y, &bits, 8);
        p += 16;
    }
    return out.empty() ? 0 : out.back().y;
}

double readerDecode(const PIByteArray& packet)
{
    PacketReader in(packet);
    ZV_Designer::PacketGraphicData data;
    in >> data;
    // Returns 0 when the reader failed or the packet held no points.
    return in.isOk() && !data.points.isEmpty() ? data.points.last().y : 0;
}

} // namespace

int main()
{
    std::printf("points  bare ns/point  reader ns/point  reader/bare\n");
    for (int points : {16, 256, 4096}) {
        const PIByteArray packet = graphicPacket(points);
        // Each size decodes about four million points: 16 points give 250,000 rounds, and 4096
        // give 976.
        const int rounds = 4000000 / points;
        std::vector<ZV_Designer::PacketGraphicData::Point> out;
        // Writing each result into a volatile keeps the decode calls from being optimised away.
        volatile double sink = 0;

        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rounds; ++r)
            sink = sink + bareDecode(packet, out);
        const double bare = double(t.nsecsElapsed()) / (double(rounds) * points);

        t.restart();
        for (int r = 0; r < rounds; ++r)
            sink = sink + readerDecode(packet);
        const double reader = double(t.nsecsElapsed()) / (double(rounds) * points);

        std::printf("%6d  %13.2f  %15.2f  %11.2f\n", points, bare, reader, reader / bare);
    }
    return 0;
}
