#pragma once

#include "PIIODevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pi_posix {
class WakeHandle;
}

// TCP connection over IPv4: a client that connects on its own thread and then reads there, or a server
// that accepts connections. One thread owns the socket; writes from other threads are queued for it.
class PIEthernet : public PIIODevice {
public:
    enum Type { TCP_Client, TCP_Server };
    enum Parameter {
        ReuseAddress = 0x01, // a server may bind a port that still has connections in TIME_WAIT
        KeepConnection = 0x10 // a client reconnects by itself (with reopenEnabled) after an attempt ends
    };
    enum InterfaceFlag {
        ifActive = 0x01,
        ifRunning = 0x02,
        ifBroadcast = 0x04,
        ifMulticast = 0x08,
        ifLoopback = 0x10,
        ifPTP = 0x20
    };

    // IPv4 address and port.
    class Address {
    public:
        Address() = default;
        Address(uint32_t ip, uint16_t port) : ipNumber(ip), portNumber(port) {}
        Address(const PIString& ip, int port);
        // "a.b.c.d:port" or "a.b.c.d"; no name look-up. Null when the text is no address.
        explicit Address(const PIString& ipPort);
        // Numeric texts directly, names through the host's resolver; null when nothing is found.
        static Address resolve(const PIString& host, int port);

        uint32_t ip() const { return ipNumber; }
        uint16_t port() const { return portNumber; }
        void setPort(int port) { portNumber = uint16_t(port); }
        bool isNull() const { return ipNumber == 0 && portNumber == 0; }
        PIString ipString() const;
        // "a.b.c.d:port"
        PIString toString() const;
        friend bool operator==(const Address& a, const Address& b)
        {
            return a.ipNumber == b.ipNumber && a.portNumber == b.portNumber;
        }
        friend bool operator!=(const Address& a, const Address& b) { return !(a == b); }

    private:
        uint32_t ipNumber = 0; // host byte order
        uint16_t portNumber = 0;
    };

    struct Interface {
        PIString name;
        int index = 0;
        PIString address;
        PIString netmask;
        PIString broadcast; // empty without ifBroadcast, or when the interface has no broadcast address
        int flags = 0;
        bool isActive() const { return flags & ifActive; }
        bool isLoopback() const { return flags & ifLoopback; }
    };
    using InterfaceList = std::vector<Interface>;

    explicit PIEthernet(Type type = TCP_Client, const PIString& path = PIString(), int parameters = 0);
    ~PIEthernet() override;
    const char* className() const override { return "PIEthernet"; }
    const char* parentClassName() const override { return "PIIODevice"; }

    // Client: the connection is established (raised on the device's thread).
    PIEvent<> connected;
    // Client: a connected or connecting attempt ended, raised exactly once per attempt whatever ended it;
    // true when an error, a failed connect or a time-out ended it, false for an orderly close.
    PIEvent<bool> disconnected;
    // Server: an accepted connection. The receiver owns it and calls start() on it to begin reading;
    // without a subscriber it is closed at once.
    PIEvent<PIEthernet*> newConnection;

    Type type() const { return kind; }
    int parameters() const { return params; }
    void setParameters(int parameters) { params = parameters; }
    void setParameter(Parameter p, bool on = true) { params = on ? (params | p) : (params & ~p); }
    bool isParameterSet(Parameter p) const { return params & p; }
    bool isDebug() const { return debug; }
    void setDebug(bool on) { debug = on; }
    bool isReopenEnabled() const { return reopenEnabled; }
    void setReopenEnabled(bool on) { reopenEnabled = on; }
    double reopenTimeout() const { return reopenMs; }
    void setReopenTimeout(double ms) { reopenMs = ms; }
    // Milliseconds without a received byte after which the connection is closed; 0 or less: never.
    double readTimeout() const { return readMs; }
    void setReadTimeout(double ms) { readMs = ms; }
    // Milliseconds that queued bytes may wait without any of them being sent; 0 or less: forever, but for
    // writers that wait for room in the queue (see writeQueueLimit()).
    double writeTimeout() const { return writeMs; }
    void setWriteTimeout(double ms) { writeMs = ms; }
    // Bytes that may wait behind the block being sent. A write that would pass it waits until the queue
    // has room, however large the block; a peer that takes no byte meanwhile for writeTimeout() (60 s
    // without one) ends the connection (one disconnected) and the write with -1. On the device's own
    // thread, or without one, such a write is refused (-1) and the connection stays. 0 or less: no bound.
    long long writeQueueLimit() const { return queueLimit; }
    void setWriteQueueLimit(long long bytes) { queueLimit = bytes; }

    // Client: connects to the address in path(). Threaded: returns at once and connects on the device's
    // thread (started here if needed); otherwise connects on the caller's thread and returns the outcome.
    // Refused while an attempt is under way. A connect gives up after 3 s.
    bool connect(bool threaded = true);
    bool isConnected() const { return connectedFlag; }
    bool isConnecting() const { return connectingFlag; }
    // Client: while paused, the device's thread takes no bytes off the socket, so that TCP holds the sender
    // back; what was read before is delivered all the same. The read time-out does not run while paused and
    // counts anew from the resume. A connection that fails meanwhile is still read to its end.
    void setReadPaused(bool paused);
    bool isReadPaused() const { return readPaused; }
    // Client, set before connecting: the owner's thread reads the connection instead of the device's, so that
    // a packet reaches it without a second thread being woken. Its event loop watches ownerReadDescriptor()
    // and calls readForOwner() when it is readable. The device's thread still connects, writes and keeps
    // the time-outs; a connection that it ends is ended on the owner's next read, where closed and
    // disconnected are then raised. close() belongs to the owner's thread too.
    void setReadByOwner(bool on);
    bool isReadByOwner() const { return ownerReads; }
    // One descriptor for the device's life, readable while the connection has something for the owner.
    int ownerReadDescriptor() const { return ownerReady; }
    // On the owner's thread: reads up to about maxBytes, raising threadedReadEvent there, unless paused; ends
    // the connection when its stream ended, it failed, or the device's thread found it over.
    void readForOwner(int maxBytes);
    // Client: the address connected to (the path's, or the remote end of an accepted connection).
    Address address() const;

    // Server: binds and listens; start() then accepts on the device's thread.
    bool listen(const Address& address, int backlog = 64);

    // Client: queues data for sending; -1 unless connected, when a direct send fails, or when the queue
    // has no room for it (see writeQueueLimit()). Bytes accepted go out whole while the connection lives.
    int write(const PIByteArray& data) override;
    // Drops the bytes not yet sent.
    void stopThreadedWrite();

    // IPv4 interfaces of the host.
    static InterfaceList interfaces();
    // The network address of ip under mask, as text ("192.168.1.0" for 192.168.1.37 and 255.255.255.0).
    static PIString applyMask(const PIString& ip, const PIString& mask);

protected:
    PIString fullPathPrefix() const override { return "eth"; }
    bool openDevice() override;
    bool closeDevice() override;
    void interrupt() override;
    void run() override;

private:
    using Clock = std::chrono::steady_clock;

    PIEthernet(int acceptedSocket, const Address& remote);
    void establish();
    void serviceConnection();
    void acceptConnection();
    void waitIdle(int ms);
    bool sendQueued(); // under socketMutex; false on a broken connection
    bool hasRoomFor(int size) const; // under socketMutex
    void clearWriteQueue(); // under socketMutex
    // Closes the socket and raises disconnected once per attempt; byItself when close() did not end it
    // (then the attempt may reopen, and a connection that was up raises closed as well).
    void endAttempt(bool error, bool byItself);
    // The device's thread hands the end of connection s to the owner's next read (owner reading only).
    void requestEnd(int s, bool error);
    // Puts the owner's connection in the watched set or takes it out, as reading it is due. Under socketMutex.
    void updateOwnerWatch();

    const Type kind;
    std::atomic<int> params;
    std::atomic<bool> debug{false};
    std::atomic<bool> reopenEnabled{true};
    std::atomic<double> reopenMs{1000.0};
    std::atomic<double> readMs{0.0};
    std::atomic<double> writeMs{0.0};
    std::atomic<long long> queueLimit{16 * 1024 * 1024};
    std::atomic<bool> connectedFlag{false};
    std::atomic<bool> connectingFlag{false};

    mutable std::mutex socketMutex;
    int socketFd = -1;
    int listenFd = -1;
    const std::unique_ptr<pi_posix::WakeHandle> wakeHandle;
    bool attemptActive = false;
    bool connectRequested = false;
    bool reopenPending = false;
    Clock::time_point reopenAt;
    Address target;
    std::deque<PIByteArray> writeQueue;
    long long queuedBytes = 0; // sum of the sizes in writeQueue
    int writeOffset = 0; // bytes of writeQueue.front() already sent
    int waitingWriters = 0; // writers waiting for room in the queue
    unsigned long long attemptNumber = 0; // counts the attempts ended, so that a waiting writer sees its end
    std::condition_variable writeRoom; // the queue shrank or the attempt ended
    Clock::time_point lastWriteProgress;
    std::atomic<bool> readPaused{false};
    std::atomic<Clock::time_point> lastRead{Clock::time_point()}; // written by the reading thread
    bool readWasPaused = false; // device thread only
    std::vector<uint8_t> readBuffer; // reading thread only
    // Owner reading. What the owner is to do with its connection, beyond reading it: read it to its end
    // even while paused (the device's thread saw it hang up), or end it.
    enum OwnerEnding { notEnding, readToEnd, endOrderly, endWithError };
    std::atomic<bool> ownerReads{false};
    int ownerReady = -1; // an epoll set that holds ownerSocket while it is to be read
    int ownerSocket = -1; // under socketMutex: the connection the owner reads, once established
    bool ownerWatched = false; // under socketMutex: ownerSocket is in the set
    OwnerEnding ownerEnding = notEnding; // under socketMutex
};
