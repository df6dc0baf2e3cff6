#pragma once

#include "ZV_structs.h"

#include <QByteArray>
#include <QList>

// The bounds of the known servers: discovery answers come from whoever is on the network, and the list is
// stored and read again at every start. The list keeps the most recently heard servers; a description is
// cut to its bound, the cut shown by a closing ellipsis; a record that is still larger than its bound is
// not listed (a real server's with a description at the bound and a 253-character host name for its
// address takes some 1.6 KB).
constexpr int maxListedServers = 64;
constexpr int maxServerDescription = 256;
constexpr int maxListedRecordBytes = 2048;

// The record as the list keeps it, its description cut; false when it is too large to list even so.
bool boundForList(PacketServerInfo& server);

// The stored server list: an int32 count n (little-endian), then n PacketServerInfo records in row order.
QByteArray encodeServerList(const QList<PacketServerInfo>& servers);
// The records read before the first one that runs short or is rejected, at most maxCount of them; none
// for fewer than 4 bytes or a count of 0 or less. Never reads past the bytes given, whatever the count says,
// nor past the last record it returns.
QList<PacketServerInfo> decodeServerList(const QByteArray& stored, int maxCount);
