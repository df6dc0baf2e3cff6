// The graphics connection end to end: the real window and controller against the peer on loopback, which
// streams points for the variables a form's plots show and then marks them done.
#include "BoxWatch.h"
#include "PlotProbe.h"
#include "SessionFixture.h"
#include "ShotFile.h"
#include "ZVKGraphic.h"

#include <QLabel>
#include <QSet>
#include <QtTest>

namespace {

QVector<QPointF> streamed(const char* name, int count)
{
    QVector<QPointF> points;
    for (int x = 0; x < count; ++x)
        points << QPointF(x, PeerServer::graphicValue(name, uint64_t(x)));
    return points;
}

QSet<QString> namesOf(const PIStringList& list)
{
    QSet<QString> names;
    for (const PIString& name : list)
        names << name.toQString();
    return names;
}

QByteArray formOfOneLabel()
{
    return R"(<ui version="4.0"><widget class="QWidget" name="Bare"><layout class="QVBoxLayout" name="layout">
<item><widget class="QLabel" name="labelOnly"><property name="text"><string>No plots here</string></property>
</widget></item></layout></widget></ui>)";
}

} // namespace

class TestRemoteClientGraphics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identifiesAsksAndShowsThePointsInTheirCurves();
    void secondFormAsksAgainWithItsNames();
    void droppedGraphicsConnectionLeavesTheSessionAlone();
    void malformedPacketsChangeNothingAndTheConnectionsStay();
    void formWithoutPlotsAsksForNoNames();
    void formWithoutObjectsAsksNothingAndNoFormDialsNothing();
    void graphicsGoToTheServerOfTheSession();

private:
    // Shows the form as showForm does, then waits for the graphics connection's request.
    static bool showFormAndRequest(Panel& panel, Server& server);
    static PeerServer::Session graphics(Server& server) { return server->session(server.graphicsSession()); }
    // Sends a new form on the live interface connection, as a server whose interface changed does.
    static void pushForm(Server& server, const QByteArray& form);

    BoxWatch boxes;
};

void TestRemoteClientGraphics::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientGraphics::init()
{
    clearPanelFiles();
}

void TestRemoteClientGraphics::cleanup()
{
    // Nothing of the graphics connection is reported to the operator.
    QCOMPARE(boxes.texts(), QStringList());
    boxes.clear();
}

bool TestRemoteClientGraphics::showFormAndRequest(Panel& panel, Server& server)
{
    return showForm(panel, server)
        && QTest::qWaitFor([&] { return !graphics(server).graphicsRequests.empty(); }, 20000);
}

void TestRemoteClientGraphics::pushForm(Server& server, const QByteArray& form)
{
    server->setInterface(PeerServer::sampleBundle(), form);
    server->sendTo(server.interfaceSession(), PeerServer::packet(TypeUiData, qCompress(form)));
}

void TestRemoteClientGraphics::identifiesAsksAndShowsThePointsInTheirCurves()
{
    Server server;
    QVERIFY(server.started);
    server->setGraphicsStream(20, 7, false);
    Panel panel;
    panel.window.show();
    QVERIFY(showFormAndRequest(panel, server));

    const int g = server.graphicsSession();
    QVERIFY(g != server.interfaceSession());
    const PeerServer::Session session = graphics(server);
    QCOMPARE(session.identification.role, int(ZV_Server::RoleGraphics));
    QCOMPARE(session.identification.syncVersion, ZVWire::syncVersion);
    QVERIFY(session.identification.hashes.uiHash.isEmpty());
    QVERIFY(session.identification.hashes.rccHash.isEmpty());
    QVERIFY(session.graphicsReady);
    std::vector<int> order;
    for (const ControlPeer::Packet& p : server.peer->packets())
        if (p.session == g)
            order.push_back(PacketReader(p.data).type());
    QCOMPARE(order, (std::vector<int>{TypeIdentification, TypeReady, TypeGraphicsRequest}));
    // Each name once, however many plots show it.
    QCOMPARE(session.graphicsRequests[0].size(), size_t(3));
    QCOMPARE(namesOf(session.graphicsRequests[0]), (QSet<QString>{"t_boiler", "t_hall", "p_total"}));

    auto* temperatures = panel.window.findChild<ZVKGraphic*>("plotTemperatures");
    auto* power = panel.window.findChild<ZVKGraphic*>("plotPower");
    QVERIFY(temperatures && power);
    // t_boiler is shown by both plots.
    QTRY_COMPARE_WITH_TIMEOUT(power->graphicData(1), streamed("t_boiler", 20), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(temperatures->graphicData(0), streamed("t_boiler", 20), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(temperatures->graphicData(1), streamed("t_hall", 20), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(power->graphicData(0), streamed("p_total", 20), 20000);

    // Every point is in, none marked done: the spinners turn until each variable of a plot is done.
    QVERIFY(spinnerTimerRuns(*temperatures));
    QVERIFY(spinnerTimerRuns(*power));
    server->sendTo(g, PeerServer::graphicDonePacket("t_boiler"));
    server->sendTo(g, PeerServer::graphicDonePacket("t_hall"));
    QTRY_VERIFY_WITH_TIMEOUT(!spinnerTimerRuns(*temperatures), 20000);
    QVERIFY(spinnerTimerRuns(*power));
    server->sendTo(g, PeerServer::graphicDonePacket("p_total"));
    QTRY_VERIFY_WITH_TIMEOUT(!spinnerTimerRuns(*power), 20000);
    QVERIFY(!server->session(server.interfaceSession()).closed);
}

void TestRemoteClientGraphics::secondFormAsksAgainWithItsNames()
{
    Server server;
    QVERIFY(server.started);
    server->setGraphicsStream(160, 40);
    Panel panel;
    panel.window.resize(800, 480);
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    QVERIFY(showFormAndRequest(panel, server));

    pushForm(server, PeerServer::plotsForm());
    QTRY_VERIFY_WITH_TIMEOUT(graphics(server).graphicsRequests.size() == 2, 20000);
    // The same graphics connection, asked again with the new form's names.
    QCOMPARE(server.graphicsSession(1), -1);
    QCOMPARE(namesOf(graphics(server).graphicsRequests[1]),
             (QSet<QString>{"t_flow", "t_return", "p_loop", "level", "valve"}));
    QCOMPARE(graphics(server).graphicsRequests[1].size(), size_t(5));

    auto* circuit = panel.window.findChild<ZVKGraphic*>("plotCircuit");
    auto* pressure = panel.window.findChild<ZVKGraphic*>("plotPressure");
    auto* level = panel.window.findChild<ZVKGraphic*>("plotLevel");
    QVERIFY(circuit && pressure && level);
    QVERIFY(!panel.window.findChild<ZVKGraphic*>("plotTemperatures"));
    QTRY_COMPARE_WITH_TIMEOUT(circuit->graphicData(0), streamed("t_flow", 160), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pressure->graphicData(1), streamed("t_flow", 160), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(circuit->graphicData(1), streamed("t_return", 160), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pressure->graphicData(0), streamed("p_loop", 160), 20000);
    // One plot showing "level" on two curves: the points on both.
    QTRY_COMPARE_WITH_TIMEOUT(level->graphicData(0), streamed("level", 160), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(level->graphicData(2), streamed("level", 160), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(level->graphicData(1), streamed("valve", 160), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!spinnerTimerRuns(*circuit), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!spinnerTimerRuns(*pressure), 20000);
    // Two distinct names can never balance its three entries: its spinner goes on turning.
    QVERIFY(spinnerTimerRuns(*level));
    saveShot(&panel.window, "graphics_live_plots");
}

void TestRemoteClientGraphics::droppedGraphicsConnectionLeavesTheSessionAlone()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showFormAndRequest(panel, server));
    const QString status = panel.status();
    server.peer->session(server.graphicsSession())->close();
    QTRY_VERIFY_WITH_TIMEOUT(graphics(server).closed, 20000);

    // The session goes on: a diff is applied, nothing is dialled again by itself.
    server->widget<QLabel>("labelState")->setText("Cooling");
    QVERIFY(!server->sendChanges().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(panel.window.findChild<QLabel*>("labelState")->text(), QString("Cooling"), 20000);
    QTest::qWait(1000);
    QCOMPARE(server.graphicsSession(1), -1);
    QVERIFY(!server->session(server.interfaceSession()).closed);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QCOMPARE(panel.status(), status);

    // The next form opens it again.
    pushForm(server, PeerServer::plotsForm());
    QTRY_VERIFY_WITH_TIMEOUT(server->session(server.graphicsSession(1)).graphicsRequests.size() == 1, 20000);
    auto* circuit = panel.window.findChild<ZVKGraphic*>("plotCircuit");
    QVERIFY(circuit);
    QTRY_COMPARE_WITH_TIMEOUT(circuit->graphicData(0), streamed("t_flow", 20), 20000);
}

void TestRemoteClientGraphics::malformedPacketsChangeNothingAndTheConnectionsStay()
{
    Server server;
    QVERIFY(server.started);
    Panel panel;
    QVERIFY(showFormAndRequest(panel, server));
    auto* temperatures = panel.window.findChild<ZVKGraphic*>("plotTemperatures");
    QVERIFY(temperatures);
    QTRY_VERIFY_WITH_TIMEOUT(!spinnerTimerRuns(*temperatures), 20000);
    const QVector<QPointF> boiler = temperatures->graphicData(0);
    QCOMPARE(boiler, streamed("t_boiler", 20));
    const int g = server.graphicsSession();

    auto withBody = [](int32_t type, const char* hex) {
        PIByteArray p;
        p << type;
        p.append(PIByteArray::fromHex(hex));
        return p;
    };
    // "t_boiler" is 8 UTF-16 units.
    const char* name = "08000000 7400 5f00 6200 6f00 6900 6c00 6500 7200";
    server->sendTo(g, withBody(TypeGraphicData, "00000000000000"));
    server->sendTo(
        g, withBody(TypeGraphicData, (QByteArray(name) + " 03000000 0100000000000000 0000000000000040").constData()));
    server->sendTo(g, withBody(TypeGraphicData, (QByteArray(name) + " ffffffff").constData()));
    server->sendTo(g, withBody(TypeGraphicData, "ffffff7f"));
    server->sendTo(g, withBody(TypeGraphicDone, "09000000 7400"));
    server->sendTo(g, PIByteArray{1, 0});
    server->sendGarbageFrame(g, 300);
    // What belongs to the interface connection is nothing on this one.
    server->sendTo(g, PeerServer::packet(TypeUiData, qCompress(PeerServer::plotsForm())));
    server->sendTo(g, PeerServer::packet(TypeKeyVerdict, PIByteArray{0}));
    QTest::qWait(500);
    QCOMPARE(temperatures->graphicData(0), boiler);
    QCOMPARE(panel.window.findChild<ZVKGraphic*>("plotTemperatures"), temperatures);
    QVERIFY(!panel.window.findChild<ZVKGraphic*>("plotCircuit"));
    QCOMPARE(panel.page(), int(Panel::PageForm));

    // Both connections stay: a good batch still arrives, and so does a diff.
    server->sendTo(g, PeerServer::graphicDataPacket("t_boiler", {{20, 1.0}}));
    QTRY_COMPARE_WITH_TIMEOUT(temperatures->graphicData(0).size(), 21, 20000);
    server->widget<QLabel>("labelState")->setText("Still here");
    server->sendChanges();
    QTRY_COMPARE_WITH_TIMEOUT(panel.window.findChild<QLabel*>("labelState")->text(), QString("Still here"), 20000);
    QVERIFY(!graphics(server).closed);
    QVERIFY(!server->session(server.interfaceSession()).closed);
}

void TestRemoteClientGraphics::formWithoutPlotsAsksForNoNames()
{
    Server server;
    QVERIFY(server.started);
    server->setInterface(PeerServer::sampleBundle(), formOfOneLabel());
    Panel panel;
    QVERIFY(showFormAndRequest(panel, server));
    QVERIFY(graphics(server).graphicsReady);
    QCOMPARE(graphics(server).graphicsRequests[0], PIStringList());
}

void TestRemoteClientGraphics::formWithoutObjectsAsksNothingAndNoFormDialsNothing()
{
    Server server;
    QVERIFY(server.started);
    // The key is refused: the panel stays connected without a form.
    server->setKey("sesame");
    Panel panel;
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageKey), 20000);

    // At exit the form is unset: nothing is dialled.
    panel.client.setForm(nullptr, QObjectList());
    QTest::qWait(500);
    QCOMPARE(server.peer->sessionCount(), 1);

    // A form for which the window's loader made nothing: the connection opens and identifies, no request.
    QWidget bare;
    panel.client.setForm(&bare, QObjectList());
    QTRY_VERIFY_WITH_TIMEOUT(graphics(server).graphicsReady, 20000);
    QTest::qWait(300);
    QVERIFY(graphics(server).graphicsRequests.empty());
    QCOMPARE(panel.page(), int(Panel::PageKey));
}

void TestRemoteClientGraphics::graphicsGoToTheServerOfTheSession()
{
    Server a("127.0.0.1", "Peer A");
    Server b("127.0.0.2", "Peer B");
    QVERIFY(a.started && b.started);
    Panel panel;
    QVERIFY(showFormAndRequest(panel, a));
    // An unforced connect only remembers the other address.
    panel.client.connectRequest("127.0.0.2", false);
    a.peer->session(a.graphicsSession())->close();
    QTRY_VERIFY_WITH_TIMEOUT(graphics(a).closed, 20000);
    // The panel's event loop learns of the close in its next turns; a form before that finds the
    // connection still up and asks on it.
    QTest::qWait(500);
    pushForm(a, PeerServer::plotsForm());
    QTRY_VERIFY_WITH_TIMEOUT(a->session(a.graphicsSession(1)).graphicsRequests.size() == 1, 20000);
    QCOMPARE(b.peer->sessionCount(), 0);
}

QTEST_MAIN(TestRemoteClientGraphics)
#include "tst_remoteclient_graphics.moc"
