// Cost of reading plot batches through the bounds-checked packet reader, against a bare decoding loop
// over the same bytes that also allocates its result, both measured in the same run: medians of five
// rounds, with the spread of the five.
#include "BenchSpread.h"
#include "ZV_packets.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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

// The least any reader has to do: decode the name and the pairs into a new result, trusting every length.
double bareDecode(const PIByteArray& packet)
{
    const uint8_t* p = packet.constData() + 4;
    const int32_t nameLength = qFromLittleEndian<int32_t>(p);
    p += 4;
    ZV_Designer::PacketGraphicData out;
    QString name(nameLength, Qt::Uninitialized);
    for (int i = 0; i < nameLength; ++i)
        name[i] = QChar(qFromLittleEndian<uint16_t>(p + 2 * i));
    out.name = PIString(name);
    p += 2 * nameLength;
    const int32_t count = qFromLittleEndian<int32_t>(p);
    p += 4;
    out.points.resize(count);
    for (auto& point : out.points) {
        point.x = qFromLittleEndian<uint64_t>(p);
        const uint64_t bits = qFromLittleEndian<uint64_t>(p + 8);
        std::memcpy(&point.y, &bits, 8);
        p += 16;
    }
    return out.points.isEmpty() ? 0 : out.points.last().y;
}

double readerDecode(const PIByteArray& packet)
{
    PacketReader in(packet);
    ZV_Designer::PacketGraphicData data;
    in >> data;
    return in.isOk() && !data.points.isEmpty() ? data.points.last().y : 0;
}

// Nanoseconds per point of one round.
template <typename Decode>
double round(const PIByteArray& packet, int points, int repeats, Decode decode)
{
    volatile double sink = 0;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeats; ++r)
        sink = sink + decode(packet);
    return double(t.nsecsElapsed()) / (double(repeats) * points);
}

} // namespace

int main()
{
    std::printf("points   bare ns/point (min-max)   reader ns/point (min-max)   reader/bare\n");
    for (int points : {16, 256, 4096, 65536}) {
        const PIByteArray packet = graphicPacket(points);
        const int repeats = std::max(20, 8000000 / points);
        std::vector<double> bare, reader;
        for (int i = 0; i < 5; ++i) {
            bare.push_back(round(packet, points, repeats, bareDecode));
            reader.push_back(round(packet, points, repeats, readerDecode));
        }
        const BenchSpread b = BenchSpread::of(bare);
        const BenchSpread r = BenchSpread::of(reader);
        std::printf("%6d   %6.2f (%5.2f-%5.2f)        %6.2f (%5.2f-%5.2f)          %5.2f\n", points, b.median, b.low,
                    b.high, r.median, r.low, r.high, r.median / b.median);
    }
    return 0;
}
