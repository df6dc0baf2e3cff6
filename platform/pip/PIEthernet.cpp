/*
 * Implements a TCP client and server device on non-blocking POSIX sockets. A client connects
 * either inline or on the device's thread, where each run() pass does one step: dial, service the
 * live connection, or idle until woken or until a reopen falls due. Writes go into a byte-counted
 * queue guarded by socketMutex; small ones are sent at once, and the thread drains the rest with
 * gathered sendmsg calls while blocked writers wait on writeRoom. In owner-read mode an epoll
 * descriptor tells another thread when to call readForOwner, and ownerEnding coordinates how the
 * connection ends. endAttempt tears every connection down and may schedule a reopen; a server
 * accepts each peer into a new client device.
 */
#include "PIEthernet.h"

#include "PICout.h"
#include "PIPosix_p.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

using namespace pi_posix;

namespace {

constexpr int connectTimeoutMs = 3000;
constexpr int readBlockSize = 256 * 1024;
// At most this many queued blocks are gathered into one sendmsg call.
constexpr int maxIovecs = 64;
// A write up to this size goes out at once from the caller's thread: a 64 KiB packet with its framing
// fits, so that a stream of them is not handed to the device's thread one by one.
constexpr int directWriteLimit = 128 * 1024;
// How long writers may wait for room in the queue without any byte going out, when no write time-out is set.
constexpr double roomWaitMs = 60000.0;

// Clamps to zero once the deadline has passed, so poll never receives a negative time-out, which
// would make it wait without limit.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Whether bytes (or the end of the stream) wait to be read on s.
bool hasInput(int s)
{
    // A zero time-out makes this a check rather than a wait; the time-out logic uses it to avoid
    // ending a connection whose bytes are already waiting.
    pollfd p = {s, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

std::chrono::steady_clock::duration msDuration(double ms)
{
    // Keeps fractions of a millisecond: 1.5 becomes 1500 microseconds.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
}

} // namespace

PIEthernet::Address::Address(const PIString& ip, int port)
{
    // If the text does not parse as IPv4, the address keeps its default values; the port is cast
    // to 16 bits.
    uint32_t n = 0;
    if (parseIPv4(ip, &n)) {
        ipNumber = n;
        portNumber = uint16_t(port);
    }
}

PIEthernet::Address::Address(const PIString& ipPort)
{
    const PIString text = ipPort.trimmed();
    const int colon = text.find(":");
    uint32_t n = 0;
    if (colon < 0) {
        if (parseIPv4(text, &n))
            ipNumber = n;
        return;
    }
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(10, &ok);
    if (!ok || port < 0 || port > 65535 || !parseIPv4(text.left(colon), &n))
        return;
    ipNumber = n;
    portNumber = uint16_t(port);
}

// A numeric IPv4 text is used directly; otherwise the name is resolved to IPv4, the first result
// is kept and converted to host byte order. An empty or unresolvable name gives a default Address.
PIEthernet::Address PIEthernet::Address::resolve(const PIString& host, int port)
{
    uint32_t n = 0;
    if (parseIPv4(host, &n))
        return Address(n, uint16_t(port));
    const std::string name = host.trimmed().toStdString();
    if (name.empty())
        return Address();
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return Address();
    const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return Address(ip, uint16_t(port));
}

PIString PIEthernet::Address::ipString() const
{
    return ipText(ipNumber);
}

PIString PIEthernet::Address::toString() const
{
    return ipString() + ":" + PIString::fromNumber(int(portNumber));
}

PIEthernet::PIEthernet(Type type, const PIString& path, int parameters)
    : PIIODevice(path), kind(type), params(parameters), wakeHandle(new WakeHandle)
{}

// Wraps a socket that a server has already accepted: the device starts out connected and opened,
// but its thread is not started.
PIEthernet::PIEthernet(int acceptedSocket, const Address& remote)
    : PIIODevice(remote.toString()), kind(TCP_Client), params(0), wakeHandle(new WakeHandle)
{
    socketFd = acceptedSocket;
    target = remote;
    attemptActive = true;
    connectedFlag = true;
    lastRead = Clock::now();
    setOpened(true);
}

PIEthernet::~PIEthernet()
{
    // The thread is stopped and waited for before the descriptors close, so that it never polls or
    // reads a closed descriptor.
    disconnectAll();
    stopThreadedRead();
    waitForFinish();
    if (socketFd >= 0)
        ::close(socketFd);
    if (listenFd >= 0)
        ::close(listenFd);
    if (ownerReady >= 0)
        ::close(ownerReady);
}

// Dials the address currently held in path(), and only for clients. A second call while an attempt
// is active is refused. Inline dialling returns whether the connection was made; threaded dialling
// returns at once and leaves establish() to the thread.
bool PIEthernet::connect(bool threaded)
{
    if (kind != TCP_Client)
        return false;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        if (attemptActive)
            return false;
        target = Address(path());
        attemptActive = true;
        reopenPending = false;
        connectingFlag = true;
        connectRequested = threaded;
    }
    if (!threaded) {
        establish();
        return isConnected();
    }
    // A thread that is still winding down is waited for, so that start() begins a fresh run rather
    // than being lost.
    if (isRunning() && isStopping())
        waitForFinish();
    start(-1);
    interrupt();
    return true;
}

PIEthernet::Address PIEthernet::address() const
{
    std::lock_guard<std::mutex> guard(socketMutex);
    return target;
}

bool PIEthernet::listen(const Address& address, int backlog)
{
    if (kind != TCP_Server)
        return false;
    // Any previous listening or connected state is dropped first.
    close();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    if (isParameterSet(ReuseAddress)) {
        const int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    const sockaddr_in sa = socketAddress(address.ip(), address.port());
    if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(s, backlog) != 0) {
        PICout(debug) << "PIEthernet: cannot listen on" << address.toString() << std::strerror(errno);
        ::close(s);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        listenFd = s;
    }
    // After binding, the path holds the address that was actually bound.
    setPath(address.toString());
    setOpened(true);
    opened();
    return true;
}

// A server listens on the address in its path; a client dials inline.
bool PIEthernet::openDevice()
{
    if (kind == TCP_Server)
        return listen(Address(path()));
    return connect(false);
}

// Returns whether anything was open: a socket, an attempt in progress or a listener.
bool PIEthernet::closeDevice()
{
    // The device's thread owns the socket: stop it first unless this is that thread.
    if (!isCurrentThread()) {
        stopThreadedRead();
        waitForFinish();
    }
    bool had = false;
    int server = -1;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        had = socketFd >= 0 || attemptActive || listenFd >= 0;
        reopenPending = false;
        connectRequested = false;
        server = listenFd;
        listenFd = -1;
    }
    if (server >= 0)
        ::close(server);
    // Passing byItself as false suppresses a reopen and the closed() signal here.
    endAttempt(false, false);
    return had;
}

void PIEthernet::setReadPaused(bool paused)
{
    // exchange returns the previous state, so a call that changes nothing does nothing.
    if (readPaused.exchange(paused) == paused)
        return;
    if (ownerReads) {
        std::lock_guard<std::mutex> guard(socketMutex);
        updateOwnerWatch();
    }
    // Resuming wakes the thread, so that its next poll asks for input again.
    if (!paused)
        interrupt();
}

void PIEthernet::setReadByOwner(bool on)
{
    // The epoll descriptor is created once; if creation fails, owner-read mode stays off.
    if (on && ownerReady < 0)
        ownerReady = ::epoll_create1(EPOLL_CLOEXEC);
    ownerReads = on && ownerReady >= 0;
}

// Must be called with socketMutex held. The socket is watched while reading is not paused, or
// while an ending is under way, so that the owner still wakes to finish a connection that ends
// during a pause. ownerWatched records the current registration, so a socket is never added twice
// or removed when absent.
void PIEthernet::updateOwnerWatch()
{
    const bool due = ownerSocket >= 0 && (!readPaused || ownerEnding != notEnding);
    if (due == ownerWatched)
        return;
    epoll_event e{};
    e.events = EPOLLIN;
    ::epoll_ctl(ownerReady, due ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, ownerSocket, &e);
    ownerWatched = due;
}

// In owner-read mode the device's thread does not close the socket itself; it marks the ending and
// leaves the close to the owner's thread. A stale descriptor, or one that is already ending, is
// ignored, while readToEnd may still be upgraded to an orderly or error ending.
void PIEthernet::requestEnd(int s, bool error)
{
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        if (socketFd != s || ownerEnding == endOrderly || ownerEnding == endWithError)
            return;
        ownerEnding = error ? endWithError : endOrderly;
        // Writers, the owner's thread among them, stop waiting on a connection that is over.
        connectedFlag = false;
        // Raising the attempt number releases writers blocked in write(), which compare it with
        // the number they started with.
        ++attemptNumber;
        clearWriteQueue();
        // Makes the connection readable, so that the owner's loop wakes to end it.
        ::shutdown(s, SHUT_RDWR);
        updateOwnerWatch();
    }
    PICout(debug) << "PIEthernet: ending" << address().toString();
}

// Runs on the owner's thread when ownerReady signals. It first finishes a pending ending, then
// reads blocks until about maxBytes have been passed on. The limit is checked before each recv, so
// one call can exceed it by up to a block. For example, a maxBytes of 1000 still allows one 256
// KiB read.
void PIEthernet::readForOwner(int maxBytes)
{
    int s = -1;
    OwnerEnding ending = notEnding;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        s = ownerSocket;
        ending = ownerEnding;
    }
    if (s < 0)
        return;
    if (ending == endOrderly || ending == endWithError) {
        endAttempt(ending == endWithError, true);
        return;
    }
    if (readBuffer.empty())
        readBuffer.resize(readBlockSize);
    // After a hang-up (readToEnd) the rest of the stream is read even while paused.
    for (int taken = 0; taken < maxBytes && (!readPaused || ending == readToEnd);) {
        const ssize_t n = ::recv(s, readBuffer.data(), readBuffer.size(), MSG_DONTWAIT);
        if (n == 0) {
            PICout(debug) << "PIEthernet: closed by the peer" << address().toString();
            endAttempt(false, true);
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                PICout(debug) << "PIEthernet: read error on" << address().toString() << std::strerror(errno);
                endAttempt(true, true);
            }
            return;
        }
        lastRead = Clock::now();
        taken += int(n);
        // The lock is not held while receivers handle the bytes, because they may call back into
        // this device.
        threadedReadEvent(readBuffer.data(), int(n));
        // A short read took all there was; more wakes the owner again.
        if (size_t(n) < readBuffer.size())
            return;
        // A receiver may have closed the device (a stream it cannot follow), or the device's thread may
        // have found the connection over.
        std::lock_guard<std::mutex> guard(socketMutex);
        if (ownerSocket != s || ownerEnding == endOrderly || ownerEnding == endWithError)
            return;
        ending = ownerEnding;
    }
}

void PIEthernet::interrupt()
{
    wakeHandle->wake();
}

// In one pass a server accepts at most one connection. A client first turns a reopen that has
// fallen due into a new attempt, then takes and clears the dial request, so each request is
// dialled once.
void PIEthernet::run()
{
    if (kind == TCP_Server) {
        acceptConnection();
        return;
    }
    bool dial = false;
    bool hasSocket = false;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        if (!attemptActive && reopenPending && Clock::now() >= reopenAt) {
            reopenPending = false;
            attemptActive = true;
            connectingFlag = true;
            connectRequested = true;
        }
        dial = connectRequested;
        connectRequested = false;
        hasSocket = socketFd >= 0;
    }
    if (dial)
        establish();
    else if (hasSocket)
        serviceConnection();
    else
        waitIdle(idleSliceMs);
}

// The wait is shortened to the reopen deadline, so a reconnection is not delayed by up to a whole
// slice.
void PIEthernet::waitIdle(int ms)
{
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        if (reopenPending)
            ms = std::min(ms, millisecondsLeft(reopenAt));
    }
    pollfd p = {wakeHandle->fd(), POLLIN, 0};
    if (::poll(&p, 1, ms) > 0)
        wakeHandle->drain();
}

void PIEthernet::establish()
{
    const Address to = address();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A port of 0 counts as having no address to connect to.
    if (s < 0 || to.port() == 0) {
        if (s >= 0)
            ::close(s);
        PICout(debug) << "PIEthernet: no address to connect to";
        endAttempt(true, true);
        return;
    }
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    const sockaddr_in sa = socketAddress(to.ip(), to.port());
    int error = 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        error = errno;
        // A non-blocking connect finishes later. The poll runs in slices that also watch the wake
        // handle, so a stop request is noticed within a slice. SO_ERROR then reports the outcome,
        // 0 meaning connected, and after 3000 ms the attempt counts as timed out.
        if (error == EINPROGRESS) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(connectTimeoutMs);
            for (;;) {
                // Only the device's own thread bails out here; an inline connect() from another
                // thread runs until it succeeds, fails or times out.
                if (isCurrentThread() && isStopping()) {
                    // A later start() resumes the attempt; close() ends it.
                    ::close(s);
                    std::lock_guard<std::mutex> guard(socketMutex);
                    // The request is kept only while the attempt is still active.
                    connectRequested = attemptActive;
                    return;
                }
                const int left = millisecondsLeft(deadline);
                if (left == 0) {
                    error = ETIMEDOUT;
                    break;
                }
                pollfd p[2] = {{s, POLLOUT, 0}, {wakeHandle->fd(), POLLIN, 0}};
                if (::poll(p, 2, std::min(left, idleSliceMs)) < 0 && errno != EINTR) {
                    error = errno;
                    break;
                }
                if (p[1].revents)
                    wakeHandle->drain();
                if (p[0].revents) {
                    socklen_t len = sizeof(error);
                    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                        error = errno;
                    break;
                }
            }
        }
    }
    if (error != 0) {
        ::close(s);
        PICout(debug) << "PIEthernet: connect to" << to.toString() << "failed:" << std::strerror(error);
        endAttempt(true, true);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        socketFd = s;
        // Leftover queued bytes from before belong to no connection and are dropped.
        clearWriteQueue();
        connectedFlag = true;
        connectingFlag = false;
    }
    lastRead = Clock::now();
    setOpened(true);
    PICout(debug) << "PIEthernet: connected to" << to.toString();
    opened();
    connected();
    if (ownerReads) {
        // Only now: the owner reads nothing of this connection before those who wait for it learnt of it.
        std::lock_guard<std::mutex> guard(socketMutex);
        if (socketFd == s) {
            ownerSocket = s;
            ownerEnding = notEnding;
            updateOwnerWatch();
        }
    }
}

// Services the live connection for one poll slice. It takes a snapshot of the shared state under
// the lock, enforces the read and write time-outs, polls the socket together with the wake handle,
// sends queued bytes when the socket is writable, and reads one block, or in owner mode hands
// reading to the owner.
void PIEthernet::serviceConnection()
{
    int s = -1;
    bool pendingWrite = false;
    bool writersWait = false;
    bool ownerEnds = false;
    Clock::time_point writeProgress;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        s = socketFd;
        pendingWrite = !writeQueue.empty();
        writersWait = waitingWriters > 0;
        writeProgress = lastWriteProgress;
        ownerEnds = ownerEnding != notEnding;
    }
    if (s < 0)
        return;
    const bool byOwner = ownerReads;
    // The owner reads what is left and ends the connection; until then there is nothing to watch here.
    if (byOwner && ownerEnds && !pendingWrite) {
        waitIdle(idleSliceMs);
        return;
    }
    // In owner mode the ending is handed to the owner's thread through requestEnd; otherwise the
    // connection is ended here.
    const auto end = [&](bool error) { byOwner ? requestEnd(s, error) : endAttempt(error, true); };
    int waitMs = idleSliceMs;
    const auto now = Clock::now();
    const bool paused = readPaused;
    if (readWasPaused && !paused)
        lastRead = now; // the peer was held back: its silence while paused is not its own
    readWasPaused = paused;
    const double readLimit = readMs;
    if (readLimit > 0.0 && !paused) {
        const auto deadline = lastRead.load() + msDuration(readLimit);
        // Bytes that arrived while the reading thread was busy elsewhere count: they are newer than lastRead.
        if (now >= deadline && !hasInput(s)) {
            PICout(debug) << "PIEthernet: read time-out on" << address().toString();
            end(true);
            return;
        }
        // millisecondsLeft truncates, so adding 1 makes the poll wake just after the deadline:
        // with a 5000 ms limit and 4200 ms since the last read, it waits 801 ms.
        waitMs = std::min(waitMs, millisecondsLeft(deadline) + 1);
    }
    // A peer that takes nothing for that long while writers wait for room holds their memory and them.
    const double writeLimit = writeMs > 0.0 ? double(writeMs) : writersWait ? roomWaitMs : 0.0;
    if (pendingWrite && writeLimit > 0.0) {
        const auto deadline = writeProgress + msDuration(writeLimit);
        if (now >= deadline && !hasInput(s)) {
            PICout(debug) << "PIEthernet: write time-out on" << address().toString();
            end(true);
            return;
        }
        waitMs = std::min(waitMs, millisecondsLeft(deadline) + 1);
    }
    // Hang-ups and errors are reported even while paused; the rest of the stream is then read anyway.
    const bool readHere = !byOwner && !paused;
    pollfd p[2] = {{s, short((readHere ? POLLIN : 0) | (pendingWrite ? POLLOUT : 0)), 0},
                   {wakeHandle->fd(), POLLIN, 0}};
    if (::poll(p, 2, waitMs) <= 0)
        return;
    if (p[1].revents)
        wakeHandle->drain();
    if (p[0].revents & POLLOUT) {
        bool ok = false;
        {
            std::lock_guard<std::mutex> guard(socketMutex);
            // If the socket was replaced meanwhile, there is nothing of this connection left to
            // send.
            ok = socketFd != s || sendQueued();
        }
        if (!ok) {
            end(true);
            return;
        }
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    // In owner mode POLLIN is never requested, so reaching here means a hang-up or error. The
    // owner is told to read the rest, even while paused.
    if (byOwner) {
        std::lock_guard<std::mutex> guard(socketMutex);
        if (socketFd == s && ownerSocket == s && ownerEnding == notEnding) {
            ownerEnding = readToEnd;
            updateOwnerWatch();
        }
        return;
    }
    if (readBuffer.empty())
        readBuffer.resize(readBlockSize);
    // A single recv per pass; the socket is non-blocking, so a spurious wake-up only yields
    // EAGAIN.
    const ssize_t n = ::recv(s, readBuffer.data(), readBuffer.size(), 0);
    if (n > 0) {
        lastRead = Clock::now();
        threadedReadEvent(readBuffer.data(), int(n));
    } else if (n == 0) {
        PICout(debug) << "PIEthernet: closed by the peer" << address().toString();
        endAttempt(false, true);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        PICout(debug) << "PIEthernet: read error on" << address().toString() << std::strerror(errno);
        endAttempt(true, true);
    }
}

void PIEthernet::acceptConnection()
{
    int server = -1;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        server = listenFd;
    }
    if (server < 0) {
        waitIdle(idleSliceMs);
        return;
    }
    pollfd p[2] = {{server, POLLIN, 0}, {wakeHandle->fd(), POLLIN, 0}};
    if (::poll(p, 2, idleSliceMs) <= 0)
        return;
    if (p[1].revents)
        wakeHandle->drain();
    if (!(p[0].revents & POLLIN))
        return;
    sockaddr_in sa;
    socklen_t len = sizeof(sa);
    const int s = ::accept4(server, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return;
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Each accepted peer gets its own client device with non-blocking I/O and TCP_NODELAY.
    auto* client = new PIEthernet(s, Address(ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)));
    client->setDebug(debug);
    PICout(debug) << "PIEthernet: accepted" << client->path();
    // With nobody subscribed, the new client is deleted, which closes the peer's socket.
    if (newConnection.subscriptionCount() == 0) {
        delete client;
        return;
    }
    newConnection(client);
}

// Returns the size of data once it is queued or sent, 0 for empty data, and -1 when there is no
// connection, the queue stays full, or the connection fails or is replaced while waiting.
int PIEthernet::write(const PIByteArray& data)
{
    if (data.isEmpty())
        return 0;
    bool wake = false;
    bool accepted = true;
    {
        std::unique_lock<std::mutex> guard(socketMutex);
        if (socketFd < 0 || !connectedFlag)
            return -1;
        if (!hasRoomFor(data.size())) {
            // Only the device's thread drains the queue: it cannot wait for itself, nor for a thread that
            // is not there.
            if (isCurrentThread() || !isRunning()) {
                PICout(debug) << "PIEthernet: write of" << data.size() << "bytes refused, the queue is full, on"
                              << target.toString();
                return -1;
            }
            const unsigned long long attempt = attemptNumber;
            ++waitingWriters;
            wakeHandle->wake(); // the device's thread now watches for a peer that takes nothing
            // The wait ends on room in the queue or on a new attempt number; the latter means the
            // connection this write was meant for is gone.
            writeRoom.wait(guard, [&] { return attemptNumber != attempt || hasRoomFor(data.size()); });
            --waitingWriters;
            if (attemptNumber != attempt)
                return -1;
        }
        const bool idle = writeQueue.empty();
        writeQueue.push_back(data);
        queuedBytes += data.size();
        if (idle) {
            lastWriteProgress = Clock::now();
            writeOffset = 0;
            // A small write goes out at once; large ones are left to the device's thread, so that the
            // caller can prepare the next while this one drains.
            if (data.size() <= directWriteLimit && !sendQueued()) {
                clearWriteQueue(); // the device's thread sees the broken connection and ends it
                accepted = false;
            }
            // The thread is woken to watch for POLLOUT on a remainder, or to notice the broken
            // connection.
            wake = !accepted || !writeQueue.empty();
        }
    }
    if (wake)
        interrupt();
    return accepted ? data.size() : -1;
}

// The front block is already being sent, so it does not count against the limit, and an empty
// queue admits any size. For example, with a limit of 1000, 600 bytes queued and a 400-byte front
// block, up to 800 more bytes fit.
bool PIEthernet::hasRoomFor(int size) const
{
    const long long limit = queueLimit;
    return limit <= 0 || writeQueue.empty() || queuedBytes - writeQueue.front().size() + size <= limit;
}

// Called with socketMutex held. It gathers up to 64 blocks, the first from writeOffset on, until
// the queue is empty or the socket would block. It returns false only on a hard send error; on
// EAGAIN the rest waits for POLLOUT.
bool PIEthernet::sendQueued()
{
    while (!writeQueue.empty()) {
        iovec v[maxIovecs];
        int count = 0;
        // Read through const views: a block still shared with its writer must not be copied here.
        for (auto it = writeQueue.cbegin(); it != writeQueue.cend() && count < maxIovecs; ++it, ++count) {
            const PIByteArray& block = *it;
            const int skip = count == 0 ? writeOffset : 0;
            v[count].iov_base = const_cast<uint8_t*>(block.data() + skip);
            v[count].iov_len = size_t(block.size() - skip);
        }
        msghdr m;
        std::memset(&m, 0, sizeof(m));
        m.msg_iov = v;
        m.msg_iovlen = size_t(count);
        ssize_t sent = ::sendmsg(socketFd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        lastWriteProgress = Clock::now();
        // For example, with blocks of 100 and 50 bytes, writeOffset 30 and 90 bytes sent, the
        // first block's 70 remaining bytes complete it, and the second block's offset becomes 20.
        while (sent > 0) {
            const int left = writeQueue.front().size() - writeOffset;
            if (sent < left) {
                writeOffset += int(sent);
                break;
            }
            sent -= left;
            queuedBytes -= writeQueue.front().size();
            writeQueue.pop_front();
            writeOffset = 0;
            // Each freed block wakes blocked writers to recheck their room.
            writeRoom.notify_all();
        }
    }
    return true;
}

void PIEthernet::stopThreadedWrite()
{
    std::lock_guard<std::mutex> guard(socketMutex);
    // A partly sent block must still go whole, or the stream would be cut mid-way.
    while (writeQueue.size() > (writeOffset > 0 ? 1u : 0u)) {
        queuedBytes -= writeQueue.back().size();
        writeQueue.pop_back();
    }
    writeRoom.notify_all();
}

// The caller holds socketMutex; waiting writers are woken to find the queue emptied.
void PIEthernet::clearWriteQueue()
{
    writeQueue.clear();
    queuedBytes = 0;
    writeOffset = 0;
    writeRoom.notify_all();
}

// Tears down any attempt. If none was active, it only closes and marks the device not opened, with
// no signals. A reopen is scheduled only when the connection ended by itself and both reconnection
// switches are on.
void PIEthernet::endAttempt(bool error, bool byItself)
{
    int s = -1;
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(socketMutex);
        s = socketFd;
        socketFd = -1;
        ended = attemptActive;
        attemptActive = false;
        connectRequested = false;
        connectedFlag = false;
        connectingFlag = false;
        ++attemptNumber;
        clearWriteQueue();
        // The socket is removed from epoll before it is closed.
        if (ownerWatched)
            ::epoll_ctl(ownerReady, EPOLL_CTL_DEL, ownerSocket, nullptr);
        ownerWatched = false;
        ownerSocket = -1;
        ownerEnding = notEnding;
        if (ended && byItself && reopenEnabled && isParameterSet(KeepConnection)) {
            reopenPending = true;
            reopenAt = Clock::now() + msDuration(reopenMs);
        }
    }
    if (s >= 0)
        ::close(s);
    setOpened(false);
    if (!ended)
        return;
    PICout(debug) << "PIEthernet: disconnected" << address().toString();
    // close() raises closed itself, after this.
    if (s >= 0 && byItself)
        closed();
    disconnected(error);
}

// Lists the IPv4 interfaces only, with their addresses, masks and state flags mapped to the
// device's own flags.
PIEthernet::InterfaceList PIEthernet::interfaces()
{
    InterfaceList list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        Interface f;
        f.name = PIString(i->ifa_name);
        f.index = int(if_nametoindex(i->ifa_name));
        f.address = sockaddrText(i->ifa_addr);
        f.netmask = sockaddrText(i->ifa_netmask);
        if (i->ifa_flags & IFF_UP)
            f.flags |= ifActive;
        if (i->ifa_flags & IFF_RUNNING)
            f.flags |= ifRunning;
        if (i->ifa_flags & IFF_BROADCAST) {
            f.flags |= ifBroadcast;
            // An interface without a broadcast address of its own reports none, 0.0.0.0 or its own address.
            const PIString broadcast = sockaddrText(i->ifa_broadaddr);
            if (broadcast != "0.0.0.0" && broadcast != f.address)
                f.broadcast = broadcast;
        }
        if (i->ifa_flags & IFF_MULTICAST)
            f.flags |= ifMulticast;
        if (i->ifa_flags & IFF_LOOPBACK)
            f.flags |= ifLoopback;
        if (i->ifa_flags & IFF_POINTOPOINT)
            f.flags |= ifPTP;
        list.push_back(f);
    }
    freeifaddrs(all);
    return list;
}

PIString PIEthernet::applyMask(const PIString& ip, const PIString& mask)
{
    uint32_t a = 0;
    uint32_t m = 0;
    if (!parseIPv4(ip, &a) || !parseIPv4(mask, &m))
        return PIString();
    return ipText(a & m);
}
