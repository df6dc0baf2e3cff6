// The deadlines of the steps before the interface, end to end against the peer: an answer that is dripped or
// withheld ends the connection one deadline after its request and the panel dials again, while answers late
// within their deadlines, the operator on the key page and an interface whose bytes keep coming are waited
// for.
#include "BoxWatch.h"
#include "SessionFixture.h"
#include "ZV_buildinfo.h"

#include <QElapsedTimer>
#include <QVersionNumber>
#include <QtTest>

Q_DECLARE_METATYPE(PeerServer::Pacing)

namespace {

using Pacing = PeerServer::Pacing;

// Short, so that a test waits out a few; each answer below is paced against it.
constexpr int deadlineMs = 500;
constexpr double deadline = deadlineMs / 1000.0;

// One byte of the frame every 200 ms: even the shortest answer takes ten seconds.
const Pacing drip{0, 1, 200};

// The frame of a packet of that size in five pieces spread over ms.
Pacing spreadOver(int packetSize, int ms)
{
    const int pieces = 5;
    return {0, (PeerSession::wireSize(packetSize) + pieces - 1) / pieces, ms / (pieces - 1)};
}

int recordPacketSize(const Server& server)
{
    PIByteArray body;
    body << server.peer->serverInfo();
    return 4 + body.size();
}

// A server a minor release ahead of the panel, with a package: the version check asks for an update.
void makeNewer(Server& server)
{
    const QVersionNumber own = QVersionNumber::fromString(ZV_VERSION);
    setServerVersion(server, PIString(QVersionNumber(own.majorVersion(), own.minorVersion() + 1, 0).toString()));
    server->setPackage("ZVK_Tolv_remote_9.9.9_Linux_x86_64.deb", "package");
}

} // namespace

class TestRemoteClientSteps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panelWaitsTenSecondsForEachAnswer();
    void answerPastItsDeadlineEndsTheConnectionAndThePanelDialsAgain_data();
    void answerPastItsDeadlineEndsTheConnectionAndThePanelDialsAgain();
    void answersLateWithinTheirDeadlinesComplete_data();
    void answersLateWithinTheirDeadlinesComplete();
    void keyPageWaitsForTheOperatorAndTheTypedKeysVerdictForTheServer();
    void interfaceWhoseBytesKeepComingIsNotCut();

private:
    // Waits until the server's first session has closed and checks that it was held one deadline from the
    // arrival of the request of type since, then that the panel dialled again after the window's pause.
    static void checkDroppedAndDialledAgain(const Server& server, int since, int nthOfType = 0);

    BoxWatch boxes;
};

void TestRemoteClientSteps::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientSteps::init()
{
    clearPanelFiles();
    boxes.clear();
}

void TestRemoteClientSteps::cleanup()
{
    // No step's end opens a message box.
    QCOMPARE(boxes.texts(), QStringList());
    boxes.clear();
}

void TestRemoteClientSteps::checkDroppedAndDialledAgain(const Server& server, int since, int nthOfType)
{
    QTRY_VERIFY_WITH_TIMEOUT(server.peer->closedAt(0) >= 0, 20000);
    double begun = -1.0;
    int seen = 0;
    for (const ControlPeer::Packet& p : server.peer->packets())
        if (p.session == 0 && PacketReader(p.data).type() == since && seen++ == nthOfType) {
            begun = p.time;
            break;
        }
    QVERIFY(begun >= 0);
    // The panel's timer may fire a little early, and the request reach the peer a little late; the rest is
    // room for a loaded machine.
    const double held = server.peer->closedAt(0) - begun;
    QVERIFY2(held >= 0.8 * deadline && held <= deadline + 2.0, qPrintable(QString::number(held)));
    // The window dials the last server again half a second after a lost connection.
    QTRY_VERIFY_WITH_TIMEOUT(server.peer->openedAt(1) >= 0, 20000);
    const double pause = server.peer->openedAt(1) - server.peer->closedAt(0);
    QVERIFY2(pause >= 0.4 && pause <= 3.0, qPrintable(QString::number(pause)));
}

void TestRemoteClientSteps::panelWaitsTenSecondsForEachAnswer()
{
    Panel panel;
    QCOMPARE(panel.client.stepDeadline(), 10000);
    QCOMPARE(RemoteClient::stepDeadlineMs, 10000);
}

void TestRemoteClientSteps::answerPastItsDeadlineEndsTheConnectionAndThePanelDialsAgain_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<Pacing>("pacing");
    QTest::addColumn<int>("request"); // whose arrival began the step
    QTest::addColumn<int>("next"); // what the panel sends once the answer is whole; 0 for nothing
    QTest::addColumn<bool>("newer");
    QTest::newRow("server record dripped")
        << int(TypeServerInfo) << drip << int(TypeServerInfoRequest) << int(TypeKeyProbe) << false;
    QTest::newRow("key verdict dripped") << int(TypeKeyVerdict) << drip << int(TypeKeyProbe) << int(TypeReady) << false;
    QTest::newRow("acceptance dripped") << int(TypeClientAccepted) << drip << int(TypeKeyProbe) << int(TypeReady)
                                        << false;
    // Keep-alives may come meanwhile, so the read time-out would never end this one.
    QTest::newRow("interface withheld") << int(TypeRccData) << Pacing{60000, 0, 0} << int(TypeReady) << 0 << false;
    QTest::newRow("update's package name dripped")
        << int(TypePackageName) << drip << int(TypePackageNameRequest) << int(TypePackageRequest) << true;
}

void TestRemoteClientSteps::answerPastItsDeadlineEndsTheConnectionAndThePanelDialsAgain()
{
    QFETCH(int, answer);
    QFETCH(Pacing, pacing);
    QFETCH(int, request);
    QFETCH(int, next);
    QFETCH(bool, newer);
    Server server;
    QVERIFY(server.started);
    server->setAnswerPacing(answer, pacing);
    if (newer)
        makeNewer(server);
    Panel panel;
    panel.client.setStepDeadline(deadlineMs);
    panel.autoConnectLast()->setChecked(true);
    panel.client.connectRequest("127.0.0.1", true);

    checkDroppedAndDialledAgain(server, request);
    if (next)
        QVERIFY(server.packets(0, next).empty());
    QVERIFY(panel.page() != Panel::PageForm);
}

void TestRemoteClientSteps::answersLateWithinTheirDeadlinesComplete_data()
{
    QTest::addColumn<bool>("spread");
    QTest::newRow("each answer late") << false;
    QTest::newRow("each answer spread out") << true;
}

void TestRemoteClientSteps::answersLateWithinTheirDeadlinesComplete()
{
    QFETCH(bool, spread);
    Server server;
    QVERIFY(server.started);
    // Each answer comes whole half a deadline after its request: every step in time, the whole handshake
    // two deadlines long. A longer deadline here leaves a loaded machine room within each step.
    const int stepMs = 2 * deadlineMs;
    const int late = stepMs / 2;
    const std::vector<std::pair<int32_t, int>> answers = {
        {TypeServerInfo, recordPacketSize(server)}, {TypeKeyVerdict, 5}, {TypeClientAccepted, 4}, {TypeRccData, 0}};
    for (const auto& a : answers)
        server->setAnswerPacing(a.first, spread && a.second > 0 ? spreadOver(a.second, late) : Pacing{late, 0, 0});
    Panel panel;
    panel.client.setStepDeadline(stepMs);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(showForm(panel, server));

    QVERIFY2(clock.elapsed() > stepMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.peer->closedSessionCount(), 0);
    QCOMPARE(server.interfaceSessionCount(), 1);
}

void TestRemoteClientSteps::keyPageWaitsForTheOperatorAndTheTypedKeysVerdictForTheServer()
{
    Server server;
    QVERIFY(server.started);
    server->setKey("sesame");
    Panel panel;
    panel.client.setStepDeadline(deadlineMs);
    panel.autoConnectLast()->setChecked(true);
    panel.window.show();
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageKey), 20000);

    // The operator takes several deadlines to type the key: nothing ends meanwhile.
    QTest::qWait(3 * deadlineMs);
    QCOMPARE(server.peer->closedSessionCount(), 0);
    QCOMPARE(panel.page(), int(Panel::PageKey));

    // The verdict on the typed key is dripped: the server is held to the deadline again.
    server->setAnswerPacing(TypeKeyVerdict, drip);
    panel.keyField()->setText("sesame");
    QTest::mouseClick(panel.keyCommit(), Qt::LeftButton);
    checkDroppedAndDialledAgain(server, TypeKeyProbe, 1);
    QCOMPARE(server->session(0).keys.size(), size_t(2));
    QVERIFY(server.packets(0, TypeReady).empty());
}

void TestRemoteClientSteps::interfaceWhoseBytesKeepComingIsNotCut()
{
    Server server;
    QVERIFY(server.started);
    const QByteArray bundle = PeerServer::sampleBundle();
    // Over about five deadlines, a piece every fifth of one.
    const int pieces = 25;
    const int packetSize = 4 + bundle.size();
    server->setAnswerPacing(TypeRccData,
                            {0, (PeerSession::wireSize(packetSize) + pieces - 1) / pieces, deadlineMs / 5});
    Panel panel;
    panel.client.setStepDeadline(deadlineMs);
    panel.window.show();
    QElapsedTimer clock;
    clock.start();
    panel.client.connectRequest("127.0.0.1", true);

    // The operator sees it come.
    QTRY_VERIFY_WITH_TIMEOUT(panel.status().startsWith("Fetching interface: "), 20000);
    QVERIFY2(
        panel.status().endsWith(
            " / " + PIString::readableSize(PeerSession::wireSize(packetSize) - PIStreamPacker::lengthSize).toQString()),
        qPrintable(panel.status()));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageForm), 30000);
    QVERIFY2(clock.elapsed() > 3 * deadlineMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.peer->closedSessionCount(), 0);
    QCOMPARE(server.interfaceSessionCount(), 1);
    QCOMPARE(RemoteClient::restoreData("rcc"), bundle);
}

QTEST_MAIN(TestRemoteClientSteps)
#include "tst_remoteclient_steps.moc"
