/*
 * Runs the message connection. The constructor routes the channel's events through a bridge that
 * can be held and that runs them on the main thread, restores the last server from settings and
 * dials it, and a 10 s timer redials. On connect the panel saves the server and identifies itself
 * in the messages role. Each packet that reads as a message becomes a shortened notification;
 * while the desktop has no room the bridge is held, and roomFreed releases it.
 */
#include "RemoteClientMessages.h"

#include "DesktopLayer.h"
#include "Notifications.h"
#include "ZV_packets.h"
#include "ZV_wire.h"

#include <QDebug>
#include <QTimer>
#include <QTimerEvent>

namespace {

const char* const lastServerKey = "messages.last_server";

} // namespace

RemoteClientMessages::RemoteClientMessages() : link(true, this), channel(link.channel())
{
    piConnectU(channel.tcpConnected, this, &RemoteClientMessages::tcpConnectedP, &link);
    piConnectU(channel.tcpDisconnected, this, &RemoteClientMessages::tcpDisconnectedP, &link);
    piConnectU(channel.tcpReceiveEvent, this, &RemoteClientMessages::tcpReceiveEvent, &link);
    piConnectU(channel.addressesChangedEvent, this, &RemoteClientMessages::addressesChangedEvent, &link);
    // A record missing from settings or unreadable leaves lastServer invalid, so nothing is
    // dialled at start.
    lastServer =
        PacketServerInfo::fromByteArray(PIByteArray::fromQByteArray(settings.value(lastServerKey).toByteArray()));
    if (lastServer.isValid())
        connect();
    Notifications::instance()->init();
    QObject::connect(DesktopLayer::instance(), &DesktopLayer::roomFreed, this, [this] { link.setHeld(false); });
    reconnectTimerId = startTimer(reconnectMs, Qt::CoarseTimer);
}

RemoteClientMessages::~RemoteClientMessages()
{
    killTimer(reconnectTimerId);
    // No handler may be queued or run once the members start to go.
    disconnectAll();
    channel.stop();
}

bool RemoteClientMessages::readMessage(const PIByteArray& packet, PacketMessage& message)
{
    PacketReader in(packet);
    if (!in.isOk() || in.type() != TypeMessage)
        return false;
    // m is copied out only after a complete read, so on failure the caller's message keeps its
    // earlier content.
    PacketMessage m(-1, PIString(), PIDateTime());
    in >> m;
    if (!in.isOk())
        return false;
    message = m;
    return true;
}

void RemoteClientMessages::connectedToServer(PacketServerInfo si)
{
    lastServer = si;
    // connect() returns while a connection is up or opening, so the old server's connection is
    // stopped first; otherwise it would stay and the new server would never be dialled.
    channel.tcpStop();
    if (!lastServer.address.isEmpty())
        connect();
}

void RemoteClientMessages::disconnect()
{
    // Only schedules; if the channel has reconnected by then, connect() does nothing.
    QTimer::singleShot(1000, this, &RemoteClientMessages::connect);
}

void RemoteClientMessages::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == reconnectTimerId)
        connect();
    else
        QObject::timerEvent(e);
}

void RemoteClientMessages::connect()
{
    const PIEthernet& tcp = channel.tcpConnection();
    if (tcp.isConnecting() || tcp.isConnected())
        return;
    if (lastServer.address.isEmpty())
        return;
    channel.tcpStop();
    channel.tcpConnect(PIEthernet::Address(lastServer.address, ZVWire::sessionPort));
}

void RemoteClientMessages::tcpConnectedP()
{
    // The server is written to settings only once a connection to it succeeds, so an unreachable
    // address is never remembered across runs.
    settings.setValue(lastServerKey, lastServer.toByteArray().toQByteArray());
    PIByteArray identification;
    identification << int32_t(TypeIdentification)
                   << PacketIdentification::makeLocal(ZV_Server::RoleMessages, ZVWire::syncVersion);
    channel.tcpSend(identification);
    emit status(tr("Connected to ") + '"' + lastServer.description.toQString() + "\" (" + lastServer.address.toQString()
                + ")");
}

void RemoteClientMessages::tcpDisconnectedP()
{
    emit status(tr("Idle"));
}

void RemoteClientMessages::tcpReceiveEvent(PIByteArray data)
{
    PacketMessage m;
    if (readMessage(data, m))
        messageReceived(m);
}

void RemoteClientMessages::addressesChangedEvent()
{
    connect();
}

void RemoteClientMessages::messageReceived(const PacketMessage& m)
{
    // Cut first: a text of millions of characters would otherwise be copied, logged and laid out whole.
    const QString text = QString::fromUtf8(Notifications::boundedText(m.text.toQString()).toUtf8());
    qDebug() << "msg:" << text;
    Notifications::instance()->notify(text);
    // No message is dropped: while the pop-ups have no room, the server is held back instead.
    if (!DesktopLayer::instance()->hasRoom())
        link.setHeld(true);
}
