#pragma once

#include "PIByteArray.h"
#include "PIEthUtilBase.h"
#include "PIEthernet.h"
#include "PIThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pi_posix {
class WakeHandle;
}

// Enciphered datagrams to every listener on the local network and on this host: each send goes to a
// multicast group out of every interface that is up and not loopback (TTL 1), to each such interface's
// broadcast address, and to a range of loopback ports. Receiving listens on the group's port, on the
// broadcast port and on the first free loopback port of the range, so up to that many receivers on one
// host each get every datagram. A datagram may arrive more than once. From the first send or startRead()
// on, the object's own thread polls the host's interfaces every 2 s and calls addressesChanged() when they
// change. Its threads call virtual operations: a derived class stops and waits for them in its own
// destructor (PIThread::stop(true), stopRead()).
class PIBroadcast : public PIThread, public PIEthUtilBase {
public:
    // sendOnly: never receives, startRead() does nothing.
    explicit PIBroadcast(bool sendOnly = false);
    ~PIBroadcast() override;

    // Settings take effect at the next send or startRead().
    PIString multicastGroup() const;
    void setMulticastGroup(const PIString& group);
    int multicastPort() const { return mcastPort; }
    void setMulticastPort(int port) { mcastPort = port; }
    int broadcastPort() const { return bcastPort; }
    void setBroadcastPort(int port) { bcastPort = port; }
    int loopbackPort() const { return loPort; }
    void setLoopbackPort(int port) { loPort = port; }
    int loopbackPortsCount() const { return loCount; }
    void setLoopbackPortsCount(int count) { loCount = count; }
    bool isSendOnly() const { return sendOnlyMode; }

    // Enciphers data with the key and sends it everywhere; safe from any thread.
    void send(const PIByteArray& data);
    // Starts receiving; false when nothing could be bound (then nothing reads) or for a send-only object.
    bool startRead();
    // Waits for the receiving thread unless called from it.
    void stopRead();
    // Whether at least one receiving socket is bound and read.
    bool isReading() const { return reading; }
    // The loopback port this object receives on, or 0.
    int readingLoopbackPort() const { return boundLoopbackPort; }

protected:
    // Each datagram that deciphered, on the receiving thread.
    virtual void received(PIByteArray data);
    // The host's interfaces changed, on this object's thread.
    virtual void addressesChanged();
    void run() override;

private:
    void watchInterfaces();
    void readLoop();
    void openReceivers();
    void joinGroup(const PIEthernet::InterfaceList& list);
    void closeReceivers();

    const bool sendOnlyMode;
    std::atomic<int> mcastPort{0};
    std::atomic<int> bcastPort{0};
    std::atomic<int> loPort{0};
    std::atomic<int> loCount{0};
    mutable std::mutex settingsMutex;
    PIString group;

    std::mutex interfacesMutex;
    PIEthernet::InterfaceList knownInterfaces;

    std::mutex sendMutex;
    int sendFd = -1;

    std::mutex readMutex; // guards the receiving sockets and the thread handle
    std::thread reader;
    std::atomic<bool> reading{false};
    std::atomic<bool> readStopRequested{false};
    std::atomic<int> boundLoopbackPort{0};
    const std::unique_ptr<pi_posix::WakeHandle> wakeHandle;
    int multicastFd = -1;
    int broadcastFd = -1;
    int loopbackFd = -1;
};
