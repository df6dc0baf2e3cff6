// The synchroniser driving the library's own widgets: two copies of one form, a panel side and a
// server side, joined by object events one way and property diffs the other.
#include "ZVKButton.h"
#include "ZVKSlider.h"
#include "ZVKSwitch.h"
#include "ZVUISync.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Each test builds two of these with the same widgets, names and order, one for the panel side and
// one for the server side.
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
        layout->addWidget(button);
        layout->addWidget(slider);
        layout->addWidget(toggle);
        // Gives the layout room so each widget gets a non-empty rect, whose centre the mouse
        // clicks aim at.
        window.resize(400, 300);
    }
    // The form's objects in creation order, as the form loader reports them.
    QList<QObject*> objects() { return window.findChildren<QObject*>(); }

    QWidget window;
    ZVKButton* button;
    ZVKSlider* slider;
    ZVKSwitch* toggle;
};

} // namespace

// QtTest runs init before each test slot and cleanup after it, so every test starts from two
// untouched forms and two fresh synchronisers.
class TestZVUISyncWidgets : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void switchTapReachesServer();
    void sliderStepReachesServerAsDouble();
    void buttonClickIsReplayed();
    void serverChangesArriveWithoutEcho();

private:
    Form* panelForm = nullptr;
    Form* serverForm = nullptr;
    ZVUISync* panel = nullptr;
    ZVUISync* server = nullptr;
};

void TestZVUISyncWidgets::init()
{
    panelForm = new Form;
    serverForm = new Form;
    panel = new ZVUISync;
    server = new ZVUISync;
    panel->setObjectList(panelForm->objects());
    server->setObjectList(serverForm->objects());
    // Events go one way only, from panel to server; nothing here carries the server's changes
    // back, so the last test hands the server's diff to the panel itself.
    connect(panel, &ZVUISync::objectEvent, server, &ZVUISync::receiveObjectEvent);
    panelForm->window.show();
    // Only the panel form is shown, because only its widgets receive mouse clicks; the server form
    // stays hidden.
    QVERIFY(QTest::qWaitForWindowExposed(&panelForm->window));
}

void TestZVUISyncWidgets::cleanup()
{
    // The synchronisers are deleted before the forms whose objects they were handed.
    delete panel;
    delete server;
    delete panelForm;
    delete serverForm;
}

void TestZVUISyncWidgets::switchTapReachesServer()
{
    QTest::mouseClick(panelForm->toggle, Qt::LeftButton, {}, panelForm->toggle->rect().center());
    QVERIFY(panelForm->toggle->isChecked());
    // Checked without waiting: both objects live in one thread, so the connection made in init
    // delivers the event directly, within the click.
    QVERIFY(serverForm->toggle->isChecked());
}

void TestZVUISyncWidgets::sliderStepReachesServerAsDouble()
{
    // Both sides get the same range and step; three increments of 0.5 from the start give 3 × 0.5
    // = 1.5 on the panel.
    panelForm->slider->setMaximum(10.0);
    serverForm->slider->setMaximum(10.0);
    panelForm->slider->setPrecision(0.5);
    serverForm->slider->setPrecision(0.5);
    // Counts the server slider's int-typed valueChanged, so the count below shows that the three
    // steps reached the server as one update.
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
    // A single click on the panel must replay both the press and the click on the server button,
    // each exactly once.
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

    // The spy starts after the diff is built and before it is applied, so it counts only events
    // that applying raises on the panel.
    QSignalSpy echoes(panel, &ZVUISync::objectEvent);
    panel->applyDiff(diff);
    QCOMPARE(panelForm->button->state(), ZVKButton::Yes);
    QCOMPARE(panelForm->button->text(), QString("Running"));
    QCOMPARE(panelForm->slider->maximum(), 250.0);
    QVERIFY(panelForm->toggle->isChecked());
    QCOMPARE(panelForm->toggle->switchStyle(), ZVKSwitch::Center);
    QTest::qWait(250); // two flush intervals
    // Zero means that taking the server's properties onto the panel sent nothing back towards the
    // server.
    QCOMPARE(echoes.count(), 0);
}

QTEST_MAIN(TestZVUISyncWidgets)
#include "tst_zvuisync_widgets.moc"
