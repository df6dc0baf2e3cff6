#include "PlainLoopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void setNoDelay(int s)
{
    const int one = 1;
    // With Nagle's algorithm off, small writes go out at once instead of waiting to be joined with
    // later ones.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

} // namespace

PlainLoopback::PlainLoopback()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    // Port 0: the kernel picks a free one, so runs never collide with a port in TIME_WAIT.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0 && ::listen(listener, 1) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The backlog completes the handshake, so connecting before accepting does not block.
        if (client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0)
            server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(listener);
    if (client >= 0)
        setNoDelay(client);
    if (server >= 0)
        setNoDelay(server);
}

PlainLoopback::~PlainLoopback()
{
    if (client >= 0)
        ::close(client);
    if (server >= 0)
        ::close(server);
}

bool PlainLoopback::writeAll(int socket, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // With MSG_NOSIGNAL, a peer that has closed makes send return an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool PlainLoopback::readAll(int socket, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(socket, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 means the peer closed before size bytes arrived, so the read gives false.
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
