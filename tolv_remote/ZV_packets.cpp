#include "ZV_packets.h"

#include <QtEndian>

#include <cstring>

PIByteArray& operator<<(PIByteArray& b, const ZV_Designer::PacketGraphicData& v)
{
    b << v.name << int32_t(v.points.size());
    for (const ZV_Designer::PacketGraphicData::Point& p : v.points)
        b << p.x << p.y;
    return b;
}

PacketReader::PacketReader(const PIByteArray& packet) : body(packet)
{
    // Only this packet's own reads count, not what an earlier reader of the same array left behind.
    body.resetReadStatus();
    body >> packetType;
    ok = !body.readFailed();
}

template <typename T>
PacketReader& PacketReader::field(T& v)
{
    if (!ok)
        return *this;
    T value = v;
    body >> value;
    if (body.readFailed())
        ok = false;
    else
        v = value;
    return *this;
}

template <typename Record>
PacketReader& PacketReader::record(Record& v)
{
    if (!ok)
        return *this;
    Record value = v;
    body >> value;
    switch (body.readStatus()) {
    case PIByteArray::ReadOk: v = value; break;
    case PIByteArray::ReadShort: body.resetReadStatus(); break;
    case PIByteArray::ReadCorrupt: ok = false; break;
    }
    return *this;
}

PacketReader& PacketReader::operator>>(uint8_t& v)
{
    return field(v);
}
PacketReader& PacketReader::operator>>(int32_t& v)
{
    return field(v);
}
PacketReader& PacketReader::operator>>(PIString& v)
{
    return field(v);
}
PacketReader& PacketReader::operator>>(PIByteArray& v)
{
    if (!ok)
        return *this;
    // A field that ends the packet (the file of TypePackage) keeps sharing the packet's bytes instead of
    // being copied: a large package is held in memory once.
    PIByteArray tail = body;
    int32_t n = 0;
    tail >> n;
    if (!tail.readFailed() && n == tail.size()) {
        v = tail;
        body.clear();
        return *this;
    }
    return field(v);
}
PacketReader& PacketReader::operator>>(PIStringList& v)
{
    return field(v);
}
PacketReader& PacketReader::operator>>(PacketIdentification& v)
{
    return record(v);
}
PacketReader& PacketReader::operator>>(PacketServerInfo& v)
{
    return record(v);
}
PacketReader& PacketReader::operator>>(PacketMessage& v)
{
    return record(v);
}

PacketReader& PacketReader::operator>>(ZV_Designer::PacketGraphicData& v)
{
    ZV_Designer::PacketGraphicData data;
    int32_t count = 0;
    field(data.name);
    field(count);
    if (!ok)
        return *this;
    // Check the count against the bytes first, so that a forged count allocates nothing.
    if (count < 0 || int64_t(count) * 16 > body.size()) {
        ok = false;
        return *this;
    }
    // The bytes are known to be there: decode the pairs in one pass and consume them at once.
    data.points.resize(count);
    const uint8_t* pair = body.constData();
    for (ZV_Designer::PacketGraphicData::Point& p : data.points) {
        p.x = qFromLittleEndian<uint64_t>(pair);
        const uint64_t bits = qFromLittleEndian<uint64_t>(pair + 8);
        std::memcpy(&p.y, &bits, sizeof p.y);
        pair += 16;
    }
    body.consume(count * 16);
    v = data;
    return *this;
}

PIByteArray PacketReader::rest()
{
    if (!ok)
        return PIByteArray();
    PIByteArray r = body;
    body.clear();
    return r;
}
