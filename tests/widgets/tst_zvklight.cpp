/*
 * Exercises the ZVKLight dimmer widget with Qt Test: its defaults, how requested levels are
 * clamped and mapped to a 0–254 byte, tap toggling around the click threshold, binary mode, the
 * ordering kept between low level, threshold, on level and high level, pointer drags on the ring,
 * and the animated and painted picture. Each `_data` function supplies rows that the test slot of
 * the same name fetches. SignalLog records the light's signals as text in arrival order, so a test
 * can compare whole sequences, including their order. atRingAngle turns a ring angle into a pixel,
 * for both driving pointer input and sampling grabbed images.
 */
#include "DisplayScale.h"
#include "PointerInput.h"
#include "ShownWidget.h"
#include "ZVKLight.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// The light's signals in the order they arrive.
class SignalLog : public QObject {
public:
    // Each connection uses the log as its context, so it is dropped when the log is destroyed.
    // Signals sent before construction are not recorded, which is why tests build the log only
    // after setup.
    explicit SignalLog(ZVKLight* light)
    {
        connect(light, &ZVKLight::turnedOn, this, [this] { names << "on"; });
        connect(light, &ZVKLight::turnedOff, this, [this] { names << "off"; });
        connect(light, &ZVKLight::clicked, this, [this] { names << "clicked"; });
        // QString::arg on a double uses the shortest general form, so 100 prints as "level 100"
        // and 21.875 as "level 21.875".
        connect(light, &ZVKLight::levelChanged, this, [this](double v) { names << QString("level %1").arg(v); });
        connect(light, &ZVKLight::byteLevelChanged, this, [this](int b) { names << QString("byte %1").arg(b); });
    }
    // Returns and clears what has been recorded, so the next comparison sees only the signals of
    // the following step.
    QStringList take()
    {
        const QStringList taken = names;
        names.clear();
        return taken;
    }
    QStringList names;
};

// A point at distance d from the centre c, at the ring angle (degrees from straight down, clockwise).
QPoint atRingAngle(QPoint c, double angle, double d)
{
    const double a = qDegreesToRadians(angle);
    // Screen y grows downwards, so angle 0 gives (0, d) below the centre and 90 gives (-d, 0) to
    // the left; increasing angles therefore run down, left, up, right.
    return c + QPoint(qRound(-d * std::sin(a)), qRound(d * std::cos(a)));
}

} // namespace

// Qt Test runs each private slot in turn, once per row of its matching `_data` slot.
class TestZVKLight : public QObject {
    Q_OBJECT
private slots:
    void newLight();
    void setLevelSignals_data();
    void setLevelSignals();
    void repeatedRequests();
    void byteLevel_data();
    void byteLevel();
    void setByteLevel_data();
    void setByteLevel();
    void taps_data();
    void taps();
    void binaryMode_data();
    void binaryMode();
    void enteringBinaryModeReappliesTheLevel();
    void boundSetters_data();
    void boundSetters();
    void ringShape_data();
    void ringShape();
    void tapAndRingDrag_data();
    void tapAndRingDrag();
    void dragIntoTheGap_data();
    void dragIntoTheGap();
    void ringIgnoresDragWhenBinaryOrReadOnly_data();
    void ringIgnoresDragWhenBinaryOrReadOnly();
    void animationEndsAtTheStoredLevel();
    void litRingFollowsTheShownLevel_data();
    void litRingFollowsTheShownLevel();
    void haloFromSeventyPercent();
};

void TestZVKLight::newLight()
{
    ZVKLight light;
    QCOMPARE(light.level(), 0.0);
    QVERIFY(light.isOff());
    QVERIFY(!light.isOn());
    QCOMPARE(light.byteLevel(), 0);
    QCOMPARE(light.iconType(), ZVKLight::Bulb);
    QCOMPARE(light.fillColor(), QColor(255, 245, 60));
    QCOMPARE(light.backColor(), QColor(216, 216, 216));
    QCOMPARE(light.angleShift(), 20.0);
    QCOMPARE(light.barSize(), 30.0);
    QCOMPARE(light.clickThreshold(), 75.0);
    QCOMPARE(light.lowLevel(), 0.0);
    QCOMPARE(light.highLevel(), 100.0);
    QCOMPARE(light.onLevel(), 100.0);
    QVERIFY(light.restoreLastOnLevel());
    QVERIFY(!light.isReadOnly());
    QVERIFY(!light.isBinary());
    QCOMPARE(light.shownLevel(), 0.0);
    // Both size hints scale with appScale(), so the expected sides are computed rather than fixed.
    const int side = qRound(appScale() * 120);
    QCOMPARE(light.sizeHint(), QSize(side, side));
    const int least = qRound(appScale() * 40);
    QCOMPARE(light.minimumSizeHint(), QSize(least, least));
    QVERIFY(!light.hasHeightForWidth());
    light.resize(90, 50);
    // The answer follows the current 90 × 50 size (90) rather than the 300 asked, and
    // hasHeightForWidth() is false.
    QCOMPARE(light.heightForWidth(300), 90);
}

void TestZVKLight::setLevelSignals_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("request");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QStringList>("signalList");
    // 150 clamps to the high level 100; the byte is 100/100 × 254 = 254, and the light turns on
    // because it was off.
    QTest::newRow("above the range") << 0.0 << 100.0 << 150.0 << 100.0 << QStringList({"level 100", "byte 254", "on"});
    // The light already stores 0, but the request −20 differs from it, so all three signals fire
    // even though the level does not change.
    QTest::newRow("below the range, already at its end")
        << 0.0 << 100.0 << -20.0 << 0.0 << QStringList({"level 0", "byte 0", "off"});
    // 40/100 × 254 = 101.6 rounds to 102; no on/off signal, because 0 → 40 is read as a dim
    // change.
    QTest::newRow("inside") << 0.0 << 100.0 << 40.0 << 40.0 << QStringList({"level 40", "byte 102"});
    // The byte counts from the low level: (10 − 10)/(50 − 10) × 254 = 0, not 10/50 × 254.
    QTest::newRow("raised bounds") << 10.0 << 50.0 << 5.0 << 10.0 << QStringList({"level 10", "byte 0", "off"});
    // With both bounds at 30, the light reports off and then on for the same level, and the byte
    // is 0.
    QTest::newRow("equal bounds: off, then on")
        << 30.0 << 30.0 << 70.0 << 30.0 << QStringList({"level 30", "byte 0", "off", "on"});
}

void TestZVKLight::setLevelSignals()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, request);
    QFETCH(double, stored);
    QFETCH(QStringList, signalList);
    ZVKLight light;
    // The log is created after both bounds are set, so the clamping these setters cause is not
    // recorded.
    light.setHighLevel(high);
    light.setLowLevel(low);
    SignalLog log(&light);
    light.setLevel(request);
    QCOMPARE(light.level(), stored);
    QCOMPARE(log.names, signalList);
}

void TestZVKLight::repeatedRequests()
{
    ZVKLight light;
    SignalLog log(&light);
    light.setLevel(150);
    QCOMPARE(log.take(), QStringList({"level 100", "byte 254", "on"}));
    // The request is compared, not the clamped level: the same three again.
    light.setLevel(150);
    QCOMPARE(log.take(), QStringList({"level 100", "byte 254", "on"}));
    light.setLevel(100);
    // 100 equals the stored level, so this request emits nothing.
    QCOMPARE(log.take(), QStringList());
}

void TestZVKLight::byteLevel_data()
{
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("byte");
    // 100/200 × 254 = 127; the byte is proportional to the high level, not to 100.
    QTest::newRow("half of 200") << 200.0 << 100.0 << false << 127;
    QTest::newRow("full") << 100.0 << 100.0 << false << 254;
    QTest::newRow("off") << 100.0 << 0.0 << false << 0;
    // 1/100 × 254 = 2.54 rounds to 3, while 0.0005 gives 0.00127 and rounds to 0.
    QTest::newRow("one percent rounds up") << 100.0 << 1.0 << false << 3;
    QTest::newRow("just above off") << 100.0 << 0.0005 << false << 0;
    // A high level of 0 makes the byte read −1.
    QTest::newRow("high level 0") << 0.0 << 0.0 << false << -1;
    QTest::newRow("binary, on") << 100.0 << 100.0 << true << 254;
    QTest::newRow("binary, off") << 100.0 << 0.0 << true << 0;
}

void TestZVKLight::byteLevel()
{
    QFETCH(double, high);
    QFETCH(double, level);
    QFETCH(bool, binary);
    QFETCH(int, byte);
    ZVKLight light;
    light.setHighLevel(high);
    light.setBinary(binary);
    light.setLevel(level);
    QCOMPARE(light.byteLevel(), byte);
    // Reading through the property system checks that byteLevel is exposed as a Q_PROPERTY with
    // the same value.
    QCOMPARE(light.property("byteLevel").toInt(), byte);
}

void TestZVKLight::setByteLevel_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("byte");
    QTest::addColumn<double>("level");
    QTest::newRow("127 of 200") << 0.0 << 200.0 << 127 << 100.0;
    // 127/254 × 100 = 50.
    QTest::newRow("127 of 100") << 0.0 << 100.0 << 127 << 50.0;
    QTest::newRow("0 is the low level") << 10.0 << 100.0 << 0 << 10.0;
    // Bytes are not limited to 254 on input: 300 maps past the high level and is clamped to it.
    QTest::newRow("300 clamps") << 0.0 << 100.0 << 300 << 100.0;
    QTest::newRow("negative goes low") << 0.0 << 100.0 << -5 << 0.0;
    // 20/254 × 100 ≈ 7.9, which is below the low level 10, so the result is clamped to 10. This
    // also shows that the byte-to-level mapping is not offset by the low level.
    QTest::newRow("below the low level goes low") << 10.0 << 100.0 << 20 << 10.0;
}

void TestZVKLight::setByteLevel()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, byte);
    QFETCH(double, level);
    ZVKLight light;
    // Starting at 55 ensures every expected level is a visible change from the starting state.
    light.setLevel(55);
    light.setHighLevel(high);
    light.setLowLevel(low);
    light.setByteLevel(byte);
    QCOMPARE(light.level(), level);
}

void TestZVKLight::taps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<double>("onLevel");
    QTest::addColumn<QList<double>>("levels");
    // The click threshold defaults to 75. A level below it goes to the on level when tapped;
    // otherwise a tap turns the light off, so 40 → 100 → 0 → 100.
    QTest::newRow("dimmed goes full") << 40.0 << true << 100.0 << QList<double>({100, 0, 100});
    // 90 is at or above 75, so the tap turns it off; the next tap restores the remembered 90.
    QTest::newRow("bright comes back") << 90.0 << true << 100.0 << QList<double>({0, 90, 0, 90});
    // 75 is not below the threshold, so it goes off first, and then 75 comes back.
    QTest::newRow("at the threshold goes off") << 75.0 << true << 100.0 << QList<double>({0, 75});
    // Without restoring, a tap from off always goes to the on level, here 100, instead of the last
    // level 90.
    QTest::newRow("without restoring: the on level") << 90.0 << false << 100.0 << QList<double>({0, 100, 0});
    // The on level below the threshold lowers the threshold with it.
    QTest::newRow("lower on level") << 90.0 << false << 60.0 << QList<double>({0, 60, 0});
}

void TestZVKLight::taps()
{
    QFETCH(double, start);
    QFETCH(bool, restore);
    QFETCH(double, onLevel);
    QFETCH(QList<double>, levels);
    ZVKLight light;
    light.setRestoreLastOnLevel(restore);
    // The on level is set before the start level, so any threshold it pulls down is already in
    // place when taps are judged.
    light.setOnLevel(onLevel);
    light.setLevel(start);
    for (double expected : levels) {
        light.click();
        QCOMPARE(light.level(), expected);
    }
}

void TestZVKLight::binaryMode_data()
{
    QTest::addColumn<double>("request");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("byte");
    // In binary mode only levels strictly above the threshold (75) go to the high end; everything
    // else goes to the low end.
    QTest::newRow("50 is not above the threshold") << 50.0 << 0.0 << 0;
    QTest::newRow("75 is not above it either") << 75.0 << 0.0 << 0;
    QTest::newRow("80 is") << 80.0 << 100.0 << 254;
    QTest::newRow("above the range") << 500.0 << 100.0 << 254;
}

void TestZVKLight::binaryMode()
{
    QFETCH(double, request);
    QFETCH(double, level);
    QFETCH(int, byte);
    ZVKLight light;
    light.setBinary(true);
    light.setLevel(request);
    QCOMPARE(light.level(), level);
    QCOMPARE(light.byteLevel(), byte);
    QCOMPARE(light.isOn(), level == 100.0);
    // A tap switches to the other end.
    light.click();
    // Tapping in binary mode goes to whichever end the light is not at, with no threshold or
    // restore logic.
    QCOMPARE(light.level(), level == 100.0 ? 0.0 : 100.0);
}

void TestZVKLight::enteringBinaryModeReappliesTheLevel()
{
    ZVKLight light;
    light.setLevel(40);
    SignalLog log(&light);
    light.setBinary(true);
    // Entering binary mode reapplies the stored 40: it is not above 75, so it snaps to 0 and emits
    // the full set of signals.
    QCOMPARE(light.level(), 0.0);
    QCOMPARE(log.take(), QStringList({"level 0", "byte 0", "off"}));
    light.setLevel(90);
    log.take();
    // Leaving the mode applies the level again too, signals and all.
    light.setBinary(false);
    // The level stored under binary mode is 100, not the 90 that was asked, so that value is what
    // leaving the mode reapplies.
    QCOMPARE(light.level(), 100.0);
    QCOMPARE(log.take(), QStringList({"level 100", "byte 254", "on"}));
    // Under a negative low level the remembered level is still one of the two ends.
    light.setLowLevel(-5);
    light.setLevel(-1);
    light.setBinary(true);
    // −1 is not above the threshold, so binary mode sends it to the low end, which is now −5, and
    // the light reads off there.
    QCOMPARE(light.level(), -5.0);
    QVERIFY(light.isOff());
}

void TestZVKLight::boundSetters_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("onLevel");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("level");
    // Each row starts from the defaults with the on level at 80 and the level at 60.
    QTest::newRow("on level above the high level") << "setOnLevel" << 150.0 << 100.0 << 75.0 << 60.0;
    // Lowering the on level to 50 drags the threshold down with it. The level 60 is left alone,
    // because it is within bounds.
    QTest::newRow("on level below the threshold") << "setOnLevel" << 50.0 << 50.0 << 50.0 << 60.0;
    QTest::newRow("threshold above the on level") << "setClickThreshold" << 90.0 << 80.0 << 80.0 << 60.0;
    // A threshold below the low level is raised to the low level, 0.
    QTest::newRow("threshold below the low level") << "setClickThreshold" << -10.0 << 80.0 << 0.0 << 60.0;
    // Raising the low level to 90 pushes the threshold, the on level and the current level 60 all
    // up to 90.
    QTest::newRow("low level above the on level") << "setLowLevel" << 90.0 << 90.0 << 90.0 << 90.0;
    QTest::newRow("low level above the threshold") << "setLowLevel" << 78.0 << 80.0 << 78.0 << 78.0;
    // Lowering the high level to 50 pulls down the on level, the threshold and the level 60.
    QTest::newRow("high level below the on level") << "setHighLevel" << 50.0 << 50.0 << 50.0 << 50.0;
}

void TestZVKLight::boundSetters()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, onLevel);
    QFETCH(double, threshold);
    QFETCH(double, level);
    ZVKLight light;
    light.setOnLevel(80);
    light.setLevel(60);
    // invokeMethod calls the setter by name and returns false if no slot or invokable of that name
    // takes a double, so a missing setter fails here instead of silently doing nothing.
    QVERIFY(QMetaObject::invokeMethod(&light, setter.toLatin1().constData(), Q_ARG(double, value)));
    QCOMPARE(light.onLevel(), onLevel);
    QCOMPARE(light.clickThreshold(), threshold);
    QCOMPARE(light.level(), level);
    // Whatever the setter, the chain low ≤ threshold ≤ on level ≤ high level must hold afterwards.
    QVERIFY(light.lowLevel() <= light.clickThreshold());
    QVERIFY(light.clickThreshold() <= light.onLevel());
    QVERIFY(light.onLevel() <= light.highLevel());
}

void TestZVKLight::ringShape_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("gap below 0") << "angleShift" << -5.0 << 0.0;
    QTest::newRow("gap above 180") << "angleShift" << 200.0 << 180.0;
    // A NaN gap is stored as 0.
    QTest::newRow("gap not a number") << "angleShift" << qQNaN() << 0.0;
    QTest::newRow("bar below 0") << "barSize" << -1.0 << 0.0;
    QTest::newRow("bar above 100") << "barSize" << 150.0 << 100.0;
    QTest::newRow("bar inside") << "barSize" << 12.5 << 12.5;
}

void TestZVKLight::ringShape()
{
    QFETCH(QString, property);
    QFETCH(double, value);
    QFETCH(double, stored);
    ZVKLight light;
    // Setting through the property system checks that the clamping also happens on the Q_PROPERTY
    // write path.
    light.setProperty(property.toLatin1().constData(), value);
    QCOMPARE(light.property(property.toLatin1().constData()).toDouble(), stored);
}

void TestZVKLight::tapAndRingDrag_data()
{
    QTest::addColumn<PointerInput::Kind>("kind");
    QTest::newRow("mouse") << PointerInput::Mouse;
    QTest::newRow("touch") << PointerInput::Touch;
}

// 200 × 200: the ring runs from radius 70 to 100 round the centre (100, 100).
void TestZVKLight::tapAndRingDrag()
{
    QFETCH(PointerInput::Kind, kind);
    ZVKLight light;
    QVERIFY(shownAt(light, {200, 200}));
    PointerInput input(&light, kind);
    SignalLog log(&light);
    const QPoint centre(100, 100);

    // A tap in the middle: the level's signals, then clicked.
    input.tap(centre + QPoint(30, -20));
    QCOMPARE(light.level(), 100.0);
    QCOMPARE(log.take(), QStringList({"level 100", "byte 254", "on", "clicked"}));

    // A press on the ring sets the level from the angle at once; the drag follows.
    input.press(QPoint(15, 100)); // left: 90 degrees, (90 - 20) / 320 of the range
    QCOMPARE(light.level(), 21.875);
    input.move(QPoint(100, 15)); // top
    // Top is 180 degrees: (180 − 20)/320 = 0.5, so 50.
    QCOMPARE(light.level(), 50.0);
    input.move(QPoint(100, 60)); // inside the ring now: still dragging by angle
    QCOMPARE(light.level(), 50.0);
    input.move(QPoint(185, 100)); // right
    // Right is 270 degrees: (270 − 20)/320 × 100 = 78.125.
    QCOMPARE(light.level(), 78.125);
    input.release(QPoint(185, 100));
    // Bytes are 21.875 × 2.54 ≈ 55.6 → 56, then 127, then about 198.4 → 198. There are no on/off
    // signals because the light stays on throughout.
    QCOMPARE(log.take(), QStringList({"level 21.875", "byte 56", "level 50", "byte 127", "level 78.125", "byte 198"}));

    // Neither a tap outside the circle nor a move without a press does anything.
    input.tap(QPoint(5, 5));
    QCOMPARE(light.level(), 78.125);
    QVERIFY(log.names.isEmpty());
}

void TestZVKLight::dragIntoTheGap_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("level");
    // Angles 0–20 and 340–360 lie in the gap. Dragging into its left half pins the level to 0, the
    // right half pins it to 100, and straight down counts as the high end.
    QTest::newRow("left of the gap") << 10.0 << 0.0;
    QTest::newRow("right of the gap") << 350.0 << 100.0;
    QTest::newRow("straight down") << 0.0 << 100.0;
    QTest::newRow("the low end") << 20.0 << 0.0;
    // (100 − 20)/320 × 100 = 25.
    QTest::newRow("a quarter") << 100.0 << 25.0;
    QTest::newRow("the high end") << 340.0 << 100.0;
}

void TestZVKLight::dragIntoTheGap()
{
    QFETCH(double, angle);
    QFETCH(double, level);
    ZVKLight light;
    // At 400 × 400 the ring spans radius 140 to 200, so the press at distance 185 from the top and
    // the moves at distance 180 stay on it.
    QVERIFY(shownAt(light, {400, 400}));
    light.setLevel(50);
    PointerInput input(&light, PointerInput::Mouse);
    input.press(QPoint(200, 15));
    input.move(atRingAngle(QPoint(200, 200), angle, 180));
    // Pixels are whole: the angle is within a third of a degree of the asked one.
    QVERIFY2(std::fabs(light.level() - level) < 0.15, qPrintable(QString::number(light.level())));
    input.release(atRingAngle(QPoint(200, 200), angle, 180));
}

void TestZVKLight::ringIgnoresDragWhenBinaryOrReadOnly_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QStringList>("signalList");
    // In binary mode the ring is a thin circle, so the press must land on its edge.
    QTest::newRow("binary: the ring does nothing, the middle taps")
        << true << QStringList({"level 100", "byte 254", "on", "clicked"});
    QTest::newRow("read-only: nothing at all") << false << QStringList();
}

void TestZVKLight::ringIgnoresDragWhenBinaryOrReadOnly()
{
    QFETCH(bool, binary);
    QFETCH(QStringList, signalList);
    ZVKLight light;
    light.setBinary(binary);
    light.setReadOnly(!binary);
    QVERIFY(shownAt(light, {200, 200}));
    PointerInput input(&light, PointerInput::Mouse);
    SignalLog log(&light);
    // The press is 99 pixels from the centre, just inside the outer edge, so it would hit the ring
    // in either mode.
    input.press(QPoint(100, 1));
    input.move(QPoint(1, 100));
    input.move(QPoint(199, 100));
    input.release(QPoint(199, 100));
    // Neither binary mode nor read-only lets a ring drag change the level.
    QCOMPARE(light.level(), 0.0);
    QVERIFY(log.names.isEmpty());
    input.tap(QPoint(100, 100));
    // A middle tap still toggles a binary light, but a read-only light ignores it completely,
    // including clicked.
    QCOMPARE(log.names, signalList);
}

void TestZVKLight::animationEndsAtTheStoredLevel()
{
    ZVKLight light;
    light.setLevel(80);
    // The state is final at once; the picture follows.
    QCOMPARE(light.level(), 80.0);
    QCOMPARE(light.shownLevel(), 0.0);
    // QTRY_VERIFY keeps the event loop running while it polls, which lets the animation advance
    // shownLevel.
    QTRY_VERIFY(light.shownLevel() > 0);
    // A new level turns the animation round from where the picture stands.
    light.setLevel(20);
    const double from = light.shownLevel();
    QVERIFY(from > 0);
    QTRY_COMPARE(light.shownLevel(), 20.0);
    // Writing h__anim sets the displayed level directly without touching the stored level, so
    // pictures can be checked at a chosen level.
    light.setProperty("h__anim", 55.5);
    QCOMPARE(light.shownLevel(), 55.5);
    QCOMPARE(light.level(), 20.0);
}

void TestZVKLight::litRingFollowsTheShownLevel_data()
{
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("lit");
    // Angles from straight down, clockwise; the ring's lit part starts at its lower left end (20).
    QTest::newRow("0: the low end is not lit") << 0.0 << 25.0 << false;
    // The lit arc runs from 20 to 20 + 320 × shown/100 degrees: 25 reaches 100 and 50 reaches 180.
    // The samples sit 5 degrees to either side of that end.
    QTest::newRow("25: lit to 100 degrees") << 25.0 << 95.0 << true;
    QTest::newRow("25: not beyond") << 25.0 << 105.0 << false;
    QTest::newRow("50: lit up to the top") << 50.0 << 175.0 << true;
    QTest::newRow("50: not past it") << 50.0 << 185.0 << false;
    QTest::newRow("100: the high end is lit") << 100.0 << 335.0 << true;
    // The shown level is clamped to the range when painting, so 130 lights the whole arc up to
    // 340.
    QTest::newRow("above the range counts as full") << 130.0 << 335.0 << true;
    QTest::newRow("below the range counts as empty") << -10.0 << 25.0 << false;
}

void TestZVKLight::litRingFollowsTheShownLevel()
{
    QFETCH(double, shown);
    QFETCH(double, angle);
    QFETCH(bool, lit);
    ZVKLight light;
    // grab() renders the widget without showing it; the ring is sampled at radius 85, midway
    // between 70 and 100.
    light.resize(200, 200);
    light.setProperty("h__anim", shown);
    const QImage image = light.grab().toImage();
    const QColor pixel = image.pixelColor(atRingAngle(QPoint(100, 100), angle, 85));
    QCOMPARE(pixel, lit ? light.fillColor() : light.backColor());
}

void TestZVKLight::haloFromSeventyPercent()
{
    ZVKLight light;
    light.resize(200, 200);
    const QImage off = light.grab().toImage();
    // Outside the glass, within the halo's reach: only the halo paints there.
    const QPoint beside(57, 80);
    QCOMPARE(off.pixelColor(beside), light.palette().color(QPalette::Window));
    light.setProperty("h__anim", 70.0);
    // The halo is absent at a shown level of 70 and present at 85, so it first appears somewhere
    // above 70.
    QCOMPARE(light.grab().toImage().pixelColor(beside), off.pixelColor(beside));
    light.setProperty("h__anim", 85.0);
    QVERIFY(light.grab().toImage().pixelColor(beside) != off.pixelColor(beside));
}

// QTEST_MAIN creates the application object that widgets need and runs every slot. The moc include
// is required because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestZVKLight)
#include "tst_zvklight.moc"
