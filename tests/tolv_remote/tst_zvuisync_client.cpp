// The panel's half of the synchroniser: forwarding operator actions as object events, coalescing
// throttled values, and applying property diffs without echo.
#include "FileOpenWatch.h"
#include "IconedLabel.h"
#include "MouseEvents.h"
#include "PIString.h"
#include "SyncForm.h"
#include "SyncWire.h"
#include "ZVKSlider.h"
#include "ZVUISync.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestZVUISyncClient : public QObject {
    Q_OBJECT
private slots:
    void hashes_data();
    void hashes();
    void objectHashIsStamped();
    void positionsSkipUnnamedAndQtObjects();
    void repeatedObjectsAndHashes();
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
    void throttledWidgetsEachGetTheirEvent();
    void zvkSliderForwardsDoubleOnly();
    void diffBytes();
    void emptyMapChangesNothing();
    void diffAppliesWithoutEcho();
    void dragRuleKeepsOperatorValue();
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
    void deletedObjectsNeverCrash();
    void textsReadNoFileOfThePanel_data();
    void textsReadNoFileOfThePanel();
};

void TestZVUISyncClient::hashes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("hash");
    // Expected hashes for fixed strings that other tests rely on: 0xf4ec3aec and 0x6ec8adae appear
    // again in the event bytes of checkBoxEventBytes and coalescedSpinBoxEventBytes.
    QTest::newRow("empty text") << QString() << 0x811c9dc5u;
    QTest::newRow("property name") << QString("value") << 0x0720005eu;
    QTest::newRow("signature with int") << QString("valueChanged(int)") << 0x6ec8adaeu;
    QTest::newRow("signature with bool") << QString("toggled(bool)") << 0xf4ec3aecu;
    // Non-ASCII text must hash the same as PIString hashes it, so that hashes computed on both
    // sides of the wire agree.
    QTest::newRow("text beyond ASCII, read back from UTF-8")
        << QString::fromUtf8("Größe \xF0\x9F\x98\x80") << PIString("Größe \xF0\x9F\x98\x80").hash();
    // A lone high surrogate becomes a replacement character in UTF-8. The expected value is the
    // hash of the text as it comes back from UTF-8, not of the original QString.
    const QString lone = QString("a") + QChar(0xD800) + QString("b");
    const QByteArray loneUtf8 = lone.toUtf8();
    QTest::newRow("an unpaired surrogate, as it comes back from UTF-8")
        << lone << PIString::fromUTF8(loneUtf8.constData(), loneUtf8.size()).hash();
}

void TestZVUISyncClient::hashes()
{
    QFETCH(QString, text);
    QFETCH(quint32, hash);
    ZVUISync sync;
    QCOMPARE(sync.stringHash(text), hash);
}

void TestZVUISyncClient::objectHashIsStamped()
{
    FormCopy form;
    ZVUISync sync;
    QCheckBox* check = form.get<QCheckBox>("check");
    // An object not stamped yet reads as hash 0.
    QCOMPARE(sync.getObjectHash(check), 0u);
    sync.setObjectList(form.objects);
    // An object's hash is the XOR of the hashes of its object name and its class name.
    const quint32 expected = hashOf("check") ^ hashOf("QCheckBox");
    QCOMPARE(sync.objectHash(check), expected);
    // The stamp is stored as a UInt dynamic property named "_zvk_hash_" on the object itself.
    QCOMPARE(check->property("_zvk_hash_").userType(), int(QMetaType::UInt));
    QCOMPARE(check->property("_zvk_hash_").toUInt(), expected);
    // Read back from the property, not computed again.
    check->setObjectName("renamed");
    // After a rename the old hash is still returned, because getObjectHash reads the stamp rather
    // than the current name.
    QCOMPARE(sync.getObjectHash(check), expected);
}

void TestZVUISyncClient::positionsSkipUnnamedAndQtObjects()
{
    FormCopy form;
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QLineEdit* editor = spin->findChild<QLineEdit*>();
    QVERIFY(editor->objectName().startsWith("qt_"));
    QFrame unnamed;
    QPushButton* button = form.get<QPushButton>("button");

    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    // The button is the fourth entry but gets position 1: the unnamed frame and the "qt_"-named
    // editor are skipped, take no position and get no stamp.
    sync.setObjectList({form.get<QSlider>("slider"), &unnamed, editor, button});
    emit button->pressed();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, 1);
    QVERIFY(!unnamed.property("_zvk_hash_").isValid());
    QVERIFY(!editor->property("_zvk_hash_").isValid());
}

// An object listed twice speaks with its first position; of objects that share a hash (the same name and
// class), the last living one takes the diff, as in a snapshot.
void TestZVUISyncClient::repeatedObjectsAndHashes()
{
    QWidget parent;
    auto* first = new QCheckBox(&parent);
    auto* second = new QCheckBox(&parent);
    auto* other = new QPushButton(&parent);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second)})
        w->setObjectName("twin");
    other->setObjectName("other");
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    // other appears at indexes 0 and 3; its events use the first of these positions.
    sync.setObjectList({other, first, second, other});
    emit other->pressed();
    QCOMPARE(eventsOf(spy).at(0).position, 0);

    // first and second share one hash, so the diff addressed by that hash lands on second, the
    // later living one, and first is left unchanged.
    sync.applyDiff(diffOf({{first, properties({{"text", "to the last"}})}}));
    QCOMPARE(second->text(), QString("to the last"));
    QCOMPARE(first->text(), QString());
    // Once second is gone, the same hash reaches first.
    delete second;
    sync.applyDiff(diffOf({{first, properties({{"text", "to the one left"}})}}));
    QCOMPARE(first->text(), QString("to the one left"));
}

void TestZVUISyncClient::emptyListStartsNoTimer()
{
    ZVUISync sync;
    sync.setObjectList({});
    // An empty list registers no timer on the sync object.
    QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&sync).isEmpty());
}

void TestZVUISyncClient::listWithoutKeptObjectsStartsTimer()
{
    QFrame unnamed;
    QLabel inner;
    inner.setObjectName("qt_inner");
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    // Neither object is kept (one has no name, one has a "qt_" name), yet a non-empty list still
    // starts the flush timer.
    sync.setObjectList({&unnamed, &inner});
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&sync);
    QCOMPARE(timers.size(), 1);
    // Pending throttled values are sent every 100 ms on a coarse timer.
    QCOMPARE(timers.at(0).interval, 100);
    QCOMPARE(timers.at(0).timerType, Qt::CoarseTimer);
    // Nothing is kept, so a diff addressed to the label finds nothing.
    sync.applyDiff(diffOf({{&inner, properties({{"text", "x"}})}}));
    QCOMPARE(inner.text(), QString());
}

void TestZVUISyncClient::classWithoutRowIsInert()
{
    FormCopy form;
    QGroupBox* group = form.get<QGroupBox>("group");
    QCheckBox* check = form.get<QCheckBox>("check");
    // Makes the group box able to emit toggled, so the test can show that the signal is still not
    // forwarded.
    group->setCheckable(true);
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({group, check});
    // The group box is stamped like any named object even though its class has no row.
    QCOMPARE(group->property("_zvk_hash_").toUInt(), objectHashOf(group));

    group->setChecked(false);
    check->setChecked(true);
    QCOMPARE(spy.count(), 1);
    // Only the check box's toggle arrives. Its position 1 shows that the group box still takes
    // position 0.
    QCOMPARE(eventsOf(spy).at(0).position, 1);

    sync.applyDiff(diffOf({{group, properties({{"enabled", false}})}}));
    // A diff addressed to the group box changes nothing.
    QVERIFY(group->isEnabled());
}

void TestZVUISyncClient::missingPropertyIsReported()
{
    QLabel label;
    label.setObjectName("label");
    ZVUISync sync;
    // A pair of the object and the list of property values collected for it so far.
    ZVUISync::ObjectProperties entry(&label, {});
    // The warning text is matched exactly, including its wording and spelling, so changing the
    // message breaks this test.
    QTest::ignoreMessage(QtDebugMsg, "Warning: property readOnly doesn`t exists in class QLabel !");
    sync.addObjectProperty(&label, entry, "readOnly");
    QVERIFY(entry.second.isEmpty());
    sync.addObjectProperty(&label, entry, "text");
    // A property that exists is added with its current value, here an empty text.
    QCOMPARE(entry.second, properties({{"text", QString()}}));
}

void TestZVUISyncClient::checkBoxEventBytes()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({form.get<QLabel>("label"), form.get<QLineEdit>("edit"), form.get<QSlider>("slider"),
                        form.get<QCheckBox>("check")});
    form.get<QCheckBox>("check")->setChecked(true);
    QCOMPARE(spy.count(), 1);
    // The event bytes are the position 3 (check is the fourth kept object), the hash of
    // "toggled(bool)", then a QDataStream QVariant: type id 1 for bool, a null flag of 0, and the
    // value 1.
    QCOMPARE(spy.at(0).at(0).toByteArray().toHex(),
             QByteArray("00000003"
                        "f4ec3aec"
                        "00000001"
                        "00"
                        "01"));
}

void TestZVUISyncClient::coalescedSpinBoxEventBytes()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({form.get<QLabel>("label"), form.get<QLineEdit>("edit"), form.get<QSlider>("slider"),
                        form.get<QCheckBox>("check"), form.get<QPushButton>("button"), form.get<QSpinBox>("spin")});
    // A spin box value is throttled: nothing is sent until the pending values are flushed.
    form.get<QSpinBox>("spin")->setValue(42);
    QCOMPARE(spy.count(), 0);
    flush(sync);
    QCOMPARE(spy.count(), 1);
    // Here the position is 5, the hash is that of "valueChanged(int)", the QVariant type id is 2
    // for int, and 0x2a is the value 42.
    QCOMPARE(spy.at(0).at(0).toByteArray().toHex(),
             QByteArray("00000005"
                        "6ec8adae"
                        "00000002"
                        "00"
                        "0000002a"));
}

void TestZVUISyncClient::signalWithoutArgumentCarriesInvalidValue()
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
    // A signal without arguments sends an invalid QVariant as its value.
    QVERIFY(!event.value.isValid());
}

void TestZVUISyncClient::operatorClickForwardsButtonSignals()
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
    // Two clicks give six events. The check box gives pressed, toggled(true) and released; the
    // button gives pressed, released and clicked(false). Each event is sent at once, in the order
    // the signals fired.
    QCOMPARE(events.size(), 6);
    const QList<QPair<int, quint32>> expected = {{check, hashOf("pressed()")},   {check, hashOf("toggled(bool)")},
                                                 {check, hashOf("released()")},  {button, hashOf("pressed()")},
                                                 {button, hashOf("released()")}, {button, hashOf("clicked(bool)")}};
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(events.at(i).position, expected.at(i).first);
        QCOMPARE(events.at(i).signatureHash, expected.at(i).second);
    }
    QCOMPARE(events.at(1).value, QVariant(true));
    QCOMPARE(events.at(5).value, QVariant(false));
}

void TestZVUISyncClient::coalescingKeepsLastValue()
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
    // A flush with nothing pending sends nothing.
    QCOMPARE(spy.count(), 1);
}

void TestZVUISyncClient::flushTimerSendsCoalescedValue()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    form.get<QDoubleSpinBox>("dspin")->setValue(1.5);
    form.get<QDoubleSpinBox>("dspin")->setValue(2.5);
    // No manual flush here: the 100 ms timer alone has to deliver the value within 5 s, and it
    // carries only the last value, 2.5.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("valueChanged(double)"));
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(2.5));
}

void TestZVUISyncClient::throttledWidgetsEachGetTheirEvent()
{
    FormCopy form;
    QDial dial;
    dial.setObjectName("dial");
    QList<QObject*> objects = form.objects;
    objects.append(&dial);
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(objects);
    // The slider's two changes collapse into one event with 7. The spin box and the dial each keep
    // their own pending value, so three events go out.
    form.get<QSlider>("slider")->setValue(5);
    form.get<QSpinBox>("spin")->setValue(6);
    form.get<QSlider>("slider")->setValue(7);
    dial.setValue(9);
    flush(sync);

    QMap<qint32, QVariant> byPosition;
    // The order of the flushed events is not checked, so they are looked up by position.
    for (const ObjectEvent& event : eventsOf(spy))
        byPosition.insert(event.position, event.value);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(byPosition.value(objects.indexOf(form.get<QSlider>("slider"))), QVariant(7));
    QCOMPARE(byPosition.value(objects.indexOf(form.get<QSpinBox>("spin"))), QVariant(6));
    QCOMPARE(byPosition.value(objects.indexOf(&dial)), QVariant(9));
}

void TestZVUISyncClient::zvkSliderForwardsDoubleOnly()
{
    ZVKSlider slider;
    slider.setObjectName("dimmer");
    // With precision 0.5, setValue(12.5) emits the double signal with 12.5.
    slider.setPrecision(0.5);
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList({&slider});
    slider.setValue(12.5);
    // A bare int valueChanged is not forwarded. Only the double signal counts, so the single event
    // carries 12.5, not 13.
    emit slider.valueChanged(13);
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).signatureHash, hashOf("valueChanged(double)"));
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(12.5));
}

void TestZVUISyncClient::diffBytes()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    // A diff laid out by hand: object count 1, the object hash, property count 1, the property
    // hash, then the QVariant (type 1, null flag 0, value 1). That is 4+4+4+4+4+1+1 = 22 bytes,
    // and diffOf must produce the same bytes.
    const QByteArray hex = "00000001" + QByteArray::number(objectHashOf(check), 16).rightJustified(8, '0') + "00000001"
        + QByteArray::number(hashOf("checked"), 16).rightJustified(8, '0')
        + "00000001"
          "00"
          "01";
    const QByteArray diff = QByteArray::fromHex(hex);
    QCOMPARE(diff.size(), 22);
    QCOMPARE(diffOf({{check, properties({{"checked", true}})}}), diff);
    sync.applyDiff(diff);
    QVERIFY(check->isChecked());
}

void TestZVUISyncClient::emptyMapChangesNothing()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    // An empty diff is just a zero object count; applying it leaves the form's values as they
    // were.
    QCOMPARE(ZVUISync::serialize(ZVUISync::PropertyDiff()).toHex(), QByteArray("00000000"));
    sync.applyDiff(QByteArray::fromHex("00000000"));
    QCOMPARE(form.get<QLabel>("label")->text(), QString("Idle"));
}

void TestZVUISyncClient::diffAppliesWithoutEcho()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    QSlider* slider = form.get<QSlider>("slider");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    QSignalSpy toggled(check, &QCheckBox::toggled);
    sync.applyDiff(diffOf({{check, properties({{"checked", true}})},
                           {slider, properties({{"value", 33}})},
                           {edit, properties({{"text", "from server"}})}}));
    QVERIFY(check->isChecked());
    // The widget's own toggled still fires once; only the sync's forwarding is held back while a
    // diff is applied.
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(slider->value(), 33);
    QCOMPARE(edit->text(), QString("from server"));
    flush(sync);
    // Even after a flush no event goes out, so throttled widgets such as the slider queue no
    // pending value from a diff either.
    QCOMPARE(spy.count(), 0);

    // Afterwards the same widgets forward again.
    check->setChecked(false);
    QCOMPARE(spy.count(), 1);
}

void TestZVUISyncClient::dragRuleKeepsOperatorValue()
{
    FormCopy form;
    form.root()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.root()));
    QSlider* slider = form.get<QSlider>("slider");
    // The handle sits under the centre, so the press grabs it.
    slider->setValue(50);
    ZVUISync sync;
    sync.setObjectList(form.objects);

    QTest::mouseMove(slider);
    QTest::mousePress(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(slider));
    QVERIFY(slider->testAttribute(Qt::WA_UnderMouse));
    QVERIFY(slider->isSliderDown());
    const int held = slider->value();
    // While the operator holds the slider, a diff's "value" is skipped, but "enabled" and
    // "maximum" in the same diff still apply.
    sync.applyDiff(diffOf({{slider, properties({{"enabled", false}, {"value", held + 20}, {"maximum", 90}})}}));
    QCOMPARE(slider->value(), held);
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->maximum(), 90);

    QTest::mouseRelease(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(slider));
    // After release, the same value applies again.
    sync.applyDiff(diffOf({{slider, properties({{"enabled", true}, {"value", held + 20}})}}));
    QCOMPARE(slider->value(), held + 20);
}

void TestZVUISyncClient::dragRuleSparesOtherClasses()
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
    // The held-value rule covers only the slider's class; a line edit under the mouse still takes
    // the new text.
    sync.applyDiff(diffOf({{edit, properties({{"text", "now"}})}}));
    QCOMPARE(edit->text(), QString("now"));
    QTest::mouseRelease(form.root()->windowHandle(), Qt::LeftButton, {}, centreInWindow(edit));
}

void TestZVUISyncClient::ignoredDiffs_data()
{
    QTest::addColumn<bool>("emptyBody");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::newRow("empty body") << true << QString("label") << QString("QLabel") << QString("text");
    // The hash of "label" with class QLineEdit matches no kept object, because the class name is
    // part of the hash.
    QTest::newRow("unknown object hash") << false << QString("label") << QString("QLineEdit") << QString("text");
    // toolTip is a real QLabel property but is not in the label's row, so the diff does not set
    // it.
    QTest::newRow("property not in the row of the class")
        << false << QString("label") << QString("QLabel") << QString("toolTip");
    QTest::newRow("property of another row") << false << QString("label") << QString("QLabel") << QString("value");
}

void TestZVUISyncClient::ignoredDiffs()
{
    QFETCH(bool, emptyBody);
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(QString, property);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    // Builds the object hash the same way the sync stamps it, so that each row can aim at or miss
    // the label.
    const quint32 hash = PIString(objectName).hash() ^ PIString(className).hash();
    const QByteArray diff = emptyBody ? QByteArray()
                                      : ZVUISync::serialize(ZVUISync::PropertyDiff{
                                          {hash, {qMakePair(PIString(property).hash(), QVariant("changed"))}}});
    sync.applyDiff(diff);
    QCOMPARE(label->text(), QString("Idle"));
    QCOMPARE(label->toolTip(), QString());
}

void TestZVUISyncClient::truncatedDiffChangesNothing()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QCheckBox* check = form.get<QCheckBox>("check");
    QLabel* label = form.get<QLabel>("label");
    const QByteArray diff = diffOf(
        {{check, properties({{"checked", true}, {"text", "Valve"}})}, {label, properties({{"text", "Running"}})}});
    // Every proper prefix of a valid diff must change nothing, even those that hold a whole first
    // record. A diff is therefore parsed completely before any of it is applied.
    for (int size = 1; size < diff.size(); ++size) {
        sync.applyDiff(diff.left(size));
        QVERIFY2(!check->isChecked() && check->text() == "Pump" && label->text() == "Idle",
                 qPrintable(QString("cut at %1 of %2").arg(size).arg(diff.size())));
    }
    sync.applyDiff(diff);
    QVERIFY(check->isChecked());
    QCOMPARE(label->text(), QString("Running"));
}

void TestZVUISyncClient::malformedDiffChangesNothing_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<quint32>("objectCount");
    // Writes one object record by hand with QDataStream: object hash, property count, property
    // hash, then the raw value bytes.
    auto record = [](quint32 objectHash, quint32 propertyCount, quint32 propertyHash, const QByteArray& value) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << objectHash << propertyCount << propertyHash;
        return bytes + value;
    };
    auto raw = [](std::initializer_list<quint32> words) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        for (quint32 word : words)
            stream << word;
        return bytes;
    };
    const quint32 textHash = hashOf("text");
    // Rows with an empty tail only replace the object count; the others keep a count of 2 and
    // append a second, broken record after the sound one.
    QTest::newRow("object count far beyond the body") << QByteArray() << 0x7fffffffu;
    QTest::newRow("object count of all ones") << QByteArray() << 0xffffffffu;
    QTest::newRow("property count far beyond the body") << raw({1, 0x7fffffffu, textHash}) << 2u;
    // The value is a QVariantList whose element count is far larger than the bytes that follow.
    QTest::newRow("list value claiming a huge count")
        << record(1, 1, textHash, raw({QMetaType::QVariantList}) + QByteArray(1, 0) + raw({0x7fffffffu})) << 2u;
    QTest::newRow("string list value claiming a huge count")
        << record(1, 1, textHash, raw({QMetaType::QStringList}) + QByteArray(1, 0) + raw({0x7fffffffu})) << 2u;
    QTest::newRow("value of a user type")
        << record(1, 1, textHash, raw({QMetaType::User}) + QByteArray(1, 0) + raw({4}) + "Foo" + QByteArray(1, 0))
        << 2u;
    // 0xdead is simply an id that names no known type.
    QTest::newRow("value of an unknown type id") << record(1, 1, textHash, raw({0xdeadu}) + QByteArray(5, 0)) << 2u;
    // QString data in QDataStream is UTF-16, so a byte length of 3 cannot be a whole string.
    QTest::newRow("string of odd length")
        << record(1, 1, textHash, raw({QMetaType::QString}) + QByteArray(1, 0) + raw({3}) + QByteArray(3, 'x')) << 2u;
    QTest::newRow("string longer than the body")
        << record(1, 1, textHash, raw({QMetaType::QString}) + QByteArray(1, 0) + raw({0x7ffffffeu})) << 2u;
}

void TestZVUISyncClient::malformedDiffChangesNothing()
{
    QFETCH(QByteArray, tail);
    QFETCH(quint32, objectCount);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    // A sound record first: it must not be applied either.
    QByteArray diff = diffOf({{label, properties({{"text", "Running"}})}});
    // Overwrites the first four bytes, the object count, and keeps the sound label record after
    // them.
    QDataStream(&diff, QIODevice::WriteOnly) << objectCount;
    diff += tail;
    sync.applyDiff(diff);
    QCOMPARE(label->text(), QString("Idle"));
}

void TestZVUISyncClient::trailingBytesAreIgnored()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QLabel* label = form.get<QLabel>("label");
    // Extra bytes after a complete diff are ignored, and the diff still applies.
    sync.applyDiff(diffOf({{label, properties({{"text", "Running"}})}}) + QByteArray::fromHex("ffffffff0102"));
    QCOMPARE(label->text(), QString("Running"));
}

void TestZVUISyncClient::objectsAppliedInAscendingHashOrder()
{
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QStringList order;
    // Each lambda records an object's name when its change signal fires, so the order of the
    // signals shows the order in which objects were applied.
    auto record = [&order](QObject* object) { return [&order, object] { order.append(object->objectName()); }; };
    QCheckBox* check = form.get<QCheckBox>("check");
    QSlider* slider = form.get<QSlider>("slider");
    QSpinBox* spin = form.get<QSpinBox>("spin");
    QLineEdit* edit = form.get<QLineEdit>("edit");
    connect(check, &QCheckBox::toggled, this, record(check));
    connect(slider, &QSlider::valueChanged, this, record(slider));
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, record(spin));
    connect(edit, &QLineEdit::textChanged, this, record(edit));

    const QByteArray diff = diffOf({{check, properties({{"checked", true}})},
                                    {slider, properties({{"value", 9}})},
                                    {spin, properties({{"value", 9}})},
                                    {edit, properties({{"text", "x"}})}});
    sync.applyDiff(diff);

    QList<QObject*> expected = {check, slider, spin, edit};
    // Expected order is ascending object hash, whatever the order of the objects in the diffOf
    // call.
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
    // Reads the count and then the first object hash, to show the serialiser writes the largest
    // hash first, the reverse of the order of application.
    stream >> count >> firstHash;
    QCOMPARE(firstHash, objectHashOf(expected.last()));
}

void TestZVUISyncClient::propertiesAppliedInDiffOrder_data()
{
    QTest::addColumn<bool>("maximumFirst");
    QTest::addColumn<int>("value");
    QTest::newRow("value, then maximum") << false << 50;
    QTest::newRow("maximum, then value clamped by it") << true << 20;
}

void TestZVUISyncClient::propertiesAppliedInDiffOrder()
{
    QFETCH(bool, maximumFirst);
    QFETCH(int, value);
    FormCopy form;
    ZVUISync sync;
    sync.setObjectList(form.objects);
    QSpinBox* spin = form.get<QSpinBox>("spin");
    const ZVUISync::PropertyValues list =
        maximumFirst ? properties({{"maximum", 20}, {"value", 50}}) : properties({{"value", 50}, {"maximum", 20}});
    sync.applyDiff(diffOf({{spin, list}}));
    QCOMPARE(spin->maximum(), 20);
    QCOMPARE(spin->value(), maximumFirst ? value : 20);
}

void TestZVUISyncClient::resetKeepsPendingValues()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    slider->setValue(25);
    // reset drops the kept objects but keeps the slider's pending 25.
    sync.reset();

    // Without objects nothing is forwarded and no diff is applied.
    form.get<QCheckBox>("check")->setChecked(true);
    // After reset this change is not queued either, so the flush below still carries 25 rather
    // than 26.
    slider->setValue(26);
    QLabel* label = form.get<QLabel>("label");
    sync.applyDiff(diffOf({{label, properties({{"text", "x"}})}}));
    QCOMPARE(label->text(), QString("Idle"));
    QCOMPARE(spy.count(), 0);

    flush(sync);
    QCOMPARE(spy.count(), 1);
    // The pending value goes out at position -1, because its object is no longer in any list.
    QCOMPARE(eventsOf(spy).at(0).position, -1);
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(25));
}

void TestZVUISyncClient::pendingValueOfDestroyedWidget()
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
    // The custom deleter only runs the destructor, since the storage is on the stack.
    const std::unique_ptr<QSlider, void (*)(QSlider*)> next(new (place) QSlider, [](QSlider* s) { s->~QSlider(); });
    next->setObjectName("slider");
    // The new slider has the same address, name and class as the old one, yet the old pending
    // value must not take its position; it goes out at -1.
    sync.setObjectList({next.get()});
    flush(sync);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, -1);
    QCOMPARE(eventsOf(spy).at(0).value, QVariant(25));
}

// A form's widget deleted before the next reset (a failed form load can do that) keeps its position taken
// and is never touched again.
void TestZVUISyncClient::deletedObjectsNeverCrash()
{
    FormCopy form;
    ZVUISync sync;
    QSignalSpy spy(&sync, &ZVUISync::objectEvent);
    sync.setObjectList(form.objects);
    QSlider* slider = form.get<QSlider>("slider");
    QCheckBox* check = form.get<QCheckBox>("check");
    QLabel* label = form.get<QLabel>("label");
    // The slider is listed before the check box; deleting it must not shift the check box's
    // position.
    const qint32 sliderPosition = form.objects.indexOf(slider);
    const qint32 checkPosition = form.objects.indexOf(check);
    QVERIFY(sliderPosition < checkPosition);
    const QByteArray toDeleted =
        diffOf({{slider, properties({{"value", 9}})}, {label, properties({{"text", "Running"}})}});
    slider->setValue(12);
    delete slider;
    // The line edit is deleted too, so its position also stays taken.
    delete form.get<QLineEdit>("edit");

    // The record for the deleted slider is skipped, and the label record in the same diff still
    // applies.
    sync.applyDiff(toDeleted);
    QCOMPARE(label->text(), QString("Running"));
    check->setChecked(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(eventsOf(spy).at(0).position, checkPosition);
    // The deleted slider's pending value goes out unaddressed, not in the place of another deleted object.
    flush(sync);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(eventsOf(spy).at(1).position, -1);
    // The value 12 set before deletion is sent at -1, not at the position of the deleted line
    // edit.
    QCOMPARE(eventsOf(spy).at(1).value, QVariant(12));
}

void TestZVUISyncClient::textsReadNoFileOfThePanel_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("textFormat");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // What the text must no longer hold ("%1" the picture's path), unless it is shown as it came.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("kept");
    // The %1 placeholder is replaced in the test with the path of a real image file in a temporary
    // directory.
    const QString picture = "<b>hot</b> <img src=\"%1\">";
    QTest::newRow("a label's rich text") << "QLabel" << int(Qt::AutoText) << QByteArray("text") << QVariant(picture)
                                         << "%1" << false;
    QTest::newRow("a label's rich text reading a device")
        << "QLabel" << int(Qt::AutoText) << QByteArray("text") << QVariant("<b>hot</b> <img src=\"/dev/zero\">")
        << "/dev/zero" << false;
    QTest::newRow("a label's rich text sent as bytes")
        << "QLabel" << int(Qt::RichText) << QByteArray("text") << QVariant(picture.toUtf8()) << "%1" << false;
    QTest::newRow("a label's Markdown") << "QLabel" << int(Qt::MarkdownText) << QByteArray("text")
                                        << QVariant("**hot** ![red](%1)") << "%1" << false;
    // Plain text is shown as it came, so the path is expected to remain.
    QTest::newRow("a label's plain text")
        << "QLabel" << int(Qt::PlainText) << QByteArray("text") << QVariant(picture) << "%1" << true;
    QTest::newRow("an iconed label's text")
        << "IconedLabel" << -1 << QByteArray("text") << QVariant(picture) << "%1" << false;
    QTest::newRow("a label's style sheet") << "QLabel" << int(Qt::AutoText) << QByteArray("styleSheet")
                                           << QVariant("QLabel { background-image: url(%1) }") << "%1" << false;
    // A line edit does not render rich text, so its text is kept as it came.
    QTest::newRow("a line edit's text") << "QLineEdit" << -1 << QByteArray("text") << QVariant(picture) << "%1" << true;
    // Each level of nesting doubles the time Qt takes to lay the tables out.
    QTest::newRow("a label's tables nested 24 deep")
        << "QLabel" << int(Qt::AutoText) << QByteArray("text")
        << QVariant(QString("<table><tr><td>").repeated(24) + "hot") << "<table" << false;
}

void TestZVUISyncClient::textsReadNoFileOfThePanel()
{
    QFETCH(QString, className);
    QFETCH(int, textFormat);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, reference);
    QFETCH(bool, kept);
    QTemporaryDir panelFiles;
    const QString red = panelFiles.filePath("red.png");
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(red));
    const bool bytes = value.userType() == QMetaType::QByteArray;
    // The value is converted to a string to replace the placeholder, then turned back into bytes
    // for the bytes row.
    value = QString(value.toString()).replace("%1", red);
    if (bytes)
        value.convert(QMetaType::QByteArray);
    reference.replace("%1", red);

    QWidget parent;
    parent.resize(300, 200);
    QWidget* widget = className == "QLabel" ? new QLabel(&parent)
        : className == "IconedLabel"        ? static_cast<QWidget*>(new IconedLabel(&parent))
                                            : new QLineEdit(&parent);
    widget->setObjectName("shown");
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setTextFormat(Qt::TextFormat(textFormat));
    ZVUISync sync;
    sync.setObjectList({widget});
    // Watches the temporary directory for files being opened, from here until the checks below.
    FileOpenWatch watch(panelFiles.path());
    QVERIFY(watch.isWatching());
    sync.applyDiff(diffOf({{widget, properties({{property.constData(), value}})}}));
    // Rendering the parent forces layout and painting, which is when rich text would load an
    // image.
    parent.grab();
    // No file in the directory may be opened, whether while the diff is applied or while the
    // widget is painted.
    QCOMPARE(watch.opened(), QStringList());
    const QString shown = widget->property(property.constData()).toString();
    QCOMPARE(shown.contains(reference), kept);
    // The words stay.
    QVERIFY(shown.contains("hot") || !value.toString().contains("hot"));
}

QTEST_MAIN(TestZVUISyncClient)
#include "tst_zvuisync_client.moc"
