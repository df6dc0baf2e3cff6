#pragma once

#include "ZV_structs.h"

#include <QByteArray>
#include <QList>

// The stored server list: an int32 count n (little-endian), then n PacketServerInfo records in row order.
QByteArray encodeServerList(const QList<PacketServerInfo>& servers);
// The records read before the first one that runs short or is rejected; none for fewer than 4 bytes or
// a count of 0 or less. Never reads past the bytes given, whatever the count says.
QList<PacketServerInfo> decodeServerList(const QByteArray& stored);
