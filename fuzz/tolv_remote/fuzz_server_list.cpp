// Feeds arbitrary bytes to the reader of the stored server list, as a damaged or hostile settings file
// would. Whatever it reads must store and read back to the same list; nothing may crash, hang or allocate
// from a count in the data.
#include "ZV_server_list.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char*>(data), int(size));
    const QList<PacketServerInfo> servers = decodeServerList(stored);
    const QByteArray once = encodeServerList(servers);
    const QList<PacketServerInfo> again = decodeServerList(once);
    if (again.size() != servers.size() || encodeServerList(again) != once)
        std::abort();
    // Every record read took bytes of its own.
    if (servers.size() > int(size / 8))
        std::abort();
    return 0;
}
