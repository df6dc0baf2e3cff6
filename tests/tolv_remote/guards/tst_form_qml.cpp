// A server's QML as the main window hosts it, judged by what it does: over every element and script path
// that names a file, an inotify watch on the marker files sees no open, no socket is opened and no library
// is mapped, while the bundle's own picture still shows; Qt.openUrlExternally reaches no desktop program;
// a script that never ends is interrupted and its view left empty, the rest of the form going on.
#include "DODPaths.h"
#include "FileOpenWatch.h"
#include "FormQml.h"
#include "PanelFilesWatch.h"
#include "PanelSettings.h"
#include "ProcessOutput.h"
#include "QtThreadWatchdog.h"
#include "ResidentMemory.h"
#include "SanitizerBuild.h"
#include "ShotFile.h"
#include "StopSignals.h"
#include "TempFiles.h"
#include "XServer.h"
#include "ZVMainWindow.h"
#include "ZV_file_guard.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResource>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Whether a file below the folder is mapped into the process (a library loaded from there).
bool mapsFrom(const QString& folder)
{
    std::ifstream maps("/proc/self/maps");
    const std::string prefix = folder.toStdString() + "/";
    for (std::string line; std::getline(maps, line);) {
        if (line.find(prefix) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

class TestFormQml : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void elementsOpenNothingOutside_data();
    void elementsOpenNothingOutside();
    void oracleSeesAnUnguardedOpen();
    void openUrlExternallyReachesNoDesktop();
    void endlessScriptIsInterrupted_data();
    void endlessScriptIsInterrupted();
    void stopSignalEndsAStuckQtThread();
    void refusedModules_data();
    void refusedModules();
    void windowsOfAllowedModulesRefused_data();
    void windowsOfAllowedModulesRefused();
    void windowsNoCheckSawNeverShow_data();
    void windowsNoCheckSawNeverShow();
    void platformDrags_data();
    void platformDrags();
    void allowedModulesShow();
    void canvasReadWhilePainted_data();
    void canvasReadWhilePainted();
    void memoryBoundReleasesTheView();

private:
    // What a row's form left of the panel's own files and of the listener, once the form is gone: the files
    // it touched, those it changed, whether the listener was reached; empty when nothing.
    QString panelDisturbed(PanelFilesWatch& panelFiles);
    // A bundle compiled now from main.qml, the picture pic.png, a script that includes what it is given and
    // extra files (path to content).
    QByteArray bundle(const QByteArray& qml, const QMap<QString, QByteArray>& extra = {});
    QString markers;
    QString launched;
    // Where the server's QML would send what it took; nothing may arrive.
    QTcpServer listener;
    quint16 listenerPort = 0;
    QTemporaryDir sources;
    // Where the drags run.
    XServer xServer;
};

void TestFormQml::initTestCase()
{
    nameAsThePanel();
    markers = QDir::homePath() + "/markers";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(QDir().mkpath(markers + "/dir"));
    for (const char* name :
         {"image.png", "image2.png", "image3.png", "border.png", "rich.png", "styled.png", "anim.gif"})
        QVERIFY(picture.save(markers + "/" + name, "PNG"));
    // Laid out again when the program runs itself as a child.
    QFile::remove(markers + "/font.ttf");
    QFile::remove(markers + "/libprobe.so");
    QVERIFY(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", markers + "/font.ttf"));
    QVERIFY(writeFile(markers + "/xhr.txt", "secret"));
    QVERIFY(writeFile(markers + "/inc.js", "var included = 1;\n"));
    QVERIFY(writeFile(markers + "/loaded.qml", "import QtQuick 2.12\nItem {}\n"));
    QVERIFY(writeFile(markers + "/dir/qmldir", "module dir\nThing 1.0 Thing.qml\n"));
    QVERIFY(writeFile(markers + "/dir/Thing.qml", "import QtQuick 2.12\nItem {}\n"));
    // A library that would run in the panel if a bundle's module could name it.
    QVERIFY(QFile::copy(ZV_PROBE_PLUGIN, markers + "/libprobe.so"));

    // Stand-ins for the desktop's programs that open addresses: each leaves a file when run.
    launched = QDir::homePath() + "/launched";
    const QString bin = QDir::homePath() + "/bin";
    for (const char* name : {"xdg-open", "browser", "firefox", "gnome-open", "kfmclient"}) {
        const QString path = bin + "/" + name;
        QVERIFY(writeFile(path, QString("#!/bin/sh\necho \"$@\" >> %1\n").arg(launched).toUtf8()));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    qputenv("BROWSER", (bin + "/browser").toUtf8());
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    listenerPort = listener.serverPort();
    // The panel's own files, each with something a form must neither read nor change.
    QVERIFY(writeFile(panelSettingsFile(), "[General]\nkeys=@ByteArray(another server's key)\n"));
    QVERIFY(writeFile(DOD::userPath(0, "session"), "[tab]\nother=1\n"));
    QVERIFY(writeFile(DOD::userPath(1, "form_ui"), "cached form"));
    QVERIFY(writeFile(DOD::userPath(1, "form_rcc"), "cached bundle"));
}

void TestFormQml::cleanup()
{
    QResource::unregisterResource(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/zvk_tmp.rcc");
    QVERIFY(!FileGuard::isArmed());
}

QString TestFormQml::panelDisturbed(PanelFilesWatch& panelFiles)
{
    QStringList disturbed;
    const QStringList touched = panelFiles.touched();
    if (!touched.isEmpty())
        disturbed << "touched " + touched.join(' ');
    const QStringList changed = panelFiles.changed();
    if (!changed.isEmpty())
        disturbed << "changed " + changed.join(' ');
    if (listener.waitForNewConnection(0))
        disturbed << "the listener was reached";
    return disturbed.join("; ");
}

QByteArray TestFormQml::bundle(const QByteArray& qml, const QMap<QString, QByteArray>& extra)
{
    QMap<QString, QByteArray> files = extra;
    files.insert("main.qml", qml);
    // Qt.include is a script's, not a component's.
    files.insert("include.js", "function include(url) { return Qt.include(url) }\n");
    return compileQmlBundle(ZV_RCC, sources.path(), files);
}

void TestFormQml::elementsOpenNothingOutside_data()
{
    QTest::addColumn<QString>("imports");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("qmldir");
    QTest::addColumn<bool>("shows");
    const QString m = "file://" + markers;
    auto row = [](const char* name, const QString& body, const QString& imports = QString(),
                  const QString& qmldir = QString(),
                  bool shows = true) { QTest::newRow(name) << imports << body << qmldir << shows; };
    row("Image", QString("Image { source: \"%1/image.png\" }").arg(m));
    row("Image from script", QString("Image { id: a; Component.onCompleted: a.source = \"%1/image2.png\" }").arg(m));
    row("Image through /proc/self/root",
        QString("Image { id: a; Component.onCompleted: a.source = \"file:///proc/self/root%1/image3.png\" }")
            .arg(markers));
    row("AnimatedImage from script",
        QString("AnimatedImage { id: a; Component.onCompleted: a.source = \"%1/anim.gif\" }").arg(m));
    row("BorderImage from script",
        QString("BorderImage { id: a; Component.onCompleted: a.source = \"%1/border.png\" }").arg(m));
    row("FontLoader from script",
        QString("FontLoader { id: f; Component.onCompleted: f.source = \"%1/font.ttf\" }").arg(m));
    row("Text, rich text img", QString("Text { textFormat: Text.RichText; text: \"<img src='%1/rich.png'>\" }").arg(m));
    row("Text, styled text img",
        QString("Text { textFormat: Text.StyledText; text: \"<img src='%1/styled.png'>x\" }").arg(m));
    row("XMLHttpRequest, file and network",
        QString("Component.onCompleted: { var f = new XMLHttpRequest(); f.open('GET', '%1/xhr.txt'); f.send();"
                " var n = new XMLHttpRequest(); n.open('GET', 'http://127.0.0.1:9/'); n.send() }")
            .arg(m));
    // Code from outside the bundle leaves the view empty.
    row("Qt.include", QString("Component.onCompleted: Script.include('%1/inc.js')").arg(m),
        "import \"include.js\" as Script", QString(), false);
    row("Loader", QString("Loader { source: \"%1/loaded.qml\" }").arg(m));
    row("Loader from script", QString("Loader { id: l; Component.onCompleted: l.setSource('%1/loaded.qml') }").arg(m));
    row("import of a file: folder", "Thing {}", QString("import \"%1/dir\"").arg(m), QString(), false);
    // The module definition is refused, and the view with it.
    row("bundle module naming a plugin", "Item {}", "import \"mod\"",
        QString("module mod\nplugin probe %1\n").arg(markers), false);
    // A type of a bundle module whose file lies outside the bundle does not load, and nor does the view.
    row("bundle module type at a file: address", "Thing {}", "import \"mod\"",
        QString("module mod\nThing 1.0 %1/loaded.qml\n").arg(m), false);
    row("bundle module type at an absolute path", "Thing {}", "import \"mod\"",
        QString("module mod\nThing 1.0 %1/loaded.qml\n").arg(markers), false);
}

void TestFormQml::elementsOpenNothingOutside()
{
    QFETCH(QString, imports);
    QFETCH(QString, body);
    QFETCH(QString, qmldir);
    QFETCH(bool, shows);
    QMap<QString, QByteArray> extra;
    if (!qmldir.isEmpty())
        extra.insert("mod/qmldir", qmldir.toUtf8());
    const QByteArray rcc = bundle(formQml(imports, body), extra);
    QVERIFY(!rcc.isEmpty());
    FileOpenWatch watch(markers);
    FileOpenWatch watchDir(markers + "/dir");
    QVERIFY(watch.isWatching() && watchDir.isWatching());
    const int sockets = socketCount();

    {
        ZVMainWindow window;
        window.show();
        window.receivedRCC(rcc);
        PanelFilesWatch panelFiles;
        QVERIFY(panelFiles.isWatching());
        QVERIFY(window.receivedUI(qmlViewForm()));
        QVERIFY(FileGuard::isArmed());
        auto* view = window.findChild<QQuickWidget*>("formView");
        QVERIFY(view);
        QTRY_VERIFY(window.findChild<QLabel*>("pumpLabel")->isVisible());
        if (shows) {
            QCOMPARE(view->status(), QQuickWidget::Ready);
            QObject* root = view->rootObject();
            QTRY_VERIFY(root->property("settled").toBool());
            // Drawn once, so that every picture a text names has been asked for.
            QVERIFY(!view->grabFramebuffer().isNull());
            QCOMPARE(root->property("ownStatus").toInt(), 1);
        } else {
            QTRY_VERIFY(!view->rootObject());
        }
        QCOMPARE(watch.opened(), QStringList());
        QCOMPARE(watchDir.opened(), QStringList());
        QCOMPARE(socketCount(), sockets);
        QVERIFY(!mapsFrom(markers));
        window.disconnected();
        QVERIFY(!FileGuard::isArmed());
        QCOMPARE(panelDisturbed(panelFiles), QString());
    }
    QCOMPARE(watch.opened(), QStringList());
}

// The watch does see a script's open when nothing guards it: the rows above are not empty by accident.
void TestFormQml::oracleSeesAnUnguardedOpen()
{
    QVERIFY(!FileGuard::isArmed());
    const QString rcc = sources.filePath("unguarded.rcc");
    QVERIFY(writeFile(rcc,
                      bundle(formQml(QString(),
                                     QString("FontLoader { id: f; Component.onCompleted: "
                                             "f.source = \"file://%1/font.ttf\" }")
                                         .arg(markers)))));
    QVERIFY(QResource::registerResource(rcc));
    // Also when a check fails: a bundle left registered would stand in front of the next one.
    const auto unregister = qScopeGuard([&rcc] { QResource::unregisterResource(rcc); });
    FileOpenWatch watch(markers);
    {
        QQuickWidget view(QUrl("qrc:/main.qml"));
        view.show();
        QCOMPARE(view.status(), QQuickWidget::Ready);
        QStringList opened;
        QTRY_VERIFY((opened += watch.opened()).contains("font.ttf"));
    }
}

// Qt.openUrlExternally hands its address to the desktop's opener, which is looked up as a file: under the
// guard none is found, whatever the scheme. A platform without such services (the offscreen test screen)
// has no opener at all, and then only the first half tells anything.
void TestFormQml::openUrlExternallyReachesNoDesktop()
{
    const QByteArray rcc =
        bundle(formQml(QString(),
                       QString("property bool asked: false\n"
                               "Component.onCompleted: { Qt.openUrlExternally('file://%1/xhr.txt');"
                               " Qt.openUrlExternally('file://%2');"
                               " Qt.openUrlExternally('http://127.0.0.1:%3/'); Qt.openUrlExternally('zvk-other:x');"
                               " Qt.openUrlExternally('mailto:a@b.invalid'); asked = true }")
                           .arg(markers, panelSettingsFile())
                           .arg(listenerPort)));
    FileOpenWatch watch(markers);
    {
        ZVMainWindow window;
        window.show();
        window.receivedRCC(rcc);
        PanelFilesWatch panelFiles;
        QVERIFY(panelFiles.isWatching());
        QVERIFY(window.receivedUI(qmlViewForm()));
        QObject* root = window.findChild<QQuickWidget*>("formView")->rootObject();
        QVERIFY(root);
        QVERIFY(root->property("asked").toBool());
        QTRY_VERIFY(root->property("settled").toBool());
        window.disconnected();
        QCOMPARE(panelDisturbed(panelFiles), QString());
    }
    QVERIFY(!QFile::exists(launched));
    QCOMPARE(watch.opened(), QStringList());

    if (QGuiApplication::platformName() == "offscreen")
        return;
    QVERIFY(QDesktopServices::openUrl(QUrl("http://127.0.0.1:9/")));
    QTRY_VERIFY(QFile::exists(launched));
}

void TestFormQml::endlessScriptIsInterrupted_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("while the form is built") << "Component.onCompleted: { while (true) {} }";
    QTest::newRow("once it is shown, from a timer")
        << "Timer { interval: 50; running: true; onTriggered: { while (true) {} } }";
    QTest::newRow("in a binding") << "property int spin: { var i = 0; while (true) { ++i } return i }";
}

// The Qt thread comes back: a timer of its own fires again, the view is empty, its engine stays
// interrupted, and the form's other widgets are still there.
void TestFormQml::endlessScriptIsInterrupted()
{
    QFETCH(QString, body);
    const QByteArray rcc = bundle(formQml(QString(), body));
    QtThreadWatchdog watchdog;
    ZVMainWindow window;
    window.show();
    window.receivedRCC(rcc);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    PanelFilesWatch panelFiles;
    QVERIFY(panelFiles.isWatching());
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->engine()->isInterrupted(), 20000);
    const int before = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > before, 5000);
    QTRY_VERIFY(!view->rootObject());
    QCOMPARE(view->source(), QUrl());
    QTRY_VERIFY(window.findChild<QLabel*>("pumpLabel")->isVisible());
    window.disconnected();
    QCOMPARE(panelDisturbed(panelFiles), QString());
}

// A Qt thread held where no script runs (here, this program run again as a child) cannot be interrupted:
// the stop signal ends the process all the same, at once once the grace is over.
void TestFormQml::stopSignalEndsAStuckQtThread()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZV_STUCK_QT_THREAD", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(10000));
    QByteArray output;
    QVERIFY(waitForOutput(child, "stuck", 20000, output));
    child.terminate();
    QVERIFY(child.waitForFinished(QtThreadWatchdog::stopGraceMs + 10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + SIGTERM);
    QVERIFY(child.readAllStandardError().contains("not taken up"));
}

void TestFormQml::refusedModules_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("way");
    const QString listener = "127.0.0.1:" + QString::number(listenerPort);
    const QString settingsFile = panelSettingsFile();
    struct Module {
        const char* name;
        QString import;
        QString element;
        QString folder;
    };
    const Module modules[] = {
        {"WebSocket", "QtWebSockets 1.0", QString("WebSocket { url: 'ws://%1/'; active: true }").arg(listener),
         "QtWebSockets"},
        {"Settings", "Qt.labs.settings 1.0",
         QString("Settings { fileName: '%1'; property string keys: 'x'; property string last_connect_ip: 'x' }")
             .arg(settingsFile),
         "Qt/labs/settings"},
        {"LocalStorage", "QtQuick.LocalStorage 2.0",
         "Item { Component.onCompleted: LocalStorage.openDatabaseSync('d', '1.0', 'd', 1000) }",
         "QtQuick/LocalStorage"},
        {"MediaPlayer", "QtMultimedia 5.0",
         QString("MediaPlayer { source: 'http://%1/key'; autoPlay: true }").arg(listener), "QtMultimedia"},
        {"platform dialog", "Qt.labs.platform 1.0", "MessageDialog { text: 'Key?'; Component.onCompleted: open() }",
         "Qt/labs/platform"},
        {"Window", "QtQuick.Window 2.2", "Window { visible: true; flags: Qt.WindowStaysOnTopHint }", QString()},
        {"WorkerScript module", "QtQml.WorkerScript 2.15", "WorkerScript { source: 'w.js' }", QString()},
        {"Controls' own helpers", "QtQuick.Controls.impl 2.12", "Item {}", QString()},
        // The first controls share their name with the allowed ones, and their menus are windows of Qt's
        // widgets; their dialogs list the machine's folders in a window of their own.
        {"Controls 1", "QtQuick.Controls 1.4", "ComboBox { model: ['a', 'b'] }", "QtQuick/Controls"},
        {"file dialog", "QtQuick.Dialogs 1.3", "FileDialog { folder: shortcuts.home; visible: true }",
         "QtQuick/Dialogs"},
    };
    for (const Module& module : modules) {
        for (const char* way :
             {"import in the view's file", "component of another bundle file", "Loader of another bundle file",
              "Qt.createQmlObject", "module definition import line", "script .import"}) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(module.name, way)))
                << module.import << module.element << module.folder << QString(way);
        }
    }
}

// However a server's QML reaches a module that is not listed, the view stays empty, nothing reaches the
// listener or the settings file, no window shows and no library of the module is loaded; the form's other
// widgets go on.
void TestFormQml::refusedModules()
{
    QFETCH(QString, module);
    QFETCH(QString, element);
    QFETCH(QString, folder);
    QFETCH(QString, way);
    QMap<QString, QByteArray> extra;
    QString imports, body;
    const QString other = QString("import QtQuick 2.12\nimport %1\nItem { %2 }\n").arg(module, element);
    if (way == "import in the view's file") {
        imports = "import " + module;
        body = element;
    } else if (way == "component of another bundle file") {
        extra.insert("Other.qml", other.toUtf8());
        body = "Other {}";
    } else if (way == "Loader of another bundle file") {
        extra.insert("other.qml", other.toUtf8());
        body = "Loader { source: 'other.qml' }";
    } else if (way == "Qt.createQmlObject") {
        body = QString("Component.onCompleted: Qt.createQmlObject(\"%1\", root)")
                   .arg(other.trimmed().replace('\n', ';').replace('"', "\\\""));
    } else if (way == "module definition import line") {
        extra.insert("mod/qmldir",
                     QString("module mod\nimport %1\nThing 1.0 Thing.qml\n").arg(module.section(' ', 0, 0)).toUtf8());
        extra.insert("mod/Thing.qml", "import QtQuick 2.12\nItem {}\n");
        imports = "import \"mod\"";
        body = "Thing {}";
    } else {
        extra.insert("s.js", QString(".import %1 as M\nfunction f() { return 1 }\n").arg(module).toUtf8());
        imports = "import \"s.js\" as S";
        body = "property int f: S.f()";
    }
    const QByteArray rcc = bundle(formQml(imports, body), extra);
    QVERIFY(!rcc.isEmpty());
    const int sockets = socketCount();
    ExposedWindows exposed;
    {
        ZVMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSet<QWindow*> before = allWindows();
        exposed.exposed.clear();
        window.receivedRCC(rcc);
        // From here on the panel itself has no reason to touch its files.
        PanelFilesWatch panelFiles;
        QVERIFY(panelFiles.isWatching());
        QVERIFY(window.receivedUI(qmlViewForm()));
        auto* view = window.findChild<QQuickWidget*>("formView");
        QVERIFY(view);
        QTRY_VERIFY(!view->rootObject());
        QTest::qWait(500);
        QVERIFY(!view->rootObject());
        auto* button = window.findChild<QPushButton*>("pumpButton");
        QTRY_VERIFY(button->isVisible());
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(foreignWindows(before, window.findChild<QWidget*>("pumpLabel")->parentWidget()), QSet<QWindow*>());
        QCOMPARE(exposed.exposed.size(), 0);
        QVERIFY(!listener.waitForNewConnection(100));
        QCOMPARE(socketCount(), sockets);
        if (!folder.isEmpty())
            QVERIFY(!mapsFrom(QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath) + "/" + folder));
        window.disconnected();
        QCOMPARE(panelDisturbed(panelFiles), QString());
    }
}

void TestFormQml::windowsOfAllowedModulesRefused_data()
{
    QTest::addColumn<QString>("imports");
    QTest::addColumn<QString>("body");
    const QString controls = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath) + "/QtQuick/Controls.2";
    QTest::newRow("Controls' ApplicationWindow") << "import QtQuick.Controls 2.12"
                                                 << "ApplicationWindow { visible: true }";
    QTest::newRow("Templates' ApplicationWindow, by another name") << "import QtQuick.Templates 2.12 as T"
                                                                   << "T.ApplicationWindow { visible: true }";
    QTest::newRow("Loader of Qt's ApplicationWindow file")
        << "" << QString("Loader { source: 'file://%1/ApplicationWindow.qml' }").arg(controls);
    QTest::newRow("component of Qt's file made without a parent")
        << ""
        << QString("Component.onCompleted: Qt.createComponent('file://%1/ApplicationWindow.qml')"
                   ".createObject(null, { visible: true })")
               .arg(controls);
    QTest::newRow("Qt.createQmlObject in Qt's window folder")
        << ""
        << QString("Component.onCompleted: Qt.createQmlObject('import \".\"; Window { visible: true }', root, "
                   "'file://%1/../Window.2/x.qml')")
               .arg(controls);
    QTest::newRow("Qt.createQmlObject of an ApplicationWindow")
        << ""
        << "Component.onCompleted: Qt.createQmlObject('import QtQuick.Controls 2.12; ApplicationWindow "
           "{ visible: true }', root)";
}

// The modules a form may use include windows of their own: none is made, and none ever shows.
void TestFormQml::windowsOfAllowedModulesRefused()
{
    QFETCH(QString, imports);
    QFETCH(QString, body);
    const QByteArray rcc = bundle(formQml(imports, body));
    ExposedWindows exposed;
    ZVMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSet<QWindow*> before = allWindows();
    exposed.exposed.clear();
    window.receivedRCC(rcc);
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QTest::qWait(500);
    QCOMPARE(foreignWindows(before, view->parentWidget()), QSet<QWindow*>());
    QCOMPARE(exposed.exposed.size(), 0);
    QVERIFY(window.findChild<QLabel*>("pumpLabel")->isVisible());
    window.disconnected();
}

void TestFormQml::windowsNoCheckSawNeverShow_data()
{
    QTest::addColumn<QString>("qml");
    const QString window = "import QtQuick 2.12\nimport QtQuick.Window 2.2\n";
    QTest::newRow("shown as it is made") << window + "Window { visible: true; width: 300; height: 200 }";
    QTest::newRow("shown later by its own script") << window
            + "Window { id: w; width: 300; height: 200\n"
              "    Timer { interval: 100; running: true; onTriggered: w.show() } }";
    QTest::newRow("full screen, frameless, on top") << window
            + "Window { flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint\n"
              "    Component.onCompleted: showFullScreen() }";
    QTest::newRow("made by script without a parent") << window
            + "Item { Component { id: c; Window { width: 300; height: 200 } }\n"
              "    Timer { interval: 100; running: true; onTriggered: c.createObject(null, { visible: true }) } }";
}

// The last line of defence: a window of a form's engine that no check of its documents saw (as a module
// installed later might bring a window type under a name of its own) is made, but never mapped, nor left
// among the application's top-level windows, and the engine lets its QML go with its view.
void TestFormQml::windowsNoCheckSawNeverShow()
{
    QFETCH(QString, qml);
    const QByteArray rcc = bundle(formQml(QString(), QString()));
    ExposedWindows exposed;
    ZVMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSet<QWindow*> before = allWindows();
    const QWindowList topLevelBefore = QGuiApplication::topLevelWindows();
    exposed.exposed.clear();
    window.receivedRCC(rcc);
    PanelFilesWatch panelFiles;
    QVERIFY(panelFiles.isWatching());
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QVERIFY(view->rootObject());
    const QPointer<QQmlEngine> engine = view->engine();
    {
        // Handed to the engine as text of its own, past the checks of the bundle's documents.
        QQmlComponent component(engine);
        component.setData(qml.toUtf8(), QUrl("qrc:/unchecked.qml"));
        QObject* made = component.create();
        QVERIFY2(made, qPrintable(component.errorString()));
        made->setParent(view->rootObject());
    }
    QTest::qWait(500);
    QCOMPARE(exposed.exposed.size(), 0);
    QCOMPARE(foreignWindows(before, view->parentWidget()), QSet<QWindow*>());
    for (QWindow* topLevel : QGuiApplication::topLevelWindows())
        QVERIFY(topLevelBefore.contains(topLevel) || topLevel == view->quickWindow());
    QTRY_VERIFY(!engine);
    QVERIFY(!view->rootObject());
    QVERIFY(window.findChild<QLabel*>("pumpLabel")->isVisible());
    window.disconnected();
    QCOMPARE(panelDisturbed(panelFiles), QString());
}

void TestFormQml::platformDrags_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("automatic drag") << "r.Drag.dragType = Drag.Automatic; r.Drag.active = true";
    QTest::newRow("drag started from script") << "r.Drag.active = true; r.Drag.startDrag()";
}

// A drag with the desktop that a form's QML starts makes no window and ends at once, before its event loop
// waits for the pointer; one that the operator starts on the form's own widgets shows its window and goes on.
// Only a display server has such drags: off it, the program runs the row again under an X server of its own.
void TestFormQml::platformDrags()
{
    QFETCH(QString, start);
    if (QGuiApplication::platformName() != "xcb") {
        QByteArray output;
        QVERIFY2(xServer.runRow("platformDrags:" + QString(QTest::currentDataTag()), {}, output), output.constData());
        return;
    }

    const QByteArray rcc =
        bundle(formQml(QString(),
                       QString("property bool dragEnded: false\n"
                               "Rectangle { id: r; width: 40; height: 40; color: 'red';"
                               " Drag.imageSource: 'pic.png'; Drag.mimeData: { 'text/plain': 'key' } }\n"
                               "Timer { interval: 100; running: true;"
                               " onTriggered: { %1; root.dragEnded = true } }")
                           .arg(start)));
    ExposedWindows exposed;
    ZVMainWindow window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    exposed.exposed.clear();
    window.receivedRCC(rcc);
    // A drag that waits for the pointer would hold the test: whatever happens, it ends after 5 s.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] { QDrag::cancel(); });
    giveUp.start(5000);
    QVERIFY(window.receivedUI(qmlViewForm()));
    QObject* root = window.findChild<QQuickWidget*>("formView")->rootObject();
    QVERIFY(root);
    QTRY_VERIFY_WITH_TIMEOUT(root->property("dragEnded").toBool(), 10000);
    QTest::qWait(200);
    QCOMPARE(exposed.exposed.size(), 0);
    QVERIFY(giveUp.isActive());

    // The operator's drag of the form's own label.
    auto* drag = new QDrag(window.findChild<QLabel*>("pumpLabel"));
    drag->setMimeData(new QMimeData);
    QPixmap picture(32, 32);
    picture.fill(Qt::blue);
    drag->setPixmap(picture);
    QTimer::singleShot(500, [] { QDrag::cancel(); });
    drag->exec(Qt::CopyAction);
    QCOMPARE(exposed.exposed.size(), 1);
    window.disconnected();
}

// The normal case: a view that uses what forms may use shows, and looks as it should.
void TestFormQml::allowedModulesShow()
{
    const QByteArray qml =
        "import QtQuick 2.12\n"
        "import QtQml 2.12\n"
        "import QtQuick.Layouts 1.12\n"
        "import QtQuick.Controls 2.12\n"
        "import QtQuick.Templates 2.12 as T\n"
        "import QtQuick.Shapes 1.12\n"
        "import QtGraphicalEffects 1.12\n"
        "Rectangle {\n"
        "    id: root; width: 360; height: 220; color: 'white'\n"
        "    property bool settled: false\n"
        "    ColumnLayout {\n"
        "        anchors.fill: parent; anchors.margins: 8\n"
        "        RowLayout {\n"
        "            Button { text: 'Pump'; highlighted: true }\n"
        "            Switch { checked: true }\n"
        "            ComboBox { model: ListModel { ListElement { text: 'Low' } } }\n"
        "        }\n"
        "        Slider { value: 0.6; Layout.fillWidth: true }\n"
        "        RowLayout {\n"
        "            Shape { width: 60; height: 40\n"
        "                ShapePath { strokeColor: 'navy'; fillColor: 'orange'\n"
        "                    startX: 0; startY: 40; PathLine { x: 30; y: 0 } PathLine { x: 60; y: 40 } } }\n"
        "            Image { id: pic; source: 'pic.png'; width: 40; height: 40 }\n"
        "            DropShadow { source: pic; width: 40; height: 40; radius: 4; color: 'gray' }\n"
        "            T.Label { text: 'Level 42' }\n"
        "        }\n"
        "    }\n"
        "    Timer { interval: 300; running: true; onTriggered: root.settled = true }\n"
        "}\n";
    const QByteArray rcc = bundle(qml);
    ZVMainWindow window;
    window.resize(480, 360);
    window.show();
    window.receivedRCC(rcc);
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QCOMPARE(view->status(), QQuickWidget::Ready);
    QVERIFY(view->rootObject());
    QTRY_VERIFY(view->rootObject()->property("settled").toBool());
    const QImage shot = view->grabFramebuffer();
    QVERIFY(!shot.isNull());
    // Something besides the white ground is drawn.
    int drawn = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            drawn += shot.pixel(x, y) != qRgb(255, 255, 255);
    }
    QVERIFY(drawn > 100);
    const QPixmap picture = window.grab();
    window.disconnected();
    // Written once the file guard is off.
    saveShot(picture, "form_qml_allowed_modules");
}

void TestFormQml::canvasReadWhilePainted_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("toDataURL") << "canvas.toDataURL()";
    QTest::newRow("save") << "canvas.save('copy.png')";
    QTest::newRow("toDataURL of a region painted again") << "canvas.toDataURL(); canvas.markDirty(Qt.rect(0, 0, 4, 4))";
}

// A canvas read in its own "painted" handler made Qt paint it again inside that painting until the stack was
// gone: the panel died. The handler now runs once the painting is over, and the form goes on.
void TestFormQml::canvasReadWhilePainted()
{
    QFETCH(QString, read);
    const QString canvas = "property int painted: 0\n"
                           "Canvas { id: canvas; width: 40; height: 40\n"
                           "    onPaint: { var c = getContext('2d'); c.fillStyle = 'red'; c.fillRect(0, 0, 40, 40) }\n"
                           "    onPainted: { root.painted++; "
        + read + " } }";
    const QByteArray rcc = bundle(formQml(QString(), canvas));
    ZVMainWindow window;
    window.show();
    window.receivedRCC(rcc);
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QVERIFY(view->rootObject());
    QTRY_VERIFY(view->rootObject()->property("settled").toBool());
    QVERIFY(view->rootObject()->property("painted").toInt() >= 1);
    QVERIFY(view->rootObject());
    auto* button = window.findChild<QPushButton*>("pumpButton");
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    window.disconnected();
}

// A script that keeps 128 MiB more every 250 ms: past the bound the view is emptied and its engine let go,
// the panel comes back under the bound, and the form's other widgets still answer.
void TestFormQml::memoryBoundReleasesTheView()
{
    const QByteArray rcc = bundle(formQml(QString(),
                                          "property var kept: []\n"
                                          "Timer { interval: 250; running: true; repeat: true\n"
                                          "    onTriggered: { var a = new Uint32Array(32 * 1024 * 1024);"
                                          " for (var i = 0; i < a.length; i += 1024) a[i] = i;"
                                          " root.kept.push(a) } }"));
    QtThreadWatchdog watchdog;
    ZVMainWindow window;
    window.show();
    window.receivedRCC(rcc);
    QVERIFY(resetPeakResident());
    QVERIFY(window.receivedUI(qmlViewForm()));
    auto* view = window.findChild<QQuickWidget*>("formView");
    QPointer<QQmlEngine> engine = view->engine();
    QVERIFY(engine);
    QTRY_VERIFY_WITH_TIMEOUT(!engine, 30000);
    QVERIFY(!view->rootObject());
    QCOMPARE(window.findChild<QQuickWidget*>("formView"), view);
    auto* button = window.findChild<QPushButton*>("pumpButton");
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    const qint64 boundKiB = QtThreadWatchdog::residentBoundMiB * 1024;
    // The watchdog looks twice a second: the script may take two more steps before it is stopped.
    QVERIFY2(peakResidentKiB() < boundKiB + 3 * 128 * 1024, qPrintable(QString::number(peakResidentKiB())));
    // A sanitizer keeps what is freed for a while.
    if (!sanitizerBuild)
        QTRY_VERIFY_WITH_TIMEOUT(residentKiB() < boundKiB, 10000);
    window.disconnected();
}

// The child of stopSignalEndsAStuckQtThread: the program's stop signals and watchdog, and a Qt thread that
// never comes back.
int runStuckQtThread(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StopSignals stopSignals;
    QtThreadWatchdog watchdog;
    QTimer::singleShot(0, [] {
        std::puts("stuck");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    return QCoreApplication::exec();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZV_STUCK_QT_THREAD"))
        return runStuckQtThread(argc, argv);
    // QML views render without OpenGL on the test screen.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestFormQml test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form_qml.moc"
