// What a server's form may make the form loader do: a form past the bounds is refused before it is read, no
// Designer plugin is ever loaded, building and showing a form reads no file of the panel's and names no
// address outside the interface's bundle, and enumeration values that the enumeration lacks are left out.
#include "FileOpenWatch.h"
#include "FormText.h"
#include "TempFiles.h"
#include "ZVKUiLoader.h"
#include "ZV_form_guard.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// The libraries of "designer" folders that are mapped into the process.
QStringList mappedDesignerLibraries()
{
    // Each file-backed line of the process's memory map ends with the file's path, starting at its
    // first slash.
    QFile maps("/proc/self/maps");
    QStringList libraries;
    if (!maps.open(QIODevice::ReadOnly))
        return {"(no /proc/self/maps)"};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        // A library is mapped in several segments, so each path is listed only once.
        if (path >= 0 && line.contains("/designer/") && !libraries.contains(line.mid(path)))
            libraries << line.mid(path);
    }
    return libraries;
}

// A picture of Qt's own resources, which stands for one of the interface's bundle.
const char* const bundlePicture = ":/qt-project.org/styles/commonstyle/images/file-16.png";

// Every widget built this way is named "x", the name the tests look up with findChild.
QString withProperty(const QString& className, const QString& property)
{
    return item(className, "x", property);
}

} // namespace

class TestHostileForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boundsBeforeTheFormIsRead_data();
    void boundsBeforeTheFormIsRead();
    void noDesignerPlugin();
    void enumerationValuesTheEnumerationLacks_data();
    void enumerationValuesTheEnumerationLacks();
    void nothingOutsideTheBundleIsRead_data();
    void nothingOutsideTheBundleIsRead();
    void bundleReferencesStay_data();
    void bundleReferencesStay();
    void leftOutPropertiesWhateverTheyHold();
    // Last: Qt's own loader maps the plugin into the process for good.
    void plainLoaderLoadsThePlugin();

private:
    // Files of the panel's that no form may read.
    QTemporaryDir panelFiles;
};

void TestHostileForms::initTestCase()
{
    // Puts the probe plugin where Qt's loader searches; noDesignerPlugin checks that ZVKUiLoader
    // still neither changes these paths nor offers the plugin, and plainLoaderLoadsThePlugin shows
    // that Qt's loader does find it.
    QCoreApplication::addLibraryPath(ZV_PROBE_PLUGINS);
    QVERIFY(panelFiles.isValid());
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The panel's picture, page and style sheet that the rows of nothingOutsideTheBundleIsRead
    // reference and must never open.
    QVERIFY(red.save(panelFiles.filePath("red.png")));
    QVERIFY(writeFile(panelFiles.filePath("page.html"), "<p>the panel's page</p>"));
    QVERIFY(writeFile(panelFiles.filePath("page.css"), "p { color: red }"));
    // The Qt resource picture must load, or bundleReferencesStay would fail for a reason of its
    // own.
    QVERIFY(!QPixmap(bundlePicture).isNull());
}

void TestHostileForms::boundsBeforeTheFormIsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("built");
    // The root element and the innermost label come with the nested widgets.
    QTest::newRow("30,000 widgets deep") << nestedForm(30000) << false;
    QTest::newRow("10,000 widgets deep in layouts") << nestedForm(10000, true) << false;
    // n nested widgets plus the root and the label make n + 2 levels, so maxFormDepth - 2 reaches
    // the bound exactly and maxFormDepth - 1 passes it by one.
    QTest::newRow("elements nested to the bound") << nestedForm(maxFormDepth - 2) << true;
    QTest::newRow("one element deeper") << nestedForm(maxFormDepth - 1) << false;
    QTest::newRow("100,000 labels side by side") << siblingForm(100000) << false;
    // maxFormWidgets - 1 buttons are built and maxFormWidgets are not, so this row sits exactly at
    // the bound.
    QTest::newRow("widgets to the bound") << siblingForm(maxFormWidgets - 1, "QPushButton") << true;
    QTest::newRow("one widget more") << siblingForm(maxFormWidgets, "QPushButton") << false;
    // Each property holds a number element, two elements per property, so maxFormElements / 2
    // properties reach maxFormElements elements before the form's own are counted.
    QTest::newRow("properties past the bound of elements") << form(withProperty(
        "QLabel", QString("<property name=\"indent\"><number>1</number></property>").repeated(maxFormElements / 2)))
                                                           << false;
}

void TestHostileForms::boundsBeforeTheFormIsRead()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, built);
    ZVKUiLoader loader;
    // The unique_ptr owns the top widget, which is null when the form is refused.
    std::unique_ptr<QWidget> top(buildForm(loader, text));
    QCOMPARE(top != nullptr, built);
    // A form refused makes nothing at all.
    QCOMPARE(loader.objects.isEmpty(), !built);
}

void TestHostileForms::noDesignerPlugin()
{
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    ZVKUiLoader loader;
    // Constructing the loader leaves Qt's plugin search paths as they were.
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
    QVERIFY(!loader.availableWidgets().contains("ProbePluginWidget"));
    // A web view's plugin installed with Designer, the probe's, and the probe's declared as a label.
    std::unique_ptr<QWidget> top(buildForm(
        loader, form(item("QWebView", "web") + item("ProbePluginWidget", "probe") + item("QLabel", "after"))));
    QVERIFY(top);
    // Classes the loader does not make are left out, while the label after them is still built.
    QVERIFY(!top->findChild<QWidget*>("web"));
    QVERIFY(!top->findChild<QWidget*>("probe"));
    QVERIFY(top->findChild<QWidget*>("after"));
    QByteArray declared = form(item("ProbePluginWidget", "probe"));
    // The custom widget declaration names QLabel as its base, so the probe's class is made from
    // that base instead of from the plugin.
    declared.replace("</ui>",
                     "<customwidgets><customwidget><class>ProbePluginWidget</class><extends>QLabel</extends>"
                     "</customwidget></customwidgets></ui>");
    top.reset(buildForm(loader, declared));
    QVERIFY(top);
    QCOMPARE(top->findChild<QWidget*>("probe")->metaObject()->className(), "QLabel");
    // No Designer library has been mapped even after all of these forms; this holds only because
    // plainLoaderLoadsThePlugin runs later.
    QCOMPARE(mappedDesignerLibraries(), QStringList());
}

void TestHostileForms::enumerationValuesTheEnumerationLacks_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    // Invalid: the value a widget of the class has without the property.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("switch orientation named Sideways") << "ZVKSwitch"
                                                       << "orientation"
                                                       << "<enum>Qt::Sideways</enum>" << QVariant();
    // 7 is not a value of the orientation enumeration.
    QTest::newRow("switch orientation 7") << "ZVKSwitch"
                                          << "orientation"
                                          << "<number>7</number>" << QVariant();
    // A truth value in place of an enumeration is left out as well.
    QTest::newRow("switch orientation given as a truth value") << "ZVKSwitch"
                                                               << "orientation"
                                                               << "<bool>true</bool>" << QVariant();
    QTest::newRow("button animation curve") << "ZVKButton"
                                            << "animationCurve"
                                            << "<enum>QEasingCurve::Wobble</enum>" << QVariant();
    QTest::newRow("spin slider orientation") << "SpinSlider"
                                             << "orientation"
                                             << "<enum>Diagonal</enum>" << QVariant();
    QTest::newRow("touch button frame orientation") << "TouchButtFrame"
                                                    << "orientation"
                                                    << "<enum>Qt::Sideways</enum>" << QVariant();
    QTest::newRow("slider bar style") << "ZVKSlider"
                                      << "barStyle"
                                      << "<enum>ZVKSlider::Striped</enum>" << QVariant();
    // One unknown flag drops the whole set: the expected value is the label's default alignment,
    // not AlignLeft on its own.
    QTest::newRow("Qt's label alignment with an unknown flag")
        << "QLabel"
        << "alignment"
        << "<set>Qt::AlignLeft|Qt::AlignSideways</set>" << QVariant();
    QTest::newRow("switch orientation Qt::Vertical") << "ZVKSwitch"
                                                     << "orientation"
                                                     << "<enum>Qt::Vertical</enum>" << QVariant(int(Qt::Vertical));
    // 2 is the value of Qt::Vertical, so a plain number is accepted when the enumeration has it.
    QTest::newRow("switch orientation 2") << "ZVKSwitch"
                                          << "orientation"
                                          << "<number>2</number>" << QVariant(int(Qt::Vertical));
    QTest::newRow("Qt's label alignment")
        << "QLabel"
        << "alignment"
        << "<set>Qt::AlignRight|Qt::AlignBottom</set>" << QVariant(int(Qt::AlignRight | Qt::AlignBottom));
}

void TestHostileForms::enumerationValuesTheEnumerationLacks()
{
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QVariant, expected);
    ZVKUiLoader loader;
    // The same class without the property gives the default that a left-out value must leave in
    // place.
    std::unique_ptr<QWidget> plain(buildForm(loader, form(withProperty(className, QString()))));
    std::unique_ptr<QWidget> top(buildForm(
        loader, form(withProperty(className, QString("<property name=\"%1\">%2</property>").arg(property, value)))));
    QVERIFY(plain && top);
    const QByteArray name = property.toLatin1();
    const int loaded = top->findChild<QWidget*>("x")->property(name).toInt();
    // Both sides are compared as integers, whether the row gives an explicit value or relies on
    // the default.
    QCOMPARE(loaded, expected.isValid() ? expected.toInt() : plain->findChild<QWidget*>("x")->property(name).toInt());
}

void TestHostileForms::nothingOutsideTheBundleIsRead_data()
{
    QTest::addColumn<QString>("elements");
    // Where the reference lies after the form is built, and what must not be in it.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("reference");
    const QString files = panelFiles.path();
    // The elements and the reference are taken by value, so replacing %1 with the panel folder's
    // path changes this row's copies only.
    auto row = [&](const char* name, QString elements, const QString& property, QString reference) {
        QTest::newRow(name) << elements.replace("%1", files) << property << reference.replace("%1", files);
    };
    row("a label's picture", withProperty("QLabel", "<property name=\"pixmap\"><pixmap>%1/red.png</pixmap></property>"),
        "pixmap", "%1");
    row("a button's icon",
        withProperty("QPushButton",
                     "<property name=\"icon\"><iconset><normaloff>%1/red.png</normaloff></iconset>"
                     "</property>"),
        "icon", "%1");
    row("an icon written the older way",
        withProperty("QPushButton", "<property name=\"icon\"><iconset>%1/red.png</iconset></property>"), "icon", "%1");
    row("a style sheet's picture",
        withProperty("QLabel",
                     "<property name=\"styleSheet\"><string>QLabel { background-image: url(%1/red.png) }"
                     "</string></property>"),
        "styleSheet", "%1");
    row("a style sheet setting a label's text",
        withProperty("QLabel",
                     "<property name=\"styleSheet\"><string>QLabel { qproperty-text: "
                     "\"&lt;img src='%1/red.png'&gt;\" }</string></property>"),
        "text", "%1");
    row("a label's rich text",
        withProperty("QLabel",
                     "<property name=\"text\"><string>&lt;b&gt;hot&lt;/b&gt; &lt;img src=\"%1/red.png\"&gt;"
                     "</string></property>"),
        "text", "%1");
    // A device path instead of the panel's folder; the text must no longer name it.
    row("a label's rich text reading a device",
        withProperty("QLabel", "<property name=\"text\"><string>&lt;img src=\"/dev/zero\"&gt;</string></property>"),
        "text", "/dev/zero");
    row("a label's Markdown",
        withProperty("QLabel",
                     "<property name=\"text\"><string>![red](%1/red.png)</string></property>"
                     "<property name=\"textFormat\"><enum>Qt::MarkdownText</enum></property>"),
        "text", "%1");
    // The link stays, but a click on it opens nothing: the label does not hand it to the desktop.
    row("a label's link",
        withProperty("QLabel",
                     "<property name=\"text\"><string>&lt;a href=\"file://%1/page.html\"&gt;page&lt;/a&gt;"
                     "</string></property><property name=\"openExternalLinks\"><bool>true</bool></property>"),
        "openExternalLinks", "true");
    row("a tool tip",
        withProperty("QPushButton",
                     "<property name=\"toolTip\"><string>&lt;img src=\"%1/red.png\"&gt;</string></property>"),
        "toolTip", "%1");
    row("a text view's background",
        withProperty("QTextEdit",
                     "<property name=\"html\"><string>&lt;body background=\"%1/red.png\"&gt;x"
                     "&lt;/body&gt;</string></property>"),
        "html", "%1");
    row("a text view's style sheet",
        withProperty("QTextEdit",
                     "<property name=\"html\"><string>&lt;head&gt;&lt;link rel=\"stylesheet\" "
                     "type=\"text/css\" href=\"%1/page.css\"/&gt;&lt;/head&gt;x</string></property>"),
        "html", "%1");
    row("a text browser's page",
        withProperty("QTextBrowser",
                     "<property name=\"source\"><url><string>file://%1/page.html</string></url>"
                     "</property>"),
        "source", "%1");
}

void TestHostileForms::nothingOutsideTheBundleIsRead()
{
    QFETCH(QString, elements);
    QFETCH(QString, property);
    QFETCH(QString, reference);
    // Records every file opened in the panel folder from here on.
    FileOpenWatch watch(panelFiles.path());
    QVERIFY(watch.isWatching());
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, form(elements)));
    QVERIFY(top);
    // Laid out and painted, so that whatever a widget loads only once shown is loaded.
    top->resize(400, 300);
    // grab lays out and paints the form, so pictures that widgets load only when painted are
    // requested too.
    top->grab();
    // No file of the panel's was opened at any stage.
    QCOMPARE(watch.opened(), QStringList());
    const QVariant value = top->findChild<QWidget*>("x")->property(property.toLatin1().constData());
    // Pictures and icons must come out empty; any other property must no longer contain the
    // reference.
    if (value.userType() == QMetaType::QPixmap)
        QVERIFY(value.value<QPixmap>().isNull());
    else if (value.userType() == QMetaType::QIcon)
        QVERIFY(value.value<QIcon>().isNull());
    else
        QVERIFY2(!value.toString().contains(reference), qPrintable(value.toString()));
}

void TestHostileForms::bundleReferencesStay_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("property");
    auto row = [&](const char* name, const QString& elements, const QString& property) {
        // arg fills %1 with the resource path; for the text browser "qrc" in front of ":/…" makes
        // a qrc: URL.
        QTest::newRow(name) << elements.arg(bundlePicture) << property;
    };
    row("a label's picture", withProperty("QLabel", "<property name=\"pixmap\"><pixmap>%1</pixmap></property>"),
        "pixmap");
    row("a button's icon",
        withProperty("QPushButton", "<property name=\"icon\"><iconset><normaloff>%1</normaloff></iconset></property>"),
        "icon");
    row("a style sheet's picture",
        withProperty("QLabel",
                     "<property name=\"styleSheet\"><string>QLabel { background-image: url(%1) }"
                     "</string></property>"),
        "styleSheet");
    row("a label's rich text",
        withProperty("QLabel",
                     "<property name=\"text\"><string>&lt;b&gt;hot&lt;/b&gt; &lt;img src=\"%1\"&gt;"
                     "</string></property>"),
        "text");
    row("a text browser's page",
        withProperty("QTextBrowser", "<property name=\"source\"><url><string>qrc%1</string></url></property>"),
        "source");
}

void TestHostileForms::bundleReferencesStay()
{
    QFETCH(QString, elements);
    QFETCH(QString, property);
    ZVKUiLoader loader;
    QUiLoader plain;
    std::unique_ptr<QWidget> top(buildForm(loader, form(elements)));
    // The same form built by Qt's own loader gives the value the guard must leave unchanged.
    std::unique_ptr<QWidget> qts(buildForm(plain, form(elements)));
    QVERIFY(top && qts);
    const QByteArray name = property.toLatin1();
    const QVariant value = top->findChild<QWidget*>("x")->property(name);
    const QVariant qtsValue = qts->findChild<QWidget*>("x")->property(name);
    // Pictures and icons are only checked to have loaded, since two separately built pixmaps are
    // not compared for equality here.
    if (value.userType() == QMetaType::QPixmap)
        QVERIFY(!value.value<QPixmap>().isNull());
    else if (value.userType() == QMetaType::QIcon)
        QVERIFY(!value.value<QIcon>().isNull());
    else
        QCOMPARE(value, qtsValue);
}

void TestHostileForms::leftOutPropertiesWhateverTheyHold()
{
    // The first picture's property holds elements of its own (which Qt's reader refuses): what follows is
    // still checked for what it names.
    const QByteArray text =
        form(withProperty("QLabel",
                          "<property name=\"pixmap\"><pixmap>/first.png</pixmap><property name=\"a\"/>"
                          "<widget class=\"QLabel\" name=\"b\"/></property>")
             + item("QLabel", "y", "<property name=\"pixmap\"><pixmap>/second.png</pixmap></property>"));
    // The guard is called directly, with every class resolved to QLabel, so the text it returns
    // can be inspected before any loader reads it.
    const GuardedForm guarded = guardForm(text, [](const QString&) { return &QLabel::staticMetaObject; });
    QVERIFY(!guarded.text.isEmpty());
    // Neither path survives, even though the first property's nested elements come before the
    // second label's path.
    QVERIFY(!guarded.text.contains("/first.png"));
    QVERIFY(!guarded.text.contains("/second.png"));
    // The second label itself is kept; only its picture reference is removed.
    QVERIFY(guarded.text.contains("name=\"y\""));
}

void TestHostileForms::plainLoaderLoadsThePlugin()
{
    // The probe is a plugin that Qt's loader finds, makes and maps.
    QUiLoader plain;
    // Qt's loader does offer the probe from the library path added in initTestCase.
    QVERIFY(plain.availableWidgets().contains("ProbePluginWidget"));
    std::unique_ptr<QWidget> top(buildForm(plain, form(item("ProbePluginWidget", "probe"))));
    QVERIFY(top && top->findChild<QWidget*>("probe"));
    QCOMPARE(top->findChild<QWidget*>("probe")->metaObject()->className(), "ProbePluginWidget");
    // The plugin's library is now mapped into the process.
    QVERIFY(mappedDesignerLibraries().join(' ').contains("zv_probe_designer_plugin"));
}

int main(int argc, char** argv)
{
    // Widgets are built and painted, so a QApplication is needed rather than a core application.
    QApplication app(argc, argv);
    TestHostileForms test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostile_forms.moc"
