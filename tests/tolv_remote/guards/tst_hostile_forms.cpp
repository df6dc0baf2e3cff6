// What a server's form may make the form loader do: a form past the bounds is refused before it is read, no
// Designer plugin is ever loaded, building and showing a form reads no file of the panel's and names no
// address outside the interface's bundle, and enumeration values that the enumeration lacks are left out.
#include "FileOpenWatch.h"
#include "FormText.h"
#include "PlainFormLoader.h"
#include "ShownForm.h"
#include "TempFiles.h"
#include "ZVKUiLoader.h"
#include "ZV_form_guard.h"

#include <QApplication>
#include <QDir>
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
    // Reads the kernel's memory map of this process, where each line of a mapped file ends with
    // its path, and keeps each path that runs through a designer folder; the path is taken from
    // the first slash on the line.
    QFile maps("/proc/self/maps");
    QStringList libraries;
    // If the map cannot be read, the list holds one marker entry instead of being empty, so a
    // comparison with an empty list fails rather than passing by default.
    if (!maps.open(QIODevice::ReadOnly))
        return {"(no /proc/self/maps)"};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        // A library is mapped in several segments, each on its own line, so a path is added only
        // once.
        if (path >= 0 && line.contains("/designer/") && !libraries.contains(line.mid(path)))
            libraries << line.mid(path);
    }
    return libraries;
}

// A picture of Qt's own resources, which stands for one of the interface's bundle.
const char* const bundlePicture = ":/qt-project.org/styles/commonstyle/images/file-16.png";

// Wraps one property element in a widget of the given class named x; the tests find that widget by
// the name x after building.
QString withProperty(const QString& className, const QString& property)
{
    return item(className, "x", property);
}

// Each way of writing a text that Qt's builder hands a property as that text (or, for an address
// property, as that address): the raw text is escaped here.
QString spelled(const QString& spelling, const QString& raw)
{
    // The escaped text is what the XML reader turns back into the raw text; only the CDATA
    // spelling inserts the raw text, since a CDATA section is taken as written.
    const QString text = raw.toHtmlEscaped();
    if (spelling == "string")
        return "<string>" + text + "</string>";
    if (spelling == "untranslated string")
        return "<string notr=\"true\">" + text + "</string>";
    if (spelling == "character data")
        return "<string><![CDATA[" + raw + "]]></string>";
    if (spelling == "byte string")
        return "<cstring>" + text + "</cstring>";
    if (spelling == "one-item string list")
        return "<stringlist><string>" + text + "</string></stringlist>";
    if (spelling == "address")
        return "<url><string>" + text + "</string></url>";
    if (spelling == "after a harmless value")
        return "<string>harmless</string><cstring>" + text + "</cstring>";
    // An unknown spelling gives an empty string, which would put an empty value element into the
    // form.
    return QString();
}

// Each of these seven spellings is crossed with every place and payload in
// spellingsOpenNothing_data and used by the wizard rows.
const char* const spellings[] = {
    "string",  "untranslated string",   "character data", "byte string", "one-item string list",
    "address", "after a harmless value"};

const char* const siblingText = "still here";

// A form that holds the elements beside a plain label, with actions and properties of its top-level
// widget where the elements ask for them.
QByteArray withSibling(const QString& elements, const QString& topProperties = QString(),
                       const QString& actions = QString())
{
    // The sibling label comes after the elements, so finding it built and showing its text shows
    // that the form was not refused or cut short at the hostile value.
    QByteArray text = form(elements
                           + item("QLabel", "sibling",
                                  QString("<property name=\"text\"><string>%1</string></property>").arg(siblingText)));
    // Top-level properties and actions are spliced in right after the opening tag of the widget
    // named Form, which is where form() is expected to put the top-level widget; with both empty
    // the text is unchanged.
    text.replace("name=\"Form\">", QString("name=\"Form\">%1%2").arg(topProperties, actions).toUtf8());
    return text;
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
    void spellingsOpenNothing_data();
    void spellingsOpenNothing();
    void spellingsOpenNothingBeforeQtsOwnLoader_data() { spellingsOpenNothing_data(); }
    void spellingsOpenNothingBeforeQtsOwnLoader();
    void unguardedBuildsOpenTheMarkers_data();
    void unguardedBuildsOpenTheMarkers();
    void valueElementsTheBuilderDoesNotTake_data();
    void valueElementsTheBuilderDoesNotTake();
    void customWidgetDeclarations_data();
    void customWidgetDeclarations();
    // Last: Qt's own loader maps the plugin into the process for good.
    void plainLoaderLoadsThePlugin();

private:
    // Whether building the form, showing it and its tips opens any of the panel's files; whether the
    // sibling label still shows its text.
    void checkOpensNothing(const QByteArray& text, bool guardAlone);
    // Files of the panel's that no form may read. They are also the working folder, where Qt's builder
    // and rich text look for a picture or page named without a folder.
    QTemporaryDir panelFiles;
    // An icon theme of one icon, as the system's icon themes hold them.
    QTemporaryDir themes;
};

void TestHostileForms::initTestCase()
{
    // The probe's plugin folder is added so that Qt's own loader can find the probe, as
    // plainLoaderLoadsThePlugin needs, while the guarded loader must not.
    QCoreApplication::addLibraryPath(ZV_PROBE_PLUGINS);
    QVERIFY(panelFiles.isValid());
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The red picture, page and style sheet are the markers: any form that makes Qt open one of
    // them shows up on the file watch.
    QVERIFY(red.save(panelFiles.filePath("red.png")));
    QVERIFY(writeFile(panelFiles.filePath("page.html"), "<p>the panel's page</p>"));
    QVERIFY(writeFile(panelFiles.filePath("page.css"), "p { color: red }"));
    // The bundle picture must load from Qt's resources, or the rows that compare it with Qt's
    // loader would compare two null pictures.
    QVERIFY(!QPixmap(bundlePicture).isNull());
    // With the working folder set to the panel's files, a name like red.png without a folder would
    // resolve to the marker picture.
    QVERIFY(QDir::setCurrent(panelFiles.path()));
    QVERIFY(themes.isValid());
    QVERIFY(QDir().mkpath(themes.filePath("zvtest/16x16")));
    // The index declares one folder of 16-pixel icons, so QIcon::fromTheme finds document-open
    // there.
    QVERIFY(writeFile(themes.filePath("zvtest/index.theme"),
                      "[Icon Theme]\nName=zvtest\nDirectories=16x16\n\n[16x16]\nSize=16\n"));
    // The theme's icon is the bundle picture, so a theme icon loads without touching the panel's
    // files.
    QVERIFY(QImage(bundlePicture).save(themes.filePath("zvtest/16x16/document-open.png")));
    // Only this folder is searched for themes, so icons do not depend on the system's themes.
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("zvtest");
}

void TestHostileForms::boundsBeforeTheFormIsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("built");
    // The root element and the innermost label come with the nested widgets.
    QTest::newRow("30,000 widgets deep") << nestedForm(30000) << false;
    // Layouts between the widgets add to the depth as well, so this is refused like the row above.
    QTest::newRow("10,000 widgets deep in layouts") << nestedForm(10000, true) << false;
    // With the root and the innermost label added, maxFormDepth − 2 nested widgets reach exactly
    // maxFormDepth elements and are built; one more is refused.
    QTest::newRow("elements nested to the bound") << nestedForm(maxFormDepth - 2) << true;
    QTest::newRow("one element deeper") << nestedForm(maxFormDepth - 1) << false;
    QTest::newRow("100,000 labels side by side") << siblingForm(100000) << false;
    // With the top-level widget added, maxFormWidgets − 1 buttons come to exactly maxFormWidgets
    // widgets; maxFormWidgets buttons are one too many.
    QTest::newRow("widgets to the bound") << siblingForm(maxFormWidgets - 1, "QPushButton") << true;
    QTest::newRow("one widget more") << siblingForm(maxFormWidgets, "QPushButton") << false;
    // Each property counts two elements, itself and its number, so maxFormElements / 2 of them
    // already reach the bound before the widget and root are counted.
    QTest::newRow("properties past the bound of elements") << form(withProperty(
        "QLabel", QString("<property name=\"indent\"><number>1</number></property>").repeated(maxFormElements / 2)))
                                                           << false;
}

void TestHostileForms::boundsBeforeTheFormIsRead()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, built);
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, text));
    // A form within the bounds must build, one past them must give no widget.
    QCOMPARE(top != nullptr, built);
    // A form refused makes nothing at all.
    QCOMPARE(loader.objects.isEmpty(), !built);
}

void TestHostileForms::noDesignerPlugin()
{
    // Taken before the loader is made, to show that making it adds no plugin folder.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    ZVKUiLoader loader;
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
    // The probe plugin is on a library path, yet the guarded loader does not list it among the
    // classes it can make.
    QVERIFY(!loader.availableWidgets().contains("ProbePluginWidget"));
    // A web view's plugin installed with Designer, the probe's, and the probe's declared as a label.
    std::unique_ptr<QWidget> top(buildForm(
        loader, form(item("QWebView", "web") + item("ProbePluginWidget", "probe") + item("QLabel", "after"))));
    QVERIFY(top);
    // Classes that only a plugin would provide are left out of the form, while the widget after
    // them is still made.
    QVERIFY(!top->findChild<QWidget*>("web"));
    QVERIFY(!top->findChild<QWidget*>("probe"));
    QVERIFY(top->findChild<QWidget*>("after"));
    // Declared as extending QLabel, the plugin's class name is only a label to the guarded loader.
    QByteArray declared = form(item("ProbePluginWidget", "probe"));
    declared.replace("</ui>",
                     "<customwidgets><customwidget><class>ProbePluginWidget</class><extends>QLabel</extends>"
                     "</customwidget></customwidgets></ui>");
    top.reset(buildForm(loader, declared));
    QVERIFY(top);
    QCOMPARE(top->findChild<QWidget*>("probe")->metaObject()->className(), "QLabel");
    // No library of a designer folder is mapped at this point; this check holds only because the
    // slot that runs Qt's own loader comes last.
    QCOMPARE(mappedDesignerLibraries(), QStringList());
}

void TestHostileForms::enumerationValuesTheEnumerationLacks_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    // Invalid: the value a widget of the class has without the property.
    QTest::addColumn<QVariant>("expected");
    // Values that are not in the property's enumeration, numbers outside it and values of another
    // type each expect an invalid QVariant, meaning the property keeps its default.
    QTest::newRow("switch orientation named Sideways") << "ZVKSwitch"
                                                       << "orientation"
                                                       << "<enum>Qt::Sideways</enum>" << QVariant();
    QTest::newRow("switch orientation 7") << "ZVKSwitch"
                                          << "orientation"
                                          << "<number>7</number>" << QVariant();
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
    QTest::newRow("Qt's label alignment with an unknown flag")
        << "QLabel"
        << "alignment"
        << "<set>Qt::AlignLeft|Qt::AlignSideways</set>" << QVariant();
    // Valid values, by name or by number, are expected to come through as their integer value.
    QTest::newRow("switch orientation Qt::Vertical") << "ZVKSwitch"
                                                     << "orientation"
                                                     << "<enum>Qt::Vertical</enum>" << QVariant(int(Qt::Vertical));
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
    // Built without the property, to learn the default that a left-out value must leave behind.
    std::unique_ptr<QWidget> plain(buildForm(loader, form(withProperty(className, QString()))));
    std::unique_ptr<QWidget> top(buildForm(
        loader, form(withProperty(className, QString("<property name=\"%1\">%2</property>").arg(property, value)))));
    QVERIFY(plain && top);
    const QByteArray name = property.toLatin1();
    const int loaded = top->findChild<QWidget*>("x")->property(name).toInt();
    // An invalid expectation compares with the default widget's value; otherwise the loaded value
    // must equal the expected integer.
    QCOMPARE(loaded, expected.isValid() ? expected.toInt() : plain->findChild<QWidget*>("x")->property(name).toInt());
}

void TestHostileForms::nothingOutsideTheBundleIsRead_data()
{
    QTest::addColumn<QString>("elements");
    // Where the reference lies after the form is built, and what must not be in it.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("reference");
    const QString files = panelFiles.path();
    // Replaces %1 with the panel folder in both the elements and the reference, so the check looks
    // for the real path in what the widget holds.
    auto row = [&](const char* name, QString elements, const QString& property, QString reference) {
        QTest::newRow(name) << elements.replace("%1", files) << property << reference.replace("%1", files);
    };
    // For pixmap and icon rows the reference is unused, since the check wants the picture or icon
    // to be null.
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
    // A device path is refused as well, not only files in the panel folder.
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
    // Tips are rich text too, and reading them would load the picture when the tip is shown.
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
    // The file address of the page must not remain as the browser's source.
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
    // Any open of a file inside the panel folder during the build and paint is recorded.
    FileOpenWatch watch(panelFiles.path());
    QVERIFY(watch.isWatching());
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, form(elements)));
    QVERIFY(top);
    // Laid out and painted, so that whatever a widget loads only once shown is loaded.
    top->resize(400, 300);
    // grab() renders the widget, which loads pictures that rich text and style sheets ask for only
    // when painted.
    top->grab();
    // Nothing in the panel folder may have been opened, whatever the property still holds.
    QCOMPARE(watch.opened(), QStringList());
    const QVariant value = top->findChild<QWidget*>("x")->property(property.toLatin1().constData());
    // A picture or icon must come out null; for a text the panel path, or the device path, must be
    // gone from it; for the link row, openExternalLinks must not read true.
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
    // Each row's elements get the bundle picture's path in place of %1.
    auto row = [&](const char* name, const QString& elements, const QString& property) {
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
    // A qrc address of a resource is allowed, both as an address and as a plain string.
    row("a text browser's page",
        withProperty("QTextBrowser", "<property name=\"source\"><url><string>qrc%1</string></url></property>"),
        "source");
    row("a text browser's page given as a string",
        withProperty("QTextBrowser", "<property name=\"source\"><string>qrc%1</string></property>"), "source");
    // Designer writes a dot as the fallback picture of a theme icon; the dot must not be resolved
    // against the working folder but the theme icon kept.
    row("a theme icon as Designer writes it",
        withProperty("QPushButton",
                     "<property name=\"icon\"><iconset theme=\"document-open\"><normaloff>.</normaloff>."
                     "</iconset></property>"),
        "icon");
    // A theme name the theme lacks falls back to the pictures, which here are the bundle's and so
    // are kept.
    row("a theme icon with a picture of the bundle",
        withProperty("QPushButton",
                     "<property name=\"icon\"><iconset theme=\"no-such-icon\"><normaloff>%1</normaloff>%1"
                     "</iconset></property>"),
        "icon");
    // Empty pictures and icons must come out as Qt's loader makes them, not refused.
    row("an empty picture", withProperty("QLabel", "<property name=\"pixmap\"><pixmap></pixmap></property>"), "pixmap");
    row("an empty icon", withProperty("QPushButton", "<property name=\"icon\"><iconset/></property>"), "icon");
    row("a label's rich text as a byte string",
        withProperty("QLabel", "<property name=\"text\"><cstring>&lt;b&gt;hot&lt;/b&gt;</cstring></property>"), "text");
    row("a label's plain text as a string list",
        withProperty("QLabel", "<property name=\"text\"><stringlist><string>hot</string></stringlist></property>"),
        "text");
}

// Each value must come out exactly as Qt's own loader builds it from the same form, so the guard
// removes nothing that lies inside the bundle.
void TestHostileForms::bundleReferencesStay()
{
    QFETCH(QString, elements);
    QFETCH(QString, property);
    ZVKUiLoader loader;
    QUiLoader plain;
    std::unique_ptr<QWidget> top(buildForm(loader, form(elements)));
    std::unique_ptr<QWidget> qts(buildForm(plain, form(elements)));
    QVERIFY(top && qts);
    const QByteArray name = property.toLatin1();
    const QVariant value = top->findChild<QWidget*>("x")->property(name);
    const QVariant qtsValue = qts->findChild<QWidget*>("x")->property(name);
    if (value.userType() == QMetaType::QPixmap) {
        // Pictures are compared by their images, since two pixmaps loaded separately are different
        // objects.
        QCOMPARE(value.value<QPixmap>().toImage(), qtsValue.value<QPixmap>().toImage());
    } else if (value.userType() == QMetaType::QIcon) {
        const QIcon icon = value.value<QIcon>(), qtsIcon = qtsValue.value<QIcon>();
        QCOMPARE(icon.isNull(), qtsIcon.isNull());
        QCOMPARE(icon.name(), qtsIcon.name());
        // Icons are compared by null state, theme name and their 16-pixel rendering.
        QCOMPARE(icon.pixmap(16).toImage(), qtsIcon.pixmap(16).toImage());
    } else {
        QCOMPARE(value, qtsValue);
    }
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
    // Every class resolves to QLabel's meta-object, so the guard judges the pixmap properties by a
    // label's property types alone.
    const GuardedForm guarded = guardForm(text, [](const QString&) { return &QLabel::staticMetaObject; });
    QVERIFY(!guarded.text.isEmpty());
    // The guard must still produce text and drop both pictures, although the first property is
    // malformed and the second follows it.
    QVERIFY(!guarded.text.contains("/first.png"));
    QVERIFY(!guarded.text.contains("/second.png"));
    QVERIFY(guarded.text.contains("name=\"y\""));
}

void TestHostileForms::spellingsOpenNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString files = panelFiles.path();
    // One rich text naming the marker in each way: a linked style sheet, a background, an absolute
    // path, a file address and a bare name resolved against the working folder.
    const QString richText = QString("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1/page.css\"/>"
                                     "</head><body background=\"%1/red.png\"><img src=\"%1/red.png\">"
                                     "<img src=\"file://%1/red.png\"><img src=\"red.png\">hot</body></html>")
                                 .arg(files);
    // Markdown pictures in the same three forms.
    const QString markdown = QString("![a](%1/red.png) ![b](file://%1/red.png) ![c](red.png)").arg(files);
    // A style sheet naming the marker with a path, a file address and a bare name.
    const QString sheet = QString("* { background-image: url(%1/red.png); border-image: url(file://%1/red.png) 0 0 0 "
                                  "0 stretch stretch; image: url(red.png) }")
                              .arg(files);
    // A page named by file address, by absolute path and by bare name.
    const QStringList addresses = {"file://" + files + "/page.html", files + "/page.html", "page.html"};
    // Where a text goes: the elements, with %V standing for the property's value element.
    struct Place {
        // The row name's first part.
        const char* name;
        // The form's elements, with %V for the value element.
        QString elements;
        // Each payload becomes its own row.
        QStringList payloads;
        // Properties of the top-level widget, and actions.
        QString top, actions;
    };
    // %V is left in the text for the row loop to fill in.
    auto property = [](const char* name) { return QString("<property name=\"%1\">%V</property>").arg(name); };
    auto widget = [&](const char* className, const char* name) { return item(className, "x", property(name)); };
    // The value goes in an attribute of a tab page, beside a plain title.
    auto tab = [&](const char* className, const char* name) {
        return item(className, "x",
                    QString("<widget class=\"QWidget\" name=\"page\"><attribute name=\"%1\">%V</attribute>"
                            "<attribute name=\"title\"><string>page</string></attribute></widget>")
                        .arg(name));
    };
    // The value is set on both the tree's column header and one item.
    auto tree = [&](const char* name) {
        return item("QTreeWidget", "x",
                    QString("<column><property name=\"%1\">%V</property></column><item><property name=\"text\">"
                            "<string>row</string></property><property name=\"%1\">%V</property></item>")
                        .arg(name));
    };
    // The tool bar only refers to the action; the action itself goes among the top-level widget's
    // actions.
    const QString toolBar = item("QToolBar", "x", "<addaction name=\"act\"/>");
    auto action = [&](const char* name) { return QString("<action name=\"act\">%1</action>").arg(property(name)); };
    // Each place puts the value where a widget of Qt's or of the panel's reads it, with the value
    // set on the widget, its top-level widget or an action.
    const QList<Place> places = {
        {"label text", widget("QLabel", "text"), {richText}, {}, {}},
        {"label Markdown text",
         item("QLabel", "x",
              property("text") + "<property name=\"textFormat\"><enum>Qt::MarkdownText</enum></property>"),
         {markdown},
         {},
         {}},
        {"label tool tip", widget("QLabel", "toolTip"), {richText}, {}, {}},
        {"label What's This", widget("QLabel", "whatsThis"), {richText}, {}, {}},
        {"label status tip", widget("QLabel", "statusTip"), {richText}, {}, {}},
        {"label style sheet", widget("QLabel", "styleSheet"), {sheet}, {}, {}},
        {"label picture", widget("QLabel", "pixmap"), {files + "/red.png", "red.png"}, {}, {}},
        {"top-level style sheet", item("QLabel", "x"), {sheet}, property("styleSheet"), {}},
        {"iconed label text", widget("IconedLabel", "text"), {richText}, {}, {}},
        {"text edit HTML", widget("QTextEdit", "html"), {richText}, {}, {}},
        {"text edit Markdown", widget("QTextEdit", "markdown"), {markdown}, {}, {}},
        {"text edit tool tip", widget("QTextEdit", "toolTip"), {richText}, {}, {}},
        {"text browser HTML", widget("QTextBrowser", "html"), {richText}, {}, {}},
        {"text browser page", widget("QTextBrowser", "source"), addresses, {}, {}},
        {"text browser search path",
         item("QTextBrowser", "x",
              property("searchPaths") + "<property name=\"source\"><url><string>page.html</string></url></property>"),
         {files},
         {},
         {}},
        {"push button text", widget("QPushButton", "text"), {richText}, {}, {}},
        {"push button tool tip", widget("QPushButton", "toolTip"), {richText}, {}, {}},
        {"push button style sheet", widget("QPushButton", "styleSheet"), {sheet}, {}, {}},
        {"push button icon", widget("QPushButton", "icon"), {files + "/red.png"}, {}, {}},
        {"tab tool tip", tab("QTabWidget", "toolTip"), {richText}, {}, {}},
        {"tab What's This", tab("QTabWidget", "whatsThis"), {richText}, {}, {}},
        {"tab title", tab("QTabWidget", "title"), {richText}, {}, {}},
        {"tree item text", tree("text"), {richText}, {}, {}},
        {"tree item tool tip", tree("toolTip"), {richText}, {}, {}},
        {"tree item What's This", tree("whatsThis"), {richText}, {}, {}},
        {"action tool tip", toolBar, {richText}, {}, action("toolTip")},
        {"action What's This", toolBar, {richText}, {}, action("whatsThis")},
        {"action text", toolBar, {richText}, {}, action("text")},
        {"action icon text", toolBar, {richText}, {}, action("iconText")},
        {"panel button tool tip", widget("ZVKButton", "toolTip"), {richText}, {}, {}},
        {"panel button style sheet", widget("ZVKButton", "styleSheet"), {sheet}, {}, {}},
        {"panel slider title", widget("ZVKSlider", "title"), {richText}, {}, {}},
        {"panel tab tool tip", tab("ZVKTabWidget", "toolTip"), {richText}, {}, {}},
        {"panel light style sheet", widget("ZVKLight", "styleSheet"), {sheet}, {}, {}},
        {"QML view", widget("QQuickWidget", "source"), addresses, {}, {}},
    };
    // One row for each place, spelling and payload, named after all three, for example "label
    // text, string, value 0".
    for (const Place& place : places) {
        for (const char* spelling : spellings) {
            for (int i = 0; i < place.payloads.size(); ++i) {
                const QString value = spelled(spelling, place.payloads.at(i));
                // Copies are taken because QString::replace changes the string in place, and the
                // place's template must stay intact for the next spelling.
                QString elements = place.elements, top = place.top, actions = place.actions;
                // The same value is put into the elements, the top properties and the actions;
                // wherever %V is absent the replace changes nothing.
                QTest::addRow("%s, %s, value %d", place.name, spelling, i) << withSibling(
                    elements.replace("%V", value), top.replace("%V", value), actions.replace("%V", value));
            }
        }
    }
    // A wizard shows its pages' titles in labels of its own; as a form's top-level widget it is shown.
    const QString wizard =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class><widget "
        "class=\"QWizard\" name=\"Form\"><widget class=\"QWizardPage\" name=\"x\"><property name=\"%1\">%2"
        "</property><layout class=\"QVBoxLayout\" name=\"layout\"><item><widget class=\"QLabel\" "
        "name=\"sibling\"><property name=\"text\"><string>%3</string></property></widget></item></layout>"
        "</widget></widget></ui>\n";
    // Both the page's title and its subtitle are shown by the wizard, in each spelling.
    for (const char* title : {"title", "subTitle"}) {
        for (const char* spelling : spellings)
            QTest::addRow("wizard page %s, %s", title, spelling)
                << wizard.arg(title, spelled(spelling, richText), siblingText).toUtf8();
    }
    // Rich text by the wizard's format, though it does not look like rich text.
    QByteArray richWizard =
        wizard.arg("title", spelled("string", "plain at first\n<img src=\"" + files + "/red.png\">"), siblingText)
            .toUtf8();
    // The wizard's titleFormat makes the title rich text even though the first line is plain, so
    // the picture on the next line would load.
    richWizard.replace("name=\"Form\">",
                       "name=\"Form\"><property name=\"titleFormat\"><enum>Qt::RichText</enum>"
                       "</property>");
    QTest::newRow("wizard page title in the wizard's rich text format") << richWizard;
    // Pictures, which have spellings of their own.
    const QString picture = files + "/red.png";
    // Each picture row puts the absolute marker path in place of %1.
    auto pictureRow = [&](const char* name, QString elements) {
        QTest::newRow(name) << withSibling(elements.replace("%1", picture));
    };
    pictureRow("a picture", item("QLabel", "x", "<property name=\"pixmap\"><pixmap>%1</pixmap></property>"));
    // A bare name would resolve against the working folder, which is the panel folder.
    pictureRow("a picture named without a folder",
               item("QLabel", "x", "<property name=\"pixmap\"><pixmap>red.png</pixmap></property>"));
    // The normalon state is a second picture of the same icon, behind a dot in normaloff.
    pictureRow("an icon",
               item("QPushButton", "x",
                    "<property name=\"icon\"><iconset><normaloff>.</normaloff><normalon>%1</normalon></iconset>"
                    "</property>"));
    // The fallback pictures of a theme icon are used when the theme lacks the name, so they must
    // be left out too.
    pictureRow("an icon of a theme name the theme lacks",
               item("QPushButton", "x",
                    "<property name=\"icon\"><iconset theme=\"no-such-icon\"><normaloff>%1</normaloff>%1"
                    "</iconset></property>"));
    pictureRow("an iconed label's icon",
               item("IconedLabel", "x", "<property name=\"icon\"><iconset>%1</iconset></property>"));
    pictureRow("a tab's icon",
               item("QTabWidget", "x",
                    "<widget class=\"QWidget\" name=\"page\"><attribute name=\"icon\"><iconset><normaloff>%1"
                    "</normaloff></iconset></attribute></widget>"));
    pictureRow("a tree item's icon",
               item("QTreeWidget", "x",
                    "<item><property name=\"icon\"><iconset><normaloff>%1</normaloff></iconset></property></item>"));
    // A palette brush with a texture reads a picture, even inside a colour role.
    pictureRow("a palette's texture",
               item("QLabel", "x",
                    "<property name=\"autoFillBackground\"><bool>true</bool></property><property name=\"palette\">"
                    "<palette><active><colorrole role=\"Window\"><brush brushstyle=\"TexturePattern\"><texture>"
                    "<pixmap>%1</pixmap></texture></brush></colorrole></active><inactive/><disabled/></palette>"
                    "</property>"));
    // An action's icon goes in the top-level widget's actions, like the other action rows.
    QTest::newRow("an action's icon") << withSibling(
        item("QToolBar", "x", "<addaction name=\"act\"/>"), {},
        QString("<action name=\"act\"><property name=\"icon\"><iconset><normaloff>%1</normaloff></iconset></property>"
                "</action>")
            .arg(picture));
}

// With guardAlone the form is first rewritten by guardForm and the result built by
// PlainFormLoader, so the guard alone must keep the marker out; otherwise ZVKUiLoader does both.
void TestHostileForms::checkOpensNothing(const QByteArray& text, bool guardAlone)
{
    FileOpenWatch watch(panelFiles.path());
    QVERIFY(watch.isWatching());
    std::unique_ptr<QWidget> top;
    if (guardAlone) {
        PlainFormLoader plain;
        // The guard learns what each class is from the plain loader, so it judges each property by
        // the same classes the plain loader will make.
        const GuardedForm guarded =
            guardForm(text, [&plain](const QString& className) { return plain.classMade(className); });
        // An empty guarded text means the guard refused the form; its problem is printed.
        QVERIFY2(!guarded.text.isEmpty(), qPrintable(guarded.problem));
        top.reset(buildForm(plain, guarded.text));
    } else {
        ZVKUiLoader loader;
        top.reset(buildForm(loader, text));
    }
    QVERIFY(top);
    // Shown whole, so that anything read only when painted, or when a tip is shown, is read now.
    showWhole(top.get());
    QCOMPARE(watch.opened(), QStringList());
    auto* sibling = top->findChild<QLabel*>("sibling");
    // The sibling must be visible with its own text, so the form was built past the hostile value.
    QVERIFY(sibling && sibling->isVisible());
    QCOMPARE(sibling->text(), QString(siblingText));
    // The widget that held the value is still made; only the value is left out.
    QVERIFY(top->findChild<QWidget*>("x"));
}

void TestHostileForms::spellingsOpenNothing()
{
    QFETCH(QByteArray, text);
    checkOpensNothing(text, false);
}

void TestHostileForms::spellingsOpenNothingBeforeQtsOwnLoader()
{
    QFETCH(QByteArray, text);
    checkOpensNothing(text, true);
}

// Control rows: the same kinds of value, built with no guard, must open a marker, so the watch and
// the markers do work.
void TestHostileForms::unguardedBuildsOpenTheMarkers_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString files = panelFiles.path();
    auto row = [&](const char* name, const QString& className, const char* property, const char* spelling,
                   const QString& value) {
        QTest::newRow(name) << withSibling(item(
            className, "x", QString("<property name=\"%1\">%2</property>").arg(property, spelled(spelling, value))));
    };
    row("label text as a byte string", "QLabel", "text", "byte string", "<img src=\"" + files + "/red.png\">");
    row("label style sheet as a string list", "QLabel", "styleSheet", "one-item string list",
        "QLabel { border-image: url(" + files + "/red.png) }");
    row("text browser page as a string", "QTextBrowser", "source", "string", "file://" + files + "/page.html");
    row("iconed label text as a byte string", "IconedLabel", "text", "byte string",
        "<img src=\"" + files + "/red.png\">");
}

void TestHostileForms::unguardedBuildsOpenTheMarkers()
{
    // The watch sees what the guard is there to stop.
    QFETCH(QByteArray, text);
    // Made before the build so that the watch sees the opens the build and show cause.
    FileOpenWatch watch(panelFiles.path());
    PlainFormLoader plain;
    std::unique_ptr<QWidget> top(buildForm(plain, text));
    QVERIFY(top);
    showWhole(top.get());
    // Opening something here shows that the spellings in the other rows would reach the files if
    // the guard did not stop them.
    QVERIFY(!watch.opened().isEmpty());
}

void TestHostileForms::valueElementsTheBuilderDoesNotTake_data()
{
    QTest::addColumn<QString>("value");
    // Each value has an element where Qt's reader takes none, or a kind it does not read.
    QTest::newRow("an element of no kind") << "<image>red.png</image>";
    QTest::newRow("an element inside a string") << "<string>a<b>bold</b></string>";
    QTest::newRow("an element inside a byte string") << "<cstring>a<img/></cstring>";
    QTest::newRow("a number in a string list") << "<stringlist><number>1</number></stringlist>";
    QTest::newRow("a number in an address") << "<url><number>1</number></url>";
    QTest::newRow("a known value, then one of no kind") << "<string>hot</string><image/>";
}

void TestHostileForms::valueElementsTheBuilderDoesNotTake()
{
    // Qt's reader refuses the whole form; the property alone is left out.
    QFETCH(QString, value);
    // The bad value sits in a label beside the sibling label.
    const QByteArray text =
        withSibling(item("QLabel", "x", QString("<property name=\"text\">%1</property>").arg(value)));
    QUiLoader plain;
    // Qt's own loader gives no widget for the whole form.
    QVERIFY(!std::unique_ptr<QWidget>(buildForm(plain, text)));
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, text));
    QVERIFY(top);
    // The guarded loader builds the form, leaves the label x empty and keeps the sibling's text.
    QCOMPARE(top->findChild<QLabel*>("x")->text(), QString());
    QCOMPARE(top->findChild<QLabel*>("sibling")->text(), QString(siblingText));
}

void TestHostileForms::customWidgetDeclarations_data()
{
    QTest::addColumn<QByteArray>("text");
    // Empty when the form is refused.
    QTest::addColumn<QString>("madeAs");
    // Appends the custom widget declarations just before the closing tag of the form.
    auto declared = [](QString classes, const QString& elements) {
        QByteArray text = form(elements);
        text.replace("</ui>", "<customwidgets>" + classes.toUtf8() + "</customwidgets></ui>");
        return text;
    };
    auto declaration = [](const QString& className, const QString& base, const QString& more = QString()) {
        return QString("<customwidget><class>%1</class><extends>%2</extends>%3</customwidget>")
            .arg(className, base, more);
    };
    // A label whose text names the marker picture, in a byte string spelling.
    const QString richText = "<img src=\"" + panelFiles.filePath("red.png") + "\">hot";
    const QString label =
        QString("<property name=\"text\"><cstring>%1</cstring></property>").arg(richText.toHtmlEscaped());
    QString chain;
    // Step1 extends Step2 and so on up to Step20, which extends QLabel: twenty links before a
    // class Qt makes.
    for (int i = 1; i <= 20; ++i)
        chain += declaration(QString("Step%1").arg(i), i == 20 ? QString("QLabel") : QString("Step%1").arg(i + 1));
    QTest::newRow("a label through 20 custom classes") << declared(chain, item("Step1", "x", label)) << "QLabel";
    // Classes that extend only each other never reach a class Qt makes, so the whole form is
    // refused.
    QTest::newRow("two classes that extend each other")
        << declared(declaration("Ping", "Pong") + declaration("Pong", "Ping"), item("Ping", "x")) << QString();
    // A self-extending declaration refuses the form even though its widget is a plain label.
    QTest::newRow("a class that extends itself")
        << declared(declaration("Self", "Self"), item("QLabel", "x")) << QString();
    // QLabel declared as extending Ping does not replace Qt's own QLabel, so Ping still resolves
    // to a label.
    QTest::newRow("a circle that passes a class Qt makes")
        << declared(declaration("Ping", "QLabel") + declaration("QLabel", "Ping"), item("Ping", "x", label))
        << "QLabel";
    // The picture and header of a declaration must not be read; the widget is made as its base
    // class.
    QTest::newRow("Designer's picture of a declaration")
        << declared(declaration("Shown", "QLabel",
                                "<header>shown.h</header><pixmap>" + panelFiles.filePath("red.png") + "</pixmap>"),
                    item("Shown", "x", label))
        << "QLabel";
    // When one class is declared twice, its later declaration decides the base.
    QTest::newRow("a declaration given later replaces the earlier")
        << declared(declaration("Later", "QPushButton") + declaration("Later", "QLabel"), item("Later", "x", label))
        << "QLabel";
}

void TestHostileForms::customWidgetDeclarations()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, madeAs);
    FileOpenWatch watch(panelFiles.path());
    ZVKUiLoader loader;
    std::unique_ptr<QWidget> top(buildForm(loader, text));
    // A refused form gives no widget, and the row's expectation is empty.
    QCOMPARE(top != nullptr, !madeAs.isEmpty());
    if (!top)
        return;
    showWhole(top.get());
    QCOMPARE(watch.opened(), QStringList());
    QWidget* made = top->findChild<QWidget*>("x");
    QVERIFY(made);
    QCOMPARE(QString(made->metaObject()->className()), madeAs);
    // The made widget appears exactly once in the loader's objects.
    QCOMPARE(loader.objects.count(made), 1);
    // The label keeps its words, without the picture.
    const QString shown = made->property("text").toString();
    // The text keeps its words without the picture's path.
    QVERIFY2(shown.contains("hot") && !shown.contains("red.png"), qPrintable(shown));
}

void TestHostileForms::plainLoaderLoadsThePlugin()
{
    // The probe is a plugin that Qt's loader finds, makes and maps.
    QUiLoader plain;
    // The plain loader finds the probe on the library path added in initTestCase.
    QVERIFY(plain.availableWidgets().contains("ProbePluginWidget"));
    std::unique_ptr<QWidget> top(buildForm(plain, form(item("ProbePluginWidget", "probe"))));
    QVERIFY(top && top->findChild<QWidget*>("probe"));
    QCOMPARE(top->findChild<QWidget*>("probe")->metaObject()->className(), "ProbePluginWidget");
    // After this, the probe's library is mapped into the process.
    QVERIFY(mappedDesignerLibraries().join(' ').contains("zv_probe_designer_plugin"));
}

int main(int argc, char** argv)
{
    // QML views render without OpenGL on the test screen.
    qputenv("QT_QUICK_BACKEND", "software");
    // QApplication is needed because the tests make and show widgets.
    QApplication app(argc, argv);
    TestHostileForms test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostile_forms.moc"
