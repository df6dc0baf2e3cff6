#pragma once

#include "PIObject.h"
#include "ZV_channel_bridge.h"
#include "ZV_client_channel.h"
#include "ZV_settings.h"
#include "ZV_structs.h"
#include "ZV_test_access.h"

#include <QObject>
#include <QString>

// The message connection: a third TCP connection to the last server that accepted the panel, over which
// the server sends texts that the panel shows as desktop notifications. The server is remembered across
// runs under "messages.last_server"; a lost connection is retried every 10 s.
class RemoteClientMessages : public QObject, public PIObject {
    Q_OBJECT
public:
    RemoteClientMessages();
    ~RemoteClientMessages() override;

    // The message of a received packet; false for other packet types and malformed bodies.
    static bool readMessage(const PIByteArray& packet, PacketMessage& message);

public slots:
    // Remembers the server and dials it, ending a connection to the previous one.
    void connectedToServer(PacketServerInfo si);
    // Schedules a connection attempt in 1 s; it closes nothing.
    void disconnect();

signals:
    // The connection's state as a text.
    void status(QString text);

protected:
    void timerEvent(QTimerEvent* e) override;

private slots:
    // Dials the last server unless the connection is up or opening.
    void connect();

private:
    friend struct ZVTestAccess<RemoteClientMessages>;

    static constexpr int reconnectMs = 10000;

    // Handlers of the channel's events, run by the bridge on the main thread.
    void tcpConnectedP();
    void tcpDisconnectedP();
    void tcpReceiveEvent(PIByteArray data);
    void addressesChangedEvent();
    void messageReceived(const PacketMessage& m);

    ZVChannelBridge link;
    ZVClientChannel& channel;
    PacketServerInfo lastServer;
    OwnSettings settings;
    int reconnectTimerId = 0;
};
