/*
 * Qt Test suite for ZVKButton that checks its defaults, its three states (Gray, Yes, No, numbered
 * 0, 1 and 2 in the logs), the colours and fades each state brings, signal order on press, release
 * and click, blinks, slots that act only for a matching identifier, how a form's palette combines
 * with state colours, command parsing, and the markers drawn in design mode. FaceRecorder watches
 * palette changes and paints through an event filter, SignalLog writes signal names in arrival
 * order, and showsMarker compares grabs taken with and without design mode. The connection tests
 * share the process-wide ZVK::commandsDB. Qt Test runs the slots in declaration order, so the
 * closed-database test runs first, checkConnected opens an SQLite fixture, and
 * checkConnectedAfterClose closes it again.
 */
#include "ZVKButton.h"
#include "ZV_commands.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Records every colour the face shows: each change of the shown colour applies a new palette.
class FaceRecorder : public QObject {
public:
    // Every test declares the recorder after its button, so the recorder is destroyed first and
    // never outlives the button it filters.
    explicit FaceRecorder(ZVKButton* button) : button(button) { button->installEventFilter(this); }
    // The colour is read when the palette change arrives, so each entry is the face the button has
    // just applied.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::PaletteChange)
            faces.append(button->currentColor());
        else if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the button still handle every event, so recording does not change
        // what the button does.
        return false;
    }
    ZVKButton* button;
    // Faces are kept in the order they were applied, so tests can compare whole sequences such as
    // a blink colour followed by the return colour.
    QList<QColor> faces;
    // Tests reset this to zero just before the step they measure.
    int paints = 0;
};

// Signal names in the order they arrive.
class SignalLog : public QObject {
public:
    // Each lambda uses the log as its context object, so the connections end when the log is
    // destroyed. Because they are made after the button's own connections, the order in names is
    // the order a late receiver sees.
    explicit SignalLog(ZVKButton* b)
    {
        connect(b, &QAbstractButton::pressed, this, [this] { names << "pressed"; });
        connect(b, &QAbstractButton::released, this, [this] { names << "released"; });
        connect(b, &QAbstractButton::clicked, this, [this] { names << "clicked"; });
        // A bool argument formats as a number, so unchecking logs "toggled 0".
        connect(b, &QAbstractButton::toggled, this, [this](bool on) { names << QString("toggled %1").arg(on); });
        connect(b, &ZVKButton::pressedID, this, [this](int id) { names << QString("pressedID %1").arg(id); });
        connect(b, &ZVKButton::releasedID, this, [this](int id) { names << QString("releasedID %1").arg(id); });
        connect(b, &ZVKButton::clickedID, this, [this](int id) { names << QString("clickedID %1").arg(id); });
        connect(b, &ZVKButton::toggledID, this,
                [this](int id, bool on) { names << QString("toggledID %1 %2").arg(id).arg(on); });
        // Logged as new<-previous, e.g. "state 1<-0" is Yes entered from Gray.
        connect(b, &ZVKButton::stateChanged, this, [this](ZVKButton::State s, ZVKButton::State prev) {
            names << QString("state %1<-%2").arg(s).arg(prev);
        });
        // The identifier carried here is the click identifier: enteringSameStateEmitsOnce expects
        // 4 after setClickID(4).
        connect(b, &ZVKButton::stateChangedID, this, [this](int id, ZVKButton::State s, ZVKButton::State prev) {
            names << QString("stateID %1 %2<-%3").arg(id).arg(s).arg(prev);
        });
    }
    QStringList names;
};

// The button as a host that edits forms would use it, in design mode.
class DesignButton : public ZVKButton {
public:
    // The fixed 160x60 size leaves room for the 16x16 markers at (4,4) and at (width-20,4). The
    // using-declaration makes setDesignMode public so tests can call it.
    DesignButton() : ZVKButton(nullptr) { resize(160, 60); }
    using ZVKButton::setDesignMode;
};

// Whether the face shows the picture at pos: the same face without design mode, with the picture drawn
// on it, must match pixel for pixel there.
bool showsMarker(DesignButton& b, const char* picture, QPoint pos)
{
    // A path that fails to load gives a null image, and the function then returns false instead of
    // comparing.
    const QImage marker(QString::fromLatin1(picture));
    // The plain face is grabbed first. Design mode is switched on after it and stays on when the
    // function returns.
    b.setDesignMode(false);
    QImage expected = b.grab().toImage();
    b.setDesignMode(true);
    const QImage shown = b.grab().toImage();
    // Drawing the marker onto the plain grab builds the face expected in design mode. Only the
    // marker's rectangle is compared, e.g. (4,4) to (19,19) for a 16x16 picture, so the rest of
    // the face may differ.
    QPainter(&expected).drawImage(pos, marker);
    const QRect area(pos, marker.size());
    return !marker.isNull() && shown.copy(area) == expected.copy(area);
}

// Each value names the change hasActed looks for after an identifier slot has been invoked.
enum Effect { EnablesIt, DisablesIt, EntersYes, EntersNo, EntersGray, FlashesYes, FlashesNo, Clicks, Toggles };
// Says whether a slot answers to yesID or to noID.
enum Family { YesFamily, NoFamily };
// Declared as metatypes so they can be used as data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Effect)
Q_DECLARE_METATYPE(Family)

class TestZVKButton : public QObject {
    Q_OBJECT
private slots:
    void newButton();
    void invalidStateIgnored_data();
    void invalidStateIgnored();
    void enteringSameStateEmitsOnce();
    void stateColourIsTakenOnEntry();
    void fadeReachesStateColour();
    void mousePressAndRelease();
    void releaseFadesWithReleaseDuration();
    void clickWithoutMouse();
    void autoGrayOnUncheck_data();
    void autoGrayOnUncheck();
    void blinkReplacesPendingBlink();
    void blinkWithoutAnimation();
    void idSlots_data();
    void idSlots();
    void idOrSlots_data();
    void idOrSlots();
    void defaultIdsOnlyMatchMinusOne();
    void delayedClickRunsAfterTheSlot();
    void disableEntersGrayFirst();
    void setColorKeepsState();
    void formPalette_data();
    void formPalette();
    void parseCommand_data();
    void parseCommand();
    // This test needs the shared database still closed, so it must stay declared before
    // checkConnected, which opens it. checkConnectedAfterClose relies on the database
    // checkConnected left open.
    void checkConnectedClosedDatabase();
    void checkConnected_data();
    void checkConnected();
    void checkConnectedAfterClose();
    void checkConnectedRepaints();
    void designModeMarkers();
    void sizeHintGrowsWithIcon();

private:
    // Writes an SQLite file with two lamp objects and one pump object for the connection tests.
    void writeCommandsFixture(const QString& path);
    // Calls a slot by name, with the identifier plus an optional bool or State taken from extra.
    void invokeIdSlot(ZVKButton& b, const char* slot, int id, const QVariant& extra);
    // Checks, after letting queued calls run, whether the given effect has taken place.
    bool hasActed(ZVKButton& b, Effect effect, QSignalSpy& clicked, QSignalSpy& toggled, const FaceRecorder& recorder);
    // Puts the button in a starting state where the given effect would be visible.
    void prepare(ZVKButton& b, Effect effect);

    // Lives as long as the test object, so the database file stays on disk while the shared
    // database uses it.
    QTemporaryDir fixtureDir;
};

void TestZVKButton::newButton()
{
    // The face, the palette's Button colour, upColor and grayColor all take the parent's Button
    // colour.
    QWidget parent;
    ZVKButton b(&parent);
    const QColor base = parent.palette().color(QPalette::Button);
    QCOMPARE(b.state(), ZVKButton::Gray);
    QCOMPARE(b.currentColor(), base);
    QCOMPARE(b.palette().color(QPalette::Button), base);
    QCOMPARE(b.upColor(), base);
    QCOMPARE(b.grayColor(), base);
    QCOMPARE(b.downColor(), QColor(255, 255, 0));
    QCOMPARE(b.yesColor(), QColor(0, 255, 0));
    QCOMPARE(b.noColor(), QColor(255, 0, 0));
    QCOMPARE(b.clickID(), -1);
    QCOMPARE(b.yesID(), -1);
    QCOMPARE(b.noID(), -1);
    QCOMPARE(b.blinkDelay(), 500);
    QCOMPARE(b.animationDuration(), 300);
    QCOMPARE(b.releaseDuration(), 1000);
    QCOMPARE(b.animationCurve(), QEasingCurve::OutSine);
    QVERIFY(b.isAnimated());
    QVERIFY(b.isAutoGray());
    QCOMPARE(b.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(b.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(b.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

    // Fifty milliseconds of event loop with no logged signal show that construction leaves no
    // queued emission behind.
    SignalLog log(&b);
    QTest::qWait(50);
    QVERIFY(log.names.isEmpty());

    // The two-argument constructor sets the text and gives all three identifiers the same number.
    ZVKButton routed(7, "Go");
    QCOMPARE(routed.text(), QString("Go"));
    QCOMPARE(routed.clickID(), 7);
    QCOMPARE(routed.yesID(), 7);
    QCOMPARE(routed.noID(), 7);
}

void TestZVKButton::invalidStateIgnored_data()
{
    // -1 and 3 lie just outside the valid range 0 to 2.
    QTest::addColumn<int>("value");
    QTest::newRow("one past No") << 3;
    QTest::newRow("negative") << -1;
}

void TestZVKButton::invalidStateIgnored()
{
    QFETCH(int, value);
    ZVKButton b(nullptr);
    b.setStateYes();
    SignalLog log(&b);
    // Both the setter and the property write are rejected: the state stays Yes and no signal is
    // sent.
    b.setState(ZVKButton::State(value));
    b.setProperty("state", value);
    QCOMPARE(b.state(), ZVKButton::Yes);
    QVERIFY(log.names.isEmpty());
}

void TestZVKButton::enteringSameStateEmitsOnce()
{
    ZVKButton b(nullptr);
    b.setClickID(4);
    SignalLog log(&b);
    // Entering Yes a second time sends nothing, so only one pair is logged.
    b.setStateYes();
    b.setStateYes();
    QCOMPARE(log.names, QStringList({"state 1<-0", "stateID 4 1<-0"}));
    // A property write goes the same way as the setter and logs No entered from Yes.
    b.setProperty("state", int(ZVKButton::No));
    QCOMPARE(b.state(), ZVKButton::No);
    QCOMPARE(log.names.mid(2), QStringList({"state 2<-1", "stateID 4 2<-1"}));
}

void TestZVKButton::stateColourIsTakenOnEntry()
{
    ZVKButton b(nullptr);
    // With no animation and a zero blink delay, colours change at once, except that a blink still
    // waits for its timer.
    b.setAnimated(false);
    b.setBlinkDelay(0);
    b.setStateYes();
    QCOMPARE(b.currentColor(), QColor(Qt::green));

    // The face keeps the green taken when Yes was entered. Press, release and blink all return to
    // that green, not to the new yesColor.
    b.setYesColor(Qt::blue);
    QCOMPARE(b.currentColor(), QColor(Qt::green));
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton);
    QCOMPARE(b.currentColor(), QColor(Qt::green));
    FaceRecorder recorder(&b);
    b.blinkNo();
    // The blink passes through the event loop, so QTRY polls until red has been applied.
    QTRY_VERIFY(recorder.faces.contains(QColor(Qt::red)));
    QCOMPARE(b.currentColor(), QColor(Qt::green));

    // Re-entering the same state sends no signal (see above) but takes up the new yesColor.
    b.setStateYes();
    QCOMPARE(b.currentColor(), QColor(Qt::blue));
}

void TestZVKButton::fadeReachesStateColour()
{
    ZVKButton b(nullptr);
    // Only the 40 ms animation can finish within QTRY's timeout. If entering a state used the
    // 100000 ms release duration, the final compare would time out.
    b.setAnimationDuration(40);
    b.setReleaseDuration(100000);
    b.setStateNo();
    // A fade, not a jump; and one of animationDuration, the only short duration.
    QVERIFY(b.currentColor() != QColor(Qt::red));
    QTRY_COMPARE(b.currentColor(), QColor(Qt::red));
    // The colour is set in the active group and in the disabled group.
    QCOMPARE(b.palette().color(QPalette::Button), QColor(Qt::red));
    QCOMPARE(b.palette().color(QPalette::Disabled, QPalette::Button), QColor(Qt::red));
}

void TestZVKButton::mousePressAndRelease()
{
    ZVKButton b(nullptr);
    b.setAnimated(false);
    b.setClickID(9);
    b.setStateYes();
    SignalLog log(&b);

    QTest::mousePress(&b, Qt::LeftButton);
    // With animation off, a press shows downColor (yellow) at once and the release shows the
    // state's green again.
    QCOMPARE(b.currentColor(), QColor(Qt::yellow));
    // pressedID carries the click identifier, 9.
    QCOMPARE(log.names, QStringList({"pressed", "pressedID 9"}));

    log.names.clear();
    QTest::mouseRelease(&b, Qt::LeftButton);
    QCOMPARE(b.currentColor(), QColor(Qt::green));
    // The button's own receivers were connected first: a later receiver sees clickedID before clicked.
    QCOMPARE(log.names, QStringList({"released", "clickedID 9", "clicked", "releasedID 9"}));
}

void TestZVKButton::releaseFadesWithReleaseDuration()
{
    ZVKButton b(nullptr);
    b.setDownColor(Qt::magenta);
    // The press starts a slow fade toward magenta, so the face is still far from it.
    b.setAnimationDuration(100000); // the press fade would still be near its start
    QTest::mousePress(&b, Qt::LeftButton);
    QVERIFY(b.currentColor() != QColor(Qt::magenta));

    FaceRecorder recorder(&b);
    b.setReleaseDuration(50);
    QTest::mouseRelease(&b, Qt::LeftButton);
    QVERIFY(!recorder.faces.isEmpty());
    // The release first shows the full down colour, then fades from it toward the state colour.
    QCOMPARE(recorder.faces.first(), QColor(Qt::magenta));
    // The 50 ms release fade ends well within QTRY's timeout and lands on gray, the state colour.
    QTRY_COMPARE(b.currentColor(), b.grayColor());

    // The other way round the release fade is still under way long after animationDuration.
    b.setAnimationDuration(10);
    b.setReleaseDuration(100000);
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton);
    // Two hundred milliseconds is far past the 10 ms animation, so a face that is still not gray
    // shows that releaseDuration governs the fade.
    QTest::qWait(200);
    QVERIFY(b.currentColor() != b.grayColor());
}

void TestZVKButton::clickWithoutMouse()
{
    ZVKButton b(nullptr);
    b.setAnimated(false);
    b.setClickID(2);
    FaceRecorder recorder(&b);
    SignalLog log(&b);
    // A programmatic click sends pressed, released and clicked plus clickedID, but not pressedID
    // or releasedID, and it never shows the down colour.
    b.click();
    QCOMPARE(log.names, QStringList({"pressed", "released", "clickedID 2", "clicked"}));
    QVERIFY(!recorder.faces.contains(QColor(Qt::yellow)));
}

void TestZVKButton::autoGrayOnUncheck_data()
{
    QTest::addColumn<bool>("autoGray");
    QTest::addColumn<QStringList>("onUncheck");
    QTest::addColumn<ZVKButton::State>("after");
    // With autoGray on, unchecking enters Gray first and only then sends toggledID and toggled.
    // With it off, only the toggle signals come and Yes is kept.
    QTest::newRow("auto gray") << true << QStringList({"state 0<-1", "stateID 6 0<-1", "toggledID 6 0", "toggled 0"})
                               << ZVKButton::Gray;
    QTest::newRow("state kept") << false << QStringList({"toggledID 6 0", "toggled 0"}) << ZVKButton::Yes;
}

void TestZVKButton::autoGrayOnUncheck()
{
    QFETCH(bool, autoGray);
    QFETCH(QStringList, onUncheck);
    QFETCH(ZVKButton::State, after);
    ZVKButton b(nullptr);
    b.setAutoGray(autoGray);
    b.setCheckable(true);
    b.setClickID(6);
    b.setChecked(true);
    b.setStateYes();
    SignalLog log(&b);
    b.setChecked(false);
    QCOMPARE(log.names, onUncheck);
    QCOMPARE(b.state(), after);
}

void TestZVKButton::blinkReplacesPendingBlink()
{
    ZVKButton b(nullptr);
    b.setAnimated(false);
    b.setBlinkDelay(30);
    FaceRecorder recorder(&b);
    // The second blink replaces the pending one before its delay ends, so red is never shown.
    b.blink(Qt::red);
    b.blink(Qt::blue);
    QVERIFY(recorder.faces.isEmpty());
    // The face shows blue once, then returns to the gray of the current state.
    QTRY_COMPARE(recorder.faces, QList<QColor>({QColor(Qt::blue), b.grayColor()}));

    recorder.faces.clear();
    QTest::qWait(100); // the first timer must not fire any more
    QVERIFY(recorder.faces.isEmpty());
}

// Without animation a blink applies exactly two palettes: the blink colour, then the state colour
// (red for No).
void TestZVKButton::blinkWithoutAnimation()
{
    ZVKButton b(nullptr);
    b.setAnimated(false);
    b.setBlinkDelay(10);
    b.setStateNo();
    FaceRecorder recorder(&b);
    b.blinkYes();
    // Replaced in the same step, so nothing is painted in between.
    QTRY_COMPARE(recorder.faces, QList<QColor>({QColor(Qt::green), QColor(Qt::red)}));
    QCOMPARE(b.currentColor(), QColor(Qt::red));
}

void TestZVKButton::invokeIdSlot(ZVKButton& b, const char* slot, int id, const QVariant& extra)
{
    bool ok = false;
    // An invalid extra means the slot takes the identifier alone. A bool or a State adds a second
    // argument of that type.
    if (!extra.isValid())
        ok = QMetaObject::invokeMethod(&b, slot, Q_ARG(int, id));
    else if (extra.userType() == QMetaType::Bool)
        ok = QMetaObject::invokeMethod(&b, slot, Q_ARG(int, id), Q_ARG(bool, extra.toBool()));
    else
        ok = QMetaObject::invokeMethod(&b, slot, Q_ARG(int, id),
                                       Q_ARG(ZVKButton::State, extra.value<ZVKButton::State>()));
    // invokeMethod returns false when no slot of that name takes these arguments, and the slot
    // name is then shown in the failure.
    QVERIFY2(ok, slot);
}

void TestZVKButton::prepare(ZVKButton& b, Effect effect)
{
    // Animation off and a zero blink delay make every effect visible at once or after one pass of
    // the event loop. autoGray is off so toggling leaves the state alone.
    b.setAnimated(false);
    b.setBlinkDelay(0);
    b.setCheckable(true);
    b.setAutoGray(false);
    // A disabled start is the only way EnablesIt can show.
    if (effect == EnablesIt)
        b.setEnabled(false);
    // Gray is the default state, so entering Gray or being grayed by disable can only show from
    // No. Yes and No start from the opposite colour.
    if (effect == EntersGray || effect == DisablesIt)
        b.setStateNo();
    else if (effect == EntersYes)
        b.setStateNo();
    else if (effect == EntersNo)
        b.setStateYes();
}

bool TestZVKButton::hasActed(ZVKButton& b, Effect effect, QSignalSpy& clicked, QSignalSpy& toggled,
                             const FaceRecorder& recorder)
{
    // The delayed slots go through the event loop; a flash waits for its timer, of 0 ms here.
    QTest::qWait(effect == FlashesYes || effect == FlashesNo ? 50 : 0);
    switch (effect) {
    case EnablesIt: return b.isEnabled();
    // Disabling must also have entered Gray.
    case DisablesIt: return !b.isEnabled() && b.state() == ZVKButton::Gray;
    case EntersYes: return b.state() == ZVKButton::Yes;
    case EntersNo: return b.state() == ZVKButton::No;
    case EntersGray: return b.state() == ZVKButton::Gray;
    // A flash is seen as the colour appearing among the recorded faces, since the face returns
    // afterwards.
    case FlashesYes: return recorder.faces.contains(b.yesColor());
    case FlashesNo: return recorder.faces.contains(b.noColor());
    case Clicks: return clicked.count() == 1;
    case Toggles: return toggled.count() == 1;
    }
    return false;
}

void TestZVKButton::idSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<Family>("family");
    QTest::addColumn<QVariant>("extra");
    QTest::addColumn<Effect>("effect");
    // An invalid QVariant tells invokeIdSlot to pass the identifier alone.
    const QVariant none;
    QTest::newRow("enableID") << "enableID" << YesFamily << none << EnablesIt;
    QTest::newRow("disableID") << "disableID" << YesFamily << none << DisablesIt;
    QTest::newRow("setStateID") << "setStateID" << YesFamily << QVariant::fromValue(ZVKButton::Yes) << EntersYes;
    QTest::newRow("setStateGrayID") << "setStateGrayID" << YesFamily << none << EntersGray;
    QTest::newRow("setStateYesID") << "setStateYesID" << YesFamily << none << EntersYes;
    QTest::newRow("setStateNoID") << "setStateNoID" << NoFamily << none << EntersNo;
    // For the two-outcome slots, true picks the first named outcome and false the second, e.g.
    // setStateYesOrGrayID with false enters Gray.
    QTest::newRow("setStateYesOrNoID yes") << "setStateYesOrNoID" << YesFamily << QVariant(true) << EntersYes;
    QTest::newRow("setStateYesOrNoID no") << "setStateYesOrNoID" << YesFamily << QVariant(false) << EntersNo;
    QTest::newRow("setStateYesOrGrayID") << "setStateYesOrGrayID" << YesFamily << QVariant(false) << EntersGray;
    QTest::newRow("setStateNoOrYesID") << "setStateNoOrYesID" << NoFamily << QVariant(false) << EntersYes;
    QTest::newRow("setStateNoOrGrayID no") << "setStateNoOrGrayID" << NoFamily << QVariant(true) << EntersNo;
    QTest::newRow("setStateNoOrGrayID gray") << "setStateNoOrGrayID" << NoFamily << QVariant(false) << EntersGray;
    QTest::newRow("blinkYesID") << "blinkYesID" << YesFamily << none << FlashesYes;
    QTest::newRow("blinkNoID") << "blinkNoID" << NoFamily << none << FlashesNo;
    QTest::newRow("blinkYesOrNoID") << "blinkYesOrNoID" << YesFamily << QVariant(false) << FlashesNo;
    QTest::newRow("blinkNoOrYesID") << "blinkNoOrYesID" << NoFamily << QVariant(false) << FlashesYes;
    QTest::newRow("delayedClickID") << "delayedClickID" << YesFamily << none << Clicks;
    QTest::newRow("delayedToggleID") << "delayedToggleID" << YesFamily << none << Toggles;
}

// Each slot acts for the identifier of its family only: not for the other family's, not for clickID.
void TestZVKButton::idSlots()
{
    QFETCH(QString, slot);
    QFETCH(Family, family);
    QFETCH(QVariant, extra);
    QFETCH(Effect, effect);
    const int clickId = 3, yesId = 5, noId = 7;
    const QByteArray name = slot.toLatin1();
    // The identifiers are tried in order: the click identifier, the other family's, then the
    // family's own. A fresh button each time keeps rounds independent.
    for (int id : {clickId, family == YesFamily ? noId : yesId, family == YesFamily ? yesId : noId}) {
        ZVKButton b(nullptr);
        b.setClickID(clickId);
        b.setYesID(yesId);
        b.setNoID(noId);
        prepare(b, effect);
        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        QSignalSpy toggled(&b, &QAbstractButton::toggled);
        FaceRecorder recorder(&b);
        invokeIdSlot(b, name.constData(), id, extra);
        // Only the family's own identifier should act. The click identifier and the other family's
        // must not.
        const bool matches = id == (family == YesFamily ? yesId : noId);
        QVERIFY2(hasActed(b, effect, clicked, toggled, recorder) == matches, qPrintable(QString("id %1").arg(id)));
    }
}

void TestZVKButton::idOrSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("id");
    QTest::addColumn<ZVKButton::State>("expected");
    // With click 3, yes 5 and no 7, the matching identifier gives the first state and any other,
    // the click identifier included, gives the alternative.
    QTest::newRow("YesIDOrGray match") << "setStateYesIDOrGray" << 5 << ZVKButton::Yes;
    QTest::newRow("YesIDOrGray other") << "setStateYesIDOrGray" << 7 << ZVKButton::Gray;
    QTest::newRow("YesIDOrNo match") << "setStateYesIDOrNo" << 5 << ZVKButton::Yes;
    QTest::newRow("YesIDOrNo other") << "setStateYesIDOrNo" << 3 << ZVKButton::No;
    QTest::newRow("NoIDOrYes match") << "setStateNoIDOrYes" << 7 << ZVKButton::No;
    QTest::newRow("NoIDOrYes other") << "setStateNoIDOrYes" << 5 << ZVKButton::Yes;
    QTest::newRow("NoIDOrGray match") << "setStateNoIDOrGray" << 7 << ZVKButton::No;
    QTest::newRow("NoIDOrGray other") << "setStateNoIDOrGray" << 3 << ZVKButton::Gray;
}

void TestZVKButton::idOrSlots()
{
    QFETCH(QString, slot);
    QFETCH(int, id);
    QFETCH(ZVKButton::State, expected);
    ZVKButton b(nullptr);
    b.setClickID(3);
    b.setYesID(5);
    b.setNoID(7);
    // Start from a state that differs from the expected one, so that entering it shows.
    if (expected == ZVKButton::Gray)
        b.setStateNo();
    // The slot takes only the identifier.
    QVERIFY(QMetaObject::invokeMethod(&b, slot.toLatin1().constData(), Q_ARG(int, id)));
    QCOMPARE(b.state(), expected);
}

void TestZVKButton::defaultIdsOnlyMatchMinusOne()
{
    ZVKButton b(nullptr);
    // Identifiers default to -1, so 5 matches nothing and the state stays Gray.
    b.setStateYesID(5);
    QCOMPARE(b.state(), ZVKButton::Gray);
    b.setStateNo();
    // 5 does not match, so the alternative, Gray, replaces No. Only -1 matches yesID.
    b.setStateYesIDOrGray(5);
    QCOMPARE(b.state(), ZVKButton::Gray);
    b.setStateYesIDOrGray(-1);
    QCOMPARE(b.state(), ZVKButton::Yes);
}

void TestZVKButton::delayedClickRunsAfterTheSlot()
{
    ZVKButton b(nullptr);
    b.setClickID(8);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    QSignalSpy clickedId(&b, &ZVKButton::clickedID);
    int clicksInsideSlot = -1;
    QTimer trigger;
    trigger.setSingleShot(true);
    // The click is requested inside a slot run from the event loop. Checking the count before the
    // slot returns shows the click is queued, not immediate.
    connect(&trigger, &QTimer::timeout, &b, [&] {
        b.delayedClick();
        clicksInsideSlot = clicked.count();
    });
    trigger.start(0);
    // Waiting for clickedID runs the event loop until the queued click happens.
    QVERIFY(clickedId.wait());
    QCOMPARE(clicksInsideSlot, 0);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clickedId.takeFirst().at(0).toInt(), 8);

    b.setCheckable(true);
    // delayedToggle is queued the same way: the button is unchecked right after the call and
    // checked later.
    b.delayedToggle();
    QVERIFY(!b.isChecked());
    QTRY_VERIFY(b.isChecked());
}

void TestZVKButton::disableEntersGrayFirst()
{
    ZVKButton b(nullptr);
    b.setStateYes();
    bool enabledOnGray = false;
    // Reads isEnabled at the moment the state changes.
    connect(&b, &ZVKButton::stateChanged, &b, [&] { enabledOnGray = b.isEnabled(); });
    // disable enters Gray while the button is still enabled, then disables it.
    b.disable();
    QVERIFY(enabledOnGray);
    QCOMPARE(b.state(), ZVKButton::Gray);
    QVERIFY(!b.isEnabled());

    b.setStateNo();
    // enable keeps the current state, No here.
    b.enable();
    QVERIFY(b.isEnabled());
    QCOMPARE(b.state(), ZVKButton::No);
}

void TestZVKButton::setColorKeepsState()
{
    ZVKButton b(nullptr);
    b.setAnimated(false);
    b.setStateYes();
    QSignalSpy changed(&b, &ZVKButton::stateChanged);
    // Sets the face directly: the state stays Yes and no stateChanged is sent.
    b.setColor(Qt::cyan);
    QCOMPARE(b.currentColor(), QColor(Qt::cyan));
    QCOMPARE(b.state(), ZVKButton::Yes);
    QCOMPARE(changed.count(), 0);
    // Presses return to the given colour, not to the state's.
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(b.currentColor(), QColor(Qt::cyan));
}

void TestZVKButton::formPalette_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("paletteNamesButton");
    QTest::addColumn<QColor>("gray");
    // The first colour is the form's Button colour. The second is the grayColor a form may give
    // itself.
    const QColor formButton(0x1e, 0x3c, 0xc8), own(0x80, 0x80, 0x80);
    // Read in the data function, after QTEST_MAIN has created the application, as the fallback
    // gray when the form palette names no Button colour.
    const QColor natural = QApplication::palette().color(QPalette::Button);
    // A Button colour in the form's palette becomes the gray colour, but a grayColor given
    // explicitly wins whichever order the two come in.
    QTest::newRow("palette") << QStringList{"palette"} << true << formButton;
    QTest::newRow("palette, then grayColor") << QStringList{"palette", "grayColor"} << true << own;
    QTest::newRow("grayColor, then palette") << QStringList{"grayColor", "palette"} << true << own;
    QTest::newRow("palette set while Yes") << QStringList{"Yes", "palette"} << true << formButton;
    QTest::newRow("palette without a Button colour") << QStringList{"palette"} << false << natural;
}

// A form sets its palette after the button is built, in the order its file gives the properties: the
// palette's own colours stay through every change of state, and its Button colour is the gray one
// unless the form gives grayColor itself.
void TestZVKButton::formPalette()
{
    QFETCH(QStringList, order);
    QFETCH(bool, paletteNamesButton);
    QFETCH(QColor, gray);
    const QColor text(0xff, 0, 0), formButton(0x1e, 0x3c, 0xc8);
    QWidget form;
    ZVKButton b(&form);
    b.setAnimated(false);
    // A default palette with only ButtonText set, plus Button when the row asks for it.
    QPalette palette;
    palette.setColor(QPalette::ButtonText, text);
    if (paletteNamesButton)
        palette.setColor(QPalette::Button, formButton);
    for (const QString& step : order) {
        // Set through the property system, as a form loader would. setProperty returns true for a
        // declared property.
        if (step == "palette")
            QVERIFY(b.setProperty("palette", palette));
        else if (step == "grayColor")
            QVERIFY(b.setProperty("grayColor", QColor(0x80, 0x80, 0x80)));
        else
            b.setStateYes();
    }
    const auto face = [&b] { return b.palette().color(QPalette::Button); };
    QCOMPARE(b.palette().color(QPalette::ButtonText), text);
    // Only the "palette set while Yes" row reaches here in Yes, and the later palette must not
    // replace the yes colour on the face.
    if (b.state() == ZVKButton::Yes)
        QCOMPARE(face(), b.yesColor());

    b.setStateYes();
    QCOMPARE(face(), b.yesColor());
    QCOMPARE(b.palette().color(QPalette::ButtonText), text);
    b.setStateGray();
    QCOMPARE(face(), gray);
    QCOMPARE(b.grayColor(), gray);
    QCOMPARE(b.currentColor(), gray);
    QCOMPARE(b.palette().color(QPalette::ButtonText), text);
    // After a click (animation off) the face returns to gray, and the form's text colour is still
    // there.
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(face(), gray);
    QCOMPARE(b.palette().color(QPalette::ButtonText), text);
    // The form's palette names every group: disabled, the button shows it too.
    b.disable();
    QCOMPARE(b.palette().color(QPalette::Disabled, QPalette::Button), gray);
    QCOMPARE(b.palette().color(QPalette::Disabled, QPalette::ButtonText), text);
}

void TestZVKButton::parseCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QStringList>("args");
    // A sentinel shows that an output was not written, as in the row without a dot.
    const QString untouched = "<untouched>";
    // Arguments are split at commas inside the parentheses, empties kept and spaces left as they
    // are.
    QTest::newRow("empty argument kept") << "lamp.on(1,,x)"
                                         << "lamp"
                                         << "on" << QStringList({"1", "", "x"});
    QTest::newRow("arguments not trimmed") << "lamp.set(1, 2)"
                                           << "lamp"
                                           << "set" << QStringList({"1", " 2"});
    // A parenthesis before the dot is part of the device name and is not read as arguments.
    QTest::newRow("parenthesis first") << "(a).b"
                                       << "(a)"
                                       << "b" << QStringList();
    // Without a dot, the device and packet stay unwritten, yet the arguments are still parsed.
    QTest::newRow("no dot") << "lamp(1)" << untouched << untouched << QStringList({"1"});
    QTest::newRow("third part ignored") << "a.b.c"
                                        << "a"
                                        << "b" << QStringList();
    // With arguments, the text is trimmed and the name part is cut before the parenthesis. Without
    // them, " hall.dim " keeps its spaces.
    QTest::newRow("trimmed before the arguments") << "  hall.dim (5) "
                                                  << "hall"
                                                  << "dim" << QStringList({"5"});
    QTest::newRow("untrimmed without arguments") << " hall.dim "
                                                 << " hall"
                                                 << "dim " << QStringList();
    // Empty parentheses, or an opening one alone, give one empty argument.
    QTest::newRow("empty parentheses") << "a.b()"
                                       << "a"
                                       << "b" << QStringList({""});
    QTest::newRow("only an opening parenthesis") << "a.b("
                                                 << "a"
                                                 << "b" << QStringList({""});
}

void TestZVKButton::parseCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, device);
    QFETCH(QString, packet);
    QFETCH(QStringList, args);
    QString parsedDevice = "<untouched>", parsedPacket = "<untouched>";
    // The output vector is seeded with "kept" to show parsing appends to it.
    QVector<QVariant> parsedArgs{QVariant("kept")};
    ZVKButton::parseCommand(command, &parsedDevice, &parsedPacket, &parsedArgs);
    QCOMPARE(parsedDevice, device);
    QCOMPARE(parsedPacket, packet);
    QCOMPARE(parsedArgs.takeFirst(), QVariant("kept")); // appended to, not cleared
    QStringList parsed;
    for (const QVariant& arg : parsedArgs) {
        // Every argument comes out as a QString, even numeric ones like "1".
        QCOMPARE(arg.userType(), int(QMetaType::QString));
        parsed << arg.toString();
    }
    QCOMPARE(parsed, args);
    ZVKButton::parseCommand(command, nullptr, nullptr, nullptr); // outputs are optional
}

void TestZVKButton::checkConnected_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("connected");
    QTest::newRow("known packet") << "lamp.on" << true;
    QTest::newRow("known packet with arguments") << "lamp.dim(50)" << true;
    QTest::newRow("trimmed before arguments") << " lamp.on (1)" << true;
    QTest::newRow("third part ignored") << "lamp.off.now" << true;
    QTest::newRow("second object of the same name") << "lamp.blink" << true;
    QTest::newRow("unknown packet") << "lamp.toggle" << false;
    QTest::newRow("packet of another device") << "pump.dim" << false;
    QTest::newRow("unknown device") << "hall.on" << false;
    QTest::newRow("no dot") << "lamp" << false;
    QTest::newRow("case matters") << "lamp.ON" << false;
    QTest::newRow("untrimmed device") << " lamp.on" << false;
}

// No fixture has been opened yet, so any command shows the disconnected marker.
void TestZVKButton::checkConnectedClosedDatabase()
{
    QVERIFY(!ZVK::commandsDB.db.isOpen());
    DesignButton b;
    b.setCommand("lamp.on");
    QVERIFY(showsMarker(b, ":/icons/disconnected.png", QPoint(4, 4)));
}

void TestZVKButton::writeCommandsFixture(const QString& path)
{
    {
        // A separate named connection writes the fixture. The scope ends the handle and the query
        // before removeDatabase is called, as QSqlDatabase requires.
        QSqlDatabase fixture = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        fixture.setDatabaseName(path);
        QVERIFY(fixture.open());
        QSqlQuery q(fixture);
        const char* packetsTable = "CREATE TABLE packets (id INTEGER, name TEXT, args_count INTEGER, flags INTEGER, "
                                   "command TEXT, desc TEXT, object_id INTEGER)";
        // Objects 10 and 11 are both named lamp on device 1, so lamp has the packets on, off and
        // dim from one object and blink from the other. pump (object 20) has only start.
        const char* statements[] = {
            "CREATE TABLE devices (id INTEGER, name TEXT, vname TEXT, gname TEXT, desc TEXT)",
            "CREATE TABLE properties (object_id INTEGER, device_id INTEGER, name TEXT, value TEXT)",
            packetsTable,
            "INSERT INTO devices VALUES (1, 'Dimmer', 'Acme', 'Light', '')",
            "INSERT INTO devices VALUES (2, 'Pump', 'Acme', 'Water', '')",
            "INSERT INTO properties VALUES (10, 1, 'name', 'lamp')",
            "INSERT INTO properties VALUES (11, 1, 'name', 'lamp')",
            "INSERT INTO properties VALUES (20, 2, 'name', 'pump')",
            "INSERT INTO packets VALUES (1, 'on', 0, 0, 'L1', '', 10)",
            "INSERT INTO packets VALUES (2, 'off', 0, 0, 'L0', '', 10)",
            "INSERT INTO packets VALUES (3, 'dim', 1, 0, 'LD%1', '', 10)",
            "INSERT INTO packets VALUES (4, 'blink', 0, 0, 'LB', '', 11)",
            "INSERT INTO packets VALUES (5, 'start', 0, 0, 'PS', '', 20)",
        };
        for (const char* sql : statements)
            QVERIFY2(q.exec(sql), sql);
        fixture.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

void TestZVKButton::checkConnected()
{
    QFETCH(QString, command);
    QFETCH(bool, connected);
    // Only the first data row writes and opens the fixture. Later rows and
    // checkConnectedAfterClose reuse the open database.
    if (!ZVK::commandsDB.db.isOpen()) {
        const QString path = fixtureDir.filePath("home.db");
        writeCommandsFixture(path);
        ZVK::commandsDB.setDatabase(path);
        QVERIFY(ZVK::commandsDB.db.isOpen());
    }
    DesignButton b;
    b.setCommand(command);
    QVERIFY(showsMarker(b, connected ? ":/icons/connected.png" : ":/icons/disconnected.png", QPoint(4, 4)));
    // Looking up "hall.on" leaves no entry keyed "hall" in the packets cache.
    QVERIFY(!ZVK::commandsDB.packets.contains("hall")); // looking up inserts nothing
}

void TestZVKButton::checkConnectedAfterClose()
{
    DesignButton b;
    b.setCommand("lamp.on");
    QVERIFY(showsMarker(b, ":/icons/connected.png", QPoint(4, 4)));
    // Closing alone does not redraw the marker. It changes only when something makes the button
    // check again.
    ZVK::commandsDB.closeDatabase();
    // A new click identifier checks again.
    b.setClickID(12);
    QVERIFY(showsMarker(b, ":/icons/disconnected.png", QPoint(4, 4)));
}

void TestZVKButton::checkConnectedRepaints()
{
    ZVKButton b(nullptr);
    b.resize(120, 60);
    b.show();
    b.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b));
    FaceRecorder recorder(&b);
    QCoreApplication::processEvents();

    // Paints already queued were flushed above, so the count covers only what follows.
    recorder.paints = 0;
    // With no command, neither checking nor a new click identifier causes a repaint.
    b.checkConnected();
    b.setClickID(1);
    QCoreApplication::processEvents();
    QCOMPARE(recorder.paints, 0);

    b.setCommand("lamp.on");
    recorder.paints = 0;
    // Once a command is set, a new click identifier checks again and repaints.
    b.setClickID(2);
    QCoreApplication::processEvents();
    QVERIFY(recorder.paints > 0);
}

void TestZVKButton::designModeMarkers()
{
    // All three markers are 16x16, which the corner offsets below rely on.
    for (const char* picture : {":/icons/connected.png", ":/icons/disconnected.png", ":/icons/invisible.png"})
        QCOMPARE(QImage(QString::fromLatin1(picture)).size(), QSize(16, 16));
    ZVKButton plain(nullptr);
    plain.show();
    // Outside design mode, hiding the button hides the widget itself.
    plain.setButtonVisible(false);
    QVERIFY(!plain.isVisible());
    QVERIFY(!plain.isButtonVisible());

    DesignButton b;
    b.setDesignMode(true);
    b.show();
    b.setButtonVisible(false);
    QVERIFY(b.isVisible());
    QVERIFY(!b.isButtonVisible());
    // For the 160-pixel width this is (140,4): 16 pixels wide, 4 from the right edge.
    const QPoint corner(b.width() - 20, 4);
    // In design mode the hidden button stays visible and shows the invisible marker in its
    // top-right corner.
    QVERIFY(showsMarker(b, ":/icons/invisible.png", corner));
    b.setProperty("buttonVisible", true);
    QVERIFY(b.isButtonVisible());
    QVERIFY(!showsMarker(b, ":/icons/invisible.png", corner));
}

void TestZVKButton::sizeHintGrowsWithIcon()
{
    QPixmap picture(40, 40);
    picture.fill(Qt::darkBlue);
    ZVKButton b(nullptr);
    QToolButton plain;
    // Both buttons get the same text, 40x40 icon and style, so any difference in size hint comes
    // from ZVKButton.
    for (QToolButton* button : {static_cast<QToolButton*>(&b), &plain}) {
        button->setText("Open");
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(40, 40));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    // With an icon shown, the hint is the plain tool button's plus 4 pixels each way, e.g. 60x70
    // becomes 64x74.
    QCOMPARE(b.sizeHint(), plain.sizeHint() + QSize(4, 4));

    b.setToolButtonStyle(Qt::ToolButtonTextOnly);
    plain.setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With text only, the two hints are equal.
    QCOMPARE(b.sizeHint(), plain.sizeHint());
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include supplies the meta-object
// for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestZVKButton)
#include "tst_zvkbutton.moc"
