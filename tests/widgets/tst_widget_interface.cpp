// The panel's synchroniser and form loader reach these widgets only by class, property and signal
// names; this test asks the meta-objects for every name they rely on.
#include "QTimerWidget.h"
#include "ZVKButton.h"
#include "ZVKClock.h"
#include "ZVKGraphic.h"
#include "ZVKLight.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVKTabWidget.h"
#include "ZVKThermometer.h"

#include <QMetaProperty>
#include <QtTest>

#include <memory>

namespace {

// Maps a class name to a new unparented widget. Any name not listed here, "ZVKSwitch" included,
// yields a ZVKSwitch; only synchronisedProperties checks the created class's name against the row.
std::unique_ptr<QWidget> create(const QString& className)
{
    if (className == "ZVKButton")
        return std::make_unique<ZVKButton>(nullptr);
    if (className == "ZVKSlider")
        return std::make_unique<ZVKSlider>();
    if (className == "ZVKLight")
        return std::make_unique<ZVKLight>();
    if (className == "ZVKClock")
        return std::make_unique<ZVKClock>();
    if (className == "ZVKThermometer")
        return std::make_unique<ZVKThermometer>();
    if (className == "QTimerWidget")
        return std::make_unique<QTimerWidget>();
    if (className == "ZVKTabWidget")
        return std::make_unique<ZVKTabWidget>();
    if (className == "ZVKGraphic")
        return std::make_unique<ZVKGraphic>();
    return std::make_unique<ZVKSwitch>();
}

} // namespace

// Each private slot is a Qt Test function, and each _data slot gives the rows for the slot of the
// same name.
class TestWidgetInterface : public QObject {
    Q_OBJECT
private slots:
    void synchronisedProperties_data();
    void synchronisedProperties();
    void forwardedSignals_data();
    void forwardedSignals();
    void ownProperties_data();
    void ownProperties();
    void ownSlotsAndSignals_data();
    void ownSlotsAndSignals();
    void enumerationsByNumberAndName_data();
    void enumerationsByNumberAndName();
};

void TestWidgetInterface::synchronisedProperties_data()
{
    // Per class, the property names the synchroniser reads and writes by name.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ZVKButton") << "ZVKButton"
                               << QStringList({"enabled", "text", "iconSize", "checkable", "checked", "state",
                                               "downColor", "upColor", "grayColor", "yesColor", "noColor"});
    QTest::newRow("ZVKSlider") << "ZVKSlider"
                               << QStringList({"enabled", "value", "minimum", "maximum", "precision", "readOnly",
                                               "showMinMax", "showDecInc", "titleInsideBar", "barStyle", "titleSize"});
    QTest::newRow("ZVKSwitch") << "ZVKSwitch"
                               << QStringList({"enabled", "checkable", "checked", "readOnly", "invertedAppearance",
                                               "orientation", "switchStyle", "fillColor", "backColor"});
    QTest::newRow("ZVKClock") << "ZVKClock" << QStringList({"enabled", "readOnly", "time"});
    QTest::newRow("ZVKThermometer") << "ZVKThermometer"
                                    << QStringList({"enabled", "readOnly", "value", "minimum", "maximum", "gradMinimum",
                                                    "gradMaximum"});
    QTest::newRow("ZVKLight") << "ZVKLight"
                              << QStringList({"enabled", "readOnly", "binary", "level", "fillColor", "backColor",
                                              "angleShift", "barSize", "clickThreshold", "onLevel"});
    QTest::newRow("ZVKGraphic") << "ZVKGraphic" << QStringList({"enabled", "historySize", "maxVisibleTime"});
}

void TestWidgetInterface::synchronisedProperties()
{
    QFETCH(QString, className);
    QFETCH(QStringList, names);
    const auto widget = create(className);
    const QMetaObject* meta = widget->metaObject();
    // Guards against create()'s fallback: a row whose name is not matched would otherwise quietly
    // test a ZVKSwitch.
    QCOMPARE(QString(meta->className()), className);
    for (const QString& name : names) {
        // indexOfProperty also finds inherited properties such as "enabled", so these names need
        // not be the class's own.
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        QVERIFY2(index >= 0, qPrintable(name));
        QVERIFY2(meta->property(index).isReadable() && meta->property(index).isWritable(), qPrintable(name));
        // Writing back what was read is what a property diff does.
        const QVariant value = widget->property(name.toLatin1().constData());
        QVERIFY2(value.isValid(), qPrintable(name));
        // setProperty returns true only for a declared property written successfully. For an
        // undeclared name it adds a dynamic property and returns false.
        QVERIFY2(widget->setProperty(name.toLatin1().constData(), value), qPrintable(name));
    }
}

void TestWidgetInterface::forwardedSignals_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("signatures");
    // The same four signatures are required of both the button and the switch.
    const QStringList buttonSignals{"pressed()", "released()", "toggled(bool)", "clicked(bool)"};
    QTest::newRow("ZVKButton") << "ZVKButton" << buttonSignals;
    QTest::newRow("ZVKSwitch") << "ZVKSwitch" << buttonSignals;
    QTest::newRow("ZVKSlider") << "ZVKSlider" << QStringList({"valueChanged(double)"});
    QTest::newRow("ZVKThermometer") << "ZVKThermometer" << QStringList({"valueChanged(double)"});
    QTest::newRow("ZVKClock") << "ZVKClock" << QStringList({"timeChanged(QTime)"});
    QTest::newRow("ZVKLight") << "ZVKLight" << QStringList({"levelChanged(double)", "clicked()"});
}

void TestWidgetInterface::forwardedSignals()
{
    QFETCH(QString, className);
    QFETCH(QStringList, signatures);
    const auto widget = create(className);
    for (const QString& signature : signatures) {
        // The data must already be in Qt's normalised form, because indexOfSignal expects it. E.g.
        // a stray space in "toggled( bool)" fails the comparison before the lookup.
        const QByteArray normalized = QMetaObject::normalizedSignature(signature.toLatin1().constData());
        QCOMPARE(normalized, signature.toLatin1());
        // indexOfSignal searches the class and its bases, so an inherited signal satisfies the
        // check.
        QVERIFY2(widget->metaObject()->indexOfSignal(normalized.constData()) >= 0, normalized.constData());
    }
}

void TestWidgetInterface::ownProperties_data()
{
    // Per class, its own properties in the exact order its meta-object lists them.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ZVKButton") << "ZVKButton"
                               << QStringList({"downColor", "upColor", "grayColor", "yesColor", "noColor",
                                               "h__currentColor", "state", "buttonVisible", "autoGray", "animated",
                                               "animationDuration", "releaseDuration", "animationCurve", "blinkDelay",
                                               "clickID", "yesID", "noID", "command"});
    QTest::newRow("ZVKSlider") << "ZVKSlider"
                               << QStringList({"readOnly", "showMinMax", "showDecInc", "titleInsideBar", "barStyle",
                                               "titleSize", "minimum", "maximum", "value", "precision", "title",
                                               "clickID", "setID", "spacing", "minimumButtonSize"});
    QTest::newRow("ZVKSwitch") << "ZVKSwitch"
                               << QStringList({"readOnly", "invertedAppearance", "orientation", "switchStyle",
                                               "fillColor", "backColor", "scale", "h__anim", "h__anim_s"});
    QTest::newRow("ZVKLight") << "ZVKLight"
                              << QStringList({"iconType", "readOnly", "binary", "on", "restoreLastOnLevel", "level",
                                              "byteLevel", "fillColor", "backColor", "angleShift", "barSize",
                                              "clickThreshold", "lowLevel", "highLevel", "onLevel", "h__anim"});
    QTest::newRow("ZVKClock") << "ZVKClock" << QStringList({"readOnly", "time", "h__anim0", "h__anim1"});
    QTest::newRow("ZVKThermometer") << "ZVKThermometer"
                                    << QStringList({"readOnly", "value", "minimum", "maximum", "gradMinimum",
                                                    "gradMaximum", "h__anim"});
    QTest::newRow("QTimerWidget") << "QTimerWidget" << QStringList({"emitID", "setID", "interval"});
    QTest::newRow("ZVKTabWidget") << "ZVKTabWidget"
                                  << QStringList({"emitID", "setID", "autoSide", "preferredVerticalSide",
                                                  "preferredHorizontalSide"});
}

// The class's own properties, in the class's own declaration order; the animated ones are not designable.
void TestWidgetInterface::ownProperties()
{
    QFETCH(QString, className);
    QFETCH(QStringList, names);
    const auto widget = create(className);
    const QMetaObject* meta = widget->metaObject();
    QStringList own;
    // propertyOffset is the index of the first property the class declares itself, so all
    // inherited QWidget properties are left out.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        own << property.name();
        QVERIFY(property.isReadable() && property.isWritable());
        // Designable exactly when the name lacks the h__ prefix; an h__ property marked
        // designable, or a plain one marked not designable, fails.
        QCOMPARE(property.isDesignable(), !QByteArray(property.name()).startsWith("h__"));
    }
    // The list comparison is ordered, so reordering a class's properties fails here even when the
    // set of names is unchanged.
    QCOMPARE(own, names);
}

void TestWidgetInterface::ownSlotsAndSignals_data()
{
    QTest::addColumn<QString>("className");
    // Slots are compared as sorted sets; signals in declaration order.
    QTest::addColumn<QStringList>("slotList");
    QTest::addColumn<QStringList>("signalList");
    QTest::newRow("ZVKButton") << "ZVKButton"
                               << QStringList({"enable()",
                                               "disable()",
                                               "setClickID(int)",
                                               "setYesID(int)",
                                               "setNoID(int)",
                                               "setButtonVisible(bool)",
                                               "setCommand(QString)",
                                               "setDownColor(QColor)",
                                               "setUpColor(QColor)",
                                               "setGrayColor(QColor)",
                                               "setYesColor(QColor)",
                                               "setNoColor(QColor)",
                                               "setState(ZVKButton::State)",
                                               "setStateGray()",
                                               "setStateYes()",
                                               "setStateNo()",
                                               "setStateYesOrNo(bool)",
                                               "setStateYesOrGray(bool)",
                                               "setStateNoOrYes(bool)",
                                               "setStateNoOrGray(bool)",
                                               "blinkYes()",
                                               "blinkNo()",
                                               "blinkYesOrNo(bool)",
                                               "blinkNoOrYes(bool)",
                                               "enableID(int)",
                                               "disableID(int)",
                                               "setStateID(int,ZVKButton::State)",
                                               "setStateGrayID(int)",
                                               "setStateYesID(int)",
                                               "setStateNoID(int)",
                                               "setStateYesOrNoID(int,bool)",
                                               "setStateYesOrGrayID(int,bool)",
                                               "setStateNoOrYesID(int,bool)",
                                               "setStateNoOrGrayID(int,bool)",
                                               "setStateYesIDOrGray(int)",
                                               "setStateYesIDOrNo(int)",
                                               "setStateNoIDOrYes(int)",
                                               "setStateNoIDOrGray(int)",
                                               "blinkYesID(int)",
                                               "blinkNoID(int)",
                                               "blinkYesOrNoID(int,bool)",
                                               "blinkNoOrYesID(int,bool)",
                                               "setColor(QColor)",
                                               "setCurrentColor(QColor)",
                                               "setAutoGray(bool)",
                                               "setAnimated(bool)",
                                               "setAnimationDuration(int)",
                                               "setReleaseDuration(int)",
                                               "setAnimationCurve(QEasingCurve::Type)",
                                               "setBlinkDelay(int)",
                                               "delayedClick()",
                                               "delayedToggle()",
                                               "delayedClickID(int)",
                                               "delayedToggleID(int)",
                                               "_clicked()",
                                               "_toggled(bool)"})
                               << QStringList({"clickedID(int)", "pressedID(int)", "releasedID(int)",
                                               "toggledID(int,bool)", "stateChanged(ZVKButton::State,ZVKButton::State)",
                                               "stateChangedID(int,ZVKButton::State,ZVKButton::State)"});
    // Overloads appear once per signature, e.g. setValue(double) and setValue(int).
    QTest::newRow("ZVKSlider") << "ZVKSlider"
                               << QStringList({"enable()",
                                               "disable()",
                                               "setClickID(int)",
                                               "setSetID(int)",
                                               "setSpacing(int)",
                                               "setMinimumButtonSize(QSize)",
                                               "setValue(double)",
                                               "setValue(int)",
                                               "setTitle(QString)",
                                               "setPrecision(double)",
                                               "setPrecision(int)",
                                               "setMinimum(double)",
                                               "setMinimum(int)",
                                               "setMaximum(double)",
                                               "setMaximum(int)",
                                               "setReadOnly(bool)",
                                               "setShowMinMax(bool)",
                                               "setShowDecInc(bool)",
                                               "setValueID(int,double)",
                                               "setValueID(int,int)",
                                               "setMinimumID(int,double)",
                                               "setMinimumID(int,int)",
                                               "setMaximumID(int,double)",
                                               "setMaximumID(int,int)",
                                               "setReadOnlyID(int,bool)",
                                               "setShowMinMaxID(int,bool)",
                                               "enableID(int)",
                                               "disableID(int)",
                                               "clickZero()",
                                               "clickMin()",
                                               "clickMax()",
                                               "clickInc()",
                                               "clickDec()",
                                               "setBarStyle(ZVKSlider::BarStyle)",
                                               "setTitleInsideBar(bool)",
                                               "setTitleSize(double)",
                                               "on_qt_pbZero_clicked()",
                                               "on_qt_pbDec_clicked()",
                                               "on_qt_pbInc_clicked()",
                                               "on_qt_pbMax_clicked()",
                                               "on_qt_pbMin_clicked()"})
                               << QStringList({"valueChanged(double)", "valueChanged(int)",
                                               "valueChangedID(int,double)", "valueChangedID(int,int)"});
    QTest::newRow("ZVKSwitch") << "ZVKSwitch"
                               << QStringList({"enable()", "disable()", "setReadOnly(bool)",
                                               "setInvertedAppearance(bool)", "setOrientation(Qt::Orientation)",
                                               "setSwitchStyle(ZVKSwitch::SwitchStyle)", "setOn()", "setOff()",
                                               "setFillColor(QColor)", "setBackColor(QColor)", "setScale(double)",
                                               "s_anim(float)", "s_anim_s(float)"})
                               << QStringList();
    QTest::newRow("ZVKLight") << "ZVKLight"
                              << QStringList({"s_anim(double)", "enable()", "disable()", "setReadOnly(bool)",
                                              "setIconType(ZVKLight::IconType)", "setBinary(bool)", "setLevel(double)",
                                              "setByteLevel(int)", "setLowLevel(double)", "setHighLevel(double)",
                                              "setOnLevel(double)", "setOn(bool)", "setRestoreLastOnLevel(bool)",
                                              "setFillColor(QColor)", "setBackColor(QColor)", "setAngleShift(double)",
                                              "setBarSize(double)", "setClickThreshold(double)", "click()"})
                              << QStringList({"turnedOn()", "turnedOff()", "clicked()", "levelChanged(double)",
                                              "byteLevelChanged(int)"});
    QTest::newRow("ZVKClock") << "ZVKClock"
                              << QStringList({"s_anim0(float)", "s_anim1(float)", "numSelected()", "enable()",
                                              "disable()", "setReadOnly(bool)", "setTime(QTime)"})
                              << QStringList({"timeChanged(QTime)"});
    QTest::newRow("ZVKThermometer") << "ZVKThermometer"
                                    << QStringList({"s_anim(double)", "enable()", "disable()", "setReadOnly(bool)",
                                                    "setValue(double)", "setMinimum(double)", "setMaximum(double)",
                                                    "setGradMinimum(double)", "setGradMaximum(double)"})
                                    << QStringList({"valueChanged(double)"});
    QTest::newRow("QTimerWidget") << "QTimerWidget"
                                  << QStringList({"enable()", "disable()", "setEnabled(bool)", "setDisabled(bool)",
                                                  "setEmitID(int)", "setSetID(int)", "setInterval(int)", "start()",
                                                  "startOnce()", "stop()", "enableID(int)", "disableID(int)",
                                                  "setEnabledID(int,bool)", "setDisabledID(int,bool)",
                                                  "setIntervalID(int,int)", "startID(int)", "startOnceID(int)",
                                                  "stopID(int)"})
                                  << QStringList({"tick()", "tickID(int)"});
    QTest::newRow("ZVKTabWidget") << "ZVKTabWidget"
                                  << QStringList({"moveBar()", "enable()", "disable()", "setCurrentIndex(int)",
                                                  "setEmitID(int)", "setSetID(int)", "enableID(int)", "disableID(int)",
                                                  "setEnabledID(int,bool)", "setDisabledID(int,bool)",
                                                  "setAutoSide(bool)",
                                                  "setPreferredVerticalSide(ZVKTabWidget::VerticalSide)",
                                                  "setPreferredHorizontalSide(ZVKTabWidget::HorizontalSide)"})
                                  << QStringList({"currentChangedID(int,int)"});
}

void TestWidgetInterface::ownSlotsAndSignals()
{
    QFETCH(QString, className);
    QFETCH(QStringList, slotList);
    QFETCH(QStringList, signalList);
    const auto widget = create(className);
    const QMetaObject* meta = widget->metaObject();
    QStringList ownSlots, ownSignals;
    // methodOffset leaves out inherited methods. Plain invokable methods and constructors fall
    // under neither branch and are not counted.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // methodSignature gives the normalised form with types as declared, e.g.
        // "setState(ZVKButton::State)".
        if (method.methodType() == QMetaMethod::Slot)
            ownSlots << method.methodSignature();
        else if (method.methodType() == QMetaMethod::Signal)
            ownSignals << method.methodSignature();
    }
    // Both slot lists are sorted, so only the set of slots matters. Signals are compared as
    // declared, so their order must match.
    ownSlots.sort();
    slotList.sort();
    QCOMPARE(ownSlots, slotList);
    QCOMPARE(ownSignals, signalList);
}

void TestWidgetInterface::enumerationsByNumberAndName_data()
{
    // Each row names a property of enum type, one of its keys and the number that key must read
    // back as.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("button state") << "ZVKButton"
                                  << "state"
                                  << "No" << 2;
    QTest::newRow("slider bar style") << "ZVKSlider"
                                      << "barStyle"
                                      << "MaxToValue" << 2;
    QTest::newRow("switch style") << "ZVKSwitch"
                                  << "switchStyle"
                                  << "Center" << 1;
    QTest::newRow("switch orientation") << "ZVKSwitch"
                                        << "orientation"
                                        << "Vertical" << 2;
    QTest::newRow("button easing") << "ZVKButton"
                                   << "animationCurve"
                                   << "InOutQuad" << 3;
    QTest::newRow("lamp picture") << "ZVKLight"
                                  << "iconType"
                                  << "Spot" << 2;
    QTest::newRow("tab vertical side") << "ZVKTabWidget"
                                       << "preferredVerticalSide"
                                       << "Bottom" << 1;
    QTest::newRow("tab horizontal side") << "ZVKTabWidget"
                                         << "preferredHorizontalSide"
                                         << "Right" << 1;
}

void TestWidgetInterface::enumerationsByNumberAndName()
{
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(int, value);
    const QByteArray name = property.toLatin1();
    const auto byNumber = create(className);
    // Written as a plain int first.
    QVERIFY(byNumber->setProperty(name.constData(), value));
    QCOMPARE(byNumber->property(name.constData()).toInt(), value);
    // A fresh widget, so reading the value back cannot just return what the number wrote.
    const auto byName = create(className);
    // The key is written as a string, which Qt's property write converts through the enum's keys.
    // An unknown key makes setProperty return false.
    QVERIFY(byName->setProperty(name.constData(), key));
    QCOMPARE(byName->property(name.constData()).toInt(), value);
}

// A separate test executable with its own main, running only this class's slots.
QTEST_MAIN(TestWidgetInterface)
#include "tst_widget_interface.moc"
