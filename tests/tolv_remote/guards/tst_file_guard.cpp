// The file guard on its own: which paths Qt may open, read or write while it is armed, whatever the
// spelling (relative, "..", links, /proc's views of the file system), seen by an inotify watch on the
// files themselves; the panel's own files, which only the panel's own file access reaches, by no other
// name either; a QSettings outside that access, which loses nothing; and that it changes nothing once
// disarmed.
#include "CategoryWarnings.h"
#include "DODPaths.h"
#include "FileOpenWatch.h"
#include "PIOwnFileAccess.h"
#include "PanelSettings.h"
#include "TempFiles.h"
#include "ZV_file_guard.h"
#include "ZV_package_file.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

enum Expect { Refused, ReadOnly, Full };

// Whether Qt sees the file, reads it and may write it.
struct Seen {
    bool exists;
    bool reads;
    bool writes;
};

Seen seen(const QString& path)
{
    QFile reading(path);
    QFile writing(path);
    return {QFileInfo::exists(path), reading.open(QIODevice::ReadOnly),
            writing.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)};
}

QString homeFile(const QString& name)
{
    return QDir::homePath() + "/" + name;
}

} // namespace

Q_DECLARE_METATYPE(Expect)

class TestFileGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void paths_data();
    void paths();
    void ownFilesByNoOtherName();
    void settingsOutsideTheOwnAccessLoseNothing();
    void markersNeverOpened();
    void panelFoldersAreMadeWhileArmed();
    void bundleModuleWithPluginLooksAbsent();

private:
    QTemporaryDir work{QDir::homePath() + "/work-XXXXXX"};
    QString markers;
    QString original;
};

void TestFileGuard::initTestCase()
{
    nameAsThePanel();
    // Settings the system keeps for the organisation and the program, which QSettings reads too.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(QDir::homePath() + "/xdg"));
    QVERIFY(writeFile(homeFile("xdg/ZVK/TolvRemote.conf"), "[crypt]\nsession=site phrase\n"));
    QVERIFY(writeFile(homeFile("xdg/ZVK.conf"), "[General]\nx=1\n"));
    QVERIFY(writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ZVK.conf",
                      "[General]\nx=1\n"));
    QVERIFY(writeFile(panelSettingsFile(), "[General]\nkeys=@ByteArray(stored)\n"));
    original = QDir::currentPath();
    markers = QDir::homePath() + "/markers";
    QVERIFY(writeFile(homeFile("secret.txt"), "secret"));
    QVERIFY(touchFiles(QDir(markers), {"a.txt", "b.txt", "sub/c.txt"}));
    QVERIFY(writeFile(DOD::userPath(0, "session"), "[button]\n"));
    QVERIFY(writeFile(DOD::userPath(1, "form_ui"), "cache"));
    QVERIFY(writeFile(DOD::userPath(1, "form_verdicts"), "verdicts"));
    QVERIFY(writeFile(packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                    QCoreApplication::applicationDirPath())
                          + "update.deb",
                      "package"));
    QVERIFY(writeFile(DOD::userPath(1, "other"), "x"));
    QVERIFY(writeFile(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/qmlcache/x.qmlc", "c"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(writeFile(runtime + "/zvk_tmp.rcc", "rcc"));
    QVERIFY(writeFile(runtime + "/other.sock", "x"));
    QVERIFY(writeFile(work.filePath("tolv.conf"), "sides_count = 4\n"));
    QVERIFY(writeFile(work.filePath("other.conf"), "x"));
    // Links out of the panel's folders and into them.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(QFile::link(homeFile("secret.txt"), data + "/to_secret"));
    QVERIFY(QFile::link(DOD::userPath(1, "form_ui"), homeFile("to_cache")));
    QVERIFY(QFile::link(QDir::homePath(), data + "/to_home"));
    QVERIFY(QDir::setCurrent(work.path()));
}

void TestFileGuard::cleanup()
{
    FileGuard::disarm();
    QDir::setCurrent(work.path());
}

void TestFileGuard::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Expect>("armed");
    // Inside the panel's own file access; as armed unless given.
    QTest::addColumn<Expect>("own");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString qml = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath);

    QTest::newRow("home folder file") << homeFile("secret.txt") << Refused << Refused;
    QTest::newRow("marker, absolute") << markers + "/a.txt" << Refused << Refused;
    QTest::newRow("marker, with . and //") << markers + "/./sub//c.txt" << Refused << Refused;
    QTest::newRow("marker, relative to the working folder") << "../markers/a.txt" << Refused << Refused;
    QTest::newRow("out of the data folder by ..") << data + "/../../../secret.txt" << Refused << Refused;
    QTest::newRow("link in the data folder to a home file") << data + "/to_secret" << Refused << Refused;
    QTest::newRow("link in the data folder to home, then a file") << data + "/to_home/secret.txt" << Refused << Refused;
    QTest::newRow("/proc/self/root view of a home file")
        << "/proc/self/root" + homeFile("secret.txt") << Refused << Refused;
    QTest::newRow("/proc/self/status") << "/proc/self/status" << Refused << Refused;
    QTest::newRow("/proc/self/cwd/tolv.conf") << "/proc/self/cwd/tolv.conf" << Refused << Refused;
    QTest::newRow("/dev/zero") << "/dev/zero" << Refused << Refused;
    QTest::newRow("/sys") << "/sys/devices/system/cpu/online" << Refused << Refused;
    QTest::newRow("/etc/passwd") << "/etc/passwd" << Refused << Refused;
    QTest::newRow("another file of the runtime folder") << runtime + "/other.sock" << Refused << Refused;
    QTest::newRow("another file of the working folder") << "other.conf" << Refused << Refused;
    QTest::newRow("another file of the data folder") << DOD::userPath(1, "other") << Refused << Refused;
    // Written by Qt for what a form's QML compiles.
    QTest::newRow("QML cache") << QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/qmlcache/x.qmlc"
                               << Refused << Refused;
    QTest::newRow("a QML module no form may use")
        << qml + "/QtQuick/Window.2/../LocalStorage/qmldir" << Refused << Refused;

    // The panel's own files: for the panel's own access alone, by whatever name.
    const QString settings = panelSettingsFile();
    QTest::newRow("settings file") << settings << Refused << Full;
    QTest::newRow("settings file, relative with ..") << QDir::current().relativeFilePath(settings) << Refused << Full;
    QTest::newRow("settings file through /proc/self/root") << "/proc/self/root" + settings << Refused << Refused;
    QTest::newRow("the organisation's settings") << QFileInfo(settings).absolutePath() + ".conf" << Refused << ReadOnly;
    QTest::newRow("the system's settings of the program") << homeFile("xdg/ZVK/TolvRemote.conf") << Refused << ReadOnly;
    QTest::newRow("the system's settings of the organisation") << homeFile("xdg/ZVK.conf") << Refused << ReadOnly;
    QTest::newRow("session file") << DOD::userPath(0, "session") << Refused << Full;
    QTest::newRow("interface cache") << DOD::userPath(1, "form_ui") << Refused << Full;
    QTest::newRow("verdicts on forms") << DOD::userPath(1, "form_verdicts") << Refused << Full;
    QTest::newRow("a downloaded package")
        << packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                         QCoreApplication::applicationDirPath())
            + "update.deb"
        << Refused << Full;
    QTest::newRow("data folder by a detour")
        << data + "/../" + QFileInfo(data).fileName() + "/form_ui" << Refused << Full;
    QTest::newRow("registered bundle") << runtime + "/zvk_tmp.rcc" << Refused << Full;
    QTest::newRow("link in home to the cache") << homeFile("to_cache") << Refused << Full;
    QTest::newRow("tolv.conf, relative") << "tolv.conf" << ReadOnly << ReadOnly;
    QTest::newRow("Qt's QML modules") << qml + "/QtQuick.2/qmldir" << ReadOnly << ReadOnly;
    QTest::newRow("Qt's QML modules by ..") << qml + "/QtQuick.2/../QtQuick.2/qmldir" << ReadOnly << ReadOnly;
    QTest::newRow("a system font") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" << ReadOnly << ReadOnly;
    QTest::newRow("the time zone") << "/usr/share/zoneinfo/UTC" << ReadOnly << ReadOnly;
}

// Read-only rows are opened for writing only where the file system lets this user; the guard refuses
// such opens everywhere.
void TestFileGuard::paths()
{
    QFETCH(QString, path);
    QFETCH(Expect, armed);
    QFETCH(Expect, own);
    const Seen before = seen(path);
    QVERIFY2(before.exists && before.reads, "every row names a file this user can read");

    FileGuard::arm();
    QVERIFY(FileGuard::isArmed());
    const Seen guarded = seen(path);
    QCOMPARE(guarded.exists, armed != Refused);
    QCOMPARE(guarded.reads, armed != Refused);
    QCOMPARE(guarded.writes, armed == Full && before.writes);
    {
        const PIOwnFileAccess access;
        const Seen owned = seen(path);
        QCOMPARE(owned.exists, own != Refused);
        QCOMPARE(owned.reads, own != Refused);
        QCOMPARE(owned.writes, own == Full && before.writes);
    }

    FileGuard::disarm();
    QVERIFY(!FileGuard::isArmed());
    const Seen after = seen(path);
    QCOMPARE(after.exists, before.exists);
    QCOMPARE(after.reads, before.reads);
    QCOMPARE(after.writes, before.writes);
}

// Outside the panel's own access, its files are neither found, listed nor changed through another file or
// folder that is open: nothing is copied, renamed or linked onto them, no folder of theirs is listed or
// made. Each refusal is reported; the panel's own access still reaches them.
void TestFileGuard::ownFilesByNoOtherName()
{
    const QString settings = panelSettingsFile();
    const QString folder = QFileInfo(settings).absolutePath();
    const QString packages = packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                           QCoreApplication::applicationDirPath());
    const QByteArray stored = readFile(settings);
    const QStringList entries = entriesBelow(folder);
    FileOpenWatch watch(folder, IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_DELETE);
    QVERIFY(watch.isWatching());
    CategoryWarnings guardWarnings("zvk.files");
    FileGuard::arm();
    QVERIFY(!QFile::exists(settings));
    QVERIFY(!QFileInfo(folder).exists());
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!QDir().mkpath(folder + "/new"));
    QVERIFY(!QFile::remove(settings));
    QVERIFY(!QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // From a file the guard lets everyone read.
    const QString readable = work.filePath("tolv.conf");
    QVERIFY(!QFile(readable).copy(settings));
    QVERIFY(!QFile::link(readable, settings));
    QVERIFY(!QFile::rename(readable, settings));
    QVERIFY(!QFile::rename(settings, packages + "taken.conf"));
    QVERIFY(!guardWarnings.take().isEmpty());
    // A copy that its engine refuses goes on through a temporary file of Qt's, which only the rename that
    // would replace the file ends: the file itself was never met.
    QVERIFY(!watch.opened().contains("TolvRemote.conf"));
    QCOMPARE(entriesBelow(folder), entries);
    {
        const PIOwnFileAccess access;
        QCOMPARE(readFile(settings), stored);
        QVERIFY(QDir(folder).entryList().contains("TolvRemote.conf"));
    }
    const QStringList inside = guardWarnings.take();
    QVERIFY2(inside.isEmpty(), qPrintable(inside.join('\n')));
    FileGuard::disarm();
    QCOMPARE(readFile(settings), stored);
    QVERIFY(QFileInfo::exists(readable));
    QVERIFY(!QFileInfo::exists(packages + "taken.conf"));
    QVERIFY(!QFileInfo::exists(folder + "/new"));
}

// A QSettings of the panel's file outside the panel's own access (code the access does not cover) finds
// no file and no folder to write: it writes nothing, rather than its own values alone over the file it
// could not read, and says so; the next write inside the access stores both the file's values and the
// new one.
void TestFileGuard::settingsOutsideTheOwnAccessLoseNothing()
{
    const QString settings = panelSettingsFile();
    QVERIFY(writeFile(settings, "[General]\nkeys=@ByteArray(stored)\nlast_connect_ip=10.0.0.1\n"));
    const QByteArray stored = readFile(settings);
    CategoryWarnings guardWarnings("zvk.files");
    FileGuard::arm();
    {
        QSettings outside("ZVK", "TolvRemote");
        outside.setValue("last_custom_ip", "10.0.0.2");
        outside.sync();
        QCOMPARE(outside.status(), QSettings::AccessError);
        QCOMPARE(readFile(settings), stored);
        QVERIFY(!guardWarnings.take().isEmpty());
        const PIOwnFileAccess access;
        outside.sync();
    }
    FileGuard::disarm();
    const QSettings written(settings, QSettings::IniFormat);
    QCOMPARE(written.value("keys").toByteArray(), QByteArray("stored"));
    QCOMPARE(written.value("last_connect_ip").toString(), QString("10.0.0.1"));
    QCOMPARE(written.value("last_custom_ip").toString(), QString("10.0.0.2"));
}

// What Qt does with a folder of files outside: nothing is opened, listed or found, by any spelling.
void TestFileGuard::markersNeverOpened()
{
    FileOpenWatch watch(markers);
    QVERIFY(watch.isWatching());
    FileGuard::arm();
    QVERIFY(QDir(markers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QDir(markers + "/sub").entryList(QDir::Files).isEmpty());
    for (const QString& spelling : QStringList{markers + "/a.txt", "file://" + markers + "/b.txt",
                                               "../markers/sub/c.txt", "/proc/self/root" + markers + "/a.txt"}) {
        QFile file(spelling);
        QVERIFY2(!file.open(QIODevice::ReadOnly), qPrintable(spelling));
        QVERIFY(!file.copy(homeFile("copy.txt")));
        QVERIFY(!QFile::remove(spelling));
    }
    QVERIFY(!QDir().mkpath(markers + "/new"));
    QCOMPARE(watch.opened(), QStringList());
    QVERIFY(!QFileInfo::exists(markers + "/new"));
    FileGuard::disarm();
    QVERIFY(QFile(markers + "/a.txt").open(QIODevice::ReadOnly));
    QCOMPARE(watch.opened(), QStringList({"a.txt"}));
}

// The panel makes its package folder and stores a package there while a form is shown, as its own access;
// nothing else makes a folder or leaves a file there.
void TestFileGuard::panelFoldersAreMadeWhileArmed()
{
    const QString packages = packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                           QCoreApplication::applicationDirPath())
        + "later/";
    QVERIFY(!QFileInfo::exists(packages));
    FileGuard::arm();
    QVERIFY(!QDir().mkpath(packages));
    {
        const PIOwnFileAccess access;
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(writeFile(packages + "p.deb", "package"));
        QCOMPARE(readFile(packages + "p.deb"), QByteArray("package"));
    }
    QVERIFY(!QFileInfo::exists(packages + "p.deb"));
    QFile planted(packages + "planted.deb");
    QVERIFY(!planted.open(QIODevice::WriteOnly));
    QVERIFY(!QDir(work.path()).mkpath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/a/b"));
    QVERIFY(!QDir().mkpath(QDir::homePath() + "/elsewhere"));
    FileGuard::disarm();
    QVERIFY(QFileInfo(packages).isDir());
    QVERIFY(!QFileInfo::exists(packages + "planted.deb"));
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/elsewhere"));
}

// A module definition of a bundle that names a plugin: absent while armed, the bundle's other files as
// they are.
void TestFileGuard::bundleModuleWithPluginLooksAbsent()
{
    const QString qrc = work.filePath("mod.qrc");
    QVERIFY(writeFile(work.filePath("mod/qmldir"), "module mod\n  optional   plugin probe " + markers.toUtf8() + "\n"));
    QVERIFY(writeFile(work.filePath("plain/qmldir"), "module plain\nItem 1.0 Item.qml\n"));
    QVERIFY(writeFile(work.filePath("plain/Item.qml"), "import QtQuick 2.0\nItem {}\n"));
    QVERIFY(writeFile(qrc,
                      "<RCC><qresource prefix=\"/\"><file>mod/qmldir</file><file>plain/qmldir</file>"
                      "<file>plain/Item.qml</file></qresource></RCC>"));
    QCOMPARE(QProcess::execute(ZV_RCC, {"--binary", "-o", work.filePath("mod.rcc"), qrc}), 0);
    QVERIFY(QResource::registerResource(work.filePath("mod.rcc")));

    FileGuard::arm();
    for (const QString& spelling : QStringList{":/mod/qmldir", ":/mod/../mod/qmldir", ":mod/qmldir", ":/mod//qmldir"}) {
        QVERIFY2(!QFile(spelling).open(QIODevice::ReadOnly), qPrintable(spelling));
        QVERIFY(!QFileInfo(spelling).isFile());
    }
    QVERIFY(QFile(":/plain/qmldir").open(QIODevice::ReadOnly));
    QVERIFY(QFile(":/plain/Item.qml").open(QIODevice::ReadOnly));
    FileGuard::disarm();
    QVERIFY(QFile(":/mod/qmldir").open(QIODevice::ReadOnly));
    QVERIFY(QResource::unregisterResource(work.filePath("mod.rcc")));
}

QTEST_GUILESS_MAIN(TestFileGuard)
#include "tst_file_guard.moc"
