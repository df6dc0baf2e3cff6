// The synchroniser driving the add-on layer's widgets: two copies of one form, a panel side edited by real
// input and a server side, joined by object events one way and property diffs the other.
#include "CLineEdit.h"
#include "ColorButton.h"
#include "EComboBox.h"
#include "EvalSpinBox.h"
#include "Graphic.h"
#include "IconedLabel.h"
#include "QIPEdit.h"
#include "QPIConfigWidget.h"
#include "QPointEdit.h"
#include "QRectEdit.h"
#include "SpinSlider.h"
#include "SyncPair.h"
#include "TouchButtFrame.h"
#include "TouchButton.h"
#include "TouchSlider.h"
#include "ZVUISync.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

struct Form {
    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        line = static_cast<CLineEdit*>(add(new CLineEdit, "name"));
        spinSlider = static_cast<SpinSlider*>(add(new SpinSlider, "setpoint"));
        label = static_cast<IconedLabel*>(add(new IconedLabel, "state"));
        graphic = static_cast<Graphic*>(add(new Graphic, "trend"));
        combo = static_cast<EComboBox*>(add(new EComboBox, "mode"));
        combo->addItems({"Auto", "Manual"});
        eval = static_cast<EvalSpinBox*>(add(new EvalSpinBox, "offset"));
        add(new QPIConfigWidget(nullptr, nullptr, true), "config");
        color = static_cast<ColorButton*>(add(new ColorButton, "colour"));
        add(new QPointEdit, "point");
        add(new QRectEdit, "area");
        ip = static_cast<QIPEdit*>(add(new QIPEdit(nullptr, QString()), "address"));
        touchButton = static_cast<TouchButton*>(add(new TouchButton("Go"), "go"));
        add(new TouchButtFrame(nullptr, Qt::Horizontal), "speeds");
        touchSlider = static_cast<TouchSlider*>(add(new TouchSlider, "level"));
        window.resize(500, 900);
    }
    // The form's objects in creation order, as the form loader reports them.
    QList<QObject*> objects() { return window.findChildren<QObject*>(); }

    QWidget window;
    CLineEdit* line;
    SpinSlider* spinSlider;
    IconedLabel* label;
    Graphic* graphic;
    EComboBox* combo;
    EvalSpinBox* eval;
    ColorButton* color;
    QIPEdit* ip;
    TouchButton* touchButton;
    TouchSlider* touchSlider;
};

} // namespace

class TestDodSync : public QObject, private SyncPair<Form> {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyTabledPropertyExists();
    void lineEditTypingAndClearingReachServer();
    void spinSliderValueIsCoalesced();
    void serverChangesArriveWithoutEcho();
    void untabledClassesAreLeftAlone();
};

namespace {
QStringList warnings;
void collectWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    warnings.append(text);
}
} // namespace

void TestDodSync::init()
{
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    makePair();
    qInstallMessageHandler(previous);
    QVERIFY(showPanelForm());
}

void TestDodSync::cleanup()
{
    deletePair();
}

void TestDodSync::everyTabledPropertyExists()
{
    // The snapshot warns about every property of a row that the class lacks, and Qt about every signal of a
    // row it cannot connect.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(panel->makeObjectProperties(panelForm->line).second.size(), 3);
    QCOMPARE(panel->makeObjectProperties(panelForm->label).second.size(), 3);
    QCOMPARE(panel->makeObjectProperties(panelForm->spinSlider).second.size(), 5);
    QCOMPARE(panel->makeObjectProperties(panelForm->graphic).second.size(), 3);
    // Classes without a row have no synchronised properties.
    QCOMPARE(panel->makeObjectProperties(panelForm->eval).second.size(), 0);
    QCOMPARE(panel->makeObjectProperties(panelForm->touchSlider).second.size(), 0);
}

void TestDodSync::lineEditTypingAndClearingReachServer()
{
    QSignalSpy events(panel, &ZVUISync::objectEvent);
    QTest::keyClicks(panelForm->line, "Hall 2");
    QCOMPARE(serverForm->line->text(), QString("Hall 2"));
    QTest::keyClick(panelForm->line, Qt::Key_Return);
    // Per key: textChanged and textEdited; then returnPressed and editingFinished.
    QCOMPARE(events.count(), 6 * 2 + 2);

    panelForm->line->findChild<QAction*>("clearAction")->trigger();
    QCOMPARE(serverForm->line->text(), QString());
}

void TestDodSync::spinSliderValueIsCoalesced()
{
    QSignalSpy serverValues(serverForm->spinSlider, &SpinSlider::valueChanged);
    QDoubleSpinBox* spin = panelForm->spinSlider->findChild<QDoubleSpinBox*>();
    spin->setFocus();
    // Three steps up within one flush interval reach the server as the last value, once.
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(panelForm->spinSlider->value(), 3.0);
    QCOMPARE(serverValues.count(), 0);
    QTRY_COMPARE(serverForm->spinSlider->value(), 3.0);
    QCOMPARE(serverValues.count(), 1);

    // A drag on the slider goes the same way.
    auto* slider = panelForm->spinSlider->findChild<TouchSlider*>();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
    QCOMPARE(panelForm->spinSlider->value(), 100.0);
    QTRY_COMPARE(serverForm->spinSlider->value(), 100.0);
}

void TestDodSync::serverChangesArriveWithoutEcho()
{
    serverForm->line->setText("Boiler");
    serverForm->line->setStyleSheet("color: red");
    serverForm->label->setText("Running");
    serverForm->label->setEnabled(false);
    serverForm->spinSlider->setMaximum(250);
    serverForm->spinSlider->setValue(80);
    serverForm->spinSlider->setSingleStep(5);
    serverForm->graphic->setHistorySize(600);
    serverForm->graphic->setMaxVisibleTime(60);
    const QByteArray diff = server->buildDiff(false);

    QSignalSpy echoes(panel, &ZVUISync::objectEvent);
    panel->applyDiff(diff);
    QCOMPARE(panelForm->line->text(), QString("Boiler"));
    QCOMPARE(panelForm->line->styleSheet(), QString("color: red"));
    QCOMPARE(panelForm->label->text(), QString("Running"));
    QVERIFY(!panelForm->label->isEnabled());
    QCOMPARE(panelForm->spinSlider->maximum(), 250.0);
    QCOMPARE(panelForm->spinSlider->value(), 80.0);
    QCOMPARE(panelForm->spinSlider->singleStep(), 5.0);
    QCOMPARE(panelForm->graphic->historySize(), 600.0);
    QCOMPARE(panelForm->graphic->maxVisibleTime(), 60.0);
    // A diff sets a record's properties in the order of the class's row, value before maximum; a value
    // above the old maximum therefore needs the maximum to have arrived first.
    serverForm->spinSlider->setValue(220);
    panel->applyDiff(server->buildDiff(false));
    QCOMPARE(panelForm->spinSlider->value(), 220.0);
    // Not even at the next flush.
    QTest::qWait(250);
    QCOMPARE(echoes.count(), 0);
}

void TestDodSync::untabledClassesAreLeftAlone()
{
    // The synchroniser knows classes by their exact names: these have no row, so operator input on them
    // sends nothing and the server's changes to them are not in its diffs.
    QSignalSpy events(panel, &ZVUISync::objectEvent);
    panelForm->combo->setCurrentIndex(1);
    panelForm->eval->setValue(7);
    panelForm->color->setColor(Qt::red);
    panelForm->ip->setIP("10.0.0.1");
    QTest::mouseClick(panelForm->touchButton, Qt::LeftButton);
    QTest::mouseClick(panelForm->touchSlider, Qt::LeftButton, {}, panelForm->touchSlider->rect().center());
    QTest::qWait(250);
    QCOMPARE(events.count(), 0);

    serverForm->eval->setValue(3);
    serverForm->combo->setCurrentIndex(1);
    serverForm->touchSlider->setValue(40);
    const QByteArray diff = server->buildDiff(false);
    QDataStream in(diff);
    ZVUISync::PropertyDiff records;
    in >> records;
    QVERIFY(records.isEmpty());
}

QTEST_MAIN(TestDodSync)
#include "tst_dod_sync.moc"
