/*
 * Tests of ZVUISync, the synchroniser that turns widget signals into object events (list position,
 * signature hash, value) and applies property diffs addressed by object hash. FormCopy loads the
 * test form from resources through RecordingLoader, so each copy's objects list is in creation
 * order and fixes the positions events carry. Local helpers encode and decode those events and
 * diffs with QDataStream, and flush() sends a timer event so the synchroniser emits throttled
 * values at once. The tests cover hashing, setting the object list, immediate and coalesced
 * forwarding, all-or-nothing diff application, the drag rule, building diffs from snapshots,
 * replaying received events, and two form copies wired panel to server.
 */
#include "PIString.h"
#include "RecordingLoader.h"
#include "ZVUISync.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Stand-ins carrying the class names of the panel's own widgets, so that their table rows can be shown.
class ZVKLight : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly MEMBER readOnly)
    Q_PROPERTY(bool binary MEMBER binary)
    Q_PROPERTY(double level READ level WRITE setLevel)
    Q_PROPERTY(QColor fillColor MEMBER fillColor)
    Q_PROPERTY(QColor backColor MEMBER backColor)
    Q_PROPERTY(double angleShift MEMBER angleShift)
    Q_PROPERTY(double barSize MEMBER barSize)
    Q_PROPERTY(double clickThreshold MEMBER clickThreshold)
    Q_PROPERTY(double onLevel MEMBER onLevel)
public:
    using QWidget::QWidget;
    // Reads the private level that setLevel changes; the level property goes through this pair,
    // not through a member.
    double level() const { return currentLevel; }

    // Plain members exposed as MEMBER properties; diffs can write them, but writing them emits no
    // signal.
    bool readOnly = false;
    bool binary = false;
    QColor fillColor = Qt::yellow;
    QColor backColor = Qt::black;
    double angleShift = 0;
    double barSize = 0.1;
    double clickThreshold = 0.5;
    // Kept at 1.0 by dragRuleCoversLightLevels, which expects a diff's onLevel to be dropped while
    // the mouse holds the light.
    double onLevel = 1.0;

public slots:
    // The only way the level changes, and the source of levelChanged, which the synchroniser
    // throttles.
    void setLevel(double value)
    {
        // Returns without a signal when the level is unchanged, so levelChanged fires only on a
        // real change; the tests set distinct levels such as 0.2 then 0.7.
        if (value == currentLevel)
            return;
        currentLevel = value;
        // Coalesced: clickGoesOutBeforeCoalescedLevel expects this to reach objectEvent only after
        // a flush.
        emit levelChanged(value);
    }

signals:
    void levelChanged(double value);
    // Argument-less signal that clickGoesOutBeforeCoalescedLevel expects to be forwarded at once,
    // ahead of a pending level.
    void clicked();

private:
    // Starts at 0, the level dragRuleCoversLightLevels expects to find after a rejected diff.
    double currentLevel = 0;
};

// Has two setValue and two valueChanged overloads, so tests can check that the synchroniser
// forwards and replays only the double forms; lastSetter records which setter ran.
class ZVKSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minimum MEMBER minimum)
    Q_PROPERTY(double maximum MEMBER maximum)
    Q_PROPERTY(int precision MEMBER precision)
    Q_PROPERTY(bool readOnly MEMBER readOnly)
    Q_PROPERTY(bool showMinMax MEMBER showMinMax)
    Q_PROPERTY(bool showDecInc MEMBER showDecInc)
    Q_PROPERTY(bool titleInsideBar MEMBER titleInsideBar)
    Q_PROPERTY(int barStyle MEMBER barStyle)
    Q_PROPERTY(int titleSize MEMBER titleSize)
public:
    using QWidget::QWidget;
    double value() const { return current; }

    double minimum = 0;
    double maximum = 100;
    int precision = 1;
    bool readOnly = false;
    bool showMinMax = true;
    bool showDecInc = true;
    bool titleInsideBar = false;
    int barStyle = 0;
    int titleSize = 10;
    // Names the last overload called, so zvkSliderReplaysDoubleSetter can tell setValue(double)
    // from setValue(int).
    QString lastSetter;

public slots:
    // Emits both overloads on each call; the int one carries the value truncated, so
    // setValue(12.5) also emits valueChanged(12).
    void setValue(double value)
    {
        lastSetter = "setValue(double)";
        current = value;
        emit valueChanged(value);
        // This int emission is what zvkSliderForwardsDoubleOnly expects the synchroniser to
        // ignore.
        emit valueChanged(int(value));
    }
    // Stores the value without emitting, so a replay that chose this overload would show only
    // through lastSetter.
    void setValue(int value)
    {
        lastSetter = "setValue(int)";
        current = value;
    }

signals:
    void valueChanged(double value);
    void valueChanged(int value);

private:
    double current = 0;
};

// Lacks the readOnly property of its row.
class ZVKClock : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QTime time MEMBER time)
public:
    using QWidget::QWidget;
    // The only property of the class; its row's readOnly is missing, which makes setObjectList
    // print the warning checked in missingPropertyIsReported.
    QTime time;
signals:
    void timeChanged(QTime value);
};

// One copy of the test form; panel and server each get their own.
class FormCopy {
public:
    // Each copy loads its own widget tree from the compiled resource, so the panel and server
    // copies share names and classes but no objects.
    FormCopy()
    {
        // Resource path of the test form; the open result is not checked here.
        QFile file(":/sync_form.ui");
        file.open(QIODevice::ReadOnly);
        // The loader records widgets in the order the form builder creates them, so the resulting
        // objects list matches what the panel's loader would give.
        RecordingLoader loader;
        // The form owns the root widget; deleting it through the unique_ptr deletes every child
        // listed in objects.
        form.reset(loader.load(&file));
        // Copied after load, once every widget exists; positions in events are indexes into this
        // list.
        objects = loader.created;
    }
    QWidget* root() const { return form.get(); }
    // Finds a widget of the form by object name anywhere below the root; returns null when no
    // widget of type T has that name.
    template <typename T>
    T* get(const char* name) const
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    QList<QObject*> objects;

private:
    std::unique_ptr<QWidget> form;
};

// Decoded form of one objectEvent payload; the fields are read in the order they are written
// below.
struct ObjectEvent {
    // Placeholder only; decodeEvent overwrites it with the stream's position.
    qint32 position = -2;
    quint32 signatureHash = 0;
    QVariant value;
};

// Reads position, signature hash and value in that order with the Qt 4.6 stream format, which is
// the layout the hex comparisons below assume.
ObjectEvent decodeEvent(const QByteArray& bytes)
{
    ObjectEvent event;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    stream >> event.position >> event.signatureHash >> event.value;
    return event;
}

// Each emission's first argument is the payload QByteArray; events come out in emission order.
QList<ObjectEvent> eventsOf(const QSignalSpy& spy)
{
    QList<ObjectEvent> events;
    for (const QList<QVariant>& emission : spy)
        events.append(decodeEvent(emission.at(0).toByteArray()));
    return events;
}

// Hash of a name or signature as PIString computes it; the hashes test checks stringHash gives the
// same values.
quint32 hashOf(const char* text)
{
    return PIString(text).hash();
}

// Object address used in diffs: the name hash XOR the class name hash, the value setObjectList
// stamps into _zvk_hash_. A name with the wrong class, as in ignoredDiffs, therefore gives a
// different hash.
quint32 objectHashOf(const QObject* object)
{
    return PIString(object->objectName()).hash() ^ PIString(object->metaObject()->className()).hash();
}

// Inverse of decodeEvent, for feeding receiveObjectEvent hand-made events, including malformed
// ones.
QByteArray eventBytes(qint32 position, quint32 signatureHash, const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << position << signatureHash << value;
    return bytes;
}

// Keeps the given order of properties; propertiesAppliedInDiffOrder relies on the diff keeping it
// too.
ZVUISync::PropertyValues properties(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    ZVUISync::PropertyValues list;
    for (const auto& value : values)
        list.append(qMakePair(hashOf(value.first), value.second));
    return list;
}

// A diff as the server half writes it, addressed by the objects' names and classes.
QByteArray diffOf(std::initializer_list<QPair<const QObject*, ZVUISync::PropertyValues>> records)
{
    // Records keyed by the object's hash, the same key applyDiff looks objects up by.
    ZVUISync::PropertyDiff diff;
    for (const auto& record : records)
        diff.insert(objectHashOf(record.first), record.second);
    // Serialised by the synchroniser itself, so these bytes are the ones its server half would
    // send.
    return ZVUISync::serialize(diff);
}

// The synchroniser's timer only calls the flush; sending a timer event flushes without waiting.
void flush(ZVUISync& sync)
{
    // sendEvent delivers at once, so any coalesced events are emitted before flush returns and
    // spies can count them straight after.
    QTimerEvent tick(0);
    QCoreApplication::sendEvent(&sync, &tick);
}

// QTest mouse events here go to the window handle, which takes window coordinates, so the widget's
// centre is mapped into its window.
QPoint centreInWindow(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

} // namespace

// Slots run in three groups: forwarding and applying diffs, building diffs and receiving events,
// and two copies wired together.
class TestZVUISync : public QObject {
    Q_OBJECT
private slots:
    void hashes_data();
    void hashes();
    void objectHashIsStamped();
    void positionsSkipUnnamedAndQtObjects();
    void emptyListStartsNoTimer();
    void listWithoutKeptObjectsStartsTimer();
    void classWithoutRowIsInert();
    void missingPropertyIsReported();
    void checkBoxEventBytes();
    void coalescedSpinBoxEventBytes();
    void signalWithoutArgumentCarriesInvalidValue();
    void operatorClickForwardsButtonSignals();
    void coalescingKeepsLastValue();
    void flushTimerSendsCoalescedValue();
    void clickGoesOutBeforeCoalescedLevel();
    void throttledWidgetsEachGetTheirEvent();
    void zvkSliderForwardsDoubleOnly();
    void diffBytes();
    void emptyMapChangesNothing();
    void diffAppliesWithoutEcho();
    void dragRuleKeepsOperatorValue();
    void dragRuleCoversLightLevels();
    void dragRuleSparesOtherClasses();
    void ignoredDiffs_data();
    void ignoredDiffs();
    void truncatedDiffChangesNothing();
    void malformedDiffChangesNothing_data();
    void malformedDiffChangesNothing();
    void trailingBytesAreIgnored();
    void objectsAppliedInAscendingHashOrder();
    void propertiesAppliedInDiffOrder_data();
    void propertiesAppliedInDiffOrder();
    void resetKeepsPendingValues();
    void pendingValueOfDestroyedWidget();

    void buildDiffAfterSetObjectList();
    void buildDiffReportsLatestChanges();
    void buildDiffSinceFirstSnapshot();
    void changedBackIsNotReported();
    void diffWritesLargestHashFirst();
    void snapshotsOfDifferentSizes();
    void entriesOfDifferentObjects();
    void receiveObjectEvent_data();
    void receiveObjectEvent();
    void zvkSliderReplaysDoubleSetter();
    void replayedEventIsForwarded();
    void updateObjectProperties();

    void operatorActionsReachServer();
    void serverChangesReachPanelWithoutEcho();
};

// Expected hashes for fixed texts; the last row hashes the UTF-8 literal through PIString, so it
// checks that stringHash on the QString gives the same value.
void TestZVUISync::hashes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("hash");
    QTest::newRow("empty text") << QString() << 0x811c9dc5u;
    QTest::newRow("property name") << QString("value") << 0x0720005eu;
    QTest::newRow("signature with int") << QString("valueChanged(int)") << 0x6ec8adaeu;
    QTest::newRow("signature with bool") << QString("toggled(bool)") << 0xf4ec3aecu;
    QTest::newRow("text beyond ASCII, read back from UTF-8") << QString::fromUtf8("Größe \xF0\x9F\x98\x80")
                                                               << PIString("Größe \xF0\x9F\x98\x80").hash();
}

void TestZVUISync::hashes()
{
    QFETCH(QString, text);
    QFETCH(quint32, hash);
    ZVUISync sync;
    QCOMPARE(sync.stringHash(text), hash);
}

// Before setObjectList the check box carries no stamp and getObjectHash gives 0; afterwards the
// stamp is a UInt property holding hashOf("check") ^ hashOf("QCheckBox").
void TestZVUISync::objectHashIsStamped()
{
    FormCopy form;
    ZVUISync sync;
    QCheckBox* check = form.get<QCheckBox>("check");
    QCOMPARE(sync.getObjectHash(check), 0u);
    sync.setObjectList(form.objects);
    const quint32 expected = hashOf("check") ^ hashOf("QCheckBox");
    QCOMPARE(sync.objectHash(check), expected);
    QCOMPARE(check->property("_zvk_hash_").userType(), int(QMetaType::UInt));
    QCOMPARE(check->property("_zvk_hash_").toUInt(), expected);
    // Read back from the property, not computed again.
    check->setObjectName("renamed");
    // After the rename a computed hash would change; equality shows getObjectHash reads the
    // stamped property.
    QCOMPARE(sync.getObjectHash(check), expected);
}

// Unnamed objects and Qt's internal qt_ children are left out of the positions. In the list
// {slider, unnamed, editor, button} only slider (0) and button (1) are kept, so the button's event
// carries position 1.
void TestZVUISync::positionsSkipUnnamedAndQtObjects()
{
    FormCopy form;
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QLineEdit* editor = spin->findChild<QLineEdit*>();
    QVERIFY(editor->objectName().startsWith("qt_"));
    QFrame unnamed;
    QPushButton* button = form.get<QPushButton>("button");

    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({form.get<QSlider>("slider"), &unnamed, editor, button});
    // pressed() is forwarded at once, so one event appears without a flush.
    emit button->pressed();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, 1);
    // Skipped objects get no _zvk_hash_ stamp either.
    QVERIFY(!unnamed.property("_zvk_hash_").isValid());
    QVERIFY(!editor->property("_zvk_hash_").isValid());
}

// With an empty list no flush timer is registered on the synchroniser.
void TestZVUISync::emptyListStartsNoTimer()
{
    ZVUISync sync;
    sync.setObjectList({});
    QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&sync).isEmpty());
}

// A non-empty list starts the flush timer even when every object is skipped: one coarse timer of
// 100 ms.
void TestZVUISync::listWithoutKeptObjectsStartsTimer()
{
    QFrame unnamed;
    QLabel inner;
    inner.setObjectName("qt_inner");
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({&unnamed, &inner});
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&sync);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.at(0).interval, 100);
    QCOMPARE(timers.at(0).timerType, Qt::CoarseTimer);
    // Nothing is kept, so a diff addressed to the label finds nothing.
    sync.applyDiff(diffOf({{&inner, properties({{"text", "x"}})}}));
    QCOMPARE(inner.text(), QString());
}

// QGroupBox has no row in the synchroniser's table; it is still stamped and counted for positions,
// but its signals go nowhere and diffs for it are dropped.
void TestZVUISync::classWithoutRowIsInert()
{
    FormCopy form;
    QGroupBox* group = form.get<QGroupBox>("group");
    QCheckBox* check = form.get<QCheckBox>("check");
    group->setCheckable(true);
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({group, check});
    QCOMPARE(group->property("_zvk_hash_").toUInt(), objectHashOf(group));

    // Only the check box at position 1 produces an event; the group's toggle produces none.
    group->setChecked(false);
    check->setChecked(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, 1);

    // enabled is not applied to a class without a row, so the group stays enabled.
    sync.applyDiff(diffOf({{group, properties({{"enabled", false}})}}));
    QVERIFY(group->isEnabled());
}

void TestZVUISync::missingPropertyIsReported()
{
    ZVKClock clock;
    clock.setObjectName("clock");
    ZVUISync sync;
    // QTest fails the test when this exact debug text is not printed; the wording, backtick
    // included, must match byte for byte.
    QTest::ignoreMessage(QtDebugMsg, "Warning: property readOnly doesn`t exists in class ZVKClock !");
    sync.setObjectList({&clock});
}

// The check box is fourth in the list, so position 3. Bytes: position 00000003, hash f4ec3aec of
// toggled(bool) from hashes_data, QVariant type 1 (bool), null flag 00, value 01. No flush is
// needed: toggled goes out at once.
void TestZVUISync::checkBoxEventBytes()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({form.get<QLabel>("label"), form.get<QLineEdit>("edit"), form.get<QSlider>("slider"),
                        form.get<QCheckBox>("check")});
    form.get<QCheckBox>("check")->setChecked(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray().toHex(), QByteArray("00000003" "f4ec3aec" "00000001" "00" "01"));
}

// The spin box is sixth, so position 5; hash 6ec8adae of valueChanged(int), QVariant type 2 (int),
// null flag 00, value 0000002a which is 42. It appears only after a flush because spin box values
// are throttled.
void TestZVUISync::coalescedSpinBoxEventBytes()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({form.get<QLabel>("label"), form.get<QLineEdit>("edit"), form.get<QSlider>("slider"),
                        form.get<QCheckBox>("check"), form.get<QPushButton>("button"), form.get<QSpinBox>("spin")});
    form.get<QSpinBox>("spin")->setValue(42);
    QCOMPARE(spy.count(), 0);
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray().toHex(), QByteArray("00000005" "6ec8adae" "00000002" "00" "0000002a"));
}

// returnPressed() carries no argument, so the event's value is an invalid QVariant.
void TestZVUISync::signalWithoutArgumentCarriesInvalidValue()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    emit form.get<QLineEdit>("edit")->returnPressed();
    QCOMPARE(spy.count(), 1);
    const ObjectEvent event = eventsOf(spy).at(0);
    QCOMPARE(event.position, form.objects.indexOf(form.get<QLineEdit>("edit")));
    QCOMPARE(event.signatureHash, hashOf("returnPressed()"));
    QVERIFY(!event.value.isValid());
}

// A real click on a check box and a push button forwards six events. The check box gives pressed,
// toggled, released and no clicked(bool); the uncheckable button gives pressed, released,
// clicked(bool) and no toggled.
void TestZVUISync::operatorClickForwardsButtonSignals()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QTest::mouseClick(form.get<QCheckBox>("check"), Qt::LeftButton);
    QTest::mouseClick(form.get<QPushButton>("button"), Qt::LeftButton);

    const int check = form.objects.indexOf(form.get<QCheckBox>("check"));
    const int button = form.objects.indexOf(form.get<QPushButton>("button"));
    const QList<ObjectEvent> events = eventsOf(spy);
    QCOMPARE(events.size(), 6);
    const QList<QPair<int, quint32>> expected = {
        {check, hashOf("pressed()")},  {check, hashOf("toggled(bool)")}, {check, hashOf("released()")},
        {button, hashOf("pressed()")}, {button, hashOf("released()")},   {button, hashOf("clicked(bool)")}};
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(events.at(i).position, expected.at(i).first);
        QCOMPARE(events.at(i).signatureHash, expected.at(i).second);
    }
    // toggled(bool) carries the new checked state true; the plain button's clicked(bool) carries
    // false.
    QCOMPARE(events.at(1).value, QVariant(true));
    QCOMPARE(events.at(5).value, QVariant(false));
}

// Five slider values before a flush give one event with the last value, 50; a second flush sends
// nothing.
void TestZVUISync::coalescingKeepsLastValue()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    for (int value : {10, 20, 30, 40, 50})
        slider->setValue(value);
    QCOMPARE(spy.count(), 0);
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, form.objects.indexOf(slider));
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("valueChanged(int)"));
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(50));
    // Sent values are not sent again.
    flush(sync);
    QCOMPARE(spy.count(), 1);
}

// Waits for the real 100 ms timer rather than calling flush; two quick values still give one event
// carrying 2.5.
void TestZVUISync::flushTimerSendsCoalescedValue()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    form.get<QDoubleSpinBox>("dspin")->setValue(1.5);
    form.get<QDoubleSpinBox>("dspin")->setValue(2.5);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("valueChanged(double)"));
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(2.5));
}

// clicked() is not throttled, so it overtakes the pending level; the flush then sends the last
// level, 0.7.
void TestZVUISync::clickGoesOutBeforeCoalescedLevel()
{
    ZVKLight light;
    light.setObjectName("lamp");
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({&light});
    light.setLevel(0.2);
    light.setLevel(0.7);
    emit light.clicked();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("clicked()"));
    flush(sync);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(eventsOf(spy).at(1).signatureHash, hashOf("levelChanged(double)"));
    QCOMPARE(eventsOf(spy).at(1).value, QVariant(0.7));
}

// Each throttled object keeps its own pending value: slider 5 then 7 keeps 7, spin 6, light 0.5,
// so three events. They are matched by position because their order is not checked.
void TestZVUISync::throttledWidgetsEachGetTheirEvent()
{
    FormCopy form;
    ZVKLight light;
    light.setObjectName("lamp");
    QList<QObject*> objects = form.objects;
    objects.append(&light);
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(objects);
    form.get<QSlider>("slider")->setValue(5);
    form.get<QSpinBox>("spin")->setValue(6);
    form.get<QSlider>("slider")->setValue(7);
    light.setLevel(0.5);
    flush(sync);

    QMap<qint32, QVariant> byPosition;
    for (const ObjectEvent& event : eventsOf(spy))
        byPosition.insert(event.position, event.value);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(byPosition.value(objects.indexOf(form.get<QSlider>("slider"))), QVariant(7));
    QCOMPARE(byPosition.value(objects.indexOf(form.get<QSpinBox>("spin"))), QVariant(6));
    QCOMPARE(byPosition.value(objects.indexOf(&light)), QVariant(0.5));
}

// setValue(12.5) emits both overloads and the explicit valueChanged(13) adds an int one; only
// valueChanged(double) with 12.5 is forwarded.
void TestZVUISync::zvkSliderForwardsDoubleOnly()
{
    ZVKSlider slider;
    slider.setObjectName("dimmer");
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({&slider});
    slider.setValue(12.5);
    emit slider.valueChanged(13);
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("valueChanged(double)"));
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(12.5));
}

// 22 bytes: object count 4, object hash 4, property count 4, property hash 4, QVariant type 4,
// null flag 1, bool value 1. The same bytes must come from serialize and must check the box when
// applied.
void TestZVUISync::diffBytes()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    const QByteArray hex = "00000001" + QByteArray::number(objectHashOf(check), 16).rightJustified(8, '0')
        + "00000001" + QByteArray::number(hashOf("checked"), 16).rightJustified(8, '0') + "00000001" "00" "01";
    const QByteArray diff = QByteArray::fromHex(hex);
    QCOMPARE(diff.size(), 22);
    QCOMPARE(diffOf({{check, properties({{"checked", true}})}}), diff);
    sync.applyDiff(diff);
    QVERIFY(check->isChecked());
}

// An empty diff serialises as a zero object count; applying it leaves the label at the form's
// "Idle".
void TestZVUISync::emptyMapChangesNothing()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QCOMPARE(ZVUISync::serialize(ZVUISync::PropertyDiff()).toHex(), QByteArray("00000000"));
    sync.applyDiff(QByteArray::fromHex("00000000"));
    QCOMPARE(form.get<QLabel>("label")->text(), QString("Idle"));
}

// Applied properties do emit the widgets' own signals (toggled counts 1), but the synchroniser
// forwards none of them, not even the throttled slider value after a flush.
void TestZVUISync::diffAppliesWithoutEcho()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    QSlider* slider = form.get<QSlider>("slider");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    QSignalSpy toggled(check, &QCheckBox::toggled);
    sync.applyDiff(diffOf({
        {check, properties({{"checked", true}})},
        {slider, properties({{"value", 33}})},
        {edit, properties({{"text", "from server"}})}}));
    QVERIFY(check->isChecked());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(slider->value(), 33);
    QCOMPARE(edit->text(), QString("from server"));
    flush(sync);
    QCOMPARE(spy.count(), 0);

    // Afterwards the same widgets forward again.
    check->setChecked(false);
    QCOMPARE(spy.count(), 1);
}

// The drag rule needs a shown window and real mouse input, so the form is exposed first.
void TestZVUISync::dragRuleKeepsOperatorValue()
{
    FormCopy form;
    form.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.root()));
    QSlider* slider = form.get<QSlider>("slider");
    // The handle sits under the centre, so the press grabs it.
    slider->setValue(50);
    ZVUISync sync;
    sync.setObjectList(form.objects);

    // Moving first sets WA_UnderMouse, which the rule is checked against below.
    QTest::mouseMove(slider);
    QTest::mousePress(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(slider));
    QVERIFY(slider->testAttribute(Qt::WA_UnderMouse));
    QVERIFY(slider->isSliderDown());
    const int held = slider->value();
    // While the slider is held, a diff's value is dropped but enabled and maximum still apply.
    // With held 50, 70 fits under the new maximum 90.
    sync.applyDiff(diffOf({{slider, properties({{"enabled", false}, {"value", held + 20}, {"maximum", 90}})}}));
    QCOMPARE(slider->value(), held);
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->maximum(), 90);

    // After release the same value is applied: 50 becomes 70.
    QTest::mouseRelease(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(slider));
    sync.applyDiff(diffOf({{slider, properties({{"enabled", true}, {"value", held + 20}})}}));
    QCOMPARE(slider->value(), held + 20);
}

// The light is placed at (50, 50) with size 100, so (100, 100) in the window is its centre.
void TestZVUISync::dragRuleCoversLightLevels()
{
    QWidget window;
    window.resize(200, 200);
    ZVKLight* light = new ZVKLight(&window);
    light->setObjectName("lamp");
    light->setGeometry(50, 50, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZVUISync sync;
    sync.setObjectList({light});

    QTest::mouseMove(light);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(light->testAttribute(Qt::WA_UnderMouse));
    // Under the mouse the light keeps level 0 and onLevel 1.0, while fillColor, which is not
    // guarded, turns red.
    sync.applyDiff(diffOf({
        {light, properties({{"level", 0.5}, {"onLevel", 0.25}, {"fillColor", QColor(Qt::red)}})}}));
    QCOMPARE(light->level(), 0.0);
    QCOMPARE(light->onLevel, 1.0);
    QCOMPARE(light->fillColor, QColor(Qt::red));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
}

// A line edit under a pressed mouse still takes the diff's text; the rule covers only some
// classes.
void TestZVUISync::dragRuleSparesOtherClasses()
{
    FormCopy form;
    form.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.root()));
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLineEdit* edit = form.get<QLineEdit>("edit");

    QTest::mouseMove(edit);
    QTest::mousePress(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(edit));
    QVERIFY(edit->testAttribute(Qt::WA_UnderMouse));
    sync.applyDiff(diffOf({{edit, properties({{"text", "now"}})}}));
    QCOMPARE(edit->text(), QString("now"));
    QTest::mouseRelease(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(edit));
}

// Four diffs that must change nothing: no bytes at all, a hash built from the label's name with
// another class, a property outside QLabel's row, and value, which belongs to other rows.
void TestZVUISync::ignoredDiffs_data()
{
    QTest::addColumn<bool>("emptyBody");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::newRow("empty body") << true << QString("label") << QString("QLabel") << QString("text");
    QTest::newRow("unknown object hash") << false << QString("label") << QString("QLineEdit") << QString("text");
    QTest::newRow("property not in the row of the class")
        << false << QString("label") << QString("QLabel") << QString("toolTip");
    QTest::newRow("property of another row") << false << QString("label") << QString("QLabel") << QString("value");
}

void TestZVUISync::ignoredDiffs()
{
    QFETCH(bool, emptyBody);
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(QString, property);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    // Built the same way as objectHashOf, from strings, so a wrong class gives an unknown hash.
    const quint32 hash = PIString(objectName).hash() ^ PIString(className).hash();
    const QByteArray diff = emptyBody ? QByteArray()
                                      : ZVUISync::serialize(ZVUISync::PropertyDiff{
                                            {hash, {qMakePair(PIString(property).hash(), QVariant("changed"))}}});
    sync.applyDiff(diff);
    QCOMPARE(label->text(), QString("Idle"));
    QCOMPARE(label->toolTip(), QString());
}

// Each prefix of a two-object diff is applied in turn and must leave every widget as the form has
// it, even when the check box's record is complete before the cut; only the whole diff applies.
void TestZVUISync::truncatedDiffChangesNothing()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    QLabel* label = form.get<QLabel>("label");
    const QByteArray diff = diffOf({
        {check, properties({{"checked", true}, {"text", "Valve"}})},
        {label, properties({{"text", "Running"}})}});
    for (int size = 1; size < diff.size(); ++size) {
        sync.applyDiff(diff.left(size));
        QVERIFY2(!check->isChecked() && check->text() == "Pump" && label->text() == "Idle",
                 qPrintable(QString("cut at %1 of %2").arg(size).arg(diff.size())));
    }
    sync.applyDiff(diff);
    QVERIFY(check->isChecked());
    QCOMPARE(label->text(), QString("Running"));
}

// Each row appends a bad tail and declares an object count; the test puts a sound label record in
// front, so applying must reject the whole diff.
void TestZVUISync::malformedDiffChangesNothing_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<quint32>("objectCount");
    // An object record with the raw bytes of one value appended as given.
    auto record = [](quint32 objectHash, quint32 propertyCount, quint32 propertyHash, const QByteArray& value) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << objectHash << propertyCount << propertyHash;
        return bytes + value;
    };
    // Writes each word as a big-endian quint32, for hand-made type ids and counts.
    auto raw = [](std::initializer_list<quint32> words) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        for (quint32 word : words)
            stream << word;
        return bytes;
    };
    const quint32 textHash = hashOf("text");
    // Counts with no bytes behind them, large and all ones.
    QTest::newRow("object count far beyond the body") << QByteArray() << 0x7fffffffu;
    QTest::newRow("object count of all ones") << QByteArray() << 0xffffffffu;
    QTest::newRow("property count far beyond the body") << raw({1, 0x7fffffffu, textHash}) << 2u;
    // A type id, a null flag 0 and a claimed element count with no elements behind it.
    QTest::newRow("list value claiming a huge count")
        << record(1, 1, textHash, raw({QMetaType::QVariantList}) + QByteArray(1, 0) + raw({0x7fffffffu})) << 2u;
    QTest::newRow("string list value claiming a huge count")
        << record(1, 1, textHash, raw({QMetaType::QStringList}) + QByteArray(1, 0) + raw({0x7fffffffu})) << 2u;
    QTest::newRow("value of a user type")
        << record(1, 1, textHash, raw({QMetaType::User}) + QByteArray(1, 0) + raw({4}) + "Foo" + QByteArray(1, 0))
        << 2u;
    QTest::newRow("value of an unknown type id") << record(1, 1, textHash, raw({0xdeadu}) + QByteArray(5, 0)) << 2u;
    // A QString's length counts UTF-16 bytes, so a length of 3 cannot be whole.
    QTest::newRow("string of odd length")
        << record(1, 1, textHash, raw({QMetaType::QString}) + QByteArray(1, 0) + raw({3}) + QByteArray(3, 'x')) << 2u;
    QTest::newRow("string longer than the body")
        << record(1, 1, textHash, raw({QMetaType::QString}) + QByteArray(1, 0) + raw({0x7ffffffeu})) << 2u;
}

void TestZVUISync::malformedDiffChangesNothing()
{
    QFETCH(QByteArray, tail);
    QFETCH(quint32, objectCount);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    // A sound record first: it must not be applied either.
    QByteArray diff = diffOf({{label, properties({{"text", "Running"}})}});
    // Overwrites only the leading object count, leaving the sound label record behind it.
    QDataStream(&diff, QIODevice::WriteOnly) << objectCount;
    diff += tail;
    sync.applyDiff(diff);
    QCOMPARE(label->text(), QString("Idle"));
}

// A complete diff followed by extra bytes is still applied; the tail is not read.
void TestZVUISync::trailingBytesAreIgnored()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    sync.applyDiff(diffOf({{label, properties({{"text", "Running"}})}}) + QByteArray::fromHex("ffffffff0102"));
    QCOMPARE(label->text(), QString("Running"));
}

// Each widget's own change signal records its name, showing the order in which objects were
// applied.
void TestZVUISync::objectsAppliedInAscendingHashOrder()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QStringList order;
    auto record = [&order](QObject* object) { return [&order, object] { order.append(object->objectName()); }; };
    QCheckBox* check = form.get<QCheckBox>("check");
    QSlider* slider = form.get<QSlider>("slider");
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    connect(check, &QCheckBox::toggled, this, record(check));
    connect(slider, &QSlider::valueChanged, this, record(slider));
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, record(spin));
    connect(edit, &QLineEdit::textChanged, this, record(edit));

    const QByteArray diff = diffOf({
        {check, properties({{"checked", true}})},
        {slider, properties({{"value", 9}})},
        {spin, properties({{"value", 9}})},
        {edit, properties({{"text", "x"}})}});
    sync.applyDiff(diff);

    QList<QObject*> expected = {check, slider, spin, edit};
    // Sorted by object hash, smallest first, the order the test expects application to follow.
    std::sort(expected.begin(), expected.end(),
              [](QObject* a, QObject* b) { return objectHashOf(a) < objectHashOf(b); });
    QStringList expectedNames;
    for (QObject* object : expected)
        expectedNames.append(object->objectName());
    QCOMPARE(order, expectedNames);
    // The writer puts the largest hash first, so the order above is not the order of the bytes.
    QDataStream stream(diff);
    quint32 count = 0;
    quint32 firstHash = 0;
    stream >> count >> firstHash;
    QCOMPARE(firstHash, objectHashOf(expected.last()));
}

// Both rows end with maximum 20 and value 20, by different paths.
void TestZVUISync::propertiesAppliedInDiffOrder_data()
{
    QTest::addColumn<bool>("maximumFirst");
    QTest::addColumn<int>("value");
    QTest::newRow("value, then maximum") << false << 50;
    QTest::newRow("maximum, then value clamped by it") << true << 20;
}

// Value first: 50 is set, then maximum 20 pulls it down to 20. Maximum first: 20 is set, then 50
// is clamped on setting to 20.
void TestZVUISync::propertiesAppliedInDiffOrder()
{
    QFETCH(bool, maximumFirst);
    QFETCH(int, value);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QSpinBox* spin = form.get<QSpinBox>("spin");
    const ZVUISync::PropertyValues list = maximumFirst ? properties({{"maximum", 20}, {"value", 50}})
                                                       : properties({{"value", 50}, {"maximum", 20}});
    sync.applyDiff(diffOf({{spin, list}}));
    QCOMPARE(spin->maximum(), 20);
    QCOMPARE(spin->value(), maximumFirst ? value : 20);
}

// reset drops the object list but keeps the slider's pending 25. Afterwards no change is forwarded
// and no diff applied, and the pending value still goes out at the next flush with position -1.
void TestZVUISync::resetKeepsPendingValues()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    slider->setValue(25);
    sync.reset();

    // Without objects nothing is forwarded and no diff is applied.
    form.get<QCheckBox>("check")->setChecked(true);
    slider->setValue(26);
    QLabel* label = form.get<QLabel>("label");
    sync.applyDiff(diffOf({{label, properties({{"text", "x"}})}}));
    QCOMPARE(label->text(), QString("Idle"));
    QCOMPARE(spy.count(), 0);

    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, -1);
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(25));
}

// The old slider is destroyed and a new one is built at the same address with the same name. The
// pending 25 still goes out with position -1, so it is not matched to the new widget by address.
void TestZVUISync::pendingValueOfDestroyedWidget()
{
    // The next form's widget is built exactly where the old one lived.
    alignas(QSlider) unsigned char place[sizeof(QSlider)];
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    QSlider* old = new (place) QSlider;
    old->setObjectName("slider");
    sync.setObjectList({old});
    old->setValue(25);
    old->~QSlider();
    // Placement new needs an explicit destructor call, so the unique_ptr runs ~QSlider on the
    // buffer rather than delete.
    const std::unique_ptr<QSlider, void (*)(QSlider*)> next(new (place) QSlider, [](QSlider* s) { s->~QSlider(); });
    next->setObjectName("slider");
    sync.setObjectList({next.get()});
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, -1);
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(25));
}

// Without an object list buildDiff returns no bytes; with one and no changes it returns a zero
// object count in both modes.
void TestZVUISync::buildDiffAfterSetObjectList()
{
    FormCopy form;
    ZVUISync sync;
    QCOMPARE(sync.buildDiff(false), QByteArray());
    sync.setObjectList(form.objects);
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
    QCOMPARE(sync.buildDiff(true).toHex(), QByteArray("00000000"));
}

// The value set before setObjectList is part of the first snapshot, so only 3 to 7 is reported:
// hash 0720005e of value, int 7. The call moves the snapshot on, so the next diff is empty.
void TestZVUISync::buildDiffReportsLatestChanges()
{
    FormCopy form;
    QSlider* slider = form.get<QSlider>("slider");
    slider->setValue(3);
    ZVUISync sync;
    sync.setObjectList(form.objects);
    slider->setValue(7);
    const QByteArray expected = QByteArray::fromHex(
        "00000001" + QByteArray::number(objectHashOf(slider), 16).rightJustified(8, '0')
        + "00000001" "0720005e" "00000002" "00" "00000007");
    QCOMPARE(sync.buildDiff(false), expected);
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
}

// buildDiff(true) reports the changes between the snapshot at setObjectList and the latest one
// taken by buildDiff(false). It takes none itself, so calling it twice gives the same bytes.
void TestZVUISync::buildDiffSinceFirstSnapshot()
{
    FormCopy form;
    QSlider* slider = form.get<QSlider>("slider");
    slider->setValue(3);
    ZVUISync sync;
    sync.setObjectList(form.objects);
    slider->setValue(7);
    // Only the latest snapshot counts: nothing taken yet.
    QCOMPARE(sync.buildDiff(true).toHex(), QByteArray("00000000"));
    const QByteArray latest = sync.buildDiff(false);
    sync.buildDiff(false);
    sync.buildDiff(false);
    QCOMPARE(sync.buildDiff(true), latest);
    QCOMPARE(sync.buildDiff(true), latest);
}

// Values are compared rather than change signals counted, so text set and set back is not
// reported.
void TestZVUISync::changedBackIsNotReported()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    label->setText("Busy");
    label->setText("Idle");
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
}

// Two changed objects; the first hash in the bytes is the larger of the two.
void TestZVUISync::diffWritesLargestHashFirst()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    QCheckBox* check = form.get<QCheckBox>("check");
    label->setText("Busy");
    check->setText("Valve");
    check->setChecked(true);

    QDataStream stream(sync.buildDiff(false));
    quint32 count = 0;
    quint32 first = 0;
    stream >> count >> first;
    QCOMPARE(count, 2u);
    QCOMPARE(first, qMax(objectHashOf(label), objectHashOf(check)));
    ZVUISync::PropertyDiff sinceFirst;
    QDataStream whole(sync.buildDiff(true));
    whole >> sinceFirst;
    QCOMPARE(sinceFirst.value(objectHashOf(check)), properties({{"text", "Valve"}, {"checked", true}}));
    QCOMPARE(sinceFirst.value(objectHashOf(label)), properties({{"text", "Busy"}}));
}

// Snapshots of different sizes give an empty diff. With equal sizes and one key swapped, every key
// found in both gets an entry with no changed properties, and the swapped key gets none.
void TestZVUISync::snapshotsOfDifferentSizes()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    const ZVUISync::ObjectListProperties all = sync.makeObjectListProperties();
    ZVUISync::ObjectListProperties fewer = all;
    fewer.erase(fewer.begin());
    QVERIFY(sync.objectListPropertiesDiff(all, fewer).isEmpty());
    QVERIFY(sync.objectListPropertiesDiff(fewer, all).isEmpty());
    // Same size, one hash swapped: the pair found in both gets an entry, the others none.
    ZVUISync::ObjectListProperties other = fewer;
    other.insert(12345, all.first());
    const ZVUISync::ObjectListProperties changes = sync.objectListPropertiesDiff(all, other);
    QCOMPARE(changes.size(), all.size() - 1);
    QVERIFY(!changes.contains(all.firstKey()));
    for (const ZVUISync::ObjectProperties& entry : changes)
        QVERIFY(entry.second.isEmpty());
}

// Comparing entries of two different objects, or entries of different length, gives false and no
// properties.
void TestZVUISync::entriesOfDifferentObjects()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    const ZVUISync::ObjectProperties labelEntry = sync.makeObjectProperties(label);
    const ZVUISync::ObjectProperties editEntry = sync.makeObjectProperties(edit);
    const ZVUISync::ObjectProperties mixed = sync.objectPropertiesDiff(labelEntry, editEntry);
    QVERIFY(!mixed.first);
    QVERIFY(mixed.second.isEmpty());
    ZVUISync::ObjectProperties shorter = labelEntry;
    shorter.second.removeLast();
    QVERIFY(!sync.objectPropertiesDiff(labelEntry, shorter).first);
}

// Rows name the target widget, a shift applied to its position, the signature, the value, whether
// to cut the last byte, and the visible effect expected, where empty means nothing changes.
void TestZVUISync::receiveObjectEvent_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<qint32>("positionShift");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* what, const char* widget, qint32 shift, const char* signature, const QVariant& value,
                  bool truncate, const char* expected) {
        QTest::newRow(what) << QString(widget) << shift << QString(signature) << value << truncate
                            << QString(expected);
    };
    row("valueChanged(int) sets the value", "spin", 0, "valueChanged(int)", 42, false, "value=42");
    row("toggled(bool) sets checked", "check", 0, "toggled(bool)", true, false, "checked=true");
    row("textEdited(QString) sets the text", "edit", 0, "textEdited(QString)", "on", false, "text=on");
    row("dateTimeChanged(QDateTime) sets the date and time", "when", 0, "dateTimeChanged(QDateTime)",
        QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), false, "dateTime=2024-05-06T07:08:09");
    row("clicked(bool) is emitted again", "button", 0, "clicked(bool)", false, false, "clicked(bool)");
    row("pressed() is emitted again without argument", "button", 0, "pressed()", QVariant(), false, "pressed()");
    row("position -1", "spin", -1000, "valueChanged(int)", 42, false, "");
    row("position past the list", "spin", 1000, "valueChanged(int)", 42, false, "");
    row("value of type unsigned int", "spin", 0, "valueChanged(int)", 42u, false, "");
    row("signature of another class", "spin", 0, "toggled(bool)", true, false, "");
    row("signature hash 0", "spin", 0, "", 42, false, "");
    row("value cut short", "button", 0, "clicked(bool)", true, true, "");
}

void TestZVUISync::receiveObjectEvent()
{
    QFETCH(QString, widget);
    QFETCH(qint32, positionShift);
    QFETCH(QString, signature);
    QFETCH(QVariant, value);
    QFETCH(bool, truncate);
    QFETCH(QString, expected);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QObject* target = form.root()->findChild<QObject*>(widget);
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QCheckBox* check = form.get<QCheckBox>("check");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    QDateTimeEdit* when = form.get<QDateTimeEdit>("when");
    QPushButton* button = form.get<QPushButton>("button");
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy pressed(button, &QPushButton::pressed);
    const QDateTime whenBefore = when->dateTime();

    // Clamped so a shift of -1000 gives exactly -1 and not some other negative position.
    const qint32 position = qMax<qint32>(-1, form.objects.indexOf(target) + positionShift);
    // An empty signature stands for signature hash 0.
    const quint32 hash = signature.isEmpty() ? 0 : PIString(signature).hash();
    QByteArray bytes = eventBytes(position, hash, value);
    if (truncate)
        bytes.chop(1);
    sync.receiveObjectEvent(bytes);

    // Effects are collected in a fixed order and joined, so the string matches only when the
    // intended widget changed and no other did.
    QStringList seen;
    if (spin->value() != 0)
        seen << QString("value=%1").arg(spin->value());
    if (check->isChecked())
        seen << "checked=true";
    if (!edit->text().isEmpty())
        seen << "text=" + edit->text();
    if (when->dateTime() != whenBefore)
        seen << "dateTime=" + when->dateTime().toString(Qt::ISODate);
    if (!clicked.isEmpty())
        seen << "clicked(bool)";
    if (!pressed.isEmpty())
        seen << "pressed()";
    QCOMPARE(seen.join(','), expected);
}

// Replaying valueChanged(double) must call setValue(double), not the int overload.
void TestZVUISync::zvkSliderReplaysDoubleSetter()
{
    ZVKSlider slider;
    slider.setObjectName("dimmer");
    ZVUISync sync;
    sync.setObjectList({&slider});
    sync.receiveObjectEvent(eventBytes(0, hashOf("valueChanged(double)"), 12.5));
    QCOMPARE(slider.lastSetter, QString("setValue(double)"));
    QCOMPARE(slider.value(), 12.5);
}

// A replayed toggle changes the box, and the test expects that change to be forwarded once as a
// new event with the same position and signature.
void TestZVUISync::replayedEventIsForwarded()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    const qint32 check = form.objects.indexOf(form.get<QCheckBox>("check"));
    sync.receiveObjectEvent(eventBytes(check, hashOf("toggled(bool)"), true));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, check);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("toggled(bool)"));
}

// An entry taken for the slider but updated from the spin box stays as it was. The whole snapshot
// is then brought up to the widgets' current values, with the slider's row in the order enabled,
// value, minimum, maximum, singleStep.
void TestZVUISync::updateObjectProperties()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    ZVUISync::ObjectListProperties snapshot = sync.makeObjectListProperties();
    slider->setValue(8);
    slider->setMaximum(80);

    ZVUISync::ObjectProperties entry = snapshot.value(objectHashOf(slider));
    sync.updateObjectProperties(entry, form.get<QSpinBox>("spin"));
    QCOMPARE(entry, snapshot.value(objectHashOf(slider)));

    sync.updateObjectListProperties(snapshot);
    QCOMPARE(snapshot, sync.makeObjectListProperties());
    QCOMPARE(snapshot.value(objectHashOf(slider)).second,
             properties({{"enabled", true}, {"value", 8}, {"minimum", 0}, {"maximum", 80}, {"singleStep", 1}}));
}

// Panel events go straight into the server's receiveObjectEvent, so unthrottled actions have
// reached the server copy by the time the calls return.
void TestZVUISync::operatorActionsReachServer()
{
    FormCopy panelForm;
    FormCopy serverForm;
    ZVUISync panel;
    ZVUISync server;
    panel.setObjectList(panelForm.objects);
    server.setObjectList(serverForm.objects);
    connect(&panel, &ZVUISync::objectEvent, &server, &ZVUISync::receiveObjectEvent);
    QSignalSpy serverClicked(serverForm.get<QPushButton>("button"), &QPushButton::clicked);
    QSignalSpy serverPressed(serverForm.get<QPushButton>("button"), &QPushButton::pressed);

    QTest::mouseClick(panelForm.get<QCheckBox>("check"), Qt::LeftButton);
    QTest::mouseClick(panelForm.get<QPushButton>("button"), Qt::LeftButton);
    // Typing sends one edit per character; the server copy ends with the whole text.
    QTest::keyClicks(panelForm.get<QLineEdit>("edit"), "on");
    const QDateTime when(QDate(2023, 11, 2), QTime(18, 30));
    panelForm.get<QDateTimeEdit>("when")->setDateTime(when);
    QVERIFY(serverForm.get<QCheckBox>("check")->isChecked());
    QCOMPARE(serverClicked.count(), 1);
    QCOMPARE(serverPressed.count(), 1);
    QCOMPARE(serverForm.get<QLineEdit>("edit")->text(), QString("on"));
    QCOMPARE(serverForm.get<QDateTimeEdit>("when")->dateTime(), when);

    // Throttled values arrive with the flush timer.
    QSignalSpy panelEvents(&panel, &ZVUISync::objectEvent);
    // PageUp moves the slider by its page step; the slider and the double spin box are both
    // throttled.
    QTest::keyClick(panelForm.get<QSlider>("slider"), Qt::Key_PageUp);
    panelForm.get<QDoubleSpinBox>("dspin")->setValue(3.25);
    QVERIFY(panelEvents.wait(5000));
    // The timer may send the two values in one flush or two, so the count is polled until both
    // arrived.
    QTRY_COMPARE(panelEvents.count(), 2);
    QCOMPARE(serverForm.get<QSlider>("slider")->value(), panelForm.get<QSlider>("slider")->value());
    QCOMPARE(serverForm.get<QDoubleSpinBox>("dspin")->value(), 3.25);
}

// Changes made on the server copy are carried by buildDiff and applyDiff alone; the panel must not
// echo any of them as events.
void TestZVUISync::serverChangesReachPanelWithoutEcho()
{
    FormCopy panelForm;
    FormCopy serverForm;
    ZVUISync panel;
    ZVUISync server;
    panel.setObjectList(panelForm.objects);
    server.setObjectList(serverForm.objects);
    QSignalSpy echoes(&panel, &ZVUISync::objectEvent);

    serverForm.get<QLabel>("label")->setText("Running");
    serverForm.get<QSlider>("slider")->setValue(55);
    serverForm.get<QCheckBox>("check")->setChecked(true);
    serverForm.get<QSpinBox>("spin")->setMaximum(500);
    serverForm.get<QLineEdit>("edit")->setText("auto");
    serverForm.get<QDoubleSpinBox>("dspin")->setDecimals(3);
    serverForm.get<QComboBox>("combo")->setCurrentIndex(1);
    serverForm.get<QRadioButton>("radio")->setChecked(true);
    const QDateTime when(QDate(2022, 1, 31), QTime(23, 59, 58));
    serverForm.get<QDateTimeEdit>("when")->setDateTime(when);
    serverForm.get<QPushButton>("button")->setEnabled(false);

    // The first diff holds every change since setObjectList.
    panel.applyDiff(server.buildDiff(false));
    QCOMPARE(panelForm.get<QLabel>("label")->text(), QString("Running"));
    QCOMPARE(panelForm.get<QSlider>("slider")->value(), 55);
    QVERIFY(panelForm.get<QCheckBox>("check")->isChecked());
    QCOMPARE(panelForm.get<QSpinBox>("spin")->maximum(), 500);
    QCOMPARE(panelForm.get<QLineEdit>("edit")->text(), QString("auto"));
    QCOMPARE(panelForm.get<QDoubleSpinBox>("dspin")->decimals(), 3);
    QCOMPARE(panelForm.get<QComboBox>("combo")->currentIndex(), 1);
    QVERIFY(panelForm.get<QRadioButton>("radio")->isChecked());
    QCOMPARE(panelForm.get<QDateTimeEdit>("when")->dateTime(), when);
    QVERIFY(!panelForm.get<QPushButton>("button")->isEnabled());


    // The next diff holds only what changed since; a value goes in a diff of its own here because the
    // properties of one object are applied in the order of their row, value before maximum.
    serverForm.get<QSpinBox>("spin")->setValue(321);
    const QByteArray next = server.buildDiff(false);
    QDataStream stream(next);
    quint32 objectCount = 0;
    stream >> objectCount;
    QCOMPARE(objectCount, 1u);
    panel.applyDiff(next);
    QCOMPARE(panelForm.get<QSpinBox>("spin")->value(), 321);

    // A flush would send any value applied from the diffs that had been queued for forwarding;
    // none must come out.
    flush(panel);
    QCOMPARE(echoes.count(), 0);
}

QTEST_MAIN(TestZVUISync)
#include "tst_zvuisync.moc"
