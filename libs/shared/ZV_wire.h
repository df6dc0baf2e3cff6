#pragma once

#include <cstdint>

// The numbers that panel and server must agree on, in one place: the channel, the packet types and the
// test peer take them from here.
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

// The int32 that opens a discovery payload.
constexpr int32_t discoveryRequest = 1;
constexpr int32_t discoveryReply = 2;

// The packet type of a keep-alive, the one packet a channel sends by itself.
constexpr int32_t keepAlivePacket = 0;
// Seconds without a send after which a connection sends a keep-alive, checked on every tick.
constexpr double keepAliveSeconds = 10.0;
constexpr int tickMs = 200;

static_assert(datagramMagic != frameMagic, "a session frame is never taken for a discovery datagram");
static_assert(tickMs < keepAliveSeconds * 1000 / 10, "the tick keeps the keep-alive close to its period");

} // namespace ZVWire
