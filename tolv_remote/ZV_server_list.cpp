/*
 * Keeps server records within the list's bounds and stores them as a count followed by PIByteArray
 * records, reading them back until one fails.
 */
#include "ZV_server_list.h"

#include "Notifications.h"

bool boundForList(PacketServerInfo& server)
{
    if (server.description.size() > maxServerDescription)
        server.description = PIString(Notifications::boundedText(server.description.toQString(), maxServerDescription));
    // The size is checked on the record after its description is cut, so a long description alone
    // never keeps a server off the list.
    return server.toByteArray().size() <= maxListedRecordBytes;
}

QByteArray encodeServerList(const QList<PacketServerInfo>& servers)
{
    PIByteArray bytes;
    bytes << int32_t(servers.size());
    for (const PacketServerInfo& server : servers)
        bytes << server;
    return bytes.toQByteArray();
}

QList<PacketServerInfo> decodeServerList(const QByteArray& stored, int maxCount)
{
    QList<PacketServerInfo> servers;
    PIByteArray bytes = PIByteArray::fromQByteArray(stored);
    int32_t count = 0;
    bytes >> count;
    // Every record takes at least its 4-byte length, so the loop ends with the bytes whatever the count.
    for (int32_t i = 0; i < qMin(count, int32_t(maxCount)) && !bytes.readFailed(); ++i) {
        PacketServerInfo server;
        bytes >> server;
        // A record that fails to read is dropped, and the failed read then ends the loop, so no
        // later record is read.
        if (!bytes.readFailed())
            servers.append(server);
    }
    return servers;
}
