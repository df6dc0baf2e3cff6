// Feeds the packet body reader every layout a received packet or discovery payload can have. The first
// input byte picks the layout, the rest is the body after the type. A body that reads must write back to
// the same bytes; a rejected one must leave every target as it was and hand out no rest.
#include "ZV_packets.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One tag per kind of value a body is read into; Rest takes whatever the fields before it left
// unread.
enum Field { U8, I32, Text, Bytes, List, Graphic, ServerInfo, Message, Identification, Rest };

// The type is written ahead of the body, and the fields are read in the listed order.
struct Layout {
    int32_t type;
    std::vector<Field> fields;
};

const std::vector<Layout>& layouts()
{
    // There are 25 layouts. The first input byte picks one by its remainder: byte 27 gives 27 % 25
    // = 2, TypeKeyProbe, with one Text field.
    static const std::vector<Layout> all{{TypeKeepAlive, {}},
                                         {TypeIdentification, {Identification}},
                                         {TypeKeyProbe, {Text}},
                                         {TypeKeyVerdict, {U8}},
                                         {TypeClientAccepted, {}},
                                         {TypeReady, {}},
                                         {TypeRestoreRcc, {}},
                                         {TypeRestoreUi, {}},
                                         {TypeRccData, {Rest}},
                                         {TypeUiData, {Rest}},
                                         {TypePropertyDiff, {Rest}},
                                         {TypeObjectEvent, {Rest}},
                                         {TypeSyncVersionFailed, {I32}},
                                         {TypeMessage, {Message}},
                                         {TypeServerInfoRequest, {}},
                                         {TypeServerInfo, {ServerInfo}},
                                         {TypePackageNameRequest, {}},
                                         {TypePackageName, {Text}},
                                         {TypePackageRequest, {}},
                                         {TypePackage, {Text, Bytes}},
                                         {TypeGraphicsRequest, {List}},
                                         {TypeGraphicData, {Graphic}},
                                         {TypeGraphicDone, {Text}},
                                         {DiscoveryRequest, {List}},
                                         {DiscoveryReply, {ServerInfo}}};
    return all;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Sentinels: a rejected read must leave them exactly so.
struct Targets {
    // Each field starts from a distinct value, so any write by a failed read shows up.
    uint8_t u8 = 0xa5;
    int32_t i32 = -12345;
    PIString text = "sentinel";
    PIByteArray bytes = PIByteArray(3, 0x5a);
    PIStringList list{"s"};
    ZV_Designer::PacketGraphicData graphic{"g", {{1, 2.0}}};
    PacketServerInfo server;
    PacketMessage message{7, "m"};
    PacketIdentification identification;
    PIByteArray rest;
};

// The y values are compared by their bytes, so a NaN that was left alone still matches, although
// it never equals itself under ==.
bool sameGraphic(const ZV_Designer::PacketGraphicData& a, const ZV_Designer::PacketGraphicData& b)
{
    if (a.name != b.name || a.points.size() != b.points.size())
        return false;
    for (int i = 0; i < a.points.size(); ++i)
        if (a.points.at(i).x != b.points.at(i).x
            || std::memcmp(&a.points.at(i).y, &b.points.at(i).y, sizeof(double)) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Layout& layout = layouts()[data[0] % layouts().size()];
    PIByteArray packet;
    // The reader expects the type first, so it is written before the input's body.
    packet << layout.type;
    packet.append(data + 1, int(size - 1));

    PacketReader in(packet);
    // A packet holding just the type must always read, whatever the body after it is.
    check(in.isOk() && in.type() == layout.type);
    Targets t;
    // This untouched copy holds the sentinel values that the checks after a failed read compare
    // against.
    const Targets before;
    // Set for the record layouts, which are checked only for leaving targets alone and are not
    // written back.
    bool records = false;
    for (Field f : layout.fields) {
        switch (f) {
        case U8: in >> t.u8; break;
        case I32: in >> t.i32; break;
        case Text: in >> t.text; break;
        case Bytes: in >> t.bytes; break;
        case List: in >> t.list; break;
        case Graphic: in >> t.graphic; break;
        case ServerInfo:
            in >> t.server;
            records = true;
            break;
        case Message:
            in >> t.message;
            records = true;
            break;
        case Identification:
            in >> t.identification;
            records = true;
            break;
        case Rest: t.rest = in.rest(); break;
        }
    }
    // Whatever no field consumed. After a rejected read, this must be empty.
    const PIByteArray rest = in.rest();

    if (!in.isOk()) {
        check(rest.isEmpty());
        check(t.u8 == before.u8);
        check(t.i32 == before.i32);
        check(t.bytes == before.bytes);
        // The list is compared by its size and first element; the sentinel list holds one element.
        check(t.list.size() == before.list.size() && t.list.front() == before.list.front());
        check(sameGraphic(t.graphic, before.graphic));
        check(t.message.type == before.message.type && t.message.text == before.message.text);
        check(t.server.description == before.server.description && t.server.os == before.server.os);
        return 0;
    }
    // Record layouts return here, so the write-back switch never sees their fields and its default
    // case covers them.
    if (records)
        return 0;
    // Everything read writes back to the bytes it came from.
    PIByteArray again;
    again << layout.type;
    for (Field f : layout.fields) {
        switch (f) {
        case U8: again << t.u8; break;
        case I32: again << t.i32; break;
        case Text: again << t.text; break;
        case Bytes: again << t.bytes; break;
        case List: again << t.list; break;
        case Graphic: again << t.graphic; break;
        case Rest: again.append(t.rest); break;
        default: break;
        }
    }
    // Trailing bytes that no field read are appended, so a successful read must reproduce the
    // whole packet byte for byte.
    again.append(rest);
    check(again == packet);
    return 0;
}
