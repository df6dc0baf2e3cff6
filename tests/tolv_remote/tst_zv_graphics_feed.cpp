// The graphics connection's packets on the plots of a shown form: point batches on the curves that show
// their variable, completion reports, and packets that must change nothing.
#include "PeerServer.h"
#include "PlotProbe.h"
#include "ShownWidget.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZV_graphics_feed.h"
#include "ZV_packets.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

namespace {

using Point = ZV_Designer::PacketGraphicData::Point;

// Builds a point batch for the named variable in the server's own packet format, so the fixture's
// packets match what a real graphics connection sends.
PIByteArray batch(const char* name, const QVector<Point>& points)
{
    return PeerServer::graphicDataPacket(name, points);
}

PIByteArray done(const char* name)
{
    return PeerServer::graphicDonePacket(name);
}

// Writes the type as an int32 and then the hex bytes as they are, so a test can build a body the
// server would never send.
PIByteArray raw(int32_t type, const QByteArray& hexBody)
{
    PIByteArray p;
    p << type;
    p.append(PIByteArray::fromHex(hexBody.constData()));
    return p;
}

// Turns wire points into what graphicData returns: x goes from an unsigned 64-bit integer to a
// double, so {1, 56.0} becomes QPointF(1.0, 56.0).
QVector<QPointF> asPoints(const QVector<Point>& points)
{
    QVector<QPointF> out;
    for (const Point& p : points)
        out << QPointF(double(p.x), p.y);
    return out;
}

} // namespace

// Each test gets a fresh form from init, with empty curves, so points and completions from one
// test never reach the next.
class TestZVGraphicsFeed : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void batchReachesEveryCurveOfItsVariable();
    void xFrom2To63IsPositive();
    void completionReachesThePlotsOfTheVariable();
    void packetsThatChangeNothing_data();
    void packetsThatChangeNothing();
    void bytesAfterTheBatchAreIgnored();

private:
    // Finds the plot by object name in the shown form, or returns null if there is none.
    ZVKGraphic* plot(const char* name) const { return form->findChild<ZVKGraphic*>(name); }
    // The points of every curve of every plot, in the loader's order.
    QList<QVector<QPointF>> allCurves() const;

    // Holds the list of plots that feedGraphicsPacket goes through; the form's widgets are what
    // the tests look at.
    std::unique_ptr<ZVKUiLoader> loader;
    std::unique_ptr<QWidget> form;
};

void TestZVGraphicsFeed::init()
{
    // Builds the loader first, because the form it loads registers its plots in loader->graphics.
    loader = std::make_unique<ZVKUiLoader>();
    QByteArray text = PeerServer::plotsForm();
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    form.reset(loader->load(&buffer));
    QVERIFY(form);
    // The tests depend on exactly three plots: circuit, pressure and level.
    QCOMPARE(loader->graphics.size(), 3);
    QVERIFY(shownAt(*form, {800, 480}));
}

void TestZVGraphicsFeed::cleanup()
{
    // Releases the form before the loader that built it.
    form.reset();
    loader.reset();
}

QList<QVector<QPointF>> TestZVGraphicsFeed::allCurves() const
{
    // Reads the curves plot by plot and curve by curve, so two snapshots compare equal only if
    // every curve matches in the same place.
    QList<QVector<QPointF>> curves;
    for (ZVKGraphic* p : loader->graphics)
        for (int i = 0; i < p->graphicsCount(); ++i)
            curves << p->graphicData(i);
    return curves;
}

void TestZVGraphicsFeed::batchReachesEveryCurveOfItsVariable()
{
    const QVector<Point> flow{{0, 55.5}, {1, 56.0}, {2, 57.25}};
    const QVector<Point> level{{10, 1.5}, {11, 1.75}};
    feedGraphicsPacket(*loader, batch("t_flow", flow));
    feedGraphicsPacket(*loader, batch("level", level));
    // A batch for a variable that no curve shows must change no curve.
    feedGraphicsPacket(*loader, batch("nobody_plots_this", {{1, 1}}));

    // t_flow: the first curve of the circuit and the second of the pressure plot.
    QCOMPARE(plot("plotCircuit")->graphicData(0), asPoints(flow));
    QCOMPARE(plot("plotCircuit")->graphicData(1), QVector<QPointF>());
    QCOMPARE(plot("plotPressure")->graphicData(0), QVector<QPointF>());
    QCOMPARE(plot("plotPressure")->graphicData(1), asPoints(flow));
    // level: both of its curves on one plot, the curve between them untouched.
    QCOMPARE(plot("plotLevel")->graphicData(0), asPoints(level));
    QCOMPARE(plot("plotLevel")->graphicData(1), QVector<QPointF>());
    QCOMPARE(plot("plotLevel")->graphicData(2), asPoints(level));

    // A later batch appends; the view is refitted to show it.
    feedGraphicsPacket(*loader, batch("t_flow", {{3, 60.0}}));
    // Three points from the first batch plus one appended gives four.
    QCOMPARE(plot("plotCircuit")->graphicData(0).size(), 4);
    QVERIFY(plot("plotCircuit")->visualRect().contains(QPointF(3, 60.0)));
}

void TestZVGraphicsFeed::xFrom2To63IsPositive()
{
    // 2^63 would be negative as a signed 64-bit value; reading x as unsigned keeps it at
    // 9223372036854775808.
    const uint64_t huge = uint64_t(1) << 63;
    feedGraphicsPacket(*loader, batch("valve", {{huge, 1.0}, {~uint64_t(0), 2.0}}));
    // The middle curve of the level plot, which is the one that shows valve.
    const QVector<QPointF> valve = plot("plotLevel")->graphicData(1);
    QCOMPARE(valve.size(), 2);
    QCOMPARE(valve[0].x(), 9223372036854775808.0);
    QCOMPARE(valve[1].x(), 18446744073709551615.0);
}

void TestZVGraphicsFeed::completionReachesThePlotsOfTheVariable()
{
    // Resets every plot, which starts its wait again: its spinner runs until each variable it
    // lists has been reported complete.
    for (ZVKGraphic* p : loader->graphics)
        p->reset();
    feedGraphicsPacket(*loader, done("t_flow"));
    feedGraphicsPacket(*loader, done("nobody_plots_this"));
    // Gives any timer-driven stop time to happen, so a spinner that is still running is not just a
    // stop that has not come yet.
    QTest::qWait(100);
    // t_flow is complete but t_return is not, so the circuit plot goes on waiting.
    QVERIFY(spinnerTimerRuns(*plot("plotCircuit")));
    QVERIFY(spinnerTimerRuns(*plot("plotPressure")));

    feedGraphicsPacket(*loader, done("t_return"));
    QTRY_VERIFY(!spinnerTimerRuns(*plot("plotCircuit")));
    QVERIFY(spinnerTimerRuns(*plot("plotPressure")));
    feedGraphicsPacket(*loader, done("p_loop"));
    QTRY_VERIFY(!spinnerTimerRuns(*plot("plotPressure")));

    // The plot that lists "level" twice has three entries and can report two names only.
    feedGraphicsPacket(*loader, done("level"));
    feedGraphicsPacket(*loader, done("valve"));
    QTest::qWait(100);
    // Both names were reported, yet the plot still waits for its third entry.
    QVERIFY(spinnerTimerRuns(*plot("plotLevel")));
}

void TestZVGraphicsFeed::packetsThatChangeNothing_data()
{
    QTest::addColumn<PIByteArray>("packet");
    QTest::newRow("fewer than 4 bytes") << PIByteArray{0x2d, 0x01};
    QTest::newRow("a batch without body") << raw(TypeGraphicData, "");
    QTest::newRow("a batch of 7 bytes") << raw(TypeGraphicData, "00000000000000");
    // "level" (5 UTF-16 units), then a count of 2 pairs and one pair only.
    QTest::newRow("more points announced than sent")
        << raw(TypeGraphicData, "05000000 6c00 6500 7600 6500 6c00 02000000 0100000000000000 000000000000f03f");
    QTest::newRow("a negative point count") << raw(TypeGraphicData, "05000000 6c00 6500 7600 6500 6c00 ffffffff");
    QTest::newRow("a name longer than the body") << raw(TypeGraphicData, "40000000 6c00 6500 7600 6500 6c00 00000000");
    QTest::newRow("a negative name length") << raw(TypeGraphicData, "feffffff 00000000");
    QTest::newRow("a huge point count") << raw(
        TypeGraphicData, "05000000 6c00 6500 7600 6500 6c00 ffffff7f 0100000000000000 000000000000f03f");
    QTest::newRow("a completion without name") << raw(TypeGraphicDone, "");
    QTest::newRow("a completion whose name runs short") << raw(TypeGraphicDone, "05000000 6c00 6500");
    PIByteArray request;
    request << int32_t(TypeGraphicsRequest) << PIStringList{"level"};
    QTest::newRow("the panel's own request type") << request;
    PIByteArray form = PeerServer::packet(TypeUiData, qCompress(PeerServer::sampleForm()));
    QTest::newRow("a form on the graphics connection") << form;
    PIByteArray relabelled = batch("level", {{1, 2.0}});
    // Overwrites the type's first byte and leaves the body a valid batch, so only the type decides
    // that nothing happens.
    relabelled.data()[0] = 0x2f; // 303
    QTest::newRow("a batch under an unknown type") << relabelled;
}

void TestZVGraphicsFeed::packetsThatChangeNothing()
{
    QFETCH(PIByteArray, packet);
    for (ZVKGraphic* p : loader->graphics)
        p->reset();
    // A known first batch gives every test a baseline that is not empty, so a packet that cleared
    // or rewrote curves would show up in the comparison.
    feedGraphicsPacket(*loader, batch("level", {{0, 1.0}}));
    const QList<QVector<QPointF>> before = allCurves();
    // Counting widgets catches a packet that builds something on the form, such as the UI data
    // row.
    const int widgets = form->findChildren<QWidget*>().size();

    feedGraphicsPacket(*loader, packet);
    QCOMPARE(allCurves(), before);
    QCOMPARE(form->findChildren<QWidget*>().size(), widgets);
    // Nothing was marked complete either: the circuit still waits for both of its variables.
    feedGraphicsPacket(*loader, done("t_return"));
    QTest::qWait(100);
    QVERIFY(spinnerTimerRuns(*plot("plotCircuit")));
}

void TestZVGraphicsFeed::bytesAfterTheBatchAreIgnored()
{
    PIByteArray packet = batch("p_loop", {{4, 2.5}});
    // Three bytes follow a complete batch; the batch still applies in full, and the extra bytes
    // add no point.
    packet.append(PIByteArray{1, 2, 3});
    feedGraphicsPacket(*loader, packet);
    QCOMPARE(plot("plotPressure")->graphicData(0), QVector<QPointF>({{4, 2.5}}));
}

QTEST_MAIN(TestZVGraphicsFeed)
#include "tst_zv_graphics_feed.moc"
