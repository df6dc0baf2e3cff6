// Feeds arbitrary bytes to the reader of the stored server list, as a damaged or hostile settings file
// would. Whatever it reads must store and read back to the same list; nothing may crash, hang or allocate
// from a count in the data; no more records come back than asked for, and each one the list keeps stays
// within the list's bounds, cut once for good.
#include "ZV_server_list.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char*>(data), int(size));
    const int maxCount = size > 0 ? data[0] % 8 : 0;
    const QList<PacketServerInfo> servers = decodeServerList(stored, maxCount);
    if (servers.size() > maxCount)
        std::abort();
    const QByteArray once = encodeServerList(servers);
    const QList<PacketServerInfo> again = decodeServerList(once, maxCount);
    if (again.size() != servers.size() || encodeServerList(again) != once)
        std::abort();
    // Every record read took bytes of its own.
    if (servers.size() > int(size / 8))
        std::abort();
    for (PacketServerInfo server : servers) {
        if (!boundForList(server))
            continue;
        const PIByteArray bounded = server.toByteArray();
        if (bounded.size() > maxListedRecordBytes || server.description.size() > maxServerDescription
            || !boundForList(server) || server.toByteArray() != bounded)
            std::abort();
    }
    return 0;
}
