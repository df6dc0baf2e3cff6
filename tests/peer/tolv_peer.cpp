// A control server for trying the panel by hand inside a loopback-only namespace:
//   scripts/testenv.sh --net build/bin/tolv_peer [--description text] [--address ip] [--port n] [--message text]...
// It answers discovery, accepts sessions, greets each message connection with the given messages and
// prints what arrives until interrupted.
#include "ControlPeer.h"
#include "PeerMessages.h"

#include <QCoreApplication>
#include <QCommandLineParser>

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"description", "Server description.", "text", "Test peer"});
    parser.addOption({"address", "Address to accept sessions on.", "ip", "127.0.0.1"});
    parser.addOption({"port", "Session port.", "n", QString::number(ZVWire::sessionPort)});
    parser.addOption({"message", "A message for each message connection (repeatable).", "text"});
    parser.process(app);

    ControlPeer::Options options;
    options.description = PIString(parser.value("description"));
    options.address = PIString(parser.value("address"));
    options.port = parser.value("port").toInt();

    // Block the stop signals before any thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ControlPeer peer(options);
    PeerMessages messages(peer);
    std::vector<PacketMessage> greeting;
    for (const QString& text : parser.values("message"))
        greeting.push_back(PacketMessage(ZV_Server::Info, PIString(text), PIDateTime::current()));
    messages.setGreeting(greeting);
    piConnectU(peer.sessionOpened, &peer, [&peer](int i) {
        std::cout << "session " << i << " from " << peer.session(i)->remoteAddress().toString() << std::endl;
    });
    piConnectU(peer.sessionClosed, &peer, [](int i) { std::cout << "session " << i << " closed" << std::endl; });
    piConnectU(peer.packetReceived, &peer, [](int i, const PIByteArray& p) {
        std::cout << "session " << i << " packet " << p.toHex().constData() << std::endl;
    });
    if (!peer.start()) {
        std::cerr << "cannot listen on " << options.address << ":" << options.port << std::endl;
        return 1;
    }
    std::cout << "listening on " << options.address << ":" << options.port << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
