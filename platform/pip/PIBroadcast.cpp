/*
 * Sends each enciphered datagram through one lazily created socket to a multicast group out of
 * each usable interface, to each interface's broadcast address and to every port of a loopback
 * range. It receives on up to three non-blocking sockets that a reader thread polls together with
 * a wake handle. The object's own thread re-reads the interface list, joins the group on it and
 * reports changes. startRead() opens the sockets before starting the reader; stopRead() raises the
 * stop flag and wakes poll(), and the reader closes the sockets itself on its way out.
 */
#include "PIBroadcast.h"

#include "PICout.h"
#include "PIPosix_p.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pi_posix;

namespace {

constexpr int interfacesPollMs = 2000;
// Above the largest IPv4 UDP payload, so recv() never cuts a datagram short.
constexpr int maxDatagram = 65536;

// Compares by position, so the same interfaces reported in another order count as a change.
bool sameInterfaces(const PIEthernet::InterfaceList& a, const PIEthernet::InterfaceList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].address != b[i].address || a[i].netmask != b[i].netmask
            || a[i].broadcast != b[i].broadcast || a[i].flags != b[i].flags)
            return false;
    return true;
}

// Returns -1 on failure. The socket is non-blocking so the drain in readLoop() ends once it is
// empty; without reuse, a loopback port already taken fails to bind and the next one is tried.
int boundDatagramSocket(const PIString& ip, int port, bool reuse)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int one = 1;
    if (reuse)
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    const sockaddr_in sa = socketAddress(ip, port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

PIBroadcast::PIBroadcast(bool sendOnly)
    : sendOnlyMode(sendOnly), knownInterfaces(PIEthernet::interfaces()), wakeHandle(new WakeHandle)
{}

PIBroadcast::~PIBroadcast()
{
    stop(true);
    stopRead();
    if (sendFd >= 0)
        ::close(sendFd);
}

PIString PIBroadcast::multicastGroup() const
{
    std::lock_guard<std::mutex> guard(settingsMutex);
    return group;
}

void PIBroadcast::setMulticastGroup(const PIString& g)
{
    std::lock_guard<std::mutex> guard(settingsMutex);
    group = g;
}

void PIBroadcast::send(const PIByteArray& data)
{
    const PIByteArray cipher = cryptData(data);
    if (cipher.isEmpty())
        return;
    watchInterfaces();
    PIEthernet::InterfaceList list;
    {
        std::lock_guard<std::mutex> guard(interfacesMutex);
        list = knownInterfaces;
    }
    const PIString groupIp = multicastGroup();
    // sendMutex covers each IP_MULTICAST_IF-then-sendto pair: the outgoing interface is a setting
    // of the shared socket, so interleaved senders could pick the wrong one.
    std::lock_guard<std::mutex> guard(sendMutex);
    if (sendFd < 0) {
        // MSG_DONTWAIT on each sendto() drops a datagram when the buffer is full instead of
        // stalling the caller.
        sendFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (sendFd < 0)
            return;
        const int one = 1;
        // TTL 1 keeps group datagrams on the local network; loop lets receivers on this host get
        // them too.
        const unsigned char ttl = 1;
        const unsigned char loop = 1;
        setsockopt(sendFd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
        setsockopt(sendFd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
        setsockopt(sendFd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
    }
    auto sendTo = [&](const sockaddr_in& to) {
        ::sendto(sendFd, cipher.data(), size_t(cipher.size()), MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    };
    for (const auto& i : list) {
        if (!i.isActive() || i.isLoopback() || i.address.isEmpty())
            continue;
        if ((i.flags & PIEthernet::ifMulticast) && !groupIp.isEmpty()) {
            const in_addr out = socketAddress(i.address, 0).sin_addr;
            setsockopt(sendFd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out));
            sendTo(socketAddress(groupIp, mcastPort));
        }
        if ((i.flags & PIEthernet::ifBroadcast) && !i.broadcast.isEmpty())
            sendTo(socketAddress(i.broadcast, bcastPort));
    }
    // Every port of the range gets a copy whether or not anyone listens: loPort 5000 and loCount 3
    // give 5000, 5001 and 5002.
    const int first = loPort;
    const int count = loCount;
    for (int p = first; p < first + count; ++p)
        sendTo(socketAddress("127.0.0.1", p));
}

bool PIBroadcast::startRead()
{
    if (sendOnlyMode)
        return false;
    watchInterfaces();
    std::lock_guard<std::mutex> guard(readMutex);
    if (reading)
        return true;
    if (reader.joinable())
        reader.join(); // ended by a stopRead() from its own thread
    openReceivers();
    if (multicastFd < 0 && broadcastFd < 0 && loopbackFd < 0) {
        piCout << "PIBroadcast: no port to receive on: group" << int(mcastPort) << "broadcast" << int(bcastPort)
               << "loopback" << int(loPort) << "and" << int(loCount) - 1 << "more are taken";
        return false;
    }
    readStopRequested = false;
    reading = true;
    reader = std::thread(&PIBroadcast::readLoop, this);
    return true;
}

// Called from the reader thread, as from inside received(), it only asks the loop to end; that
// thread is joined by the next startRead().
void PIBroadcast::stopRead()
{
    std::unique_lock<std::mutex> guard(readMutex);
    readStopRequested = true;
    wakeHandle->wake();
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) {
        std::thread finished = std::move(reader);
        guard.unlock(); // the loop takes readMutex to close its sockets
        finished.join();
    }
}

void PIBroadcast::openReceivers()
{
    multicastFd = boundDatagramSocket("0.0.0.0", mcastPort, true);
    {
        std::lock_guard<std::mutex> guard(interfacesMutex);
        // Lock order here is readMutex then interfacesMutex; run() never holds both at once.
        joinGroup(knownInterfaces);
    }
    broadcastFd = boundDatagramSocket("0.0.0.0", bcastPort, true);
    // A unicast datagram reaches only one of several sockets sharing a port, so each receiver takes a
    // port of its own.
    boundLoopbackPort = 0;
    // Stops at the first port that binds: with loCount 3 and 5000 taken by another receiver, this
    // object reads on 5001.
    for (int p = loPort; p < loPort + loCount && loopbackFd < 0; ++p) {
        loopbackFd = boundDatagramSocket("127.0.0.1", p, false);
        if (loopbackFd >= 0)
            boundLoopbackPort = p;
    }
}

// Callers hold readMutex, which guards multicastFd. Errors are ignored per interface, and
// interfaces that vanish are not left.
void PIBroadcast::joinGroup(const PIEthernet::InterfaceList& list)
{
    if (multicastFd < 0)
        return;
    const PIString groupIp = multicastGroup();
    for (const auto& i : list) {
        if (!i.isActive() || !(i.flags & PIEthernet::ifMulticast) || i.address.isEmpty())
            continue;
        ip_mreq m;
        m.imr_multiaddr = socketAddress(groupIp, 0).sin_addr;
        m.imr_interface = socketAddress(i.address, 0).sin_addr;
        // Already a member on that interface is fine.
        setsockopt(multicastFd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof(m));
    }
}

void PIBroadcast::closeReceivers()
{
    for (int* fd : {&multicastFd, &broadcastFd, &loopbackFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    boundLoopbackPort = 0;
}

void PIBroadcast::readLoop()
{
    // The wake handle goes last, which lets the inner loop skip it with i + 1 < size.
    std::vector<uint8_t> buffer(maxDatagram);
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> guard(readMutex);
        for (int fd : {multicastFd, broadcastFd, loopbackFd})
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
    }
    fds.push_back({wakeHandle->fd(), POLLIN, 0});
    while (!readStopRequested) {
        if (::poll(fds.data(), fds.size(), idleSliceMs) <= 0)
            continue;
        for (size_t i = 0; i + 1 < fds.size() && !readStopRequested; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // Drain the socket: under a flood this keeps up without a poll per datagram.
            for (;;) {
                const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n < 0 || readStopRequested)
                    break;
                bool ok = false;
                // A datagram that does not decipher is dropped silently.
                PIByteArray plain = decryptData(PIByteArray(buffer.data(), int(n)), &ok);
                if (ok)
                    received(plain);
            }
        }
        // Drained so the next poll() does not return at once for the same wake.
        if (fds.back().revents)
            wakeHandle->drain();
    }
    // Closing under readMutex lets a startRead() waiting on that lock see a finished loop and open
    // fresh sockets.
    std::lock_guard<std::mutex> guard(readMutex);
    closeReceivers();
    reading = false;
}

void PIBroadcast::watchInterfaces()
{
    if (!isRunning())
        start(-1);
}

void PIBroadcast::run()
{
    if (!sleepUnlessStopped(interfacesPollMs))
        return;
    const PIEthernet::InterfaceList now = PIEthernet::interfaces();
    {
        std::lock_guard<std::mutex> guard(interfacesMutex);
        if (sameInterfaces(now, knownInterfaces))
            return;
        knownInterfaces = now;
    }
    {
        std::lock_guard<std::mutex> guard(readMutex);
        joinGroup(now);
    }
    // Called with no lock held, so an override may call send().
    addressesChanged();
}

void PIBroadcast::received(PIByteArray)
{}

void PIBroadcast::addressesChanged()
{}
