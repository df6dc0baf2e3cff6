#pragma once

#include "ControlPeer.h"
#include "DODPaths.h"
#include "PanelSettings.h"
#include "PeerServer.h"
#include "RemoteClient.h"
#include "ZVKButton.h"
#include "ZVKSwitch.h"
#include "ZVMainWindow.h"
#include "ZV_keystore.h"
#include "ZV_packets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <vector>

// The panel as the program builds it: the main window, then the session controller for it, connected as
// the program connects them.
class Panel {
public:
    Panel() : client(&window)
    {
        QObject::connect(&client, &RemoteClient::packageReady, &window, &ZVMainWindow::packageReady);
        QObject::connect(&client, &RemoteClient::packageExists, &window, &ZVMainWindow::packageExists);
    }

    int page() const { return window.findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    QString status() const { return window.findChild<QLabel*>("labelStatus")->text(); }
    QListWidget* servers() const { return window.findChild<QListWidget*>("listLastServers"); }
    ZVKSwitch* autoConnectLast() const { return window.findChild<ZVKSwitch*>("checkAutoConnectLast"); }
    ZVKSwitch* autoConnectVisible() const { return window.findChild<ZVKSwitch*>("checkAutoConnectBroadcast"); }
    QLineEdit* keyField() const { return window.findChild<QLineEdit*>("lineKey"); }
    ZVKButton* keyCommit() const { return window.findChild<ZVKButton*>("buttonCommit"); }
    QString keyPageServer() const { return window.findChild<QLabel*>("labelServerName")->text(); }

    // The window's pages by index.
    enum Page { PageConnect = 0, PageStatus = 1, PageDownload = 2, PageKey = 3, PageForm = 4 };

    ZVMainWindow window;
    RemoteClient client;
};

// A control server on the session port of one loopback address, playing the whole server with the
// sample interface.
class Server {
public:
    explicit Server(const char* address = "127.0.0.1", const char* description = "Test peer")
    {
        ControlPeer::Options options;
        options.address = address;
        options.description = description;
        peer = std::make_unique<ControlPeer>(options);
        whole = std::make_unique<PeerServer>(*peer);
        whole->setInterface(PeerServer::sampleBundle(), PeerServer::sampleForm());
        started = peer->start();
    }

    PeerServer* operator->() const { return whole.get(); }

    // The n-th connection (counted from 0) that identified in the role; -1 while there is none.
    int sessionOfRole(int role, int n = 0) const
    {
        const std::vector<int> found = whole->sessionsOfRole(role);
        return n >= 0 && n < int(found.size()) ? found[size_t(n)] : -1;
    }
    int interfaceSession(int n = 0) const { return sessionOfRole(ZV_Server::RoleGui, n); }
    int graphicsSession(int n = 0) const { return sessionOfRole(ZV_Server::RoleGraphics, n); }
    int interfaceSessionCount() const { return int(whole->sessionsOfRole(ZV_Server::RoleGui).size()); }

    // The packets of one session with the given type, in arrival order, type included.
    std::vector<PIByteArray> packets(int session, int type) const
    {
        std::vector<PIByteArray> found;
        for (const ControlPeer::Packet& p : peer->packets())
            if (p.session == session && PacketReader(p.data).type() == type)
                found.push_back(p.data);
        return found;
    }

    std::unique_ptr<ControlPeer> peer;
    std::unique_ptr<PeerServer> whole;
    bool started = false;
};

// The version the server's record gives.
inline void setServerVersion(Server& server, const PIString& version)
{
    PacketServerInfo info = server.peer->serverInfo();
    info.appVersion = version;
    server.peer->setServerInfo(info);
}

// Connects the panel as the operator's choice and waits until the interface went out on the server's n-th
// interface connection (counted from 0).
inline bool goLive(Panel& panel, Server& server, int n, const char* address = "127.0.0.1")
{
    panel.client.connectRequest(address, true);
    return QTest::qWaitFor([&] { return server->session(server.interfaceSession(n)).live; }, 20000);
}

// As goLive, for a panel that may refuse the interface and close the session before it counts as live.
inline bool goServed(Panel& panel, Server& server, int n, const char* address = "127.0.0.1")
{
    panel.client.connectRequest(address, true);
    return QTest::qWaitFor([&] { return server->session(server.interfaceSession(n)).served; }, 20000);
}

// Connects the panel as goLive does and waits until the window shows the served form.
inline bool showForm(Panel& panel, Server& server, int n = 0)
{
    return goLive(panel, server, n) && QTest::qWaitFor([&] { return panel.page() == Panel::PageForm; }, 20000);
}

// Names the application as the program does; closing a message box never ends it, as in the program.
inline void startAsThePanel()
{
    nameAsThePanel();
    QApplication::setQuitOnLastWindowClosed(false);
}

// The keys the panel stored, as its settings hold them.
inline KeyStore storedKeys()
{
    return decodeKeyStore(storedSetting("keys").toByteArray());
}

// The settings and the interface cache start empty for every test of a program.
inline void clearPanelFiles()
{
    clearPanelSettings();
    for (const char* entry : {"form_ui", "form_rcc", "form_verdicts"}) {
        const QString path = DOD::userPath(1, entry);
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}
