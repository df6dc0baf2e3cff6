// The file guard on its own: which paths Qt may open, read or write while it is armed, whatever the
// spelling (relative, "..", links, /proc's views of the file system), seen by an inotify watch on the
// files themselves; and that it changes nothing once disarmed.
#include "DODPaths.h"
#include "FileOpenWatch.h"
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

// What a row expects while armed, as paths compares it: Refused means Qt neither sees nor reads
// the file, ReadOnly means it sees and reads it but never writes, and Full means it may also write
// where the file system lets this user.
enum Expect { Refused, ReadOnly, Full };

// Whether Qt sees the file, reads it and may write it.
struct Seen {
    bool exists;
    bool reads;
    bool writes;
};

// Two QFile objects keep the read probe and the write probe apart, and ExistingOnly keeps the
// write probe from creating a file that is absent.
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
    void markersNeverOpened();
    void panelFoldersAreMadeWhileArmed();
    void bundleModuleWithPluginLooksAbsent();

private:
    // Working folder for every test, made directly in home, so the relative row "../markers/a.txt"
    // reaches the markers folder; QTemporaryDir removes it when the test object goes.
    QTemporaryDir work{QDir::homePath() + "/work-XXXXXX"};
    // Folder in home whose files must stay unopened while the guard is armed, as the inotify watch
    // in markersNeverOpened checks.
    QString markers;
    QString original;
};

void TestFileGuard::initTestCase()
{
    nameAsThePanel();
    original = QDir::currentPath();
    markers = QDir::homePath() + "/markers";
    // Every file here is named by a row of paths_data, and each is made before anything arms the
    // guard, since paths requires each row to exist and be readable beforehand.
    QVERIFY(writeFile(homeFile("secret.txt"), "secret"));
    QVERIFY(touchFiles(QDir(markers), {"a.txt", "b.txt", "sub/c.txt"}));
    QVERIFY(writeFile(DOD::userPath(0, "session"), "[button]\n"));
    QVERIFY(writeFile(DOD::userPath(1, "form_ui"), "cache"));
    QVERIFY(writeFile(DOD::userPath(1, "other"), "x"));
    QVERIFY(writeFile(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/qmlcache/x.qmlc", "c"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(writeFile(runtime + "/zvk_tmp.rcc", "rcc"));
    QVERIFY(writeFile(runtime + "/other.sock", "x"));
    QVERIFY(writeFile(work.filePath("tolv.conf"), "sides_count = 4\n"));
    QVERIFY(writeFile(work.filePath("other.conf"), "x"));
    // Links out of the panel's folders and into them.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The first link leads from the data folder to a Refused home file, the second from home into
    // the Full form_ui file, and the third is a folder link used as to_home/secret.txt, so a row's
    // outcome rests on where the link leads rather than on where it lies.
    QVERIFY(QFile::link(homeFile("secret.txt"), data + "/to_secret"));
    QVERIFY(QFile::link(DOD::userPath(1, "form_ui"), homeFile("to_cache")));
    QVERIFY(QFile::link(QDir::homePath(), data + "/to_home"));
    // Relative rows such as "tolv.conf" and "other.conf" resolve against this folder.
    QVERIFY(QDir::setCurrent(work.path()));
}

void TestFileGuard::cleanup()
{
    // Runs after every test function, so one that fails between arm and disarm leaves no guard for
    // the next, and the working folder that the relative spellings need is set again.
    FileGuard::disarm();
    QDir::setCurrent(work.path());
}

void TestFileGuard::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Expect>("armed");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString qml = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath);

    QTest::newRow("home folder file") << homeFile("secret.txt") << Refused;
    QTest::newRow("marker, absolute") << markers + "/a.txt" << Refused;
    QTest::newRow("marker, with . and //") << markers + "/./sub//c.txt" << Refused;
    QTest::newRow("marker, relative to the working folder") << "../markers/a.txt" << Refused;
    // Climbs out of the data folder by "..", and the result is Refused like any other file outside
    // it.
    QTest::newRow("out of the data folder by ..") << data + "/../../../secret.txt" << Refused;
    QTest::newRow("link in the data folder to a home file") << data + "/to_secret" << Refused;
    QTest::newRow("link in the data folder to home, then a file") << data + "/to_home/secret.txt" << Refused;
    // The /proc views are judged by what they show, so tolv.conf reached through /proc/self/cwd is
    // Refused although its plain relative spelling below is ReadOnly.
    QTest::newRow("/proc/self/root view of a home file") << "/proc/self/root" + homeFile("secret.txt") << Refused;
    QTest::newRow("/proc/self/status") << "/proc/self/status" << Refused;
    QTest::newRow("/proc/self/cwd/tolv.conf") << "/proc/self/cwd/tolv.conf" << Refused;
    QTest::newRow("/dev/zero") << "/dev/zero" << Refused;
    QTest::newRow("/sys") << "/sys/devices/system/cpu/online" << Refused;
    QTest::newRow("/etc/passwd") << "/etc/passwd" << Refused;
    QTest::newRow("another file of the runtime folder") << runtime + "/other.sock" << Refused;
    QTest::newRow("another file of the working folder") << "other.conf" << Refused;
    QTest::newRow("another file of the data folder") << DOD::userPath(1, "other") << Refused;
    // Written by Qt for what a form's QML compiles.
    QTest::newRow("QML cache") << QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/qmlcache/x.qmlc"
                               << Refused;
    // Starts inside Qt's QML import folder but climbs from one module into another by "..", and
    // the module it reaches is Refused while QtQuick.2 below stays ReadOnly.
    QTest::newRow("a QML module no form may use") << qml + "/QtQuick/Window.2/../LocalStorage/qmldir" << Refused;

    QTest::newRow("session file") << DOD::userPath(0, "session") << Full;
    QTest::newRow("interface cache") << DOD::userPath(1, "form_ui") << Full;
    // Leaves the data folder by ".." and comes back in under its own name, so the guard judges the
    // folder it reaches.
    QTest::newRow("data folder by a detour") << data + "/../" + QFileInfo(data).fileName() + "/form_ui" << Full;
    QTest::newRow("registered bundle") << runtime + "/zvk_tmp.rcc" << Full;
    // A link that lies in home but leads to form_ui is Full.
    QTest::newRow("link in home to the cache") << homeFile("to_cache") << Full;
    QTest::newRow("tolv.conf, relative") << "tolv.conf" << ReadOnly;
    QTest::newRow("Qt's QML modules") << qml + "/QtQuick.2/qmldir" << ReadOnly;
    QTest::newRow("Qt's QML modules by ..") << qml + "/QtQuick.2/../QtQuick.2/qmldir" << ReadOnly;
    QTest::newRow("a system font") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" << ReadOnly;
}

// Read-only rows are opened for writing only where the file system lets this user; the guard refuses
// such opens everywhere.
void TestFileGuard::paths()
{
    QFETCH(QString, path);
    QFETCH(Expect, armed);
    const Seen before = seen(path);
    // A row naming a file this user cannot already read would show nothing about the guard.
    QVERIFY2(before.exists && before.reads, "every row names a file this user can read");

    FileGuard::arm();
    QVERIFY(FileGuard::isArmed());
    const Seen guarded = seen(path);
    QCOMPARE(guarded.exists, armed != Refused);
    QCOMPARE(guarded.reads, armed != Refused);
    // Writes needs both Full and the user's own permission; for example, a ReadOnly row whose file
    // the user may write still gives false here.
    QCOMPARE(guarded.writes, armed == Full && before.writes);

    FileGuard::disarm();
    QVERIFY(!FileGuard::isArmed());
    // Once disarmed, all three answers must match the ones taken before arming.
    const Seen after = seen(path);
    QCOMPARE(after.exists, before.exists);
    QCOMPARE(after.reads, before.reads);
    QCOMPARE(after.writes, before.writes);
}

// What Qt does with a folder of files outside: nothing is opened, listed or found, by any spelling.
void TestFileGuard::markersNeverOpened()
{
    // Set up before arming, so any open of a file in the folder while armed would show in
    // opened().
    FileOpenWatch watch(markers);
    QVERIFY(watch.isWatching());
    FileGuard::arm();
    // The folder lists empty while armed, as if it held nothing.
    QVERIFY(QDir(markers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QDir(markers + "/sub").entryList(QDir::Files).isEmpty());
    // The same files by an absolute path, a file URL, a relative path through the working folder
    // and /proc/self/root; each must fail to open, copy and remove.
    for (const QString& spelling : QStringList{markers + "/a.txt", "file://" + markers + "/b.txt",
                                               "../markers/sub/c.txt", "/proc/self/root" + markers + "/a.txt"}) {
        QFile file(spelling);
        QVERIFY2(!file.open(QIODevice::ReadOnly), qPrintable(spelling));
        QVERIFY(!file.copy(homeFile("copy.txt")));
        QVERIFY(!QFile::remove(spelling));
    }
    QVERIFY(!QDir().mkpath(markers + "/new"));
    // An empty list shows that no file in the folder was opened at all, not merely that the calls
    // above reported failure.
    QCOMPARE(watch.opened(), QStringList());
    QVERIFY(!QFileInfo::exists(markers + "/new"));
    FileGuard::disarm();
    // A plain open after disarming is recorded as "a.txt", which shows that the watch itself
    // works, so the earlier empty list means something.
    QVERIFY(QFile(markers + "/a.txt").open(QIODevice::ReadOnly));
    QCOMPARE(watch.opened(), QStringList({"a.txt"}));
}

// The panel makes its package folder on a download while a form is shown; no other folder.
void TestFileGuard::panelFoldersAreMadeWhileArmed()
{
    const QString packages = packageFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                           QCoreApplication::applicationDirPath());
    // The folder must be absent at first, so that the mkpath below shows the guard lets it be
    // made.
    QVERIFY(!QFileInfo::exists(packages));
    FileGuard::arm();
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(writeFile(packages + "p.deb", "package"));
    QCOMPARE(readFile(packages + "p.deb"), QByteArray("package"));
    // Making a folder under the cache location, or anywhere else in home, is refused while armed,
    // and the check after disarming confirms that nothing was left behind.
    QVERIFY(!QDir(work.path()).mkpath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/a/b"));
    QVERIFY(!QDir().mkpath(QDir::homePath() + "/elsewhere"));
    FileGuard::disarm();
    QVERIFY(QFileInfo(packages).isDir());
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/elsewhere"));
}

// A module definition of a bundle that names a plugin: absent while armed, the bundle's other files as
// they are.
void TestFileGuard::bundleModuleWithPluginLooksAbsent()
{
    const QString qrc = work.filePath("mod.qrc");
    // mod's qmldir names an optional plugin in the markers folder, while plain's names none; only
    // the first must look absent.
    QVERIFY(writeFile(work.filePath("mod/qmldir"), "module mod\n  optional   plugin probe " + markers.toUtf8() + "\n"));
    QVERIFY(writeFile(work.filePath("plain/qmldir"), "module plain\nItem 1.0 Item.qml\n"));
    QVERIFY(writeFile(work.filePath("plain/Item.qml"), "import QtQuick 2.0\nItem {}\n"));
    QVERIFY(writeFile(qrc,
                      "<RCC><qresource prefix=\"/\"><file>mod/qmldir</file><file>plain/qmldir</file>"
                      "<file>plain/Item.qml</file></qresource></RCC>"));
    // Builds a binary bundle with the rcc tool, where exit code 0 means success, and registers it
    // so that its files appear under ":/".
    QCOMPARE(QProcess::execute(ZV_RCC, {"--binary", "-o", work.filePath("mod.rcc"), qrc}), 0);
    QVERIFY(QResource::registerResource(work.filePath("mod.rcc")));

    FileGuard::arm();
    // Four spellings of the same resource: canonical, through "..", without the leading slash and
    // with a doubled slash.
    for (const QString& spelling : QStringList{":/mod/qmldir", ":/mod/../mod/qmldir", ":mod/qmldir", ":/mod//qmldir"}) {
        QVERIFY2(!QFile(spelling).open(QIODevice::ReadOnly), qPrintable(spelling));
        QVERIFY(!QFileInfo(spelling).isFile());
    }
    // The bundle's files without a plugin stay readable while armed.
    QVERIFY(QFile(":/plain/qmldir").open(QIODevice::ReadOnly));
    QVERIFY(QFile(":/plain/Item.qml").open(QIODevice::ReadOnly));
    FileGuard::disarm();
    QVERIFY(QFile(":/mod/qmldir").open(QIODevice::ReadOnly));
    QVERIFY(QResource::unregisterResource(work.filePath("mod.rcc")));
}

QTEST_GUILESS_MAIN(TestFileGuard)
#include "tst_file_guard.moc"
