#include "PointerInput.h"
#include "ShownWidget.h"
#include "ZVKThermometer.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

QList<double> values(const QSignalSpy& spy)
{
    QList<double> list;
    for (const QList<QVariant>& arguments : spy)
        list << arguments.at(0).toDouble();
    return list;
}

// Runs of rows, from top to bottom in one column, whose pixels are darker than the threshold: each
// run is one tick mark crossing the column.
int darkRuns(const QImage& image, int x, int top, int bottom, int threshold)
{
    int runs = 0;
    bool inRun = false;
    for (int y = top; y <= bottom; ++y) {
        const bool dark = image.pixelColor(x, y).lightness() < threshold;
        if (dark && !inRun)
            ++runs;
        inRun = dark;
    }
    return runs;
}

} // namespace

class TestZVKThermometer : public QObject {
    Q_OBJECT
private slots:
    void newThermometer();
    void setValue_data();
    void setValue();
    void scaleChangesLimitTheValue_data();
    void scaleChangesLimitTheValue();
    void columnColour_data();
    void columnColour();
    void touchAlongTheTube_data();
    void touchAlongTheTube();
    void dragAlongTheTube_data();
    void dragAlongTheTube();
    void ignoredInput();
    void animationFollowsTheValue();
    void ticks();
    void anyScaleDrawsInBoundedTime_data();
    void anyScaleDrawsInBoundedTime();
    void exposedRowsDrawnAsInTheWhole_data();
    void exposedRowsDrawnAsInTheWhole();
    void tallThermometerDrawsTheRowsShown();
};

void TestZVKThermometer::newThermometer()
{
    ZVKThermometer t;
    QCOMPARE(t.value(), 0.0);
    QCOMPARE(t.minimum(), -30.0);
    QCOMPARE(t.maximum(), 30.0);
    QCOMPARE(t.gradMinimum(), -50.0);
    QCOMPARE(t.gradMaximum(), 50.0);
    QCOMPARE(t.shownValue(), 0.0f);
    QVERIFY(!t.isReadOnly());
    QCOMPARE(t.columnColor(), QColor::fromHsv(20, 0, 127));
    QCOMPARE(t.sizeHint(), QSize(120, 300));
    QCOMPARE(t.minimumSizeHint(), QSize(30, 60));
}

void TestZVKThermometer::setValue_data()
{
    QTest::addColumn<double>("gradMinimum");
    QTest::addColumn<double>("gradMaximum");
    QTest::addColumn<QList<double>>("requests");
    QTest::addColumn<QList<double>>("emitted");
    QTest::addColumn<double>("value");
    QTest::newRow("above the scale, twice")
        << -50.0 << 50.0 << QList<double>({70, 50, 70}) << QList<double>({50}) << 50.0;
    QTest::newRow("below the scale") << -50.0 << 50.0 << QList<double>({-80}) << QList<double>({-50}) << -50.0;
    QTest::newRow("inside, then the same")
        << -50.0 << 50.0 << QList<double>({12.5, 12.5}) << QList<double>({12.5}) << 12.5;
    QTest::newRow("zero is already the value") << -50.0 << 50.0 << QList<double>({0}) << QList<double>() << 0.0;
    QTest::newRow("a scale upside down holds its minimum")
        << 10.0 << -10.0 << QList<double>({0, 30, -30}) << QList<double>() << 10.0;
}

void TestZVKThermometer::setValue()
{
    QFETCH(double, gradMinimum);
    QFETCH(double, gradMaximum);
    QFETCH(QList<double>, requests);
    QFETCH(QList<double>, emitted);
    QFETCH(double, value);
    ZVKThermometer t;
    t.setGradMaximum(gradMaximum);
    t.setGradMinimum(gradMinimum);
    QSignalSpy spy(&t, &ZVKThermometer::valueChanged);
    for (double request : requests)
        t.setValue(request);
    QCOMPARE(values(spy), emitted);
    QCOMPARE(t.value(), value);
}

void TestZVKThermometer::scaleChangesLimitTheValue_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("bound");
    QTest::addColumn<QList<double>>("emitted");
    QTest::newRow("maximum below the value") << "setGradMaximum" << 20.0 << QList<double>({20});
    QTest::newRow("minimum above the value") << "setGradMinimum" << 40.0 << QList<double>({40});
    QTest::newRow("maximum above the value") << "setGradMaximum" << 80.0 << QList<double>();
    QTest::newRow("equal ends at 35") << "setGradMinimum" << 50.0 << QList<double>({50});
}

void TestZVKThermometer::scaleChangesLimitTheValue()
{
    QFETCH(QString, setter);
    QFETCH(double, bound);
    QFETCH(QList<double>, emitted);
    ZVKThermometer t;
    t.setValue(30);
    QSignalSpy spy(&t, &ZVKThermometer::valueChanged);
    QVERIFY(QMetaObject::invokeMethod(&t, setter.toLatin1().constData(), Q_ARG(double, bound)));
    QCOMPARE(values(spy), emitted);
    QVERIFY(t.value() >= qMin(t.gradMinimum(), t.gradMaximum()));
    QVERIFY(t.value() <= qMax(t.gradMinimum(), t.gradMaximum()));
}

void TestZVKThermometer::columnColour_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<float>("shown");
    QTest::addColumn<QColor>("colour");
    const QColor cold = QColor::fromHsv(200, 255, 255);
    const QColor warm = QColor::fromHsv(20, 255, 255);
    QTest::newRow("the middle is grey") << -30.0 << 30.0 << 0.0f << QColor::fromHsv(20, 0, 127);
    QTest::newRow("the cold end") << -30.0 << 30.0 << -30.0f << cold;
    QTest::newRow("beyond the cold end") << -30.0 << 30.0 << -45.0f << cold;
    QTest::newRow("the warm end") << -30.0 << 30.0 << 30.0f << warm;
    QTest::newRow("beyond the warm end") << -30.0 << 30.0 << 45.0f << warm;
    QTest::newRow("half way to cold") << -30.0 << 30.0 << -15.0f << QColor::fromHsv(200, 204, 198);
    QTest::newRow("half way to warm") << -30.0 << 30.0 << 15.0f << QColor::fromHsv(20, 204, 198);
    QTest::newRow("a shifted range") << 0.0 << 100.0 << 50.0f << QColor::fromHsv(20, 0, 127);
    QTest::newRow("equal ends, above") << 10.0 << 10.0 << 11.0f << warm;
    QTest::newRow("equal ends, below") << 10.0 << 10.0 << 9.0f << cold;
    QTest::newRow("equal ends, on them") << 10.0 << 10.0 << 10.0f << warm;
    QTest::newRow("a range upside down") << 30.0 << -30.0 << 30.0f << cold;
}

void TestZVKThermometer::columnColour()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(float, shown);
    QFETCH(QColor, colour);
    ZVKThermometer t;
    t.setMinimum(minimum);
    t.setMaximum(maximum);
    t.setProperty("h__anim", shown);
    QCOMPARE(t.shownValue(), shown);
    const QColor c = t.columnColor();
    QCOMPARE(c.hsvHue(), colour.hsvHue());
    QCOMPARE(c.hsvSaturation(), colour.hsvSaturation());
    QCOMPARE(c.value(), colour.value());
    QCOMPARE(c.alpha(), 255);
}

void TestZVKThermometer::touchAlongTheTube_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("value");
    // 120 × 300: bulb radius 26.7, scale 233.3 long from y 13.3 (50) down to y 246.7 (-50).
    QTest::newRow("the middle of the scale") << QSize(120, 300) << 130 << 0.0;
    QTest::newRow("near a tenth from the top") << QSize(120, 300) << 37 << 39.857;
    QTest::newRow("above the scale") << QSize(120, 300) << 4 << 50.0;
    QTest::newRow("the bulb") << QSize(120, 300) << 280 << -50.0;
    // Wide: q = 7 - 1/3, bulb radius 15, scale 62.5 long from y 7.5; a pixel is 1.6 of the scale.
    QTest::newRow("wide") << QSize(300, 100) << 39 << -0.4;
    // Tall: q is held at 2, bulb radius 35, scale 612.5 long from y 17.5.
    QTest::newRow("tall") << QSize(70, 700) << 324 << -0.04;
}

// A tap on the tube sets the value at the tap's height, from a mouse or a finger.
void TestZVKThermometer::touchAlongTheTube()
{
    QFETCH(QSize, size);
    QFETCH(int, y);
    QFETCH(double, value);
    for (PointerInput::Kind kind : {PointerInput::Mouse, PointerInput::Touch}) {
        ZVKThermometer t;
        t.setValue(-13);
        QVERIFY(shownAt(t, size));
        PointerInput(&t, kind).tap(QPoint(size.width() / 2, y));
        QVERIFY2(std::fabs(t.value() - value) < 0.01, qPrintable(QString::number(t.value())));
    }
}

void TestZVKThermometer::dragAlongTheTube_data()
{
    QTest::addColumn<PointerInput::Kind>("kind");
    QTest::newRow("mouse") << PointerInput::Mouse;
    QTest::newRow("touch") << PointerInput::Touch;
}

void TestZVKThermometer::dragAlongTheTube()
{
    QFETCH(PointerInput::Kind, kind);
    ZVKThermometer t;
    QVERIFY(shownAt(t, {120, 300}));
    QSignalSpy spy(&t, &ZVKThermometer::valueChanged);
    PointerInput input(&t, kind);
    // y 130 is the middle (0); each pixel is 100 / 233.3 of the scale.
    input.press(QPoint(60, 200));
    input.move(QPoint(60, 130));
    input.move(QPoint(20, 130)); // sideways, off the tube: same height, same value
    input.move(QPoint(60, 60));
    input.move(QPoint(60, -20)); // above the widget: the top of the scale
    input.release(QPoint(60, -20));
    const QList<double> seen = values(spy);
    QCOMPARE(seen.size(), 4);
    QVERIFY(std::fabs(seen.at(0) + 30) < 0.01);
    QVERIFY(std::fabs(seen.at(1)) < 0.01);
    QVERIFY(std::fabs(seen.at(2) - 30) < 0.01);
    QCOMPARE(seen.at(3), 50.0);
}

void TestZVKThermometer::ignoredInput()
{
    ZVKThermometer t;
    QVERIFY(shownAt(t, {120, 300}));
    QSignalSpy spy(&t, &ZVKThermometer::valueChanged);
    // A move with no button held, as a hovering pointer would send.
    QMouseEvent hover(QEvent::MouseMove, QPointF(60, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&t, &hover);
    QCOMPARE(spy.count(), 0);

    t.setReadOnly(true);
    PointerInput(&t, PointerInput::Touch).tap(QPoint(60, 60));
    PointerInput(&t, PointerInput::Mouse).tap(QPoint(60, 200));
    QCOMPARE(spy.count(), 0);
    t.setValue(25);
    QCOMPARE(spy.count(), 1);

    // Too small for a scale: only the outline, and touches do nothing.
    ZVKThermometer small;
    small.setValue(10);
    QVERIFY(shownAt(small, {30, 7}));
    QSignalSpy smallSpy(&small, &ZVKThermometer::valueChanged);
    PointerInput(&small, PointerInput::Mouse).tap(QPoint(15, 1));
    QCOMPARE(smallSpy.count(), 0);
}

void TestZVKThermometer::animationFollowsTheValue()
{
    ZVKThermometer t;
    t.setValue(40);
    // The value is final at once; the column and its colour follow.
    QCOMPARE(t.value(), 40.0);
    QCOMPARE(t.shownValue(), 0.0f);
    QCOMPARE(t.columnColor(), QColor::fromHsv(20, 0, 127));
    QTRY_COMPARE(t.shownValue(), 40.0f);
    QCOMPARE(t.columnColor().hsvSaturation(), 255);
    t.setValue(-40);
    QTRY_VERIFY(t.shownValue() < 0);
    QTRY_COMPARE(t.shownValue(), -40.0f);
    QCOMPARE(t.columnColor().hsvHue(), 200);
}

// With the default scale, numbers every 10, medium ticks every 5, short ones between: each longer
// mark crosses a column that the shorter ones do not reach.
void TestZVKThermometer::ticks()
{
    ZVKThermometer t;
    t.resize(400, 1200); // tube half-width 50, scale 950 long: ticks 9.5 pixels apart
    t.setValue(-50);
    QTRY_COMPARE(t.shownValue(), -50.0f);
    const QImage image = t.grab().toImage();
    // The tube's left edge is at x 150, its centre at 200; the scale runs from y 50 to y 1000, over
    // empty glass, below the rounded top. The thinnest ticks cover two rows by half.
    QCOMPARE(darkRuns(image, 185, 30, 999, 170), 11); // marks up to -w/4: numbered ticks only
    QCOMPARE(darkRuns(image, 172, 30, 999, 170), 21); // up to -w/2: numbers and medium ticks
    QCOMPARE(darkRuns(image, 158, 30, 999, 170), 101); // up to -w/1.25: every tick
}

void TestZVKThermometer::anyScaleDrawsInBoundedTime_data()
{
    QTest::addColumn<double>("gradMinimum");
    QTest::addColumn<double>("gradMaximum");
    QTest::addColumn<int>("numbers");
    // Far more integers than pixels: a tick every 10^k units instead, numbers every 10^(k+1).
    // The scale is 950 pixels long here: up to 3800 units get a tick each.
    QTest::newRow("hundreds: every unit") << -500.0 << 500.0 << 101;
    QTest::newRow("just over 3800 units: every 10") << -1901.0 << 1901.0 << 39;
    QTest::newRow("a billion each way") << -1e9 << 1e9 << 201;
    QTest::newRow("a quadrillion each way") << -1e15 << 1e15 << 201;
    // Beyond exact integers the ends may fall just outside: at most as many.
    QTest::newRow("beyond the integers") << -1e300 << 1e300 << -201;
    QTest::newRow("infinite") << -qInf() << qInf() << 0;
    QTest::newRow("not a number") << qQNaN() << 50.0 << 0;
    QTest::newRow("equal ends") << 5.0 << 5.0 << 0;
}

// The scale comes from the server; a paint of any scale finishes, with a bounded number of ticks.
void TestZVKThermometer::anyScaleDrawsInBoundedTime()
{
    QFETCH(double, gradMinimum);
    QFETCH(double, gradMaximum);
    QFETCH(int, numbers);
    ZVKThermometer t;
    t.resize(400, 1200);
    t.setGradMaximum(gradMaximum);
    t.setGradMinimum(gradMinimum);
    const QImage image = t.grab().toImage();
    // Numbered ticks are two pixels thick here and black through glass and liquid alike.
    const int runs = darkRuns(image, 185, 20, 1060, 60);
    if (numbers < 0)
        QVERIFY(runs > 0 && runs <= -numbers);
    else
        QCOMPARE(runs, numbers);
}

void TestZVKThermometer::exposedRowsDrawnAsInTheWhole_data()
{
    QTest::addColumn<double>("gradMaximum");
    QTest::addColumn<QRect>("exposed");
    QTest::newRow("hundreds, a band in the middle") << 500.0 << QRect(0, 300, 400, 40);
    QTest::newRow("hundreds, the top") << 500.0 << QRect(0, 0, 400, 25);
    QTest::newRow("hundreds, the bottom of the scale") << 500.0 << QRect(0, 990, 400, 30);
    QTest::newRow("hundreds, one row") << 500.0 << QRect(100, 611, 200, 1);
    QTest::newRow("a billion, a band") << 1e9 << QRect(0, 517, 400, 60);
}

// Only the ticks of the exposed rows are drawn, and those as they are in a paint of the whole.
void TestZVKThermometer::exposedRowsDrawnAsInTheWhole()
{
    QFETCH(double, gradMaximum);
    QFETCH(QRect, exposed);
    ZVKThermometer t;
    t.resize(400, 1200);
    t.setGradMaximum(gradMaximum);
    t.setGradMinimum(-gradMaximum);
    const QImage whole = t.grab().toImage();
    // Rendered with the exposed rectangle's corner at the image's.
    QImage part(exposed.size(), whole.format());
    t.render(&part, QPoint(), QRegion(exposed));
    QCOMPARE(part, whole.copy(exposed));
}

// A thermometer as tall as a widget can be, on a scale of a billion each way, draws the rows it shows.
void TestZVKThermometer::tallThermometerDrawsTheRowsShown()
{
    ZVKThermometer t;
    t.resize(400, QWIDGETSIZE_MAX);
    t.setGradMaximum(1e9);
    t.setGradMinimum(-1e9);
    QImage rows(400, 200, QImage::Format_ARGB32_Premultiplied);
    rows.fill(Qt::white);
    QElapsedTimer held;
    held.start();
    t.render(&rows, QPoint(), QRegion(0, QWIDGETSIZE_MAX / 2, 400, 200));
    QVERIFY2(held.elapsed() < 1000, qPrintable(QString::number(held.elapsed())));
    // The tube is 200 pixels wide here; every tick reaches from its left edge at x 100.
    QVERIFY(darkRuns(rows, 110, 0, 199, 60) > 0);
}

QTEST_MAIN(TestZVKThermometer)
#include "tst_zvkthermometer.moc"
