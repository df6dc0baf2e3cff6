#pragma once

#include "PIString.h"

#include <netinet/in.h>

#include <cstdint>

// POSIX plumbing shared by the socket classes of the base layer (PIEthernet, PIBroadcast); nothing
// outside the layer includes it.
namespace pi_posix {

// Upper bound of one wait of a socket thread, so that a plain PIThread::stop() is noticed without a wake-up.
constexpr int idleSliceMs = 100;

// "a.b.c.d" as a number in host byte order; false when the text is no IPv4 address.
bool parseIPv4(const PIString& text, uint32_t* ip);
PIString ipText(uint32_t ip);
// The address of an IPv4 socket address as text; empty for none or another family.
PIString sockaddrText(const sockaddr* sa);
// ip in host byte order; an ip text that does not parse gives 0.0.0.0.
sockaddr_in socketAddress(uint32_t ip, int port);
sockaddr_in socketAddress(const PIString& ip, int port);

// A handle that wakes a socket thread out of its poll(): wake() from any thread, drain() on the woken one.
class WakeHandle {
public:
    WakeHandle();
    ~WakeHandle();
    WakeHandle(const WakeHandle&) = delete;
    WakeHandle& operator=(const WakeHandle&) = delete;

    // Polled for POLLIN beside the sockets.
    int fd() const { return handle; }
    void wake();
    void drain();

private:
    int handle;
};

} // namespace pi_posix
