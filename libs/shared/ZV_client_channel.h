#pragma once

#include "PIEthernet.h"
#include "PIMutex.h"
#include "PIStringList.h"
#include "PITimeMeasurer.h"
#include "PITimer.h"
#include "ZV_multicast.h"
#include "ZV_tcp.h"
#include "ZV_wire.h"

#include <atomic>

// The client's channel to one server: discovery datagrams and a framed TCP connection, with a 200 ms
// tick that multicasts discovery requests while the connection is idle and keeps it alive while it is up.
// Events are raised on the base layer's threads; owners subscribe with a performer to get them queued.
class ZVClientChannel : public ZVMulticast {
public:
    // sendOnly: the channel never receives datagrams. The tick runs from here until destruction.
    explicit ZVClientChannel(bool sendOnly);
    ~ZVClientChannel() override;

    PIEvent<> tcpConnected;
    PIEvent<> tcpDisconnected;
    PIEvent<PIByteArray> tcpReceiveEvent;
    PIEvent<PIByteArray> broadcastReceiveEvent;
    PIEvent<> addressesChangedEvent;

    // The identifier written into every frame and datagram; only datagrams carrying it are delivered.
    void setID(uint id);
    uint id() const { return packer.id; }

    // Starts datagram reception and sends one discovery request at once.
    void start();
    // Ends datagram reception and the TCP connection; the tick goes on.
    void stop();
    // Starts connecting; callers check first that the connection is neither up nor connecting.
    void tcpConnect(const PIEthernet::Address& address);
    void tcpStop();
    // Sends one packet; safe from any thread.
    void tcpSend(const PIByteArray& data);
    // While paused, nothing more is read off the TCP connection and TCP holds the server back; packets
    // already read are still raised. Safe from any thread; a new connection keeps the setting.
    void setReceivePaused(bool paused);
    bool isReceivePaused() const { return tcp.isReadPaused(); }
    // The owner's thread reads the TCP connection and gets its events raised there (see PIEthernet): set
    // before connecting; its event loop watches ownerReadDescriptor() and calls readForOwner().
    void setReadByOwner(bool on) { tcp.setReadByOwner(on); }
    int ownerReadDescriptor() const { return tcp.ownerReadDescriptor(); }
    void readForOwner(int maxBytes) { tcp.readForOwner(maxBytes); }
    void broadcastSend(const PIByteArray& data);

    double keepAliveElapsed();
    void resetKeepAliveElapsed();
    // Seconds without a send after which the tick sends a keep-alive; ZVWire::keepAliveSeconds unless set.
    void setKeepAlivePeriod(double seconds) { keepAliveSeconds = seconds; }
    double keepAlivePeriod() const { return keepAliveSeconds; }
    // Milliseconds without a received byte after which the connection ends; 60 s unless set.
    void setReadTimeout(double ms) { tcp.setReadTimeout(ms); }
    double readTimeout() const { return tcp.readTimeout(); }

    // The TCP connection, for its state and address; the frame layer, for its receive progress.
    const PIEthernet& tcpConnection() const { return tcp; }
    const ZVTCP& frameLayer() const { return packer; }
    // The host's masked network addresses that discovery requests carry.
    PIStringList localAddresses() const;
    // The payload of a discovery request for the given addresses.
    static PIByteArray discoveryRequest(const PIStringList& addresses);

    // Rebuilds the address list and raises addressesChangedEvent.
    void addressesChanged() override;
    void receivedZV(PIByteArray data, uint id) override;

    // Handlers.
    void packetReceivedZV(PIByteArray data);
    void timerRequest(void*, int delim);

protected:
    virtual void tcpReceived(PIByteArray data);
    virtual void broadcastReceived(PIByteArray data);

private:
    PIEthernet tcp;
    mutable PIMutex addressesMutex;
    PIStringList addresses;
    ZVTCP packer;
    PITimer timer;
    PITimeMeasurer keepAliveClock;
    PIMutex sendMutex;
    PIMutex keepAliveMutex;
    std::atomic<double> keepAliveSeconds{ZVWire::keepAliveSeconds}; // read by the tick's thread
};
