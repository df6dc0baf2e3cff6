// The form loader on forms written here and on Designer forms this project did not write: which classes it
// makes itself, what it records, how it indexes plots, and that it builds other forms as Qt's loader does.
#include "CheckBundles.h"
#include "FormComparison.h"
#include "FormText.h"
#include "PlainFormLoader.h"
#include "ZVKGraphic.h"
#include "ZVKUiLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDebug>
#include <QDirIterator>
#include <QItemSelection>
#include <QLibraryInfo>
#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Form text for a ZVKGraphic named name, whose variables property lists the given strings in
// order; {"t1", "p"} becomes <string>t1</string><string>p</string>.
QString plot(const QString& name, const QStringList& variables)
{
    QString strings;
    for (const QString& v : variables)
        strings += "<string>" + v + "</string>";
    return item("ZVKGraphic", name, "<property name=\"variables\"><stringlist>" + strings + "</stringlist></property>");
}

// Object names in list order, so a comparison checks both membership and order.
QStringList namesOf(const QList<QObject*>& objects)
{
    QStringList names;
    for (const QObject* o : objects)
        names.append(o->objectName());
    return names;
}

using PlotPlace = QPair<QString, int>;
using PlotMap = QMap<QString, QList<PlotPlace>>;

// The variable map with plots named by their object names.
PlotMap namedMap(const ZVKUiLoader& loader)
{
    // variableMap keys each server variable to its places: a plot object and the entry's position
    // in that plot's variables list. Object names replace the pointers, so expected maps can be
    // written as test data.
    PlotMap named;
    for (auto it = loader.variableMap.cbegin(); it != loader.variableMap.cend(); ++it) {
        for (const auto& place : it.value())
            named[it.key()].append(PlotPlace(place.first->objectName(), place.second));
    }
    return named;
}

// Every Designer form of Qt's installed examples, relative to the examples folder.
QStringList exampleForms()
{
    const QDir examples(QLibraryInfo::location(QLibraryInfo::ExamplesPath));
    QStringList forms;
    // Paths are made relative to the examples folder and sorted, so the data rows have stable
    // names and order.
    QDirIterator it(examples.path(), {"*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        forms << examples.relativeFilePath(it.next());
    forms.sort();
    return forms;
}

// The properties of a form's widgets and actions that name something outside the bundle, which the panel
// leaves out where Qt's builder loads it: a picture given by a file path. By "object.property", with the
// reason.
QMap<QString, QString> namingOutside(const QByteArray& form)
{
    QMap<QString, QString> outside;
    QXmlStreamReader reader(form);
    // Three parallel stacks, one entry per open element, hold the nearest enclosing widget or
    // action name, the property name directly under such an owner (inherited by deeper elements,
    // empty elsewhere) and the element names. Each start pushes onto all three and each end pops
    // all three, so they stay aligned.
    QStringList owners, properties, elements;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            const QString parent = elements.isEmpty() ? QString() : elements.last();
            owners << (name == "widget" || name == "action" ? reader.attributes().value("name").toString()
                                                            : owners.value(owners.size() - 1));
            properties << (name == "property" && (parent == "widget" || parent == "action")
                               ? reader.attributes().value("name").toString()
                               : properties.value(properties.size() - 1));
            elements << name;
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace() && !properties.last().isEmpty()) {
            // Text is checked only under a property of a widget or action; everywhere else the
            // property entry is empty.
            const QString key = owners.last() + "." + properties.last();
            const QString text = reader.text().toString().trimmed();
            const QString& element = elements.last();
            // Picture text starting with ':' is a Qt resource path and is left out, as is "."; for
            // <widget name="logo"><property name="pixmap"><pixmap>logo.png</pixmap> the entry is
            // "logo.pixmap".
            if ((element == "pixmap" || element == "iconset" || element == "normaloff") && !text.startsWith(':')
                && text != ".")
                outside.insert(key, "the form names the picture file " + text);
        } else if (token == QXmlStreamReader::EndElement) {
            owners.removeLast();
            properties.removeLast();
            elements.removeLast();
        }
    }
    return outside;
}

} // namespace

// The aliases let the pair and map types, whose template arguments contain commas, pass through
// the macro and serve as test data columns.
Q_DECLARE_METATYPE(PlotPlace)
Q_DECLARE_METATYPE(PlotMap)

class TestZVKUiLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ownClasses_data();
    void ownClasses();
    void constructorArguments();
    void otherClassesGoToQt_data();
    void otherClassesGoToQt();
    void objectsInCreationOrder();
    void plotIndex_data();
    void plotIndex();
    void nextLoadDescribesOnlyTheNewForm();
    void failedLoad_data();
    void failedLoad();
    void adjustMarksOnce();
    void qmlConfinedToTheBundle_data();
    void qmlConfinedToTheBundle();
    void bundledQmlReadsNoFileAndReachesNoNetwork();
    void designerFormsAsQtBuildsThem_data();
    void designerFormsAsQtBuildsThem();
    void valuesAsQtsBuilderSetsThem_data();
    void valuesAsQtsBuilderSetsThem();

private:
    // A temporary folder removed with the test object; it holds a copy of a bundled QML file
    // placed outside the bundle.
    QTemporaryDir scratch;
};

void TestZVKUiLoader::initTestCase()
{
    // Registers the bundle that supplies qrc:/qml/view.qml and qrc:/qml/reader.qml to the QML
    // tests below.
    QVERIFY(QResource::registerResource(checkBundlePath("qml")));
    // The comparison with Qt's loader needs the unscaled display that main() asks for.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    // Forms of both of Debian's example packages.
    const QStringList forms = exampleForms();
    // The comparison with Qt's builder runs over these installed examples; without them the test
    // stops here and names the package to install.
    QVERIFY2(forms.contains("widgets/tutorials/notepad/notepad.ui"), "install qtbase5-examples");
    QVERIFY2(forms.contains("designer/calculatorform/calculatorform.ui"), "install qttools5-examples");
}

void TestZVKUiLoader::ownClasses_data()
{
    QTest::addColumn<QString>("className");
    // The classes the loader is expected to make itself rather than hand to Qt's loader.
    for (const char* name :
         {"CLineEdit",   "EComboBox",  "EvalSpinBox",  "QPIConfigWidget", "ColorButton",    "SpinSlider",
          "IconedLabel", "QPointEdit", "QRectEdit",    "QIPEdit",         "QTimerWidget",   "Graphic",
          "ZVKButton",   "ZVKSlider",  "ZVKTabWidget", "ZVKClock",        "ZVKThermometer", "ZVKLight",
          "ZVKSwitch",   "ZVKGraphic", "TouchButton",  "TouchButtFrame",  "TouchSlider",    "QQuickWidget"})
        QTest::newRow(name) << QString(name);
}

void TestZVKUiLoader::ownClasses()
{
    QFETCH(QString, className);
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, form(item(className, "made"))));
    QVERIFY(top);
    QWidget* made = top->findChild<QWidget*>("made");
    QVERIFY(made);
    // The exact class must be made, not a base of it.
    QCOMPARE(QString(made->metaObject()->className()), className);
    QCOMPARE(made->parentWidget(), top.get());
    // The loader records the top widget and then the made one, nothing more.
    QCOMPARE(loader.objects, (QList<QObject*>{top.get(), made}));
}

void TestZVKUiLoader::constructorArguments()
{
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(
        loader, form(item("QPIConfigWidget", "config") + item("TouchButtFrame", "frame") + item("QIPEdit", "ip"))));
    QVERIFY(top);
    // Each of the three is checked through a property its construction is expected to set: a tree
    // of sections, a horizontal frame and an empty address.
    QCOMPARE(top->findChild<QWidget*>("config")->property("sectionsAsTree").toBool(), true);
    QCOMPARE(top->findChild<QWidget*>("frame")->property("orientation").value<Qt::Orientation>(), Qt::Horizontal);
    QCOMPARE(top->findChild<QWidget*>("ip")->property("IP").toString(), QString());
}

void TestZVKUiLoader::otherClassesGoToQt_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("madeAs");
    QTest::newRow("Qt's own class") << "QPushButton"
                                    << "QPushButton";
    QTest::newRow("Designer's line") << "Line"
                                     << "QFrame";
    // Table names match only exactly; a change of case or a trailing blank sends the class to Qt's
    // loader, which makes nothing for it.
    QTest::newRow("a table name in lower case") << "zvkswitch" << QString();
    QTest::newRow("a table name in mixed case") << "ZVKswitch" << QString();
    QTest::newRow("a table name with a blank") << "ZVKSwitch " << QString();
    QTest::newRow("a class nobody knows") << "NoSuchWidget" << QString();
}

void TestZVKUiLoader::otherClassesGoToQt()
{
    QFETCH(QString, className);
    QFETCH(QString, madeAs);
    ZVKUiLoader loader;
    // A QLabel after the tested item shows whether building goes on past it.
    std::unique_ptr<QWidget> top(buildForm(loader, form(item(className, "other") + item("QLabel", "after"))));
    QVERIFY(top);
    QWidget* other = top->findChild<QWidget*>("other");
    QCOMPARE(other ? QString(other->metaObject()->className()) : QString(), madeAs);
    // What Qt's loader cannot make is recorded nowhere, and the rest of the form is built.
    QCOMPARE(namesOf(loader.objects),
             madeAs.isEmpty() ? QStringList({"Form", "after"}) : QStringList({"Form", "other", "after"}));
}

void TestZVKUiLoader::objectsInCreationOrder()
{
    // Pages inside containers check that nested widgets are recorded depth first: each widget
    // before its children, and those before the widget's next sibling.
    const QString tabs = item("ZVKTabWidget", "tabs",
                              "<widget class=\"QWidget\" name=\"page1\"><attribute name=\"title\"><string>One</string>"
                              "</attribute><widget class=\"QPushButton\" name=\"button\"/></widget>"
                              "<widget class=\"QWidget\" name=\"page2\"/>");
    const QString stack =
        item("QStackedWidget", "stack",
             "<widget class=\"QWidget\" name=\"first\"/><widget class=\"ZVKSwitch\" name=\"second\"/>");
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(
        buildForm(loader, form(item("QLabel", "label") + tabs + stack + item("QSlider", "slider"))));
    QVERIFY(top);
    QCOMPARE(namesOf(loader.objects),
             QStringList({"Form", "label", "tabs", "page1", "button", "page2", "stack", "first", "second", "slider"}));
    // The pages of both containers are added as pages, not merely as children.
    QCOMPARE(top->findChild<QTabWidget*>("tabs")->count(), 2);
    QCOMPARE(top->findChild<QStackedWidget*>("stack")->count(), 2);
}

void TestZVKUiLoader::plotIndex_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QStringList>("plots");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<PlotMap>("map");

    // Each row gives form elements, the expected plots in order, the distinct variables and the
    // expected map.
    QTest::newRow("no plot") << item("QLabel", "label") << QStringList() << QStringList() << PlotMap();
    // A variable is keyed by the trimmed text before '=': "t1=Boiler" and "t1" both give t1, so t1
    // maps to position 0 of both boiler and hall.
    QTest::newRow("two plots share a variable")
        << plot("boiler", {"t1=Boiler", "p"}) + plot("hall", {"t1"}) + plot("roof", {"wind"})
        << QStringList({"boiler", "hall", "roof"}) << QStringList({"p", "t1", "wind"})
        << PlotMap{{"t1", {{"boiler", 0}, {"hall", 0}}}, {"p", {{"boiler", 1}}}, {"wind", {{"roof", 0}}}};
    // A repeat within one plot becomes a second place at position 2, while the variable list holds
    // the name once.
    QTest::newRow("one plot repeats a name")
        << plot("boiler", {"t1", "p", " t1 = again"}) << QStringList({"boiler"}) << QStringList({"p", "t1"})
        << PlotMap{{"t1", {{"boiler", 0}, {"boiler", 2}}}, {"p", {{"boiler", 1}}}};
    QTest::newRow("a plot without variables")
        << plot("empty", {}) << QStringList({"empty"}) << QStringList() << PlotMap();
    // A plot inside a layout on a tab page is still found.
    QTest::newRow("a plot inside a tab page")
        << item("ZVKTabWidget", "tabs",
                "<widget class=\"QWidget\" name=\"page\"><layout class=\"QVBoxLayout\">" + plot("inner", {"level"})
                    + "</layout></widget>")
        << QStringList({"inner"}) << QStringList({"level"}) << PlotMap{{"level", {{"inner", 0}}}};
}

void TestZVKUiLoader::plotIndex()
{
    QFETCH(QString, elements);
    QFETCH(QStringList, plots);
    QFETCH(QStringList, variables);
    QFETCH(PlotMap, map);
    // A Graphic is a plot's base class, but not a plot of server variables.
    elements.prepend(item("Graphic", "bare"));
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, form(elements)));
    QVERIFY(top);
    QStringList plotNames;
    // graphics holds only the ZVKGraphic plots, in creation order, so bare must be absent.
    for (const ZVKGraphic* g : loader.graphics)
        plotNames.append(g->objectName());
    QCOMPARE(plotNames, plots);
    // The variable list holds each name once, in an order the test does not fix; sorting makes it
    // comparable.
    QStringList distinct = loader.variables;
    distinct.sort();
    QCOMPARE(distinct, variables);
    QCOMPARE(namedMap(loader), map);
}

void TestZVKUiLoader::nextLoadDescribesOnlyTheNewForm()
{
    ZVKUiLoader loader;
    // The first form has two plot variables and a tool button with a stated icon size, both
    // checked after the second load.
    std::unique_ptr<QWidget> first(buildForm(loader,
                                             form(plot("old", {"t1", "t2"})
                                                  + item("QToolButton", "tool",
                                                         "<property name=\"iconSize\">"
                                                         "<size><width>16</width><height>16"
                                                         "</height></size></property>"))));
    QVERIFY(first);
    std::unique_ptr<QWidget> second(buildForm(loader, form(plot("new", {"t3"}) + item("QLabel", "label"))));
    QVERIFY(second);
    // Every record now describes the second form alone.
    QCOMPARE(namesOf(loader.objects), QStringList({"Form", "new", "label"}));
    QCOMPARE(loader.graphics.size(), 1);
    QCOMPARE(loader.graphics.first()->objectName(), QString("new"));
    QCOMPARE(loader.variables, QStringList({"t3"}));
    QCOMPARE(loader.variableMap.keys(), QStringList({"t3"}));
    // The first form's widgets are left as they were.
    QCOMPARE(first->findChild<QToolButton*>("tool")->iconSize(), QSize(16, 16));
    QCOMPARE(first->findChild<ZVKGraphic*>("old")->variableNames(), QStringList({"t1", "t2"}));
}

void TestZVKUiLoader::failedLoad_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("ZVK\x01\x02 not a form");
    QTest::newRow("cut short") << form(plot("late", {"t9"})).left(120);
    // The top widget's class must be one the loader or Qt can make; neither an unknown class nor a
    // table name in the wrong case qualifies.
    QTest::newRow("a top-level class nobody makes")
        << form(plot("late", {"t9"}))
               .replace("class=\"QWidget\" name=\"Form\"", "class=\"NoSuchWidget\" name=\"Form\"");
    QTest::newRow("a top-level class in the wrong case")
        << form(plot("late", {"t9"}))
               .replace("class=\"QWidget\" name=\"Form\"", "class=\"zvktabwidget\" name=\"Form\"");
}

void TestZVKUiLoader::failedLoad()
{
    QFETCH(QByteArray, text);
    ZVKUiLoader loader;
    // A successful build fills the records first, so the checks below show that a failed load
    // clears them rather than keeping the last form's.
    std::unique_ptr<QWidget> previous(buildForm(loader, form(plot("plot", {"t1"}))));
    QVERIFY(previous);
    QCOMPARE(buildForm(loader, text), nullptr);
    QVERIFY(loader.objects.isEmpty());
    QVERIFY(loader.graphics.isEmpty());
    QVERIFY(loader.variableMap.isEmpty());
}

void TestZVKUiLoader::adjustMarksOnce()
{
    ZVKUiLoader loader;
    // adjust takes a null widget without failing.
    loader.adjust(nullptr);
    QWidget w;
    QVERIFY(!w.property("__adjusted__").isValid());
    loader.adjust(&w);
    QCOMPARE(w.property("__adjusted__"), QVariant(true));
    // A second call leaves the mark as it is and adds no other dynamic property.
    loader.adjust(&w);
    QCOMPARE(w.property("__adjusted__"), QVariant(true));
    QCOMPARE(w.dynamicPropertyNames(), QList<QByteArray>({"__adjusted__"}));
}

void TestZVKUiLoader::qmlConfinedToTheBundle_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("loads");
    // A copy of the bundled view in the scratch folder, so the same QML can be offered through a
    // file URL.
    const QString local = scratch.filePath("view.qml");
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(local);
    QVERIFY(QFile::copy(":/qml/view.qml", local));
    QTest::newRow("from the bundle") << "qrc:/qml/view.qml" << true;
    QTest::newRow("the same file outside the bundle") << QUrl::fromLocalFile(local).toString() << false;
    // A loopback URL, so the row depends on no outside host.
    QTest::newRow("over the network") << "http://127.0.0.1:9/view.qml" << false;
}

void TestZVKUiLoader::qmlConfinedToTheBundle()
{
    QFETCH(QString, source);
    QFETCH(bool, loads);
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(
        buildForm(loader,
                  form(item("QQuickWidget", "view",
                            "<property name=\"source\"><url><string>" + source + "</string></url></property>"))));
    QVERIFY(top);
    auto* view = top->findChild<QQuickWidget*>("view");
    // Loading can finish later, so the test waits until the view leaves Loading before judging its
    // status.
    QTRY_VERIFY(view->status() != QQuickWidget::Loading);
    QCOMPARE(view->status() == QQuickWidget::Ready, loads);
    // A refused source leaves no root object; an accepted one has one.
    QCOMPARE(view->rootObject() != nullptr, loads);
}

void TestZVKUiLoader::bundledQmlReadsNoFileAndReachesNoNetwork()
{
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader,
                                           form(item("QQuickWidget", "view",
                                                     "<property name=\"source\"><url><string>qrc:/qml/reader.qml"
                                                     "</string></url></property>"))));
    QVERIFY(top);
    auto* view = top->findChild<QQuickWidget*>("view");
    // A bundled source is ready at once, without waiting.
    QCOMPARE(view->status(), QQuickWidget::Ready);
    QObject* reader = view->rootObject();
    // The bundled reader sets done once its attempts finish; it must then hold no text, and both
    // statuses must be 0.
    QTRY_VERIFY(reader->property("done").toBool());
    QCOMPARE(reader->property("text").toString(), QString());
    QCOMPARE(reader->property("fileStatus").toInt(), 0);
    QCOMPARE(reader->property("networkStatus").toInt(), 0);
}

void TestZVKUiLoader::designerFormsAsQtBuildsThem_data()
{
    QTest::addColumn<QString>("path");
    // One row per installed example form, named by its relative path.
    for (const QString& form : exampleForms())
        QTest::newRow(qPrintable(form)) << form;
}

void TestZVKUiLoader::designerFormsAsQtBuildsThem()
{
    QFETCH(QString, path);
    QFile file(QLibraryInfo::location(QLibraryInfo::ExamplesPath) + "/" + path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Both find a picture named without a folder where the form lies, so that Qt's builder loads it.
    const QDir folder = QFileInfo(file).dir();
    ZVKUiLoader loader;
    // Both loaders resolve relative paths against the form's own folder.
    loader.setWorkingDirectory(folder);
    QUiLoader plain;
    plain.setWorkingDirectory(folder);
    std::unique_ptr<QWidget> mine(buildForm(loader, text));
    std::unique_ptr<QWidget> qts(buildForm(plain, text));
    QVERIFY(qts);
    // Qt's build must succeed first; only then does a refusal by the panel's loader count as a
    // failure.
    QVERIFY2(mine, "the form is refused");

    TreeComparison comparison;
    // Classes that Qt's loader offers but this loader does not are handed to the comparison, which
    // then reports their widgets in pluginMade and their parents in pluginParents.
    for (const QString& className : plain.availableWidgets()) {
        if (!loader.availableWidgets().contains(className))
            comparison.pluginClasses.insert(className);
    }
    comparison.compare(mine.get(), qts.get());
    for (const QString& made : qAsConst(comparison.pluginMade))
        qInfo().noquote() << made << "is missing: its class is made only by a Designer plugin";
    // Any difference in the widget tree itself fails at once; each difference in values must find
    // a reason below.
    QCOMPARE(comparison.structure, QStringList());
    // A difference of an inner object goes with one of its owner's properties.
    const QMap<QString, QString> outside = namingOutside(text);
    QStringList unexplained;
    for (const Difference& difference : qAsConst(comparison.values)) {
        const QString key = difference.object + "." + difference.property;
        // Reasons are tried in turn, and a later one replaces an earlier; an inner object falls
        // back to its owner's reason only when none of its own applies.
        QString reason = outside.value(key);
        // Its links are still followed, by the panel, which refuses those that leave the bundle.
        if (difference.property == "openLinks" && difference.detail.contains(":QTextBrowser.openLinks:"))
            reason = "the panel follows a text browser's links itself";
        if (comparison.pluginParents.contains(difference.object) && difference.computed && !difference.inner)
            reason = "it is computed, also from a child that only a Designer plugin makes";
        if (isFormExtentBound(difference, mine.get()))
            reason = "the form asks its window for no more than a few screens";
        // For an inner object named logo, an outside entry such as "logo.pixmap" supplies the
        // reason.
        for (auto it = outside.cbegin(); difference.inner && reason.isEmpty() && it != outside.cend(); ++it) {
            if (it.key().startsWith(difference.object + "."))
                reason = it.value() + " for its owner";
        }
        // Explained differences are only logged; unexplained ones fail the test together, one per
        // line.
        if (reason.isEmpty())
            unexplained << difference.detail;
        else
            qInfo().noquote() << difference.detail << "differs:" << reason;
    }
    QVERIFY2(unexplained.isEmpty(), qPrintable(unexplained.join('\n')));
    // Every widget of the form is recorded, once.
    QList<QObject*> widgets = {mine.get()};
    for (QWidget* w : mine->findChildren<QWidget*>())
        widgets.append(w);
    // Each recorded object must be the top widget or one of its widget descendants, and must
    // appear in the record once.
    for (QObject* o : loader.objects) {
        QCOMPARE(widgets.count(o), 1);
        QCOMPARE(loader.objects.count(o), 1);
    }
}

using StatedValues = QList<QPair<QString, QVariant>>;
Q_DECLARE_METATYPE(StatedValues)

void TestZVKUiLoader::valuesAsQtsBuilderSetsThem_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<StatedValues>("values");
    // Each class's values in the order of its properties, which is the order Designer writes them in.
    const QList<QPair<QString, StatedValues>> cases = {
        {"ZVKSlider", {{"minimum", -0.5}, {"maximum", 0.8}, {"value", 0.3}, {"precision", 0.1}}},
        {"ZVKThermometer", {{"value", 85.0}, {"gradMinimum", 0.0}, {"gradMaximum", 120.0}}},
        {"ZVKThermometer", {{"value", 64.5}, {"minimum", -10.0}, {"maximum", 70.0}}},
        {"ZVKLight", {{"level", 150.0}, {"highLevel", 200.0}}},
        {"QSlider", {{"minimum", -20}, {"maximum", 200}, {"value", 150}}},
        {"QSpinBox", {{"minimum", -50}, {"maximum", 500}, {"value", 300}}},
        {"QDoubleSpinBox", {{"decimals", 3}, {"minimum", -1.0}, {"maximum", 1000.0}, {"value", 0.125}}},
        {"QPushButton", {{"checkable", true}, {"checked", true}}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const auto& value : c.second)
            names << value.first;
        // Each case is added in its stated order and then reversed, as in "QSlider minimum maximum
        // value" and "QSlider value maximum minimum", so a value given before its range, such as
        // value 150 ahead of maximum 200, is checked too.
        QTest::addRow("%s %s", qPrintable(c.first), qPrintable(names.join(' '))) << c.first << c.second;
        StatedValues reversed;
        for (const auto& value : c.second)
            reversed.prepend(value);
        std::reverse(names.begin(), names.end());
        QTest::addRow("%s %s", qPrintable(c.first), qPrintable(names.join(' '))) << c.first << reversed;
    }
}

void TestZVKUiLoader::valuesAsQtsBuilderSetsThem()
{
    QFETCH(QString, className);
    QFETCH(StatedValues, values);
    QString properties;
    for (const auto& value : values) {
        // The XML element follows the variant's type: double, bool, otherwise number; {"value",
        // 0.125} becomes <property name="value"><double>0.125</double></property>.
        const QString element = value.second.userType() == QMetaType::Double ? "double"
            : value.second.userType() == QMetaType::Bool                     ? "bool"
                                                                             : "number";
        properties +=
            QString("<property name=\"%1\"><%2>%3</%2></property>").arg(value.first, element, value.second.toString());
    }
    const QByteArray text = form(item(className, "widget", properties));
    ZVKUiLoader loader;
    // PlainFormLoader builds the reference widget; any property difference between the two builds
    // fails the test, with all differences listed.
    PlainFormLoader reference;
    std::unique_ptr<QWidget> mine(buildForm(loader, text));
    std::unique_ptr<QWidget> qts(buildForm(reference, text));
    QVERIFY(mine && qts);
    const QStringList differences = differencesFromQtsBuild(mine.get(), qts.get());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
}

int main(int argc, char** argv)
{
    // An unscaled display unless the caller gives another.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    // QML views render without OpenGL on the test screen.
    qputenv("QT_QUICK_BACKEND", "software");
    // The environment is set before QApplication exists, because the application reads these
    // settings when it starts; that is why the file has its own main.
    QApplication app(argc, argv);
    TestZVKUiLoader test;
    // Sets the source path that QFINDTESTDATA searches, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_zvkuiloader.moc"
