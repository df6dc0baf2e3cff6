// The server side's form preparation: icon and QML file references rewritten into resource paths, the
// collection file written, and the bundle compiled by Qt's resource compiler so that the form loads from it.
#include "FormText.h"
#include "TempFiles.h"
#include "ZVKUiLoader.h"
#include "ZV_rcc_check.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Writes a 16x16 picture of one colour, creating its folder first. QImage::save picks the format
// from the suffix and returns false on failure.
bool writePicture(const QString& path, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// Form text for one tool button whose icon path appears twice, as the normaloff entry and as the
// iconset text; arg fills both %2 with the same path.
QString button(const QString& name, const QString& icon)
{
    return QString("<item><widget class=\"QToolButton\" name=\"%1\"><property name=\"icon\"><iconset><normaloff>%2"
                   "</normaloff>%2</iconset></property></widget></item>")
        .arg(name, icon);
}

// Form text for one QQuickWidget whose source property is the given URL.
QString quickView(const QString& name, const QString& url)
{
    return QString("<item><widget class=\"QQuickWidget\" name=\"%1\"><property name=\"source\"><url><string>%2"
                   "</string></url></property></widget></item>")
        .arg(name, url);
}

} // namespace

class TestPrepareUI : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void referencesBecomeResources();
    void brokenReferencesEndTheScan_data();
    void brokenReferencesEndTheScan();
    void failures();

private:
    // Temporary folder shared by every test and deleted along with the test object.
    QTemporaryDir dir;
};

void TestPrepareUI::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestPrepareUI::referencesBecomeResources()
{
    // The form lies in one folder, the bundle goes to another, against which relative icons resolve.
    const QString formDir = dir.filePath("form"), outDir = dir.filePath("out");
    // A full path that the form reaches through "/../", so the rewrite has to clean the path.
    const QString absolute = dir.filePath("shared/absolute.png");
    QVERIFY(writePicture(outDir + "/icons/relative.png", Qt::red));
    QVERIFY(writePicture(absolute, Qt::green));
    QVERIFY(writeFile(formDir + "/home/op/view.qml", "import QtQuick 2.12\nRectangle { color: \"red\" }\n"));
    QVERIFY(writeFile(formDir + "/plant/flow.qml", "import QtQuick 2.12\nItem {}\n"));
    const QString formPath = formDir + "/panel.ui";
    QVERIFY(
        writeFile(formPath,
                  form(button("relative", "icons/relative.png") + button("again", "icons/./relative.png")
                       + button("absolute", absolute + "/../absolute.png") + button("resource", ":/kept/picture.png")
                       + quickView("view", "file:///home/op/view.qml") + quickView("same", "file:///home/op/view.qml")
                       + quickView("flow", "file:///plant/flow.qml"))));

    // The output name panel.v2.ui gives panel.rcc: the bundle takes the part of the name before
    // its first dot and lies beside the output. The rewritten text is read back from formPath.
    const QString bundle = ZVKUiLoader::prepareUI(formPath, outDir + "/panel.v2.ui");
    QCOMPARE(bundle, QDir(outDir).absolutePath() + "/panel.rcc");

    const QString relative = QDir(outDir).absoluteFilePath("icons/relative.png");
    const QString text = QString::fromUtf8(readFile(formPath));
    QCOMPARE(
        text,
        QString::fromUtf8(form(button("relative", ":" + relative) + button("again", ":" + relative)
                               + button("absolute", ":" + absolute) + button("resource", ":/kept/picture.png")
                               + quickView("view", "qrc:/home/op/view.qml") + quickView("same", "qrc:/home/op/view.qml")
                               + quickView("flow", "qrc:/plant/flow.qml")))
            .replace("<iconset>", "<iconset resource=\"panel.rcc\">"));
    // An icon file is listed once per use, a QML file once; resource paths are not listed.
    QCOMPARE(
        QString::fromUtf8(readFile(formDir + "/zvk_rc.qrc")),
        QString("<RCC>\n  <qresource prefix=\"/\">\n    <file>%1</file>\n    <file>%1</file>\n    <file>%2</file>\n"
                "    <file>home/op/view.qml</file>\n    <file>plant/flow.qml</file>\n  </qresource>\n</RCC>\n")
            .arg(relative, absolute));

    // The bundle holds what the rewritten form asks for.
    const QByteArray bytes = readFile(bundle);
    QVERIFY(checkRccBundle(bytes));
    // Registering the bundle makes its files visible under ":/" for the loader below.
    QVERIFY(QResource::registerResource(bundle));
    QVERIFY(QFile::exists(":/home/op/view.qml"));
    QVERIFY(QFile::exists(":/plant/flow.qml"));
    QBuffer buffer;
    buffer.setData(text.toUtf8());
    buffer.open(QIODevice::ReadOnly);
    ZVKUiLoader loader;
    // The loader builds the rewritten form, and the unique_ptr deletes the widget tree at the end
    // of the test.
    std::unique_ptr<QWidget> built(loader.load(&buffer, nullptr));
    QVERIFY(built);
    for (const char* name : {"relative", "again", "absolute"}) {
        const QImage picture = built->findChild<QToolButton*>(name)->icon().pixmap(16, 16).toImage();
        QVERIFY2(!picture.isNull(), name);
        // Red for both relative buttons and green for the absolute one shows that each icon came
        // from its own picture in the bundle.
        QCOMPARE(picture.pixelColor(8, 8), QColor(QString(name) == "absolute" ? Qt::green : Qt::red));
    }
    // Unregistered so that its files do not stay visible in the process.
    QResource::unregisterResource(bundle);
}

void TestPrepareUI::brokenReferencesEndTheScan_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("kept");
    // Each row pairs a damaged reference with a piece of text that must still stand unchanged in
    // the rewritten form.
    QTest::newRow("icon set never closed")
        << "<item><widget class=\"QToolButton\" name=\"b\"><property name=\"icon\"><iconset><normaloff>a.png"
           "</normaloff>a.png</property></widget></item>"
        << "</property>";
    QTest::newRow("path never closed") << "<item><widget class=\"QToolButton\" name=\"b\"><property name=\"icon\">"
                                          "<iconset><normaloff>a.png</iconset></property></widget></item>"
                                       << "a.png</iconset></property>";
    QTest::newRow("copy missing after the path")
        << "<item><widget class=\"QToolButton\" name=\"b\"><property name=\"icon\"><iconset><normaloff>a.png"
           "</normaloff></iconset></property></widget></item>"
        << "</normaloff></iconset></property>";
    QTest::newRow("QML reference never closed") << "<item><widget class=\"QQuickWidget\" name=\"q\"><property "
                                                   "name=\"source\"><url><string>file:///a.qm</string></url>"
                                                << "<string>file:///a.qm</string>";
}

void TestPrepareUI::brokenReferencesEndTheScan()
{
    QFETCH(QString, items);
    QFETCH(QString, kept);
    const QString formPath = dir.filePath("broken/broken.ui");
    QVERIFY(writeFile(formPath, form(items)));
    QVERIFY(writePicture(dir.filePath("broken/a.png"), Qt::red));
    // The damaged reference does not fail the run: the bundle path beside the form is returned as
    // usual.
    QCOMPARE(ZVKUiLoader::prepareUI(formPath, formPath), dir.filePath("broken/broken.rcc"));
    // The scan ended, and nothing after the reference was taken for a copy of it.
    QVERIFY(QString::fromUtf8(readFile(formPath)).contains(kept));
}

void TestPrepareUI::failures()
{
    // A form that is not there is not made.
    const QString missing = dir.filePath("none/missing.ui");
    // A missing form gives a null result and leaves no file at that path.
    QVERIFY(ZVKUiLoader::prepareUI(missing, missing).isNull());
    QVERIFY(!QFile::exists(missing));

    // A collection file that cannot be written: the form is rewritten all the same.
    const QString formPath = dir.filePath("blocked/blocked.ui");
    QVERIFY(writeFile(formPath, form(button("b", "a.png"))));
    // A non-empty folder stands where the collection file should be written.
    QVERIFY(QDir().mkpath(dir.filePath("blocked/zvk_rc.qrc")));
    QVERIFY(writeFile(dir.filePath("blocked/zvk_rc.qrc/keep"), "x"));
    QVERIFY(ZVKUiLoader::prepareUI(formPath, formPath).isNull());
    // The form still gained its resource attribute although the run failed.
    QVERIFY(readFile(formPath).contains("<iconset resource=\"blocked.rcc\">"));

    // An icon file that is not there: the resource compiler fails and writes no bundle.
    const QString unlisted = dir.filePath("unlisted/unlisted.ui");
    QVERIFY(writeFile(unlisted, form(button("b", "missing.png"))));
    QVERIFY(ZVKUiLoader::prepareUI(unlisted, unlisted).isNull());
    QVERIFY(!QFile::exists(dir.filePath("unlisted/unlisted.rcc")));

    // No resource compiler on the search path.
    const QString picture = dir.filePath("nocompiler/a.png");
    QVERIFY(writePicture(picture, Qt::red));
    const QString uncompiled = dir.filePath("nocompiler/uncompiled.ui");
    QVERIFY(writeFile(uncompiled, form(button("b", "a.png"))));
    const QByteArray path = qgetenv("PATH");
    // PATH now holds only this test's folder, which has no resource compiler in it.
    qputenv("PATH", QFile::encodeName(dir.filePath("nocompiler")));
    const QString result = ZVKUiLoader::prepareUI(uncompiled, uncompiled);
    // PATH is restored before the check, so a failure does not leave the process without it.
    qputenv("PATH", path);
    QVERIFY(result.isNull());
}

int main(int argc, char** argv)
{
    // Set before the QApplication exists so that Qt Quick uses its software renderer for the
    // QQuickWidget entries.
    qputenv("QT_QUICK_BACKEND", "software");
    // A full QApplication rather than a guiless one, because the loader builds widgets.
    QApplication app(argc, argv);
    TestPrepareUI test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_prepare_ui.moc"
