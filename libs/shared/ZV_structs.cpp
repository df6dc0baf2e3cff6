/*
 * Serialises the network records. Each record is written as a chunk stream inside a
 * length-prefixed envelope. readRecord checks the envelope, parses the chunks and lets FieldReader
 * decode the fields by chunk id. A clean record replaces the target. A malformed one resets the
 * target to its default and marks the bytes corrupt. One that runs short keeps the target and
 * marks the bytes short. The file also describes the local host: OS number, build architecture and
 * the host-type key that joins them.
 */
#include "ZV_structs.h"

#include "PIChunkStream.h"
#include "PIIODevice.h"
#include "PISystemInfo.h"
#include "ZV_buildinfo.h"

#include <QSysInfo>

#include <QtEndian>

namespace {

// Decodes the chunks of one record into its fields. A missing or empty chunk leaves its field alone;
// a malformed one marks the whole record as rejected.
class FieldReader {
public:
    // Only a reference is kept, so the stream must outlive the reader, as it does inside
    // readRecord.
    explicit FieldReader(const PIChunkStream& stream) : stream(stream) {}

    bool isOk() const { return ok; }

    template <typename T>
    void get(uint32_t id, T& field)
    {
        PIByteArray content = stream.content(id);
        // After the first failure every later field is skipped.
        if (content.isEmpty() || !ok)
            return;
        // The field changes only when its chunk decodes without error.
        T value = field;
        content >> value;
        if (content.readFailed())
            ok = false;
        else
            field = value;
    }

    // A nested record: one that runs short keeps its values, one that is rejected rejects this one.
    template <typename T>
    void getRecord(uint32_t id, T& field)
    {
        PIByteArray content = stream.content(id);
        if (content.isEmpty() || !ok)
            return;
        // Decoded straight into the field: a short nested read keeps what it read, and only a
        // corrupt status rejects the outer record.
        content >> field;
        if (content.readStatus() == PIByteArray::ReadCorrupt)
            ok = false;
    }

private:
    const PIChunkStream& stream;
    bool ok = true;
};

void writeRecord(PIByteArray& b, const PIChunkStream& stream)
{
    // readRecord reads this back as a four-byte little-endian length followed by that many bytes.
    b << stream.data();
}

// Consumes one envelope and runs readFields on its chunk stream; see the readers' contract in the header.
template <typename T, typename Fields>
PIByteArray& readRecord(PIByteArray& b, T& record, Fields readFields)
{
    // Fewer than four bytes cannot hold the length, so nothing is consumed and the record stays as
    // it was.
    if (b.size() < 4) {
        b.setReadStatus(PIByteArray::ReadShort);
        return b;
    }
    const int32_t length = qFromLittleEndian<int32_t>(b.constData());
    // The length must fit in what follows it: with 10 bytes in all, at most 6. Otherwise the
    // record is reset and nothing is consumed.
    if (length < 0 || length > b.size() - 4) {
        record = T();
        b.setReadStatus(PIByteArray::ReadCorrupt);
        return b;
    }
    PIChunkStream stream(b.mid(4, length));
    // The envelope is consumed before its content is judged, so the record after it can still be
    // read.
    b.consume(4 + length);
    if (length < 4) {
        b.setReadStatus(PIByteArray::ReadShort);
        return b;
    }
    if (!stream.readAll()) {
        record = T();
        b.setReadStatus(PIByteArray::ReadCorrupt);
        return b;
    }
    FieldReader reader(stream);
    // Fields go into a copy that replaces the record only when every field decoded, so a rejected
    // record is never left half-updated. Fields without a chunk keep the record's earlier values.
    T value = record;
    readFields(reader, value);
    if (reader.isOk()) {
        record = value;
    } else {
        record = T();
        b.setReadStatus(PIByteArray::ReadCorrupt);
    }
    return b;
}

} // namespace

PacketIdentification PacketIdentification::makeLocal(int role, int syncVersion)
{
    PacketIdentification r;
    r.role = role;
    r.syncVersion = syncVersion;
    // os, arch, OS version, host name and application version describe this build and host; hashes
    // stay at their defaults.
    r.os = thisOS();
    r.arch = thisArch();
    r.osVersion = PISystemInfo::instance()->osVersion;
    r.hostName = PISystemInfo::instance()->hostName;
    r.appVersion = ZV_VERSION;
    return r;
}

PIByteArray PacketServerInfo::toByteArray() const
{
    PIByteArray r;
    r << *this;
    return r;
}

PacketServerInfo PacketServerInfo::fromByteArray(PIByteArray data)
{
    PacketServerInfo r;
    // Unreadable data leaves default values here, and the read status does not reach the caller.
    data >> r;
    return r;
}

ServerDevice::ServerDevice(const PIIODevice* device, const PIStringList& strings) : strings(strings)
{
    if (device)
        fullPath = device->constructFullPath();
}

PIByteArray& operator<<(PIByteArray& b, const PacketHeader& v)
{
    // The header is its type alone, with no envelope, unlike the records below.
    return b << v.type;
}

PIByteArray& operator>>(PIByteArray& b, PacketHeader& v)
{
    return b >> v.type;
}

PIByteArray& operator<<(PIByteArray& b, const PacketHashes& v)
{
    PIChunkStream cs;
    // Readers look fields up by these numbers, so a number, once used, must keep its field.
    cs.add(1, v.uiHash).add(2, v.rccHash);
    writeRecord(b, cs);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PacketHashes& v)
{
    return readRecord(b, v, [](FieldReader& r, PacketHashes& x) {
        r.get(1, x.uiHash);
        r.get(2, x.rccHash);
    });
}

PIByteArray& operator<<(PIByteArray& b, const PacketIdentification& v)
{
    PIChunkStream cs;
    cs.add(1, v.syncVersion)
        .add(2, v.os)
        .add(3, v.osVersion)
        .add(4, v.hostName)
        .add(5, v.role)
        .add(6, v.hashes)
        .add(7, v.appVersion)
        .add(8, v.arch);
    writeRecord(b, cs);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PacketIdentification& v)
{
    return readRecord(b, v, [](FieldReader& r, PacketIdentification& x) {
        r.get(1, x.syncVersion);
        r.get(2, x.os);
        r.get(3, x.osVersion);
        r.get(4, x.hostName);
        r.get(5, x.role);
        r.getRecord(6, x.hashes);
        r.get(7, x.appVersion);
        r.get(8, x.arch);
    });
}

PIByteArray& operator<<(PIByteArray& b, const PacketServerInfo& v)
{
    PIChunkStream cs;
    // The identification part is stored whole as chunk 1, in its own envelope, followed by the
    // address and description.
    cs.add(1, static_cast<const PacketIdentification&>(v)).add(2, v.address).add(3, v.description);
    writeRecord(b, cs);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PacketServerInfo& v)
{
    return readRecord(b, v, [](FieldReader& r, PacketServerInfo& x) {
        r.getRecord(1, static_cast<PacketIdentification&>(x));
        r.get(2, x.address);
        r.get(3, x.description);
    });
}

PIByteArray& operator<<(PIByteArray& b, const PacketMessage& v)
{
    PIChunkStream cs;
    cs.add(1, v.type).add(2, v.text).add(3, v.dateTime);
    writeRecord(b, cs);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, PacketMessage& v)
{
    return readRecord(b, v, [](FieldReader& r, PacketMessage& x) {
        r.get(1, x.type);
        r.get(2, x.text);
        r.get(3, x.dateTime);
    });
}

PIByteArray& operator<<(PIByteArray& b, const ServerDevice& v)
{
    PIChunkStream cs;
    cs.add(1, v.strings).add(2, v.fullPath);
    writeRecord(b, cs);
    return b;
}

PIByteArray& operator>>(PIByteArray& b, ServerDevice& v)
{
    return readRecord(b, v, [](FieldReader& r, ServerDevice& x) {
        r.get(1, x.strings);
        r.get(2, x.fullPath);
    });
}

int thisOS()
{
#if defined(Q_OS_LINUX)
    return ZV_Server::OS_Linux;
#elif defined(Q_OS_WIN)
    return ZV_Server::OS_Windows;
#elif defined(Q_OS_MACOS)
    return ZV_Server::OS_MacOS;
#else
    return ZV_Server::OS_Unknown;
#endif
}

PIString thisArch()
{
    static const PIString arch = PIString(QSysInfo::buildCpuArchitecture());
    return arch;
}

PIString hostType(int os, const PIString& arch)
{
    // Number, then architecture, with no separator: OS number 3 and "x86_64" give "3x86_64".
    return PIString::fromNumber(os) + arch;
}

PIString thisHostType()
{
    return hostType(thisOS(), thisArch());
}

int OSByName(PIString name)
{
    static const std::pair<const char*, int> names[] = {
        {"windows", ZV_Server::OS_Windows}, {"blackberry", ZV_Server::OS_Blackberry},
        {"darwin", ZV_Server::OS_MacOS},    {"macos", ZV_Server::OS_MacOS},
        {"android", ZV_Server::OS_Android}, {"freebsd", ZV_Server::OS_FreeBSD},
        {"ios", ZV_Server::OS_iOS},         {"iphone", ZV_Server::OS_iOS},
        {"qnx", ZV_Server::OS_QNX},         {"linux", ZV_Server::OS_Linux},
    };
    // Case and surrounding blanks are ignored, so " Darwin " gives the MacOS number. Any other
    // name, the empty one included, gives OS_Unknown.
    name = name.trimmed().toLowerCase();
    for (const auto& entry : names)
        if (name == entry.first)
            return entry.second;
    return ZV_Server::OS_Unknown;
}
