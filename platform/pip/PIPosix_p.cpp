/*
 * Converts between IPv4 text, host-order numbers and sockaddr_in, and wraps a nonblocking eventfd
 * as the wake-up handle of a socket thread's poll().
 */
#include "PIPosix_p.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

namespace pi_posix {

bool parseIPv4(const PIString& text, uint32_t* ip)
{
    in_addr a;
    // Whitespace around the address is trimmed before parsing.
    if (inet_pton(AF_INET, text.trimmed().toStdString().c_str(), &a) != 1)
        return false;
    *ip = ntohl(a.s_addr);
    return true;
}

PIString ipText(uint32_t ip)
{
    in_addr a;
    a.s_addr = htonl(ip);
    char buf[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &a, buf, sizeof(buf));
    return PIString(buf);
}

PIString sockaddrText(const sockaddr* sa)
{
    if (!sa || sa->sa_family != AF_INET)
        return PIString();
    return ipText(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
}

sockaddr_in socketAddress(uint32_t ip, int port)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ip);
    sa.sin_port = htons(uint16_t(port));
    return sa;
}

sockaddr_in socketAddress(const PIString& ip, int port)
{
    uint32_t n = 0;
    // A failed parse leaves n at 0, giving 0.0.0.0.
    parseIPv4(ip, &n);
    return socketAddress(n, port);
}

// If eventfd fails, handle stays negative, and wake(), drain() and the destructor then do nothing.
WakeHandle::WakeHandle() : handle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{}

WakeHandle::~WakeHandle()
{
    if (handle >= 0)
        ::close(handle);
}

void WakeHandle::wake()
{
    const uint64_t one = 1;
    if (handle >= 0 && ::write(handle, &one, sizeof(one)) < 0) {
        // The counter is saturated, so a wake-up is pending anyway.
    }
}

void WakeHandle::drain()
{
    uint64_t count = 0;
    // Each read takes and resets the whole counter; the loop ends when the nonblocking read finds
    // nothing pending.
    while (handle >= 0 && ::read(handle, &count, sizeof(count)) > 0) {}
}

} // namespace pi_posix
