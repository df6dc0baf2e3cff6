/*
 * Exercises the Graphic plot widget through its public setters, signals and child widgets, found
 * by object name, and checks what it keeps and shows. Points go in through addPoint and come back
 * through graphicData, with history trimming and a per-curve cap between them. findGraphicsRect
 * and visualRect then show how the fitted view is derived and when fitting stops: after typed
 * bounds, after panning, or while paused. Tests that count paints first let the widget show and
 * finish its first paint, so only what the test does is counted.
 */
#include "Graphic.h"
#include "ShotFile.h"
#include "ShownWidget.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <limits>

// Needed so QVector<QPointF> can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QVector<QPointF>)

class TestGraphic : public QObject {
    Q_OBJECT
private slots:
    // QSignalSpy can only record the QPainter* argument of graphicPaintEvent once that type is
    // registered, so this runs before any test.
    void initTestCase() { qRegisterMetaType<QPainter*>(); }
    void curvesNamedAndCounted();
    void pointsGoToTheirCurve();
    void historyTrimming_data();
    void historyTrimming();
    void shorterHistoryTrimsKeptPoints();
    void pointsKeptPerCurveAreCapped_data();
    void pointsKeptPerCurveAreCapped();
    void extremeValuesKeepTheirAxes_data();
    void extremeValuesKeepTheirAxes();
    void findGraphicsRect_data();
    void findGraphicsRect();
    void fittingStopsWhenTheOperatorChoosesTheView();
    void panningStopsFitting();
    void redrawOnlyWhenAsked();
    void painterSignalDrawsOnTheCanvas();
    void pauseHoldsThePicture();
    void buttonSet();
    void clearButton();
    void syncedProperties();
    void threeCurvesWithLegendShot();
};

namespace {

// A shown graph whose first paint is over, so that later paints come only from what a test does.
struct ShownGraphic {
    // QVERIFY inside a constructor only returns early, so a widget that was never shown fails the
    // test here rather than later.
    ShownGraphic()
    {
        QVERIFY(shownAt(graphic, {500, 360}));
        QCoreApplication::processEvents();
    }
    Graphic graphic;
};

// Looks a child up by object name, so a renamed button makes this return null and the calling test
// crash instead of compare.
QToolButton* button(Graphic& g, const char* name)
{
    return g.findChild<QToolButton*>(QLatin1String(name));
}

} // namespace

// Default names count from one ("y1" for index 0), and a name set outside the curve count is
// ignored and reads back empty. Shrinking to two curves and growing back leaves curve 2 empty but
// keeps curve 1's name. Counts clamp to zero below and to maxGraphics above.
void TestGraphic::curvesNamedAndCounted()
{
    Graphic g;
    QCOMPARE(g.graphicsCount(), 0);
    g.setGraphicsCount(3);
    QCOMPARE(g.graphicsCount(), 3);
    QCOMPARE(g.graphicName(0), QString("y1"));
    QCOMPARE(g.graphicName(2), QString("y3"));
    QVERIFY(g.graphicColor(0) != g.graphicColor(1));
    g.setGraphicName("Boiler", 1);
    QCOMPARE(g.graphicName(1), QString("Boiler"));
    g.setGraphicName("nowhere", 7);
    QCOMPARE(g.graphicName(7), QString());

    g.addPoint(QPointF(1, 1), 2, false);
    g.setGraphicsCount(2);
    g.setGraphicsCount(3);
    QVERIFY(g.graphicData(2).isEmpty());
    QCOMPARE(g.graphicName(1), QString("Boiler"));

    g.setGraphicsCount(-4);
    QCOMPARE(g.graphicsCount(), 0);
    g.setGraphicsCount(1000000);
    QCOMPARE(g.graphicsCount(), Graphic::maxGraphics);
}

// Index 3 equals the count and -1 is negative, so both points are dropped; a NaN x and an infinite
// y are dropped too. Only the first point and curve 2's two points remain.
void TestGraphic::pointsGoToTheirCurve()
{
    Graphic g;
    g.setGraphicsCount(3);
    g.addPoint(QPointF(0, 10), 0, false);
    g.addPoint(QPointF(1, 30), 2, false);
    g.addPoint(QPointF(2, 31), 2, false);
    g.addPoint(QPointF(3, 99), 3, false);
    g.addPoint(QPointF(3, 99), -1, false);
    g.addPoint(QPointF(qQNaN(), 1), 0, false);
    g.addPoint(QPointF(4, qInf()), 0, false);
    QCOMPARE(g.graphicData(0), QVector<QPointF>({QPointF(0, 10)}));
    QVERIFY(g.graphicData(1).isEmpty());
    QCOMPARE(g.graphicData(2), QVector<QPointF>({QPointF(1, 30), QPointF(2, 31)}));

    // clear empties every curve but keeps the count of three.
    g.clear();
    for (int i = 0; i < 3; ++i)
        QVERIFY(g.graphicData(i).isEmpty());
    QCOMPARE(g.graphicsCount(), 3);
}

void TestGraphic::historyTrimming_data()
{
    QTest::addColumn<double>("history");
    QTest::addColumn<QVector<QPointF>>("added");
    QTest::addColumn<QVector<QPointF>>("kept");

    QVector<QPointF> ramp;
    for (int x = 0; x <= 10; ++x)
        ramp.append(QPointF(x, x * x));
    QTest::newRow("no limit keeps all") << -1.0 << ramp << ramp;
    QTest::newRow("zero keeps all") << 0.0 << ramp << ramp;
    // Newest x is 10, so the limit is 10 - 3 = 7, and the point exactly at x = 7 stays: x 7..10,
    // four points.
    QTest::newRow("last 3 in x, edge kept") << 3.0 << ramp << ramp.mid(7);
    // Limit 10 - 2.5 = 7.5, so x 8, 9 and 10 are kept.
    QTest::newRow("fractional span") << 2.5 << ramp << ramp.mid(8);
    // Zero and -1 both mean no trimming, and a span of 100 reaches past x = 0, so all eleven
    // points stay in these rows.
    QTest::newRow("span longer than the data") << 100.0 << ramp << ramp;
    // A late point with a smaller x does not pull the limit back.
    QTest::newRow("late older point") << 2.0 << QVector<QPointF>({{0, 0}, {5, 5}, {4, 4}, {6, 6}})
                                      << QVector<QPointF>({{5, 5}, {4, 4}, {6, 6}});
}

void TestGraphic::historyTrimming()
{
    QFETCH(double, history);
    QFETCH(QVector<QPointF>, added);
    QFETCH(QVector<QPointF>, kept);
    Graphic g;
    g.setGraphicsCount(2);
    g.setHistorySize(history);
    for (const QPointF& p : added)
        g.addPoint(p, 1, false);
    QCOMPARE(g.graphicData(1), kept);
}

void TestGraphic::shorterHistoryTrimsKeptPoints()
{
    Graphic g;
    g.setGraphicsCount(2);
    for (int x = 0; x < 5000; ++x) {
        g.addPoint(QPointF(x, 1), 0, false);
        g.addPoint(QPointF(x * 2, 2), 1, false);
    }
    g.setHistorySize(10.0);
    // Curve 0 holds x 0..4999; the limit 4999 - 10 = 4989 keeps 4989..4999, eleven points.
    QCOMPARE(g.graphicData(0).size(), 11);
    QCOMPARE(g.graphicData(0).first(), QPointF(4989, 1));
    // Each curve is trimmed against its own newest point.
    QCOMPARE(g.graphicData(1).first(), QPointF(9988, 2));
    // Curve 1 holds even x up to 9998; the limit 9988 keeps 9988, 9990, …, 9998, six points.
    QCOMPARE(g.graphicData(1).size(), 6);

    // Long runs of trimmed points leave the kept ones intact.
    g.setHistorySize(100.0);
    // The newest x becomes 19999 and the limit 19899, so the points of y = 1 from before all go
    // and 101 points of y = x remain.
    for (int x = 5000; x < 20000; ++x)
        g.addPoint(QPointF(x, x), 0, false);
    const QVector<QPointF> data = g.graphicData(0);
    QCOMPARE(data.size(), 101);
    for (int i = 0; i < data.size(); ++i)
        QCOMPARE(data.at(i), QPointF(19899 + i, 19899 + i));
}

void TestGraphic::pointsKeptPerCurveAreCapped_data()
{
    QTest::addColumn<double>("history");
    QTest::newRow("unlimited history, 0") << 0.0;
    QTest::newRow("unlimited history, -1") << -1.0;
    QTest::newRow("a history longer than the points") << 1e300;
}

// However the history is set, a curve keeps at most the cap (and an eighth more, as the oldest go in runs):
// the newest points, in order, the oldest dropped first; the other curve keeps its own.
void TestGraphic::pointsKeptPerCurveAreCapped()
{
    QFETCH(double, history);
    // The cap holds even when the history would allow more, which the 1e300 row checks.
    const int cap = Graphic::maxPointsPerCurve;
    Graphic g;
    g.setGraphicsCount(2);
    g.setHistorySize(history);
    // Three times the cap forces trimming by count several times over, not just once.
    const int added = 3 * cap;
    for (int i = 0; i < added; ++i)
        g.addPoint(QPointF(i, i % 7), 0, false);
    // One point on curve 1 at the last x, so the fitted x range ends at added - 1 from either
    // curve, and curve 1 stays untouched by curve 0's trimming.
    g.addPoint(QPointF(added - 1, 1), 1, false);
    const QVector<QPointF> kept = g.graphicData(0);
    // The bound allows the cap plus an eighth, so the exact count is not pinned.
    QVERIFY2(kept.size() >= cap && kept.size() <= cap + cap / 8, qPrintable(QString::number(kept.size())));
    // Kept points are the newest run, so the index of the first kept is the number dropped; with y
    // = i % 7 each kept point's original index can be checked from its value.
    const int firstKept = added - kept.size();
    // Sampling every 997th point keeps the check short while still spanning the whole kept range.
    for (int i = 0; i < kept.size(); i += 997)
        QCOMPARE(kept.at(i), QPointF(firstKept + i, (firstKept + i) % 7));
    QCOMPARE(kept.last(), QPointF(added - 1, (added - 1) % 7));
    QCOMPARE(g.graphicData(1).size(), 1);
    // The fitted view shows what is kept.
    const QRectF fitted = g.findGraphicsRect();
    // No air is added in x, so the fitted left edge is the oldest kept x exactly.
    QCOMPARE(fitted.left(), double(firstKept));
    QCOMPARE(fitted.right(), double(added - 1));
}

void TestGraphic::extremeValuesKeepTheirAxes_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    const double most = std::numeric_limits<double>::max();
    // Here the y range is 3.4e308, more than the largest double, so a width or height computed
    // naively as max - min would be infinite.
    QTest::newRow("y at -1.7e308 and 1.7e308") << QVector<QPointF>{{0, -1.7e308}, {1, 1.7e308}};
    QTest::newRow("a spike of 1.7e308 over 0") << QVector<QPointF>{{0, 0}, {1, 1.7e308}, {2, 0}};
    QTest::newRow("the largest doubles in y") << QVector<QPointF>{{0, -most}, {1, most}};
    // A lone point needs an extent around it, and at the largest double adding to it must not
    // overflow.
    QTest::newRow("one point at the largest double") << QVector<QPointF>{{most, most}};
    QTest::newRow("x at -1.7e308 and 1.7e308") << QVector<QPointF>{{-1.7e308, 0}, {1.7e308, 1}};
    QTest::newRow("ordinary values") << QVector<QPointF>{{0, 20}, {1, 21.5}, {2, 19}};
}

// Finite points far apart, as a server may send them: the fitted view stays finite with room to spare, and
// both axes are divided into ticks, so neither disappears.
void TestGraphic::extremeValuesKeepTheirAxes()
{
    QFETCH(QVector<QPointF>, points);
    Graphic g;
    g.setGraphicsCount(1);
    for (const QPointF& p : points)
        g.addPoint(p, 0, false);
    const QRectF r = g.findGraphicsRect();
    // Width and height are checked along with the edges, since finite edges can still give an
    // infinite difference.
    for (const double edge : {r.left(), r.right(), r.top(), r.bottom(), r.width(), r.height()})
        QVERIFY2(std::isfinite(edge),
                 qPrintable(QString("%1 %2 %3 %4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom())));
    QVERIFY(r.width() > 0 && r.height() > 0);
    // The tick divisions are read after update(true), and each axis needs at least two major ticks
    // to be drawn.
    g.update(true);
    for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft})
        QVERIFY2(g.plot()->axisScaleDiv(axis).ticks(QwtScaleDiv::MajorTick).size() >= 2,
                 qPrintable(QString::number(axis)));
}

void TestGraphic::findGraphicsRect_data()
{
    QTest::addColumn<double>("maxVisibleTime");
    QTest::addColumn<QVector<double>>("bounds");
    QTest::addColumn<QRectF>("expected");

    // Points of the fixture: curve 0 y = x for x 0..10, curve 1 y = -x for x 0..4.
    QTest::newRow("all points, 5% air in y") << 0.0 << QVector<double>{0, 0, 0, 0} << QRectF(0, -4.7, 10, 15.4);
    // All points: x 0..10 and y -4..10, 5% of 14 is 0.7, giving top -4.7 and height 15.4. Newest
    // 2: x 8..10, where only curve 0 has points (y 8..10), 5% of 2 is 0.1, giving 7.9 and height
    // 2.2.
    QTest::newRow("newest 2 in x, y of those points only")
        << 2.0 << QVector<double>{0, 0, 0, 0} << QRectF(8, 7.9, 2, 2.2);
    QTest::newRow("window wider than the data") << 50.0 << QVector<double>{0, 0, 0, 0} << QRectF(0, -4.7, 10, 15.4);
    // Bounds 3 and 1 give x 1..3; in that range y runs -3..3, and 5% of 6 is 0.3, giving top -3.3
    // and height 6.6.
    QTest::newRow("fixed x, fitted y") << 0.0 << QVector<double>{3, 1, 0, 0} << QRectF(1, -3.3, 2, 6.6);
    // Fixed y bounds are taken as given, with no 5% added, and swapped when out of order; zero
    // bounds leave an axis fitted.
    QTest::newRow("fixed y, bounds in either order")
        << 0.0 << QVector<double>{0, 0, 100, -100} << QRectF(0, -100, 10, 200);
}

void TestGraphic::findGraphicsRect()
{
    QFETCH(double, maxVisibleTime);
    QFETCH(QVector<double>, bounds);
    QFETCH(QRectF, expected);
    Graphic g;
    g.setGraphicsCount(2);
    g.setMaxVisibleTime(maxVisibleTime);
    for (int x = 0; x <= 10; ++x)
        g.addPoint(QPointF(x, x), 0, false);
    for (int x = 0; x <= 4; ++x)
        g.addPoint(QPointF(x, -x), 1, false);

    // The four bounds are x then y, each pair a bound of either order, with a pair of zeros
    // meaning the axis is fitted.
    const QRectF r = g.findGraphicsRect(bounds[0], bounds[1], bounds[2], bounds[3]);
    // Edges are compared with a tolerance, since the 5% air is computed in floating point.
    QVERIFY2(qAbs(r.left() - expected.left()) < 1e-9 && qAbs(r.right() - expected.right()) < 1e-9
                 && qAbs(r.top() - expected.top()) < 1e-9 && qAbs(r.bottom() - expected.bottom()) < 1e-9,
             qPrintable(QString("%1 %2 %3 %4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom())));
    // While fitting, the axes show the rectangle.
    QVERIFY(g.isAutofit());
    QCOMPARE(g.visualRect(), r);
}

void TestGraphic::fittingStopsWhenTheOperatorChoosesTheView()
{
    Graphic g;
    g.setGraphicsCount(1);
    // Nothing to show yet: a unit square, or the width of the visible time.
    QCOMPARE(g.findGraphicsRect(), QRectF(0, 0, 1, 1));
    // Before there are points, a visible time sets the width of the empty view.
    g.setMaxVisibleTime(30);
    QCOMPARE(g.findGraphicsRect(), QRectF(0, 0, 30, 1));
    g.setMaxVisibleTime(0);

    // A single point gets an extent around it.
    g.addPoint(QPointF(5, 7), 0, true);
    // A point is widened by half a unit each way: (5,7) becomes 4.5..5.5 by 6.5..7.5.
    QCOMPARE(g.visualRect(), QRectF(4.5, 6.5, 1, 1));

    // The operator types bounds: the view stays there while points arrive.
    auto* left = g.findChild<QDoubleSpinBox*>("spinXMin");
    auto* right = g.findChild<QDoubleSpinBox*>("spinXMax");
    QVERIFY(left && right);
    left->setValue(-10);
    right->setValue(-2);
    // Changing the spin boxes alone is not enough; the bounds apply when editing finishes, and
    // fitting then stops.
    emit right->editingFinished();
    QVERIFY(!g.isAutofit());
    QCOMPARE(g.visualRect().left(), -10.0);
    QCOMPARE(g.visualRect().right(), -2.0);
    // findGraphicsRect still reports the data up to x = 50, but the view keeps the operator's
    // right edge of -2.
    g.addPoint(QPointF(50, 7), 0, true);
    const QRectF found = g.findGraphicsRect();
    QCOMPARE(found.right(), 50.0);
    QCOMPARE(g.visualRect().right(), -2.0);

    // Bounds whose left edge is past the right one change nothing and are shown again as they are.
    left->setValue(0);
    emit left->editingFinished();
    // Left 0 is past right -2, so the bounds are refused and the spin box is reset to the shown
    // -10.
    QCOMPARE(left->value(), -10.0);

    // The Fit button fits and follows again.
    QTest::mouseClick(button(g, "buttonAutofit"), Qt::LeftButton);
    QVERIFY(g.isAutofit());
    QCOMPARE(g.visualRect().right(), 50.0);
    // After fitting, the left spin box follows the data's oldest x, 5, since no air is added in x.
    QCOMPARE(left->value(), 5.0);
}

void TestGraphic::panningStopsFitting()
{
    ShownGraphic shown;
    Graphic& g = shown.graphic;
    g.setGraphicsCount(1);
    // Only the last point asks for a redraw, so the view is fitted once at the end.
    for (int x = 0; x <= 100; ++x)
        g.addPoint(QPointF(x, x), 0, x == 100);
    QCoreApplication::processEvents();
    const QRectF fitted = g.visualRect();

    // The operator drags the drawing area to the right: the view moves left in x and stays there.
    QWidget* canvas = g.canvas();
    // A 100-pixel drag from the canvas centre, sent as press, two moves and release, so the
    // panning code sees movement between press and release.
    const QPoint from = canvas->rect().center(), to = from + QPoint(100, 0);
    // Events are sent straight to the canvas, which needs no real mouse and completes in one pass.
    auto send = [canvas](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, canvas->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(50, 0), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QVERIFY(!g.isAutofit());
    QVERIFY(g.visualRect().left() < fitted.left());
    const QRectF panned = g.visualRect();
    g.addPoint(QPointF(500, 0), 0, true);
    QCOMPARE(g.visualRect(), panned);
    // The spin box shows the panned left edge rounded to three decimals.
    QCOMPARE(g.findChild<QDoubleSpinBox*>("spinXMin")->value(), std::round(panned.left() * 1000) / 1000);
}

void TestGraphic::redrawOnlyWhenAsked()
{
    ShownGraphic shown;
    Graphic& g = shown.graphic;
    g.setGraphicsCount(2);
    QCoreApplication::processEvents();
    // Starts after the first paint, so every count is caused by the test.
    QSignalSpy paints(&g, &Graphic::graphicPaintEvent);

    for (int i = 0; i < 100; ++i)
        g.addPoint(QPointF(i, std::sin(i / 10.0)), i % 2, false);
    // Neither addPoint without redraw nor findGraphicsRect paints; only update or a redrawing
    // addPoint do.
    g.findGraphicsRect();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count(), 0);

    g.update(false);
    QTRY_VERIFY(paints.count() > 0);

    // Setters redraw at once only in the immediate-update state.
    g.setImmediateUpdate(false);
    // Flushes any paint caused by switching the state before the spy is cleared.
    QCoreApplication::processEvents();
    paints.clear();
    // With immediate update off, these three setters change data and state but schedule no paint.
    g.setMaxVisibleTime(10);
    g.setGraphicName("t", 0);
    g.clear();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count(), 0);
    // Turning immediate update back on makes the next setter paint.
    g.setImmediateUpdate(true);
    g.setMaxVisibleTime(20);
    QTRY_VERIFY(paints.count() > 0);

    // A redrawing addPoint draws.
    paints.clear();
    g.addPoint(QPointF(1000, 1), 0, true);
    QTRY_VERIFY(paints.count() > 0);
}

void TestGraphic::painterSignalDrawsOnTheCanvas()
{
    ShownGraphic shown;
    Graphic& g = shown.graphic;
    QWidget* canvas = g.canvas();
    QVERIFY(canvas);
    QVERIFY(qobject_cast<QwtPlotCanvas*>(canvas));
    bool painterActive = false;
    QPaintDevice* device = nullptr;
    // The listener records whether the painter is active and what it paints on, and draws a block
    // to prove its drawing reaches the canvas.
    connect(&g, &Graphic::graphicPaintEvent, this, [&](QPainter* painter) {
        painterActive = painter->isActive();
        device = painter->device();
        // The listener draws in the canvas' own coordinates: a block at its right edge.
        painter->fillRect(QRect(canvas->width() - 20, 0, 20, 20), Qt::red);
    });
    g.update(false);
    QTRY_VERIFY(device != nullptr);
    QVERIFY(painterActive);
    const QImage image = canvas->grab().toImage();
    // The grabbed image may be larger than the widget on a high-density screen, so widget
    // coordinates are scaled by its pixel ratio.
    const qreal ratio = image.devicePixelRatioF();
    // The block is at the right edge only, so a red pixel near the left would mean the painter's
    // coordinates are not the canvas'.
    QCOMPARE(QColor(image.pixel(int((canvas->width() - 10) * ratio), int(10 * ratio))), QColor(Qt::red));
    QVERIFY(QColor(image.pixel(int(10 * ratio), int(10 * ratio))) != QColor(Qt::red));
}

void TestGraphic::pauseHoldsThePicture()
{
    ShownGraphic shown;
    Graphic& g = shown.graphic;
    g.setGraphicsCount(1);
    g.addPoint(QPointF(0, 0), 0, true);
    QCoreApplication::processEvents();
    const QRectF before = g.visualRect();
    // The picture before pausing is the reference that must hold.
    QSignalSpy paints(&g, &Graphic::graphicPaintEvent);

    // The pause button, the setter and isPaused agree, and while paused neither a redrawing
    // addPoint nor update paints.
    QTest::mouseClick(button(g, "buttonPause"), Qt::LeftButton);
    QVERIFY(g.isPaused());
    g.addPoint(QPointF(10, 10), 0, true);
    g.update(false);
    QCoreApplication::processEvents();
    QCOMPARE(paints.count(), 0);
    QCOMPARE(g.visualRect(), before);
    // The points keep arriving while the picture holds.
    QCOMPARE(g.graphicData(0).size(), 2);

    // Unpausing from code unchecks the button and redraws, and the view then fits the point at x =
    // 10.
    g.setPaused(false);
    QVERIFY(!button(g, "buttonPause")->isChecked());
    QTRY_VERIFY(paints.count() > 0);
    QCOMPARE(g.visualRect().right(), 10.0);
}

void TestGraphic::buttonSet()
{
    Graphic g;
    g.show();
    QCOMPARE(g.buttons(), Graphic::AllButtons);
    // The numeric value of the full set is pinned here, so the raw value set below names the same
    // buttons.
    QCOMPARE(int(Graphic::AllButtons), 0x2207);
    // Only the Clear and Legend buttons are shown; the others hide.
    g.setButtons(Graphic::Buttons(Graphic::Clear | Graphic::Legend));
    QVERIFY(!button(g, "buttonAutofit")->isVisible());
    QVERIFY(button(g, "buttonClear")->isVisible());
    QVERIFY(!button(g, "buttonPause")->isVisible());
    QVERIFY(!button(g, "buttonGrid")->isVisible());
    QVERIFY(button(g, "buttonLegend")->isVisible());
    // With no buttons, the whole bar hides, and setting the full set by its raw value shows it
    // again.
    g.setButtons(Graphic::NoButtons);
    QVERIFY(!g.findChild<QWidget*>("buttonBar")->isVisible());
    g.setButtons(Graphic::Buttons(0x2207));
    QVERIFY(g.findChild<QWidget*>("buttonBar")->isVisible());

    // Legend: the button and the setter agree; status and border inputs hide.
    QVERIFY(!g.plot()->legend());
    // The plot has no legend object until the legend is turned on, and turning it off removes it
    // again.
    QTest::mouseClick(button(g, "buttonLegend"), Qt::LeftButton);
    QVERIFY(g.isLegendVisible());
    QVERIFY(g.plot()->legend());
    g.setLegendVisible(false);
    QVERIFY(!button(g, "buttonLegend")->isChecked());
    QVERIFY(!g.plot()->legend());
    g.setStatusVisible(false);
    g.setBorderInputsVisible(false);
    QVERIFY(!g.findChild<QWidget*>("status")->isVisible());
    QVERIFY(!g.findChild<QWidget*>("borderInputs")->isVisible());
}

void TestGraphic::clearButton()
{
    Graphic g;
    g.setGraphicsCount(2);
    g.addPoint(QPointF(1, 1), 0, false);
    g.addPoint(QPointF(1, 1), 1, false);
    // The Clear button empties every curve but keeps the count, as clear does.
    QTest::mouseClick(button(g, "buttonClear"), Qt::LeftButton);
    QVERIFY(g.graphicData(0).isEmpty());
    QVERIFY(g.graphicData(1).isEmpty());
    QCOMPARE(g.graphicsCount(), 2);
}

void TestGraphic::syncedProperties()
{
    Graphic g;
    // setProperty returns true only for a declared property, so these calls check that each value
    // is exposed as a Qt property, not added as a dynamic one.
    QVERIFY(g.setProperty("historySize", 12.5));
    QVERIFY(g.setProperty("maxVisibleTime", 30));
    QCOMPARE(g.historySize(), 12.5);
    QCOMPARE(g.property("maxVisibleTime").toDouble(), 30.0);
    QVERIFY(g.setProperty("graphicsCount", 4));
    QCOMPARE(g.graphicsCount(), 4);
}

void TestGraphic::threeCurvesWithLegendShot()
{
    Graphic g;
    g.resize(640, 420);
    g.setGraphicsCount(3);
    g.setGraphicName("Boiler", 0);
    g.setGraphicName("Return", 1);
    g.setGraphicName("Outside", 2);
    g.setLegendVisible(true);
    g.setLineWidth(1.5);
    for (int i = 0; i <= 300; ++i) {
        const double t = i / 10.0;
        g.addPoint(QPointF(t, 60 + 8 * std::sin(t / 3)), 0, false);
        g.addPoint(QPointF(t, 42 + 5 * std::cos(t / 4)), 1, false);
        g.addPoint(QPointF(t, 5 + 3 * std::sin(t / 7)), 2, false);
    }
    // The view is fitted and a redraw asked for before showing, so the saved picture shows all 301
    // points of each curve with the legend.
    g.findGraphicsRect();
    g.update(false);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    QVERIFY(g.plot()->legend());
    saveShot(&g, "graphic_three_curves");
}

QTEST_MAIN(TestGraphic)
#include "tst_graphic.moc"
