// A control server for trying the panel by hand inside a loopback-only namespace:
//   scripts/testenv.sh --net build/bin/tolv_peer [--description text] [--address ip] [--port n]
//       [--version v] [--key text] [--form file.ui | --plots] [--bundle file.rcc] [--diff-period ms]
//       [--message text]... [--points n] [--batch n] [--points-rate n] [--flood-diffs n]
//       [--flood-diff-rate n] [--flood-diff-size n] [--flood-restores n] [--flood-restore-rate n]
//       [--package file] [--package-name name] [--flood-answers n] [--flood-answer-size n]
//       [--flood-answer-ms ms] [--answer-delay ms] [--drip answer:ms[:bytes]]...
// It answers discovery, checks the key, serves the interface (the sample one unless given), replays the
// panel's object events on its own copy of the form, sends the resulting diffs, greets each message
// connection with the given messages, streams points for the plotted variables (paced with --points-rate),
// floods each interface connection with diffs or restore orders when asked, floods the first panel that
// asks discovery with answers of as many servers of their own when asked, serves the update package,
// answers late or drips its answers when asked (a slow link, or a server that holds the panel) and prints
// what arrives until interrupted.
#include "ControlPeer.h"
#include "PeerMessages.h"
#include "PeerServer.h"
#include "ZV_buildinfo.h"
#include "ZV_packets.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

namespace {

QByteArray fileOr(const QString& path, const QByteArray& fallback)
{
    if (path.isEmpty())
        return fallback;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read " << path.toStdString() << std::endl;
        return QByteArray();
    }
    return file.readAll();
}

// The answers --drip names.
const std::map<QString, int32_t> answerTypes = {{"record", TypeServerInfo},
                                                {"verdict", TypeKeyVerdict},
                                                {"accepted", TypeClientAccepted},
                                                {"bundle", TypeRccData},
                                                {"form", TypeUiData}};

// Sets the pacing of --answer-delay and --drip on the server; false for a --drip it cannot read.
bool setPacing(PeerServer& server, int delayMs, const QStringList& drips)
{
    std::map<int32_t, PeerServer::Pacing> pacing;
    if (delayMs > 0)
        for (const auto& answer : answerTypes)
            pacing[answer.second].delayMs = delayMs;
    for (const QString& drip : drips) {
        const QStringList parts = drip.split(':');
        const auto type = answerTypes.find(parts.value(0));
        bool pauseOk = false;
        bool bytesOk = parts.size() < 3;
        const int pauseMs = parts.value(1).toInt(&pauseOk);
        const int bytes = parts.size() < 3 ? 1 : parts.value(2).toInt(&bytesOk);
        if (type == answerTypes.end() || parts.size() > 3 || !pauseOk || !bytesOk || pauseMs < 0 || bytes < 1) {
            std::cerr << "cannot read --drip " << drip.toStdString() << std::endl;
            return false;
        }
        pacing[type->second].pauseMs = pauseMs;
        pacing[type->second].bytesPerPiece = bytes;
    }
    for (const auto& p : pacing)
        server.setAnswerPacing(p.first, p.second);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Block the stop signals before any thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The server's copy of the form needs widgets but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"description", "Server description.", "text", "Test peer"});
    parser.addOption({"address", "Address to accept sessions on.", "ip", "127.0.0.1"});
    parser.addOption({"port", "Session port.", "n", QString::number(ZVWire::sessionPort)});
    parser.addOption({"version", "Application version the server reports.", "v", ZV_VERSION});
    parser.addOption({"key", "Access key the panel must probe.", "text", ""});
    parser.addOption({"form", "Form (.ui) to serve instead of the sample.", "file"});
    parser.addOption({"bundle", "Resource bundle (.rcc) to serve instead of the sample.", "file"});
    parser.addOption({"plots", "Serve the sample form of plots only."});
    parser.addOption({"diff-period", "Milliseconds between diffs of the form's own changes.", "ms", "100"});
    parser.addOption({"message", "A message for each message connection (repeatable).", "text"});
    parser.addOption({"points", "Points streamed for each plotted variable.", "n", "200"});
    parser.addOption({"batch", "Points in one batch of the stream.", "n", "50"});
    parser.addOption({"points-rate", "Points a second of the stream; 0 sends them as fast as they go.", "n", "0"});
    parser.addOption({"flood-diffs", "Diffs of the line edit's text flooded on each interface connection.", "n", "0"});
    parser.addOption({"flood-diff-rate", "Flooded diffs a second.", "n", "100"});
    parser.addOption({"flood-diff-size", "Characters of each flooded diff's text.", "n", "16"});
    parser.addOption({"flood-restores", "Restore orders of the form flooded on each interface connection.", "n", "0"});
    parser.addOption({"flood-restore-rate", "Flooded restore orders a second.", "n", "30"});
    parser.addOption(
        {"flood-answers", "Discovery answers, each from a server of its own, flooded at the first panel.", "n", "0"});
    parser.addOption({"flood-answer-size", "Bytes of each flooded discovery answer.", "n", "4096"});
    parser.addOption({"flood-answer-ms", "Milliseconds over which the discovery answers are spread.", "ms", "1400"});
    parser.addOption({"package", "Update package to serve; none unless given.", "file"});
    parser.addOption(
        {"package-name", "File name the package is offered under (the file's own name by default).", "name"});
    parser.addOption({"answer-delay", "Milliseconds each answer of the handshake and the interface waits.", "ms", "0"});
    parser.addOption({"drip",
                      "An answer (record, verdict, accepted, bundle, form) that goes out one byte, or the given "
                      "bytes, of its frame every ms (repeatable).",
                      "answer:ms[:bytes]"});
    parser.process(app);

    ControlPeer::Options options;
    options.description = PIString(parser.value("description"));
    options.address = PIString(parser.value("address"));
    options.port = parser.value("port").toInt();

    ControlPeer peer(options);
    PacketServerInfo info = peer.serverInfo();
    info.appVersion = PIString(parser.value("version"));
    peer.setServerInfo(info);
    PeerServer server(peer);
    server.setKey(PIString(parser.value("key")));
    if (!server.setInterface(
            fileOr(parser.value("bundle"), PeerServer::sampleBundle()),
            fileOr(parser.value("form"), parser.isSet("plots") ? PeerServer::plotsForm() : PeerServer::sampleForm())))
        std::cerr << "the form cannot be built; it is served all the same" << std::endl;
    if (!setPacing(server, parser.value("answer-delay").toInt(), parser.values("drip")))
        return 1;
    server.setDiffPeriod(parser.value("diff-period").toInt());
    server.setGraphicsStream(parser.value("points").toInt(), parser.value("batch").toInt(), true,
                             parser.value("points-rate").toInt());
    server.setDiffFlood(parser.value("flood-diffs").toInt(), parser.value("flood-diff-rate").toInt(),
                        parser.value("flood-diff-size").toInt());
    server.setRestoreFlood(parser.value("flood-restores").toInt(), parser.value("flood-restore-rate").toInt());
    if (parser.isSet("package")) {
        const QString name =
            parser.isSet("package-name") ? parser.value("package-name") : QFileInfo(parser.value("package")).fileName();
        server.setPackage(PIString(name), fileOr(parser.value("package"), QByteArray()));
    }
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
        // Key texts stay off the screen, also the test server's.
        if (p.size() >= 4 && PacketReader(p).type() == TypeKeyProbe)
            std::cout << "session " << i << " key probe of " << p.size() - 4 << " bytes" << std::endl;
        else if (p.size() > 64)
            std::cout << "session " << i << " packet " << p.left(64).toHex().constData() << "... (" << p.size()
                      << " bytes)" << std::endl;
        else
            std::cout << "session " << i << " packet " << p.toHex().constData() << std::endl;
    });
    if (!peer.start()) {
        std::cerr << "cannot listen on " << options.address << ":" << options.port << std::endl;
        return 1;
    }
    std::cout << "listening on " << options.address << ":" << options.port << std::endl;
    std::atomic<bool> stopping{false};
    std::thread flooder([&] {
        const int answers = parser.value("flood-answers").toInt();
        if (answers <= 0)
            return;
        while (!peer.waitForRequests(1, 100))
            if (stopping)
                return;
        peer.floodDiscovery(peer.requests().front().channelId, answers, parser.value("flood-answer-size").toInt(),
                            parser.value("flood-answer-ms").toInt());
        std::cout << "flooded " << answers << " discovery answers" << std::endl;
    });
    std::thread stopper([&stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int code = app.exec();
    stopping = true;
    stopper.join();
    flooder.join();
    return code;
}
