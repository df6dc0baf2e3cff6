// The server's half of the synchroniser: building property diffs from snapshots and replaying object
// events; and round trips between a panel and a server, each with its own copy of one form.
#include "PIString.h"
#include "SyncForm.h"
#include "SyncWire.h"
#include "ZVKSlider.h"
#include "ZVUISync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Qt Test runs each private slot below as a separate test function. Each test builds its own
// FormCopy and ZVUISync, so no state carries over from one test to the next.
class TestZVUISyncServer : public QObject {
    Q_OBJECT
private slots:
    void buildDiffAfterSetObjectList();
    void buildDiffReportsLatestChanges();
    void buildDiffSinceFirstSnapshot();
    void changedBackIsNotReported();
    void diffWritesLargestHashFirst();
    void snapshotsOfDifferentSizes();
    void entriesOfDifferentObjects();
    // The _data suffix makes QtTest call receiveObjectEvent once for each row added here, with
    // that row's columns available through QFETCH.
    void receiveObjectEvent_data();
    void receiveObjectEvent();
    void zvkSliderReplaysDoubleSetter();
    void replayedEventIsForwarded();
    void updateObjectProperties();
    void snapshotsSkipDeletedObjects();
    void operatorActionsReachServer();
    void serverChangesReachPanelWithoutEcho();
};

// Before setObjectList, buildDiff returns an empty array. Once a list is set and nothing has
// changed, both modes return a four-byte object count of zero.
void TestZVUISyncServer::buildDiffAfterSetObjectList()
{
    FormCopy form;
    ZVUISync sync;
    QCOMPARE(sync.buildDiff(false), QByteArray());
    sync.setObjectList(form.objects);
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
    QCOMPARE(sync.buildDiff(true).toHex(), QByteArray("00000000"));
}

void TestZVUISyncServer::buildDiffReportsLatestChanges()
{
    FormCopy form;
    QSlider* slider = form.get<QSlider>("slider");
    slider->setValue(3);
    ZVUISync sync;
    sync.setObjectList(form.objects);
    slider->setValue(7);
    // The hash is right-justified to eight hex digits so that it always fills four bytes. For
    // example, a hash of 0x1a2b3c is written as 001a2b3c. The value 7 ends the array in
    // QDataStream's QVariant layout: type 2 (int), a null flag of 00, then 00000007.
    const QByteArray expected =
        QByteArray::fromHex("00000001" + QByteArray::number(objectHashOf(slider), 16).rightJustified(8, '0')
                            + "00000001"
                              "0720005e"
                              "00000002"
                              "00"
                              "00000007");
    QCOMPARE(sync.buildDiff(false), expected);
    // The previous call stored the current state as the new snapshot, so asking again with no
    // further change reports zero objects.
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
}

void TestZVUISyncServer::buildDiffSinceFirstSnapshot()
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
    // Passing true does not move the baseline. Each call therefore returns the same bytes as the
    // first false diff, and the two false calls in between found nothing new.
    QCOMPARE(sync.buildDiff(true), latest);
    QCOMPARE(sync.buildDiff(true), latest);
}

// Only the two snapshots are compared, not the changes made between them. A text that goes to
// "Busy" and back to its earlier value leaves the label equal to its snapshot, so the label gets
// no entry.
void TestZVUISyncServer::changedBackIsNotReported()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    label->setText("Busy");
    label->setText("Idle");
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
}

void TestZVUISyncServer::diffWritesLargestHashFirst()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    QCheckBox* check = form.get<QCheckBox>("check");
    label->setText("Busy");
    check->setText("Valve");
    check->setChecked(true);

    // The diff opens with a quint32 object count, followed by the first object's hash. That is the
    // first hash this test reads back.
    QDataStream stream(sync.buildDiff(false));
    quint32 count = 0;
    quint32 first = 0;
    stream >> count >> first;
    QCOMPARE(count, 2u);
    QCOMPARE(first, qMax(objectHashOf(label), objectHashOf(check)));
    // buildDiff(true) can be read back through operator>> into a PropertyDiff that maps each
    // object hash to its changed properties.
    ZVUISync::PropertyDiff sinceFirst;
    QDataStream whole(sync.buildDiff(true));
    whole >> sinceFirst;
    QCOMPARE(sinceFirst.value(objectHashOf(check)), properties({{"text", "Valve"}, {"checked", true}}));
    QCOMPARE(sinceFirst.value(objectHashOf(label)), properties({{"text", "Busy"}}));
}

void TestZVUISyncServer::snapshotsOfDifferentSizes()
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
    // Here "other" gets the first entry back under hash 12345. It then has as many entries as
    // "all", but one of its keys does not appear in "all".
    other.insert(12345, all.first());
    const ZVUISync::ObjectListProperties changes = sync.objectListPropertiesDiff(all, other);
    QCOMPARE(changes.size(), all.size() - 1);
    QVERIFY(!changes.contains(all.firstKey()));
    // Objects present in both snapshots with equal properties still get an entry; only their
    // property list is empty.
    for (const ZVUISync::ObjectProperties& entry : changes)
        QVERIFY(entry.second.isEmpty());
}

void TestZVUISyncServer::entriesOfDifferentObjects()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    const ZVUISync::ObjectProperties labelEntry = sync.makeObjectProperties(label);
    const ZVUISync::ObjectProperties editEntry = sync.makeObjectProperties(edit);
    // The two entries belong to different objects, so the diff has a false first member and an
    // empty property list.
    const ZVUISync::ObjectProperties mixed = sync.objectPropertiesDiff(labelEntry, editEntry);
    QVERIFY(!mixed.first);
    QVERIFY(mixed.second.isEmpty());
    ZVUISync::ObjectProperties shorter = labelEntry;
    // Dropping one property leaves the two lists of unequal length. That mismatch is also reported
    // through a false first member.
    shorter.second.removeLast();
    QVERIFY(!sync.objectPropertiesDiff(labelEntry, shorter).first);
}

void TestZVUISyncServer::receiveObjectEvent_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<qint32>("positionShift");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* what, const char* widget, qint32 shift, const char* signature, const QVariant& value,
                  bool truncate, const char* expected) {
        QTest::newRow(what) << QString(widget) << shift << QString(signature) << value << truncate << QString(expected);
    };
    row("valueChanged(int) sets the value", "spin", 0, "valueChanged(int)", 42, false, "value=42");
    row("toggled(bool) sets checked", "check", 0, "toggled(bool)", true, false, "checked=true");
    row("textEdited(QString) sets the text", "edit", 0, "textEdited(QString)", "on", false, "text=on");
    row("dateTimeChanged(QDateTime) sets the date and time", "when", 0, "dateTimeChanged(QDateTime)",
        QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), false, "dateTime=2024-05-06T07:08:09");
    // For a button, a clicked(bool) event does not set a property; it makes the widget emit the
    // signal again, which the spy then records.
    row("clicked(bool) is emitted again", "button", 0, "clicked(bool)", false, false, "clicked(bool)");
    row("pressed() is emitted again without argument", "button", 0, "pressed()", QVariant(), false, "pressed()");
    // A shift of -1000 always drives the index below zero, and the qMax in receiveObjectEvent
    // clamps it to exactly -1.
    row("position -1", "spin", -1000, "valueChanged(int)", 42, false, "");
    row("position past the list", "spin", 1000, "valueChanged(int)", 42, false, "");
    // The signature is correct, but the value is stored as unsigned int rather than int, and the
    // row expects nothing to change.
    row("value of type unsigned int", "spin", 0, "valueChanged(int)", 42u, false, "");
    row("signature of another class", "spin", 0, "toggled(bool)", true, false, "");
    // An empty signature is sent as hash 0 without going through PIString.
    row("signature hash 0", "spin", 0, "", 42, false, "");
    // With truncate set, the last byte of the serialised value is chopped off before the bytes are
    // passed to receiveObjectEvent.
    row("value cut short", "button", 0, "clicked(bool)", true, true, "");
}

// After the replay, every widget's visible state is gathered into one comma-joined string. The
// expected value must name exactly the effects seen, so a row expecting "" proves that the event
// changed nothing. This depends on each widget starting at zero, unchecked or empty.
void TestZVUISyncServer::receiveObjectEvent()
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
    // The widget is found by object name under the form's root, and its index in the object list
    // gives the event position.
    QObject* target = form.root()->findChild<QObject*>(widget);
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QCheckBox* check = form.get<QCheckBox>("check");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    QDateTimeEdit* when = form.get<QDateTimeEdit>("when");
    QPushButton* button = form.get<QPushButton>("button");
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy pressed(button, &QPushButton::pressed);
    const QDateTime whenBefore = when->dateTime();

    // For example, a widget at index 3 with shift -1000 gives -997, clamped to -1. With shift 1000
    // it gives 1003, which lies past the end of the list.
    const qint32 position = qMax<qint32>(-1, form.objects.indexOf(target) + positionShift);
    const quint32 hash = signature.isEmpty() ? 0 : PIString(signature).hash();
    QByteArray bytes = eventBytes(position, hash, value);
    if (truncate)
        bytes.chop(1);
    sync.receiveObjectEvent(bytes);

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

void TestZVUISyncServer::zvkSliderReplaysDoubleSetter()
{
    ZVKSlider slider;
    slider.setObjectName("dimmer");
    slider.setPrecision(0.5);
    ZVUISync sync;
    // The list holds only this slider, so position 0 addresses it.
    sync.setObjectList({&slider});
    sync.receiveObjectEvent(eventBytes(0, hashOf("valueChanged(double)"), 12.5));
    // setValue(int) would have been handed 12.
    QCOMPARE(slider.value(), 12.5);
}

// A replayed event is also emitted as objectEvent, once, carrying the same position and signature
// hash that arrived.
void TestZVUISyncServer::replayedEventIsForwarded()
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

void TestZVUISyncServer::updateObjectProperties()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    ZVUISync::ObjectListProperties snapshot = sync.makeObjectListProperties();
    slider->setValue(8);
    // The value 8 is already inside the range 0 to 80, so changing the maximum afterwards does not
    // move it.
    slider->setMaximum(80);

    ZVUISync::ObjectProperties entry = snapshot.value(objectHashOf(slider));
    // Updating the slider's entry from a different object (the spin box) leaves the entry exactly
    // as it was.
    sync.updateObjectProperties(entry, form.get<QSpinBox>("spin"));
    QCOMPARE(entry, snapshot.value(objectHashOf(slider)));

    // The snapshot is refreshed in place. Afterwards it equals a freshly made one and holds the
    // slider's five properties in that order.
    sync.updateObjectListProperties(snapshot);
    QCOMPARE(snapshot, sync.makeObjectListProperties());
    QCOMPARE(snapshot.value(objectHashOf(slider)).second,
             properties({{"enabled", true}, {"value", 8}, {"minimum", 0}, {"maximum", 80}, {"singleStep", 1}}));
}

void TestZVUISyncServer::snapshotsSkipDeletedObjects()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    const qint32 sliderPosition = form.objects.indexOf(slider);
    const quint32 sliderHash = objectHashOf(slider);
    ZVUISync::ObjectListProperties snapshot = sync.makeObjectListProperties();
    const ZVUISync::ObjectProperties before = snapshot.value(sliderHash);
    // Once deleted, the slider drops out of new snapshots. The refresh keeps its old entry in the
    // snapshot passed in rather than removing it.
    delete slider;

    sync.updateObjectListProperties(snapshot);
    QCOMPARE(snapshot.value(sliderHash), before);
    QVERIFY(!sync.makeObjectListProperties().contains(sliderHash));
    // One object fewer than the latest snapshot: no difference can be told.
    form.get<QLabel>("label")->setText("Busy");
    QCOMPARE(sync.buildDiff(false).toHex(), QByteArray("00000000"));
    // No check follows this call, so the test requires only that replaying an event to the deleted
    // slider's position returns.
    sync.receiveObjectEvent(eventBytes(sliderPosition, hashOf("valueChanged(int)"), 5));
}

void TestZVUISyncServer::operatorActionsReachServer()
{
    FormCopy panelForm;
    FormCopy serverForm;
    ZVUISync panel;
    ZVUISync server;
    panel.setObjectList(panelForm.objects);
    server.setObjectList(serverForm.objects);
    // With a direct connection, every event from the panel is replayed on the server before the
    // panel's call returns. That is why the checks below can run straight after each action.
    connect(&panel, &ZVUISync::objectEvent, &server, &ZVUISync::receiveObjectEvent);
    QSignalSpy serverClicked(serverForm.get<QPushButton>("button"), &QPushButton::clicked);
    QSignalSpy serverPressed(serverForm.get<QPushButton>("button"), &QPushButton::pressed);

    // A mouse click on the check box toggles it, and the resulting toggled(bool) event sets the
    // server's copy to checked.
    QTest::mouseClick(panelForm.get<QCheckBox>("check"), Qt::LeftButton);
    QTest::mouseClick(panelForm.get<QPushButton>("button"), Qt::LeftButton);
    // Typing emits textEdited once for each character. The server replays each one, so its text
    // ends as "on".
    QTest::keyClicks(panelForm.get<QLineEdit>("edit"), "on");
    const QDateTime when(QDate(2023, 11, 2), QTime(18, 30));
    // The value is set in code rather than by the operator, yet the server's copy still receives
    // it.
    panelForm.get<QDateTimeEdit>("when")->setDateTime(when);
    QVERIFY(serverForm.get<QCheckBox>("check")->isChecked());
    QCOMPARE(serverClicked.count(), 1);
    QCOMPARE(serverPressed.count(), 1);
    QCOMPARE(serverForm.get<QLineEdit>("edit")->text(), QString("on"));
    QCOMPARE(serverForm.get<QDateTimeEdit>("when")->dateTime(), when);

    // Throttled values arrive with the flush timer.
    QSignalSpy panelEvents(&panel, &ZVUISync::objectEvent);
    QTest::keyClick(panelForm.get<QSlider>("slider"), Qt::Key_PageUp);
    panelForm.get<QDoubleSpinBox>("dspin")->setValue(3.25);
    // The wait returns on the first throttled event, within 5000 ms, and QTRY_COMPARE then polls
    // until the second one arrives.
    QVERIFY(panelEvents.wait(5000));
    QTRY_COMPARE(panelEvents.count(), 2);
    // The slider is compared with the panel's own value because the size of a PageUp step comes
    // from the slider's page step.
    QCOMPARE(serverForm.get<QSlider>("slider")->value(), panelForm.get<QSlider>("slider")->value());
    QCOMPARE(serverForm.get<QDoubleSpinBox>("dspin")->value(), 3.25);
}

void TestZVUISyncServer::serverChangesReachPanelWithoutEcho()
{
    FormCopy panelForm;
    FormCopy serverForm;
    ZVUISync panel;
    ZVUISync server;
    panel.setObjectList(panelForm.objects);
    server.setObjectList(serverForm.objects);
    // The spy stays on the panel for the whole test, so any event caused by applying a diff would
    // be counted.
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

    // The server's first false diff measures every change made since setObjectList, so all ten
    // widgets arrive in this single diff.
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
    // Only the spin box changed since the last diff, so the count is 1.
    QCOMPARE(objectCount, 1u);
    panel.applyDiff(next);
    QCOMPARE(panelForm.get<QSpinBox>("spin")->value(), 321);

    flush(panel);
    // Even after flush(panel), the spy has counted nothing: applying diffs made the panel emit no
    // events back.
    QCOMPARE(echoes.count(), 0);
}

// QTEST_MAIN supplies main(). The .moc include is needed because this Q_OBJECT class is declared
// in the .cpp file.
QTEST_MAIN(TestZVUISyncServer)
#include "tst_zvuisync_server.moc"
