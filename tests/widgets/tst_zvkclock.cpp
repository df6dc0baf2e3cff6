/*
 * Tests ZVKClock, a widget whose two child dials, hours then minutes, show and pick a time. Each
 * slot builds its own clock and drives it through setTime, properties or pointer input on one
 * dial. It then checks time(), the timeChanged signal and the hand angles, which animate and so
 * are polled. The helpers turn a clock position, given as degrees clockwise from the top and a
 * distance from the dial's centre, into a point in dial coordinates. Pointer tests first show the
 * clock, because presses are ignored before the first paint.
 */
#include "PointerInput.h"
#include "ShownWidget.h"
#include "ZVKClock.h"

#include <QLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// The two dials, hours first.
QWidget* hoursDial(ZVKClock& clock)
{
    // The dial is picked by its place in findChildren's list; newClock checks there are exactly
    // two dials and that this one lies left of the other.
    return clock.findChildren<QWidget*>().at(0);
}

QWidget* minutesDial(ZVKClock& clock)
{
    return clock.findChildren<QWidget*>().at(1);
}

// The radius at which a dial's outer ring of numbers ends, as the dial measures a press.
double ringRadius(const QWidget* dial)
{
    // Half the dial's shorter side, divided by 1.1: a 128x128 dial gives 64 / 1.1 ≈ 58.2 pixels.
    // The distances in the tests are fractions of this radius.
    return qMin(dial->width(), dial->height()) / 2.0 / 1.1;
}

// A point on the dial at the angle (degrees from the top, clockwise) and distance from its centre.
QPoint onDial(const QWidget* dial, double degrees, double distance)
{
    // Screen y grows downward, so the cosine is subtracted. For example, 90 degrees at distance 10
    // on a 128x128 dial gives (74, 64).
    const double a = qDegreesToRadians(degrees);
    return QPoint(qRound(dial->width() / 2.0 + distance * std::sin(a)),
                  qRound(dial->height() / 2.0 - distance * std::cos(a)));
}

QPoint atMinute(const QWidget* dial, double minute)
{
    // Six degrees per minute, at 0.8 of the ring radius; minute 7 lies at 42 degrees.
    return onDial(dial, minute * 6, 0.8 * ringRadius(dial));
}

// The angle of k n-ths of a turn.
float turns(int k, int n)
{
    // Radians, the unit the hand angles use: turns(1, 12) = π/6 ≈ 0.5236.
    return float(double(k) / n * 2 * M_PI);
}

// An animation ends on its target within a rounding step of single precision.
bool near(float angle, float target)
{
    return std::fabs(angle - target) < 1e-5f;
}

} // namespace

class TestZVKClock : public QObject {
    Q_OBJECT
private slots:
    void newClock();
    void setTime_data();
    void setTime();
    void minutesSnapUntilTheFingerMovesOn_data();
    void minutesSnapUntilTheFingerMovesOn();
    void doubleClickTakesTheExactMinute();
    void lateMinutesRoundToTheTop();
    void hoursByRingAndAngle_data();
    void hoursByRingAndAngle();
    void readOnlyFollowsOnlySetTime();
    void pointerWaitsForTheFirstPaint();
    void handsTurnBackFromFiftyFiveToZero();
};

// A new clock shows 00:00 with both hands at the top and accepts input.
void TestZVKClock::newClock()
{
    ZVKClock clock;
    QCOMPARE(clock.time(), QTime(0, 0));
    QCOMPARE(clock.minuteHandAngle(), 0.0f);
    QCOMPARE(clock.hourHandAngle(), 0.0f);
    QVERIFY(!clock.isReadOnly());
    QSignalSpy changes(&clock, &ZVKClock::timeChanged);
    clock.setTime(QTime(0, 0));
    // Setting the time already shown emits nothing.
    QCOMPARE(changes.count(), 0);

    QCOMPARE(clock.findChildren<QWidget*>().size(), 2);
    for (QWidget* dial : clock.findChildren<QWidget*>()) {
        QCOMPARE(dial->sizeHint(), QSize(128, 128));
        QCOMPARE(dial->minimumSizeHint(), QSize(32, 32));
    }
    QVERIFY(clock.hasHeightForWidth());
    clock.resize(300, 120);
    QCOMPARE(clock.heightForWidth(40), 300);
    // Activating the layout gives the dials geometry without showing the clock, so their x
    // positions can be compared.
    clock.layout()->activate();
    QVERIFY(hoursDial(clock)->x() < minutesDial(clock)->x());
}

void TestZVKClock::setTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QTime>("shown");
    QTest::addColumn<float>("hourAngle");
    QTest::addColumn<float>("minuteAngle");
    QTest::newRow("13:05: the hour hand ignores the minutes")
        << QTime(13, 5) << 1 << QTime(13, 5) << turns(1, 12) << turns(5, 60);
    QTest::newRow("07:07") << QTime(7, 7) << 1 << QTime(7, 7) << turns(7, 12) << turns(7, 60);
    QTest::newRow("00:00 is already shown") << QTime(0, 0) << 0 << QTime(0, 0) << 0.0f << 0.0f;
    // Hour 12 maps to angle 0, and 59 minutes still leave the hour hand exactly on 12.
    QTest::newRow("12:59") << QTime(12, 59) << 1 << QTime(12, 59) << 0.0f << turns(59, 60);
    QTest::newRow("23:30") << QTime(23, 30) << 1 << QTime(23, 30) << turns(11, 12) << turns(30, 60);
    // The clock shows hours and minutes: seconds are dropped and make no time new.
    QTest::newRow("seconds on a new time")
        << QTime(13, 5, 30, 250) << 1 << QTime(13, 5) << turns(1, 12) << turns(5, 60);
    QTest::newRow("seconds on the shown time") << QTime(0, 0, 30) << 0 << QTime(0, 0) << 0.0f << 0.0f;
    // An invalid time leaves 00:00 in place and emits nothing.
    QTest::newRow("invalid: ignored") << QTime() << 0 << QTime(0, 0) << 0.0f << 0.0f;
}

void TestZVKClock::setTime()
{
    QFETCH(QTime, time);
    QFETCH(int, changes);
    QFETCH(QTime, shown);
    QFETCH(float, hourAngle);
    QFETCH(float, minuteAngle);
    ZVKClock clock;
    QSignalSpy spy(&clock, &ZVKClock::timeChanged);
    clock.setTime(time);
    QCOMPARE(clock.time(), shown);
    QCOMPARE(spy.count(), changes);
    if (changes)
        QCOMPARE(spy.at(0).at(0).toTime(), shown);
    // The hands animate towards their targets, so the test polls until each angle is within 1e-5
    // of its target.
    QTRY_VERIFY(near(clock.hourHandAngle(), hourAngle));
    QTRY_VERIFY(near(clock.minuteHandAngle(), minuteAngle));
    // Setting the same time again, or what is shown, does nothing.
    clock.setTime(time);
    clock.setTime(shown);
    QCOMPARE(spy.count(), changes);
    QCOMPARE(clock.time(), shown);
}

void TestZVKClock::minutesSnapUntilTheFingerMovesOn_data()
{
    QTest::addColumn<PointerInput::Kind>("kind");
    QTest::newRow("mouse") << PointerInput::Mouse;
    QTest::newRow("touch") << PointerInput::Touch;
}

void TestZVKClock::minutesSnapUntilTheFingerMovesOn()
{
    QFETCH(PointerInput::Kind, kind);
    ZVKClock clock;
    QVERIFY(shownAt(clock, {600, 300}));
    QWidget* dial = minutesDial(clock);
    PointerInput input(dial, kind);
    QSignalSpy spy(&clock, &ZVKClock::timeChanged);

    // A fresh press snaps to a multiple of five: minute 7 becomes 5.
    input.press(atMinute(dial, 7));
    QCOMPARE(clock.time(), QTime(0, 5));
    // Still on minute 7, further out: the selection stays at 5.
    input.move(onDial(dial, 7 * 6, 0.95 * ringRadius(dial)));
    QCOMPARE(clock.time(), QTime(0, 5));
    // Leaving the pressed minute ends the snapping, so minute 8 is taken exactly.
    input.move(atMinute(dial, 8));
    QCOMPARE(clock.time(), QTime(0, 8));
    // Having moved on, the finger reaches every minute, the pressed one too.
    input.move(atMinute(dial, 7));
    QCOMPARE(clock.time(), QTime(0, 7));
    input.release(atMinute(dial, 7));
    // The move that stayed on minute 7 emitted nothing; only the three distinct selections did.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toTime(), QTime(0, 5));
    QCOMPARE(spy.at(1).at(0).toTime(), QTime(0, 8));
    QCOMPARE(spy.at(2).at(0).toTime(), QTime(0, 7));
    QTRY_VERIFY(near(clock.minuteHandAngle(), turns(7, 60)));

    // The next press snaps again.
    input.press(atMinute(dial, 22));
    // Minute 22 rounds to the nearest five, 20.
    QCOMPARE(clock.time(), QTime(0, 20));
    input.release(atMinute(dial, 22));
}

void TestZVKClock::doubleClickTakesTheExactMinute()
{
    ZVKClock clock;
    QVERIFY(shownAt(clock, {600, 300}));
    QWidget* dial = minutesDial(clock);
    QSignalSpy spy(&clock, &ZVKClock::timeChanged);
    // mouseDClick takes window coordinates, hence the mapping from dial to clock. The first click
    // snaps to 45, and the double click then sets 43.
    QTest::mouseDClick(clock.windowHandle(), Qt::LeftButton, {}, dial->mapTo(&clock, atMinute(dial, 43)));
    QCOMPARE(clock.time(), QTime(0, 43));
    QCOMPARE(spy.count(), 2); // the first press picked 45
}

void TestZVKClock::lateMinutesRoundToTheTop()
{
    ZVKClock clock;
    clock.setTime(QTime(4, 30));
    QVERIFY(shownAt(clock, {600, 300}));
    QWidget* dial = minutesDial(clock);
    PointerInput input(dial, PointerInput::Mouse);
    // Minute 58 rounds to 60, which wraps to minute 0 of the same hour, so the time is 4:00, not
    // 5:00.
    input.tap(atMinute(dial, 58));
    QCOMPARE(clock.time(), QTime(4, 0));
    // The minutes dial picks by angle alone: near its centre too.
    input.tap(onDial(dial, 90, 3));
    QCOMPARE(clock.time(), QTime(4, 15));
}

void TestZVKClock::hoursByRingAndAngle_data()
{
    QTest::addColumn<double>("distance"); // in parts of the outer ring's radius
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("hour"); // -1: nothing selected
    // Ring distances as fractions of ringRadius. Per the rows, the inner ring holds 1 to 12 and
    // the outer ring holds 13 to 23 and 00.
    const double outer = 0.85, inner = 0.53;
    QTest::newRow("top of the outer ring") << outer << 0.0 << 0;
    QTest::newRow("top of the inner ring") << inner << 0.0 << 12;
    QTest::newRow("one o'clock outside") << outer << 30.0 << 13;
    QTest::newRow("seven inside") << inner << 210.0 << 7;
    QTest::newRow("seven outside") << outer << 210.0 << 19;
    // 23 sits at 330 degrees and 00 at 360, so the boundary is 345: 346 takes 0 and 344 takes 23.
    QTest::newRow("just past halfway from 23 to 00") << outer << 346.0 << 0;
    QTest::newRow("just short of it") << outer << 344.0 << 23;
    // Exactly halfway between two hours, the earlier hour wins on both rings.
    QTest::newRow("halfway between 1 and 2 takes 1") << inner << 45.0 << 1;
    QTest::newRow("halfway between 13 and 14 takes 13") << outer << 45.0 << 13;
    QTest::newRow("halfway between 16 and 17 takes 16") << outer << 135.0 << 16;
    // Too close to the centre or beyond 1.06 of the radius, a tap selects nothing.
    QTest::newRow("the centre") << 0.1 << 30.0 << -1;
    QTest::newRow("inside the inner ring") << 0.25 << 30.0 << -1;
    QTest::newRow("outside the outer ring") << 1.06 << 30.0 << -1;
}

void TestZVKClock::hoursByRingAndAngle()
{
    QFETCH(double, distance);
    QFETCH(double, degrees);
    QFETCH(int, hour);
    ZVKClock clock;
    // The minutes are set to 10 so the test can check that picking an hour keeps them.
    clock.setTime(QTime(5, 10));
    QVERIFY(shownAt(clock, {800, 400}));
    QWidget* dial = hoursDial(clock);
    QSignalSpy spy(&clock, &ZVKClock::timeChanged);
    PointerInput(dial, PointerInput::Mouse).tap(onDial(dial, degrees, distance * ringRadius(dial)));
    if (hour < 0) {
        QCOMPARE(clock.time(), QTime(5, 10));
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(clock.time(), QTime(hour, 10));
    QCOMPARE(spy.count(), 1);
    // Hours 1 and 13 share a hand position, hence hour % 12.
    QTRY_VERIFY(near(clock.hourHandAngle(), turns(hour % 12, 12)));
}

void TestZVKClock::readOnlyFollowsOnlySetTime()
{
    ZVKClock clock;
    clock.setReadOnly(true);
    QVERIFY(clock.isReadOnly());
    // readOnly is also exposed as a Qt property.
    QVERIFY(clock.property("readOnly").toBool());
    QVERIFY(shownAt(clock, {600, 300}));
    QSignalSpy spy(&clock, &ZVKClock::timeChanged);
    // Taps on both dials, by mouse and by touch, are ignored while the clock is read-only.
    PointerInput(minutesDial(clock), PointerInput::Mouse).tap(atMinute(minutesDial(clock), 20));
    PointerInput(hoursDial(clock), PointerInput::Touch)
        .tap(onDial(hoursDial(clock), 90, 0.85 * ringRadius(hoursDial(clock))));
    QCOMPARE(clock.time(), QTime(0, 0));
    QCOMPARE(spy.count(), 0);
    // Writing the time property still changes the time and emits once.
    QVERIFY(clock.setProperty("time", QTime(8, 15)));
    QCOMPARE(clock.time(), QTime(8, 15));
    QCOMPARE(spy.count(), 1);
}

void TestZVKClock::pointerWaitsForTheFirstPaint()
{
    ZVKClock clock;
    clock.resize(400, 200);
    clock.layout()->activate();
    QWidget* dial = minutesDial(clock);
    const QPoint pos = atMinute(dial, 30);
    QMouseEvent press(QEvent::MouseButtonPress, pos, dial->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event is sent straight to the dial before any paint, and the time stays 00:00.
    QApplication::sendEvent(dial, &press);
    QCOMPARE(clock.time(), QTime(0, 0));
    // Grabbing renders the widget, which counts as its first paint; after it, the same press takes
    // minute 30.
    clock.grab();
    QApplication::sendEvent(dial, &press);
    QCOMPARE(clock.time(), QTime(0, 30));
}

void TestZVKClock::handsTurnBackFromFiftyFiveToZero()
{
    ZVKClock clock;
    clock.setTime(QTime(2, 55));
    // The test waits until the hand rests at 55 minutes, so the next animation starts from there.
    QTRY_VERIFY(near(clock.minuteHandAngle(), turns(55, 60)));
    clock.setTime(QTime(2, 0));
    // Angles are animated as plain numbers: the hand goes back through the dial, never past the top.
    QList<float> seen{clock.minuteHandAngle()};
    // The deadline bounds the sampling if the hand never reaches 0.
    QDeadlineTimer deadline(10000);
    while (seen.last() != 0.0f && !deadline.hasExpired()) {
        QTest::qWait(5);
        seen << clock.minuteHandAngle();
    }
    QCOMPARE(seen.last(), 0.0f);
    for (int i = 1; i < seen.size(); ++i) {
        // The samples never rise and stay between 0 and the 55-minute angle, so the hand never
        // wraps through the top.
        QVERIFY(seen.at(i) <= seen.at(i - 1));
        QVERIFY(seen.at(i) >= 0 && seen.at(i) <= turns(55, 60));
    }
    // The hour hand rests exactly on 2 o'clock; moving the minutes from 55 to 0 does not affect
    // it.
    QCOMPARE(clock.hourHandAngle(), turns(2, 12));
}

// Creates the application and runs every private slot, once per data row where a _data slot
// exists.
QTEST_MAIN(TestZVKClock)
#include "tst_zvkclock.moc"
