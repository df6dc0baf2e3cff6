#pragma once

#include <cstdint>

// The numbers that panel and server must agree on, in one place: the channel, the client, the test peer,
// the tests, fuzz targets and benchmarks take them from here.
namespace ZVWire {

// TCP port of the session connections (interface, graphics, message).
constexpr int sessionPort = 13361;

// Discovery datagrams: the group and ports they go to, and the range of loopback ports on one host.
constexpr const char* multicastGroup = "232.13.3.15";
constexpr int multicastPort = 13380;
constexpr int broadcastPort = 13382;
constexpr int loopbackPort = 13390;
constexpr int loopbackPortsCount = 5;

// The magic numbers in front of a discovery datagram and of a session frame.
constexpr uint16_t datagramMagic = 0xFED1;
constexpr uint16_t frameMagic = 0xFED0;

// The version of the interface synchronisation that the panel speaks and reports.
constexpr int32_t syncVersion = 3;

// Seconds without a send after which a connection sends a keep-alive, checked on every tick.
constexpr double keepAliveSeconds = 10.0;
constexpr int tickMs = 200;

static_assert(datagramMagic != frameMagic, "a session frame is never taken for a discovery datagram");
static_assert(tickMs < keepAliveSeconds * 1000 / 10, "the tick keeps the keep-alive close to its period");

} // namespace ZVWire

// The int32 that opens every packet of the TCP connections. A channel sends TypeKeepAlive by itself and
// never delivers it; the rest belong to the client's connections.
enum PacketType : int32_t {
    TypeKeepAlive = 0,
    TypeIdentification = 1,
    TypeKeyProbe = 2,
    TypeKeyVerdict = 3,
    TypeClientAccepted = 4,
    TypeReady = 5,
    TypeRestoreRcc = 6,
    TypeRestoreUi = 7,
    TypeRccData = 8,
    TypeUiData = 9,
    TypePropertyDiff = 10,
    TypeObjectEvent = 11,
    TypeSyncVersionFailed = 12,
    TypeMessage = 13,
    TypeServerInfoRequest = 15,
    TypeServerInfo = 16,
    TypePackageNameRequest = 200,
    TypePackageName = 201,
    TypePackageRequest = 202,
    TypePackage = 203,
    TypeGraphicsRequest = 300,
    TypeGraphicData = 301,
    TypeGraphicDone = 302
};

// The int32 that opens a discovery datagram's payload; numbered apart from PacketType, the two never meet.
enum DiscoveryType : int32_t { DiscoveryRequest = 1, DiscoveryReply = 2 };
