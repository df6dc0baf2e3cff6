// The sample form as the operator sees it on the form page: built from its bundle with every class the
// loader makes itself, Qt's own widgets, tab and stacked widgets and a QML view, its plots indexed. With
// ZV_SHOT_DIR set, each of its pages is written there as a PNG, named after the page and the display scale.
#include "ShotFile.h"
#include "ShownWidget.h"
#include "TempFiles.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"
#include "ZVMainWindow.h"
#include "ZV_rcc_check.h"

#include <QAbstractButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResource>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

namespace {

// Whether an image shows more than one colour: something was drawn.
bool hasContent(const QImage& image)
{
    // Compares every third pixel across and down with the top-left one, so a mark narrower than
    // three pixels can be missed; an image of zero size gives false.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

class TestFormFaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyClassBuilt();
    void picturesFromTheBundle();
    void plotsIndexed();
    void pages_data();
    void pages();
    void cleanupTestCase();

private:
    // Made and shown in initTestCase and deleted in cleanupTestCase; form and objects are filled
    // only by the formLoaded handler.
    ZVMainWindow* window = nullptr;
    QWidget* form = nullptr;
    QObjectList objects;
};

void TestFormFaces::initTestCase()
{
    qRegisterMetaType<QObjectList>("QObjectList");
    const QByteArray bundle = readFile(ZV_SAMPLE_FORM_RCC);
    QVERIFY(checkRccBundle(bundle));
    window = new ZVMainWindow;
    QVERIFY(shownAt(*window, {800, 480}));
    // Connected before the bundle and UI go in; QVERIFY(form) follows receivedUI with no event
    // loop between, so formLoaded has to arrive during that call.
    connect(window, &ZVMainWindow::formLoaded, this, [this](QObject* f, QObjectList ol) {
        form = qobject_cast<QWidget*>(f);
        objects = ol;
    });
    // The bundle is handed over before the UI description that is built from it.
    window->receivedRCC(bundle);
    window->receivedUI(readFile(ZV_SAMPLE_FORM_UI));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QString("SampleForm"));
}

void TestFormFaces::cleanupTestCase()
{
    delete window;
}

void TestFormFaces::everyClassBuilt()
{
    // Collects class names from the meta-objects; the first list is the loader's own classes plus
    // QQuickWidget, the second Qt's stock widgets, and each must appear at least once.
    QSet<QString> classes;
    for (const QObject* o : objects)
        classes.insert(o->metaObject()->className());
    for (const char* name :
         {"CLineEdit",   "EComboBox",  "EvalSpinBox",  "QPIConfigWidget", "ColorButton",    "SpinSlider",
          "IconedLabel", "QPointEdit", "QRectEdit",    "QIPEdit",         "QTimerWidget",   "Graphic",
          "ZVKButton",   "ZVKSlider",  "ZVKTabWidget", "ZVKClock",        "ZVKThermometer", "ZVKLight",
          "ZVKSwitch",   "ZVKGraphic", "TouchButton",  "TouchButtFrame",  "TouchSlider",    "QQuickWidget"})
        QVERIFY2(classes.contains(name), name);
    for (const char* name : {"QLabel", "QComboBox", "QCheckBox", "QPushButton", "QSpinBox", "QLineEdit", "QSlider",
                             "QTabWidget", "QStackedWidget"})
        QVERIFY2(classes.contains(name), name);

    auto* view = form->findChild<QQuickWidget*>("quickFlow");
    QVERIFY(view);
    // Polls until the QML view reports Ready, since it may not be ready straight after loading.
    QTRY_COMPARE(view->status(), QQuickWidget::Ready);
    QVERIFY(view->rootObject());
    auto* caption = view->rootObject()->findChild<QObject*>("caption");
    QVERIFY(caption);
    QCOMPARE(caption->property("text").toString(), QString("Hall A supply air"));
}

void TestFormFaces::picturesFromTheBundle()
{
    for (const char* name : {"buttonStart", "touchFan", "buttonFlush"}) {
        auto* button = form->findChild<QAbstractButton*>(name);
        QVERIFY2(button, name);
        QVERIFY2(!button->icon().pixmap(32, 32).isNull(), name);
    }
    QVERIFY(!form->findChild<QWidget*>("labelHeading")->property("icon").value<QIcon>().pixmap(24, 24).isNull());
}

void TestFormFaces::plotsIndexed()
{
    const ZVKUiLoader* loader = window->formLoader();
    // Sorted, because only the set of variables is asserted here, not their order.
    QStringList variables = loader->variables;
    variables.sort();
    QCOMPARE(variables, QStringList({"p_total", "t_boiler", "t_hall"}));
    auto* temperatures = form->findChild<ZVKGraphic*>("plotTemperatures");
    auto* power = form->findChild<ZVKGraphic*>("plotPower");
    QCOMPARE(loader->graphics, QList<ZVKGraphic*>({temperatures, power}));
    using Place = QPair<ZVKGraphic*, int>;
    // Each variable maps to every graphic plotting it, with its index there; for example, t_boiler
    // is curve 0 of plotTemperatures and curve 1 of plotPower.
    QCOMPARE(loader->variableMap.value("t_boiler"), QList<Place>({{temperatures, 0}, {power, 1}}));
    QCOMPARE(loader->variableMap.value("t_hall"), QList<Place>({{temperatures, 1}}));
    QCOMPARE(loader->variableMap.value("p_total"), QList<Place>({{power, 0}}));
}

void TestFormFaces::pages_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("stackPage");
    // A row gives a tabsMain index and a stackSettings page; the stack is set on every row, back
    // to page 0 outside the settings rows.
    QTest::newRow("lights") << 0 << 0;
    QTest::newRow("climate") << 1 << 0;
    QTest::newRow("plots") << 2 << 0;
    QTest::newRow("settings") << 3 << 0;
    QTest::newRow("settings, configuration") << 3 << 1;
    QTest::newRow("settings, local plot") << 3 << 2;
    QTest::newRow("view") << 4 << 0;
}

void TestFormFaces::pages()
{
    QFETCH(int, tab);
    QFETCH(int, stackPage);
    auto* tabs = form->findChild<QTabWidget*>("tabsMain");
    tabs->setCurrentIndex(tab);
    form->findChild<QStackedWidget*>("stackSettings")->setCurrentIndex(stackPage);
    QTest::qWait(400); // the widgets' own animations settle
    // The file name comes from the data tag with ", " replaced, so "settings, local plot" becomes
    // "form_settings_local plot".
    const QString name = QString("form_%1").arg(QString(QTest::currentDataTag()).replace(", ", "_"));
    saveShot(window->grab(), name);

    // The form fills the form page, and the page's widgets lie inside the window.
    QCOMPARE(form->parentWidget()->size(), window->size());
    QCOMPARE(form->size(), window->size());
    const QRect windowRect = window->rect();
    // Only visible widgets are mapped into window coordinates, because hidden ones need no room.
    for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        QVERIFY2(windowRect.contains(inWindow), qPrintable(w->objectName() + " lies outside the window"));
    }
    // On the view tab, the QML view must actually draw something, not only be placed.
    if (tab == 4) {
        auto* view = form->findChild<QQuickWidget*>("quickFlow");
        QVERIFY(hasContent(view->grabFramebuffer()));
    }
}

int main(int argc, char** argv)
{
    // QML views render without OpenGL on the test screen.
    qputenv("QT_QUICK_BACKEND", "software");
    // Set before the QApplication exists, since application attributes like this are read when it
    // is constructed.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    TestFormFaces test;
    // Records this source's folder so that QFINDTESTDATA can resolve paths relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form_faces.moc"
