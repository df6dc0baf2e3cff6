#pragma once

#include "PIByteArray.h"
#include "PIString.h"
#include "PIStringList.h"
#include "ZV_structs.h"
#include "ZV_wire.h"

#include <QVector>

#include <cstdint>

namespace ZV_Designer {

// One batch of plot points for one variable: the body of TypeGraphicData.
struct PacketGraphicData {
    struct Point {
        uint64_t x = 0;
        double y = 0;
    };
    PIString name;
    QVector<Point> points;
};

} // namespace ZV_Designer

PIByteArray& operator<<(PIByteArray& b, const ZV_Designer::PacketGraphicData& v);

// Reads one received packet, or one discovery payload: the int32 type, then the body field by field.
// A read either fills its target or leaves it alone and rejects the packet; once rejected, every further
// read does nothing. A packet of fewer than 4 bytes is rejected before any field. A record that only runs
// short (too few bytes for its envelope or its stream) keeps its values and is no rejection. Bytes after
// the last field read are ignored.
//
//     PacketReader in(data);
//     if (!in.isOk()) return;
//     switch (in.type()) {
//     case TypePackage: { PIString name; PIByteArray file; in >> name >> file; if (in.isOk()) ...; }
//
// Read into copies and apply them only when isOk() still holds after the last field: a rejected packet
// must have no effect at all.
class PacketReader {
public:
    explicit PacketReader(const PIByteArray& packet);

    bool isOk() const { return ok; }
    // The packet or discovery type; meaningful only when the packet had 4 bytes for it.
    int32_t type() const { return packetType; }

    PacketReader& operator>>(uint8_t& v);
    PacketReader& operator>>(int32_t& v);
    PacketReader& operator>>(PIString& v);
    PacketReader& operator>>(PIByteArray& v);
    PacketReader& operator>>(PIStringList& v);
    PacketReader& operator>>(ZV_Designer::PacketGraphicData& v);
    PacketReader& operator>>(PacketIdentification& v);
    PacketReader& operator>>(PacketServerInfo& v);
    PacketReader& operator>>(PacketMessage& v);
    // Every byte not read yet (possibly none); empty once rejected.
    PIByteArray rest();

private:
    template <typename T>
    PacketReader& field(T& v);
    template <typename Record>
    PacketReader& record(Record& v);

    PIByteArray body;
    int32_t packetType = -1;
    bool ok = false;
};
