/*
 * Tests QTimerWidget, which emits tick() and then tickID() with its emit id on each expiry of its
 * timer. TickLog records both signals in arrival order, while QSignalSpy and QElapsedTimer check
 * counts and timing. The tests cover the defaults, one-shot and repeating runs, restarts from
 * inside a tick, muting through the enable slots, and the id-filtered slots reached by signature.
 * They also cover a negative interval and the widget staying hidden in a layout. Timing checks use
 * long timeouts and only lower bounds.
 */
#include "QTimerWidget.h"
#include "ShownWidget.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The timer's signals in the order they arrive.
class TickLog : public QObject {
public:
    // The log is the context of both connections, so they end when the log is destroyed.
    explicit TickLog(QTimerWidget* timer)
    {
        connect(timer, &QTimerWidget::tick, this, [this] { names << "tick"; });
        connect(timer, &QTimerWidget::tickID, this, [this](int id) { names << QString("tickID %1").arg(id); });
    }
    QStringList names;
};

} // namespace

class TestQTimerWidget : public QObject {
    Q_OBJECT
private slots:
    void newTimer();
    void singleShot();
    void repeating();
    void restartedFromItsOwnTick_data();
    void restartedFromItsOwnTick();
    void newIntervalWaitsForTheNextStart();
    void restartBeginsThePeriodAgain();
    void mutedTimerKeepsRunning();
    void identifierSlots_data();
    void identifierSlots();
    void enabledSlotsOnlyMute();
    void negativeInterval();
    void neverShown();
};

void TestQTimerWidget::newTimer()
{
    QTimerWidget t;
    // Both ids default to -1 and the interval to 1000. A new timer is unmuted but not running.
    QCOMPARE(t.emitID(), -1);
    QCOMPARE(t.setID(), -1);
    QCOMPARE(t.interval(), 1000);
    QVERIFY(t.isTicking());
    QVERIFY(!t.isActive());
    QCOMPARE(t.sizeHint(), QSize(32, 32));
    // setProperty returns true only for declared properties, so this confirms interval, emitID and
    // setID are properties.
    QVERIFY(t.setProperty("interval", 250));
    QVERIFY(t.setProperty("emitID", 4));
    QVERIFY(t.setProperty("setID", 9));
    QCOMPARE(t.interval(), 250);
    QCOMPARE(t.emitID(), 4);
    QCOMPARE(t.setID(), 9);
}

void TestQTimerWidget::singleShot()
{
    QTimerWidget t;
    t.setInterval(100);
    TickLog log(&t);
    QSignalSpy ticks(&t, &QTimerWidget::tick);
    QElapsedTimer clock;
    clock.start();
    t.startOnce();
    QVERIFY(t.isActive());
    QVERIFY(ticks.wait(5000));
    // A coarse timer may fire up to 5 % early, and a loaded machine wakes it late to the millisecond.
    QVERIFY(clock.elapsed() >= 90);
    // A one-shot timer is inactive after its expiry. The 300 ms wait shows that no second tick
    // follows.
    QVERIFY(!t.isActive());
    QTest::qWait(300);
    QCOMPARE(log.names, QStringList({"tick", "tickID -1"}));
}

void TestQTimerWidget::repeating()
{
    QTimerWidget t;
    t.setInterval(20);
    t.setEmitID(7);
    TickLog log(&t);
    t.start();
    // Six names are three expiries, each a tick followed by a tickID.
    QTRY_VERIFY(log.names.size() >= 6);
    QVERIFY(t.isActive());
    t.stop();
    QVERIFY(!t.isActive());
    const QStringList seen = log.names;
    for (int i = 0; i < seen.size(); i += 2) {
        QCOMPARE(seen.at(i), QString("tick"));
        QCOMPARE(seen.at(i + 1), QString("tickID 7"));
    }
    // After stop no more names arrive.
    QTest::qWait(100);
    QCOMPARE(log.names, seen);
    t.stop(); // stopping a stopped timer does nothing
    QVERIFY(!t.isActive());
}

void TestQTimerWidget::restartedFromItsOwnTick_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::newRow("a one-shot chained from its tick") << false;
    QTest::newRow("a repeating timer started from a one-shot's tick") << true;
}

// A slot on tick() starts the timer again; the expiry that is being handled must stop only itself.
void TestQTimerWidget::restartedFromItsOwnTick()
{
    QFETCH(bool, repeating);
    QTimerWidget t;
    t.setInterval(20);
    int ticks = 0;
    // The lambda restarts the timer from its first two ticks. The third tick returns without
    // restarting.
    connect(&t, &QTimerWidget::tick, &t, [&] {
        if (++ticks >= 3)
            return;
        if (repeating)
            t.start();
        else
            t.startOnce();
    });
    t.startOnce();
    QTRY_VERIFY(ticks >= 3);
    if (repeating) {
        // Started from the second tick, it keeps running.
        QVERIFY(t.isActive());
        return;
    }
    QTRY_VERIFY(!t.isActive());
    QTest::qWait(100);
    // The chained one-shot ends after the third tick, and no stray fourth expiry comes.
    QCOMPARE(ticks, 3);
}

void TestQTimerWidget::newIntervalWaitsForTheNextStart()
{
    QTimerWidget t;
    t.setInterval(1000);
    QSignalSpy ticks(&t, &QTimerWidget::tick);
    t.start();
    // The running timer keeps its 1000 ms period until it is started again.
    t.setInterval(20);
    QCOMPARE(t.interval(), 20);
    // Still on the old period: nothing for far longer than the new one.
    QTest::qWait(300);
    QCOMPARE(ticks.count(), 0);
    t.start();
    // Restarted at 20 ms, it ticks three times well within the wait.
    QTRY_VERIFY(ticks.count() >= 3);
}

void TestQTimerWidget::restartBeginsThePeriodAgain()
{
    QTimerWidget t;
    t.setInterval(400);
    QSignalSpy ticks(&t, &QTimerWidget::tick);
    t.start();
    QTest::qWait(250);
    ticks.clear(); // a loaded machine may have let the first period end
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    // Restarting 250 ms into a 400 ms period starts a full period again: at least 380 ms (400 less
    // 5 %) before exactly one tick.
    t.startOnce();
    QVERIFY(ticks.wait(5000));
    QVERIFY(sinceRestart.elapsed() >= 380);
    QCOMPARE(ticks.count(), 1);
}

void TestQTimerWidget::mutedTimerKeepsRunning()
{
    QTimerWidget t;
    t.setInterval(30);
    TickLog log(&t);
    // Muting stops the signals but not the timer, so the one-shot still ends on schedule.
    t.disable();
    t.startOnce();
    // Silent, but the one-shot timer still ends at its expiry.
    QTRY_VERIFY(!t.isActive());
    QVERIFY(log.names.isEmpty());

    t.start();
    QTest::qWait(150);
    QVERIFY(log.names.isEmpty());
    QVERIFY(t.isActive());
    // Unmuting a running timer lets its next expiries emit again.
    t.enable();
    QTRY_VERIFY(!log.names.isEmpty());
    t.stop();
}

void TestQTimerWidget::identifierSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("effect");
    QTest::newRow("enableID") << "enableID(int)"
                              << "ticking";
    QTest::newRow("disableID") << "disableID(int)"
                               << "muted";
    QTest::newRow("setEnabledID") << "setEnabledID(int,bool)"
                                  << "muted";
    QTest::newRow("setDisabledID") << "setDisabledID(int,bool)"
                                   << "ticking";
    QTest::newRow("setIntervalID") << "setIntervalID(int,int)"
                                   << "interval";
    QTest::newRow("startID") << "startID(int)"
                             << "running";
    QTest::newRow("startOnceID") << "startOnceID(int)"
                                 << "running";
    QTest::newRow("stopID") << "stopID(int)"
                            << "stopped";
}

// Each slot ending in "ID" acts only for the timer's set identifier; forms reach them by signature.
void TestQTimerWidget::identifierSlots()
{
    QFETCH(QString, slot);
    QFETCH(QString, effect);
    // For example, "setEnabledID(int,bool)" gives the name "setEnabledID" and calls it with (id,
    // false); setIntervalID gets (id, 55).
    const QByteArray name = slot.left(slot.indexOf('(')).toLatin1();
    const bool withBool = slot.endsWith(",bool)");
    const bool withInt = slot.endsWith(",int)");
    // Starts each timer in the state the slot would change.
    auto prepare = [&](QTimerWidget& t) {
        // A 10 s interval keeps any expiry out of the test. setID 3 is the only id the slots
        // should answer.
        t.setInterval(10000);
        t.setSetID(3);
        if (effect == "ticking")
            t.disable();
        if (effect == "stopped")
            t.start();
    };
    auto call = [&](QTimerWidget& t, int id) {
        // indexOfSlot needs the exact normalized signature, as written in the data rows.
        QVERIFY(t.metaObject()->indexOfSlot(slot.toLatin1().constData()) >= 0);
        if (withBool) // false: setEnabledID mutes, setDisabledID enables
            QVERIFY(QMetaObject::invokeMethod(&t, name.constData(), Q_ARG(int, id), Q_ARG(bool, false)));
        else if (withInt)
            QVERIFY(QMetaObject::invokeMethod(&t, name.constData(), Q_ARG(int, id), Q_ARG(int, 55)));
        else
            QVERIFY(QMetaObject::invokeMethod(&t, name.constData(), Q_ARG(int, id)));
    };
    auto changed = [&](const QTimerWidget& t) {
        if (effect == "ticking")
            return t.isTicking();
        if (effect == "muted")
            return !t.isTicking();
        if (effect == "interval")
            return t.interval() == 55;
        if (effect == "running")
            return t.isActive();
        return !t.isActive();
    };

    // -1, 2 and 4 must leave the timer unchanged; only 3 changes it.
    for (int other : {-1, 2, 4}) {
        QTimerWidget t;
        prepare(t);
        call(t, other);
        QVERIFY2(!changed(t), qPrintable(QString("acted for %1").arg(other)));
    }
    QTimerWidget t;
    prepare(t);
    call(t, 3);
    QVERIFY(changed(t));
}

void TestQTimerWidget::enabledSlotsOnlyMute()
{
    QTimerWidget t;
    // As a form's connection reaches it: by signature, which finds the timer's own slot.
    QVERIFY(QMetaObject::invokeMethod(&t, "setEnabled", Q_ARG(bool, false)));
    QVERIFY(!t.isTicking());
    QVERIFY(t.isEnabled());
    QVERIFY(QMetaObject::invokeMethod(&t, "setDisabled", Q_ARG(bool, false)));
    QVERIFY(t.isTicking());
    t.setDisabled(true);
    QVERIFY(!t.isTicking());
    QVERIFY(t.isEnabled());
    t.setEnabled(true);
    QVERIFY(t.isTicking());
    // The widget's own enabled state still has its property.
    QVERIFY(t.setProperty("enabled", false));
    QVERIFY(!t.isEnabled());
    QVERIFY(t.isTicking());
}

void TestQTimerWidget::negativeInterval()
{
    QTimerWidget t;
    t.setInterval(-5);
    // Qt refuses the negative interval with this warning, so the timer never becomes active, and
    // stopping it is harmless.
    QTest::ignoreMessage(QtWarningMsg, "QObject::startTimer: Timers cannot have negative intervals");
    t.start();
    QVERIFY(!t.isActive());
    t.stop();
    QVERIFY(!t.isActive());
}

void TestQTimerWidget::neverShown()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* timer = new QTimerWidget(&form);
    auto* label = new QWidget(&form);
    layout->addWidget(timer);
    layout->addWidget(label);
    QVERIFY(shownAt(form, {200, 200}));
    QVERIFY(label->isVisible());
    // The layout shows the form and the label, but the timer stays hidden.
    QVERIFY(!timer->isVisible());
    // Showing it again hides it again.
    timer->show();
    QVERIFY(!timer->isVisible());
    // Hidden, it still ticks.
    QSignalSpy ticks(timer, &QTimerWidget::tick);
    timer->setInterval(10);
    // While hidden, the timer still fires.
    timer->startOnce();
    QVERIFY(ticks.wait(5000));
}

QTEST_MAIN(TestQTimerWidget)
#include "tst_qtimerwidget.moc"
