// The synchroniser driving the library's own widgets: two copies of one form, a panel side and a
// server side, joined by object events one way and property diffs the other.
#include "PIString.h"
#include "PointerInput.h"
#include "SpinSlider.h"
#include "SyncPair.h"
#include "SyncWire.h"
#include "ZVKButton.h"
#include "ZVKClock.h"
#include "ZVKGraphic.h"
#include "ZVKLight.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVKTabWidget.h"
#include "ZVKThermometer.h"
#include "ZVUISync.h"

#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Form {
    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        button = new ZVKButton(&window);
        button->setObjectName("pump");
        slider = new ZVKSlider(&window);
        slider->setObjectName("dimmer");
        toggle = new ZVKSwitch(&window);
        toggle->setObjectName("heating");
        light = new ZVKLight(&window);
        light->setObjectName("lamp");
        light->setFixedSize(160, 160);
        clock = new ZVKClock(&window);
        clock->setObjectName("alarm");
        clock->setFixedSize(320, 160);
        thermometer = new ZVKThermometer(&window);
        thermometer->setObjectName("boiler");
        thermometer->setFixedSize(60, 150);
        layout->addWidget(button);
        layout->addWidget(slider);
        layout->addWidget(toggle);
        layout->addWidget(light);
        layout->addWidget(clock);
        layout->addWidget(thermometer);
        window.resize(400, 800);
    }
    // The form's objects in creation order, as the form loader reports them.
    QList<QObject*> objects() { return window.findChildren<QObject*>(); }

    QWidget window;
    ZVKButton* button;
    ZVKSlider* slider;
    ZVKSwitch* toggle;
    ZVKLight* light;
    ZVKClock* clock;
    ZVKThermometer* thermometer;
};

// The signature hash of each object event the spy saw, in order.
QList<unsigned int> signatureHashes(const QSignalSpy& spy)
{
    QList<unsigned int> hashes;
    for (const QList<QVariant>& arguments : spy) {
        QDataStream stream(arguments.at(0).toByteArray());
        stream.setVersion(ZVUISync::eventStreamVersion);
        qint32 position = 0;
        quint32 hash = 0;
        stream >> position >> hash;
        hashes << hash;
    }
    return hashes;
}

// A tab widget with a switch on its second page and a button beside it.
struct TabbedForm {
    TabbedForm()
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = new ZVKTabWidget(&window);
        tabs->setObjectName("rooms");
        tabs->addTab(new QWidget, "Hall");
        auto* kitchen = new QWidget;
        kitchen->setObjectName("kitchen");
        tabs->addTab(kitchen, "Kitchen");
        toggle = new ZVKSwitch(kitchen);
        toggle->setObjectName("oven");
        toggle->resize(120, 44);
        button = new ZVKButton(&window);
        button->setObjectName("pump");
        layout->addWidget(tabs);
        layout->addWidget(button);
        window.resize(400, 300);
    }
    QList<QObject*> objects() { return window.findChildren<QObject*>(); }

    QWidget window;
    ZVKTabWidget* tabs;
    ZVKSwitch* toggle;
    ZVKButton* button;
};

} // namespace

class TestZVUISyncWidgets : public QObject, private SyncPair<Form> {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void switchTapReachesServer();
    void sliderStepReachesServerAsDouble();
    void buttonClickIsReplayed();
    void serverChangesArriveWithoutEcho();
    void lampTapGoesOutAtOnceItsLevelAtTheFlush();
    void lampLevelsCoalesce();
    void lampDragRuleKeepsTheOperatorsLevel();
    void clockPickReachesServer();
    void thermometerDragReachesServer();
    void secondSetChangesArriveWithoutEcho();
    void tabWidgetHoldsItsPlaceOnly();
    void plotSettingsArriveFromTheServer();
    void enumsTravelAsPlainIntegers();
    void enumValuesOutsideTheirEnum_data();
    void enumValuesOutsideTheirEnum();
    void valueAndRangeOfOneDiff_data();
    void valueAndRangeOfOneDiff();
};

void TestZVUISyncWidgets::init()
{
    makePair();
    QVERIFY(showPanelForm());
}

void TestZVUISyncWidgets::cleanup()
{
    deletePair();
}

void TestZVUISyncWidgets::switchTapReachesServer()
{
    QTest::mouseClick(panelForm->toggle, Qt::LeftButton, {}, panelForm->toggle->rect().center());
    QVERIFY(panelForm->toggle->isChecked());
    QVERIFY(serverForm->toggle->isChecked());
}

void TestZVUISyncWidgets::sliderStepReachesServerAsDouble()
{
    panelForm->slider->setMaximum(10.0);
    serverForm->slider->setMaximum(10.0);
    panelForm->slider->setPrecision(0.5);
    serverForm->slider->setPrecision(0.5);
    QSignalSpy serverInts(serverForm->slider, qOverload<int>(&ZVKSlider::valueChanged));
    panelForm->slider->clickInc();
    panelForm->slider->clickInc();
    panelForm->slider->clickInc();
    QCOMPARE(panelForm->slider->value(), 1.5);
    // Coalesced: the server sees the last value at the next flush, set through setValue(double).
    QTRY_COMPARE(serverForm->slider->value(), 1.5);
    QCOMPARE(serverInts.count(), 1);
}

void TestZVUISyncWidgets::buttonClickIsReplayed()
{
    QSignalSpy serverClicks(serverForm->button, &ZVKButton::clicked);
    QSignalSpy serverPresses(serverForm->button, &ZVKButton::pressed);
    QTest::mouseClick(panelForm->button, Qt::LeftButton, {}, panelForm->button->rect().center());
    QCOMPARE(serverPresses.count(), 1);
    QCOMPARE(serverClicks.count(), 1);
}

void TestZVUISyncWidgets::serverChangesArriveWithoutEcho()
{
    serverForm->button->setState(ZVKButton::Yes);
    serverForm->button->setText("Running");
    serverForm->slider->setMaximum(250.0);
    serverForm->toggle->setChecked(true);
    serverForm->toggle->setSwitchStyle(ZVKSwitch::Center);
    const QByteArray diff = server->buildDiff(false);

    QSignalSpy echoes(panel, &ZVUISync::objectEvent);
    panel->applyDiff(diff);
    QCOMPARE(panelForm->button->state(), ZVKButton::Yes);
    QCOMPARE(panelForm->button->text(), QString("Running"));
    QCOMPARE(panelForm->slider->maximum(), 250.0);
    QVERIFY(panelForm->toggle->isChecked());
    QCOMPARE(panelForm->toggle->switchStyle(), ZVKSwitch::Center);
    QTest::qWait(250); // two flush intervals
    QCOMPARE(echoes.count(), 0);
}

void TestZVUISyncWidgets::lampTapGoesOutAtOnceItsLevelAtTheFlush()
{
    QSignalSpy events(panel, &ZVUISync::objectEvent);
    QSignalSpy serverClicks(serverForm->light, &ZVKLight::clicked);
    PointerInput(panelForm->light, PointerInput::Mouse).tap(QPoint(80, 80));
    QCOMPARE(panelForm->light->level(), 100.0);
    // clicked() at once, the level with the next flush (which may come while the tap is delivered).
    QVERIFY(!events.isEmpty());
    QCOMPARE(signatureHashes(events).first(), panel->stringHash("clicked()"));
    QCOMPARE(serverClicks.count(), 1);
    QTRY_COMPARE(serverForm->light->level(), 100.0);
    QCOMPARE(signatureHashes(events),
             QList<unsigned int>({panel->stringHash("clicked()"), panel->stringHash("levelChanged(double)")}));
    // Replaying clicked() emits it on the server's lamp; its level comes only from the level event.
    QCOMPARE(serverClicks.count(), 1);
}

void TestZVUISyncWidgets::lampLevelsCoalesce()
{
    QSignalSpy serverLevels(serverForm->light, &ZVKLight::levelChanged);
    QSignalSpy events(panel, &ZVUISync::objectEvent);
    for (double level : {10.0, 35.0, 60.0, 45.0})
        panelForm->light->setLevel(level);
    QTRY_COMPARE(serverForm->light->level(), 45.0);
    QCOMPARE(events.count(), 1);
    QCOMPARE(serverLevels.count(), 1);

    // A drag along the ring, by real pointer events: the server ends where the finger stopped.
    PointerInput input(panelForm->light, PointerInput::Touch);
    input.press(QPoint(10, 80));
    input.move(QPoint(80, 10));
    input.move(QPoint(150, 80));
    input.release(QPoint(150, 80));
    QCOMPARE(panelForm->light->level(), 78.125);
    QTRY_COMPARE(serverForm->light->level(), 78.125);
}

void TestZVUISyncWidgets::lampDragRuleKeepsTheOperatorsLevel()
{
    PointerInput input(panelForm->light, PointerInput::Mouse);
    QTest::mouseMove(panelForm->light, QPoint(80, 10));
    input.press(QPoint(80, 10)); // the top of the ring: half way
    QCOMPARE(panelForm->light->level(), 50.0);
    QVERIFY(panelForm->light->testAttribute(Qt::WA_UnderMouse));
    serverForm->light->setLevel(20);
    serverForm->light->setOnLevel(60);
    serverForm->light->setFillColor(QColor(90, 200, 90));
    panel->applyDiff(server->buildDiff(false));
    QCOMPARE(panelForm->light->level(), 50.0);
    QCOMPARE(panelForm->light->onLevel(), 100.0);
    QCOMPARE(panelForm->light->fillColor(), QColor(90, 200, 90));
    input.release(QPoint(80, 10));
    panel->applyDiff(server->buildDiff(true));
    QCOMPARE(panelForm->light->level(), 20.0);
    QCOMPARE(panelForm->light->onLevel(), 60.0);
}

void TestZVUISyncWidgets::clockPickReachesServer()
{
    QWidget* minutes = panelForm->clock->findChildren<QWidget*>().at(1);
    const QPoint centre(minutes->width() / 2, minutes->height() / 2);
    const int reach = qMin(minutes->width(), minutes->height()) / 3;
    PointerInput input(minutes, PointerInput::Touch);
    input.press(centre + QPoint(reach, 0)); // 15 minutes
    input.move(centre + QPoint(0, reach)); // 30
    input.move(centre + QPoint(-reach, 0)); // 45
    input.release(centre + QPoint(-reach, 0));
    QCOMPARE(panelForm->clock->time(), QTime(0, 45));
    QTRY_COMPARE(serverForm->clock->time(), QTime(0, 45));
}

void TestZVUISyncWidgets::thermometerDragReachesServer()
{
    QSignalSpy serverValues(serverForm->thermometer, &ZVKThermometer::valueChanged);
    // 60 × 150: bulb radius 13.3 (q = 4.5), the scale 116.7 long from y 6.7 (50) down (-50).
    PointerInput input(panelForm->thermometer, PointerInput::Mouse);
    input.press(QPoint(30, 100));
    input.move(QPoint(30, 60));
    input.move(QPoint(30, 42)); // 35.3 of 116.7 below the top: 19.7
    input.release(QPoint(30, 42));
    const double value = panelForm->thermometer->value();
    QVERIFY(std::fabs(value - 19.7) < 0.05);
    QTRY_COMPARE(serverForm->thermometer->value(), value);
    QVERIFY(serverValues.count() <= 3);
}

void TestZVUISyncWidgets::secondSetChangesArriveWithoutEcho()
{
    serverForm->light->setBinary(true);
    serverForm->light->setLevel(100);
    serverForm->light->setBackColor(QColor(40, 40, 40));
    serverForm->light->setAngleShift(45);
    serverForm->clock->setTime(QTime(14, 35));
    serverForm->clock->setReadOnly(true);
    serverForm->thermometer->setGradMaximum(120);
    serverForm->thermometer->setValue(45.5);
    serverForm->thermometer->setReadOnly(true);
    const QByteArray diff = server->buildDiff(false);

    QSignalSpy echoes(panel, &ZVUISync::objectEvent);
    QSignalSpy panelLevels(panelForm->light, &ZVKLight::levelChanged);
    panel->applyDiff(diff);
    QVERIFY(panelForm->light->isBinary());
    QVERIFY(panelForm->light->isOn());
    QCOMPARE(panelForm->light->backColor(), QColor(40, 40, 40));
    QCOMPARE(panelForm->light->angleShift(), 45.0);
    QVERIFY(panelLevels.count() >= 1); // the lamp reported its level, into the suppressed echo
    QCOMPARE(panelForm->clock->time(), QTime(14, 35));
    QVERIFY(panelForm->clock->isReadOnly());
    QCOMPARE(panelForm->thermometer->gradMaximum(), 120.0);
    QCOMPARE(panelForm->thermometer->value(), 45.5);
    QVERIFY(panelForm->thermometer->isReadOnly());
    QTest::qWait(250); // two flush intervals, and the animations' ends
    QCOMPARE(echoes.count(), 0);
}

// The tab widget has no row in the tables: it keeps its place in the object list and its hash, but its
// page changes stay on the panel and a diff cannot turn its pages. The widgets on its pages synchronise
// like any other.
void TestZVUISyncWidgets::tabWidgetHoldsItsPlaceOnly()
{
    TabbedForm panelSide, serverSide;
    ZVUISync panelSync, serverSync;
    panelSync.setObjectList(panelSide.objects());
    serverSync.setObjectList(serverSide.objects());
    connect(&panelSync, &ZVUISync::objectEvent, &serverSync, &ZVUISync::receiveObjectEvent);
    QSignalSpy events(&panelSync, &ZVUISync::objectEvent);
    QVERIFY(panelSide.tabs->property("_zvk_hash_").isValid());
    panelSide.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panelSide.window));

    panelSide.tabs->setEmitID(4);
    QSignalSpy announced(panelSide.tabs, &ZVKTabWidget::currentChangedID);
    const QPoint kitchenTab = panelSide.tabs->tabBar()->tabRect(1).center();
    QTest::mouseClick(panelSide.tabs->tabBar(), Qt::LeftButton, {}, kitchenTab);
    QCOMPARE(panelSide.tabs->currentIndex(), 1);
    QVERIFY(QMetaObject::invokeMethod(panelSide.tabs, "setCurrentIndex", Q_ARG(int, 0)));
    QCOMPARE(announced.count(), 1);
    QVERIFY(QMetaObject::invokeMethod(panelSide.tabs, "setCurrentIndex", Q_ARG(int, 1)));
    QTest::qWait(250); // two flush intervals
    QCOMPARE(events.count(), 0);
    QCOMPARE(serverSide.tabs->currentIndex(), 0);

    // The switch on the shown page and the button after the tab widget: the server finds both at the
    // same places.
    QTest::mouseClick(panelSide.toggle, Qt::LeftButton, {}, panelSide.toggle->rect().center());
    QVERIFY(serverSide.toggle->isChecked());
    QSignalSpy serverClicks(serverSide.button, &ZVKButton::clicked);
    QTest::mouseClick(panelSide.button, Qt::LeftButton, {}, panelSide.button->rect().center());
    QCOMPARE(serverClicks.count(), 1);

    // The server's page change makes no diff; a diff that names the tab widget's current index anyway
    // leaves the page alone and still applies the rest.
    serverSync.buildDiff(false); // takes in the replayed tap
    serverSide.tabs->setCurrentIndex(1);
    serverSide.toggle->setChecked(false);
    const QByteArray fromServer = serverSync.buildDiff(false);
    ZVUISync::PropertyDiff diff;
    QDataStream reader(fromServer);
    reader >> diff;
    QCOMPARE(diff.keys(), QList<unsigned int>({panelSync.getObjectHash(panelSide.toggle)}));
    diff.insert(panelSync.getObjectHash(panelSide.tabs),
                {qMakePair(panelSync.stringHash("currentIndex"), QVariant(0))});
    panelSync.applyDiff(ZVUISync::serialize(diff));
    QCOMPARE(panelSide.tabs->currentIndex(), 1);
    QVERIFY(!panelSide.toggle->isChecked());
}

// Plots are only ever set from the server: their history and visible time arrive by diff, and nothing
// they do goes back.
void TestZVUISyncWidgets::plotSettingsArriveFromTheServer()
{
    struct PlotForm {
        PlotForm()
        {
            auto* layout = new QVBoxLayout(&window);
            plot = new ZVKGraphic(&window);
            plot->setObjectName("boiler");
            plot->setVariables({"t1=Boiler", "t2=Return"});
            plain = new Graphic(&window);
            plain->setObjectName("flow");
            layout->addWidget(plot);
            layout->addWidget(plain);
        }
        // What the form loader made; the plots' own buttons and inputs are not part of the form.
        QList<QObject*> objects() { return {plot, plain}; }
        QWidget window;
        ZVKGraphic* plot;
        Graphic* plain;
    } panelSide, serverSide;
    ZVUISync panelSync, serverSync;
    panelSync.setObjectList(panelSide.objects());
    serverSync.setObjectList(serverSide.objects());
    QSignalSpy events(&panelSync, &ZVUISync::objectEvent);

    serverSide.plot->setHistorySize(3600.0);
    serverSide.plot->setMaxVisibleTime(600.0);
    serverSide.plot->setEnabled(false);
    serverSide.plain->setMaxVisibleTime(60.0);
    panelSync.applyDiff(serverSync.buildDiff(false));
    QCOMPARE(panelSide.plot->historySize(), 3600.0);
    QCOMPARE(panelSide.plot->maxVisibleTime(), 600.0);
    QVERIFY(!panelSide.plot->isEnabled());
    QCOMPARE(panelSide.plain->maxVisibleTime(), 60.0);
    // The panel's own plot settings are not the server's business.
    QCOMPARE(panelSide.plot->variables(), QStringList({"t1=Boiler", "t2=Return"}));

    // A reset and points, as the graphics connection brings them, send nothing either.
    panelSide.plot->reset();
    panelSide.plot->addPoint(QPointF(1, 2), 0, false);
    panelSide.plot->graphicDone("t1");
    panelSide.plot->setHistorySize(10.0);
    QTest::qWait(250); // two flush intervals
    QCOMPARE(events.count(), 0);
}

void TestZVUISyncWidgets::enumsTravelAsPlainIntegers()
{
    // Registered, as one queued connection to stateChanged would do: Qt then reads the properties as these
    // types and would stream a name without a value.
    qRegisterMetaType<ZVKButton::State>();
    qRegisterMetaType<ZVKSlider::BarStyle>();
    qRegisterMetaType<ZVKSwitch::SwitchStyle>();
    serverForm->button->setState(ZVKButton::No);
    serverForm->slider->setBarStyle(ZVKSlider::MaxToValue);
    serverForm->toggle->setOrientation(Qt::Vertical);
    serverForm->toggle->setSwitchStyle(ZVKSwitch::Center);

    const QByteArray diff = server->buildDiff(false);
    const ZVUISync::PropertyDiff records = decodeDiff(diff);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.value(objectHashOf(serverForm->button)), properties({{"state", 2}}));
    QCOMPARE(records.value(objectHashOf(serverForm->slider)), properties({{"barStyle", 2}}));
    QCOMPARE(records.value(objectHashOf(serverForm->toggle)), properties({{"orientation", 2}, {"switchStyle", 1}}));
    for (const ZVUISync::PropertyValues& list : records) {
        for (const auto& property : list)
            QCOMPARE(property.second.userType(), int(QMetaType::Int));
    }

    panel->applyDiff(diff);
    QCOMPARE(panelForm->button->state(), ZVKButton::No);
    QCOMPARE(panelForm->slider->barStyle(), ZVKSlider::MaxToValue);
    QCOMPARE(panelForm->toggle->orientation(), Qt::Vertical);
    QCOMPARE(panelForm->toggle->switchStyle(), ZVKSwitch::Center);
}

void TestZVUISyncWidgets::enumValuesOutsideTheirEnum_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("orientation vertical") << "heating"
                                          << "orientation" << QVariant(2) << 2;
    QTest::newRow("orientation by its key") << "heating"
                                            << "orientation" << QVariant("Vertical") << 2;
    QTest::newRow("orientation past the enum") << "heating"
                                               << "orientation" << QVariant(7) << 1;
    QTest::newRow("orientation zero") << "heating"
                                      << "orientation" << QVariant(0) << 1;
    QTest::newRow("switch style centre") << "heating"
                                         << "switchStyle" << QVariant(1) << 1;
    QTest::newRow("switch style unknown") << "heating"
                                          << "switchStyle" << QVariant(5) << 0;
    QTest::newRow("bar style maximum to value") << "dimmer"
                                                << "barStyle" << QVariant(2) << 2;
    QTest::newRow("bar style negative") << "dimmer"
                                        << "barStyle" << QVariant(-1) << 0;
    QTest::newRow("button state no") << "pump"
                                     << "state" << QVariant(2) << 2;
    QTest::newRow("button state past No") << "pump"
                                          << "state" << QVariant(3) << 0;
}

// A diff sets an enumeration only to one of its values; Qt would hand any integer to the setter.
void TestZVUISyncWidgets::enumValuesOutsideTheirEnum()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QObject* target = panelForm->window.findChild<QObject*>(object);
    panel->applyDiff(diffOf({{target, properties({{property.toLatin1().constData(), value}})}}));
    QCOMPARE(target->property(property.toLatin1().constData()).toInt(), expected);
}

using WidgetMaker = std::function<QWidget*(QWidget*)>;
Q_DECLARE_METATYPE(WidgetMaker)

void TestZVUISyncWidgets::valueAndRangeOfOneDiff_data()
{
    QTest::addColumn<WidgetMaker>("make");
    QTest::addColumn<QString>("lowest");
    QTest::addColumn<QString>("highest");
    QTest::addColumn<bool>("raised");
    struct Class {
        const char* name;
        WidgetMaker make;
        const char* lowest; // the properties that bound the value
        const char* highest;
    };
    const QList<Class> classes = {
        {"QSlider", [](QWidget* parent) { return new QSlider(parent); }, "minimum", "maximum"},
        {"QSpinBox", [](QWidget* parent) { return new QSpinBox(parent); }, "minimum", "maximum"},
        {"ZVKSlider", [](QWidget* parent) { return new ZVKSlider(parent); }, "minimum", "maximum"},
        // The thermometer's minimum and maximum colour its column; its scale bounds the value.
        {"ZVKThermometer", [](QWidget* parent) { return new ZVKThermometer(parent); }, "gradMinimum", "gradMaximum"},
        {"SpinSlider", [](QWidget* parent) { return new SpinSlider(parent); }, "minimum", "maximum"},
    };
    for (const Class& c : classes) {
        QTest::newRow(qPrintable(QString("%1: a value above the old maximum").arg(c.name)))
            << c.make << c.lowest << c.highest << true;
        QTest::newRow(qPrintable(QString("%1: a value below the old minimum").arg(c.name)))
            << c.make << c.lowest << c.highest << false;
    }
}

// The server writes an object's properties in the order of its class's row, the value before its range:
// a value that only the new range admits arrives before that range, and is kept all the same.
void TestZVUISyncWidgets::valueAndRangeOfOneDiff()
{
    QFETCH(WidgetMaker, make);
    QFETCH(QString, lowest);
    QFETCH(QString, highest);
    QFETCH(bool, raised);
    const QByteArray low = lowest.toLatin1();
    const QByteArray high = highest.toLatin1();
    QWidget panelWindow;
    QWidget serverWindow;
    QWidget* panelWidget = make(&panelWindow);
    QWidget* serverWidget = make(&serverWindow);
    for (QWidget* widget : {panelWidget, serverWidget}) {
        widget->setObjectName("level");
        widget->setProperty(low.constData(), 0);
        widget->setProperty(high.constData(), 100);
        widget->setProperty("value", 50);
    }
    ZVUISync panelSync;
    ZVUISync serverSync;
    panelSync.setObjectList({panelWidget});
    serverSync.setObjectList({serverWidget});
    QSignalSpy echo(&panelSync, &ZVUISync::objectEvent);

    const QByteArray& bound = raised ? high : low;
    const double newBound = raised ? 200 : -50;
    const double value = raised ? 150 : -20;
    serverWidget->setProperty(bound.constData(), newBound);
    serverWidget->setProperty("value", value);
    QCOMPARE(serverWidget->property("value").toDouble(), value);
    const QByteArray diff = serverSync.buildDiff(false);
    const ZVUISync::PropertyValues sent = decodeDiff(diff).value(objectHashOf(serverWidget));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).first, hashOf("value"));
    QCOMPARE(sent.at(1).first, hashOf(bound.constData()));

    panelSync.applyDiff(diff);
    QCOMPARE(panelWidget->property(bound.constData()).toDouble(), newBound);
    QCOMPARE(panelWidget->property("value").toDouble(), value);
    flush(panelSync);
    QCOMPARE(echo.count(), 0);
}

QTEST_MAIN(TestZVUISyncWidgets)
#include "tst_zvuisync_widgets.moc"
