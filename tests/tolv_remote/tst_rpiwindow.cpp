// The kiosk window: its bands along the left edge from "tolv.conf", the screen button's press, the pointer
// poll and the idle timer.
#include "PanelSettings.h"
#include "RPiWindow.h"
#include "StderrCapture.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests count this report in captured stderr to tell whether a press reached the screen button:
// each press that does adds one, and a press anywhere else adds none.
const QByteArray screenMessage = "Error: pin \"screen\" in \"gpio.conf\" not found!";
// The constructor reports this once, whatever "tolv.conf" holds, so the count is a check that the
// window was built exactly once.
const QByteArray screenStateMessage = "Error: pin \"screen_state\" in \"gpio.conf\" not found!";

// Writes into the working folder that initTestCase points at the temporary folder; Truncate keeps
// no text from an earlier row. A failed QVERIFY here returns only from this helper.
void writeConfig(const QByteArray& content)
{
    QFile f("tolv.conf");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// The window's timers and bands, which it shows no one else.
template <>
struct ZVTestAccess<RPiWindow> {
    // Zero stands for "no idle timer running", as remainingIdleMs relies on.
    static int idleTimerId(const RPiWindow& w) { return w.idleTimerId; }
    static int pollTimerId(const RPiWindow& w) { return w.pollTimerId; }
    static int sidesCount(const RPiWindow& w) { return w.sidesCount; }
};

using Access = ZVTestAccess<RPiWindow>;

class TestRPiWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sidesCount_data();
    void sidesCount();
    void bands_data();
    void bands();
    void pressesReachTheScreenButton_data();
    void pressesReachTheScreenButton();
    void pointerPollRestartsTheIdleTimer();
    void pressRestartsTheIdleTimer();

private:
    // Gives -1 when no idle timer runs; otherwise the dispatcher's remaining milliseconds for that
    // timer id.
    static int remainingIdleMs(RPiWindow& w)
    {
        return Access::idleTimerId(w) ? QAbstractEventDispatcher::instance()->remainingTime(Access::idleTimerId(w))
                                      : -1;
    }
    // Delivers the poll timer's event at once and synchronously, so a test steps the pointer poll
    // without waiting for the real timer.
    static void poll(RPiWindow& w)
    {
        QTimerEvent e(Access::pollTimerId(w));
        QCoreApplication::sendEvent(&w, &e);
    }

    // Lives as long as the test object, so the working folder stays valid for every case.
    QTemporaryDir folder;
};

void TestRPiWindow::initTestCase()
{
    nameAsThePanel();
    QVERIFY(folder.isValid());
    // "tolv.conf" is read from the working folder.
    QVERIFY(QDir::setCurrent(folder.path()));
}

void TestRPiWindow::init()
{
    // Each row starts without a file, so an empty config row really tests "no file".
    QFile::remove("tolv.conf");
}

void TestRPiWindow::sidesCount_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("sides");
    QTest::newRow("no file") << QByteArray() << 1;
    QTest::newRow("no key") << QByteArray("other = 3\n") << 1;
    QTest::newRow("four") << QByteArray("# panel\nsides_count = 4\n") << 4;
    // Every value that is missing, not positive, not a number, or under a section is expected to
    // fall back to a single band.
    QTest::newRow("zero") << QByteArray("sides_count = 0\n") << 1;
    QTest::newRow("negative") << QByteArray("sides_count = -3\n") << 1;
    QTest::newRow("not a number") << QByteArray("sides_count = many\n") << 1;
    QTest::newRow("in a section it is another key") << QByteArray("[panel]\nsides_count = 4\n") << 1;
}

// The construction reads the bands and reports the missing pin once, whatever the file says.
void TestRPiWindow::sidesCount()
{
    QFETCH(QByteArray, config);
    QFETCH(int, sides);
    if (!config.isEmpty())
        writeConfig(config);
    // The capture starts before construction, because the screen_state report is written while the
    // window is built.
    StderrCapture err;
    RPiWindow window;
    QCOMPARE(Access::sidesCount(window), sides);
    QCOMPARE(err.text().count(screenStateMessage), 1);
    // A fresh window runs no idle timer until a press or a pointer move starts one.
    QCOMPARE(Access::idleTimerId(window), 0);
}

void TestRPiWindow::bands_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<int>("sides");
    QTest::addColumn<bool>("pressed");
    // A window 400 pixels high.
    QTest::newRow("4 bands, 24 % down") << QPointF(0, 96) << 4 << true;
    QTest::newRow("4 bands, 25 % down") << QPointF(0, 100) << 4 << false;
    QTest::newRow("4 bands, y 99.4 rounds into the top band") << QPointF(0, 99.4) << 4 << true;
    QTest::newRow("4 bands, y 99.5 rounds out of it") << QPointF(0, 99.5) << 4 << false;
    QTest::newRow("1 band, top row") << QPointF(0, 0) << 1 << true;
    QTest::newRow("1 band, bottom row") << QPointF(0, 399) << 1 << true;
    // x must round to column 0: 0.4 does and 0.5 does not.
    QTest::newRow("x 0.4 rounds to the edge") << QPointF(0.4, 10) << 1 << true;
    QTest::newRow("x 0.5 rounds off it") << QPointF(0.5, 10) << 1 << false;
    QTest::newRow("x 1") << QPointF(1, 10) << 1 << false;
}

void TestRPiWindow::bands()
{
    QFETCH(QPointF, pos);
    QFETCH(int, sides);
    QFETCH(bool, pressed);
    // The band test is static, so it is checked here without a window.
    QCOMPARE(RPiWindow::isScreenButtonPress(pos, 400, sides), pressed);
}

void TestRPiWindow::pressesReachTheScreenButton_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("messages");
    QTest::newRow("4 bands, 24 %") << QByteArray("sides_count = 4") << QPointF(0, 96) << int(Qt::LeftButton) << 1;
    QTest::newRow("4 bands, 25 %") << QByteArray("sides_count = 4") << QPointF(0, 100) << int(Qt::LeftButton) << 0;
    // The right button counts as a press too; only NoButton is ignored, as the last row shows.
    QTest::newRow("no file, bottom row") << QByteArray() << QPointF(0, 399) << int(Qt::RightButton) << 1;
    QTest::newRow("x 0.4") << QByteArray() << QPointF(0.4, 200) << int(Qt::LeftButton) << 1;
    QTest::newRow("x 0.5") << QByteArray() << QPointF(0.5, 200) << int(Qt::LeftButton) << 0;
    QTest::newRow("no button") << QByteArray() << QPointF(0, 10) << int(Qt::NoButton) << 0;
}

void TestRPiWindow::pressesReachTheScreenButton()
{
    QFETCH(QByteArray, config);
    QFETCH(QPointF, pos);
    QFETCH(int, button);
    QFETCH(int, messages);
    if (!config.isEmpty())
        writeConfig(config);
    RPiWindow window;
    window.resize(600, 400);
    // The band rows assume a height of 400, so a window manager that refused the size would make
    // the rows meaningless.
    QCOMPARE(window.height(), 400);
    // Started after construction, so only the press's own reports are captured.
    StderrCapture err;
    QMouseEvent press(QEvent::MouseButtonPress, pos, window.mapToGlobal(pos.toPoint()), Qt::MouseButton(button),
                      Qt::MouseButton(button), Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QCOMPARE(err.text().count(screenMessage), messages);
    // Every press that reaches the window restarts the idle timer, the screen button's or not.
    QVERIFY(Access::idleTimerId(window) != 0);
}

void TestRPiWindow::pointerPollRestartsTheIdleTimer()
{
    RPiWindow window;
    // The first poll records the starting position; only the move before the second poll restarts
    // the timer.
    QCursor::setPos(QPoint(0, 0));
    poll(window);
    QCursor::setPos(QPoint(120, 80));
    QCOMPARE(QCursor::pos(), QPoint(120, 80));
    poll(window);
    QVERIFY(Access::idleTimerId(window) != 0);
    // More than 29000 ms left shows the restart happened just now.
    QVERIFY(remainingIdleMs(window) > 29000);

    // A pointer that stays leaves the timer running down, poll after poll.
    QTRY_VERIFY_WITH_TIMEOUT((poll(window), remainingIdleMs(window) < 29500), 5000);
    // Still counting down rather than gone, so a still pointer never stops or restarts the timer.
    QVERIFY(remainingIdleMs(window) >= 0);

    // A move restarts it at the next poll.
    QCursor::setPos(QPoint(121, 80));
    poll(window);
    QVERIFY(remainingIdleMs(window) > 29500);
}

void TestRPiWindow::pressRestartsTheIdleTimer()
{
    RPiWindow window;
    window.resize(600, 400);
    // As a press on an empty part of a page arrives: its widgets pass it on to the window.
    auto press = [&window] {
        // The centre lies far from the left-edge band, so this press never reaches the screen
        // button.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(300, 200), window.mapToGlobal(QPoint(300, 200)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &e);
    };
    press();
    QVERIFY(Access::idleTimerId(window) != 0);
    // The timer must first run below 29500 ms, so that the second press's restart shows as a jump
    // back above it.
    QTRY_VERIFY_WITH_TIMEOUT(remainingIdleMs(window) < 29500, 5000);
    press();
    QVERIFY(remainingIdleMs(window) > 29500);
}

QTEST_MAIN(TestRPiWindow)
#include "tst_rpiwindow.moc"
