// The update download end to end: the operator's request and the one the version check makes, against
// the peer on loopback; the package folder, the file-name rule and what the desktop is handed.
#include "BoxWatch.h"
#include "DialogAnswer.h"
#include "SessionFixture.h"
#include "ShotFile.h"
#include "TempFiles.h"
#include "ZVKSlider.h"
#include "ZV_buildinfo.h"

#include <QDesktopServices>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>
#include <QVersionNumber>
#include <QtTest>

namespace {

// Where the panel keeps packages, under the test's own home.
QString packageFolder()
{
    // The trailing slash lets callers add a file name by plain concatenation, as in
    // packageFolder() + "pkg.deb". init() removes the whole folder before each test, so no test
    // sees a package stored by an earlier one.
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/ZVK/packages/Tolv_remote/";
}

// Gives each offset a byte of its own, so a download that is cut short, shifted or reordered
// compares unequal to the original. For i = 1 the byte is 131; for i = 2 it is 262, kept as its
// low byte 6. The i >> 11 term changes the pattern every 2048 bytes, whereas i * 131 alone would
// repeat every 256 bytes.
QByteArray patterned(int size)
{
    // Zero-filled at the full size first, so every index written by the loop is in range.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((uint32_t(i) * 131u) ^ (uint32_t(i) >> 11));
    return data;
}

// Frames a body holding only the name as a TypePackageName packet. The tests use it to push a
// package-name answer by hand, both when automatic answers are off and when the panel never asked.
PIByteArray packageNamePacket(const PIString& name)
{
    PIByteArray body;
    body << name;
    return PeerServer::packet(TypePackageName, body);
}

// The name comes first and then the contents, framed as a TypePackage packet. This is the
// well-formed packet that the hand-driven tests send after their malformed ones.
PIByteArray packagePacket(const PIString& name, const QByteArray& data)
{
    PIByteArray body;
    body << name << PIByteArray::fromQByteArray(data);
    return PeerServer::packet(TypePackage, body);
}

// The type is written through the stream operator and the hex bytes are appended raw, so a test
// can send bodies that the regular serializers would never produce.
PIByteArray withBody(int32_t type, const char* hex)
{
    PIByteArray p;
    p << type;
    p.append(PIByteArray::fromHex(hex));
    return p;
}

// A server a minor release ahead of the panel, and its package: the version check asks for an update.
void setNewerServer(Server& server)
{
    // Takes the panel's own build version, raises the minor part by one and resets the patch to
    // zero. A build of 0.4.4 would make the server report 0.5.0.
    const QVersionNumber own = QVersionNumber::fromString(ZV_VERSION);
    setServerVersion(server, PIString(QVersionNumber(own.majorVersion(), own.minorVersion() + 1, 0).toString()));
}

QString newerPackage(Server& server)
{
    // Reads the version back from the peer, so it must be called after setNewerServer. The tests
    // use it both to offer the package and to predict the stored file's path.
    return "ZVK_Tolv_remote_" + server.peer->serverInfo().appVersion.toQString() + "_Linux_x86_64.deb";
}

} // namespace

// The desktop's handler of local files: records what it is asked to open instead of opening it.
class Desktop : public QObject {
    Q_OBJECT
public:
    // Registering for the "file" scheme routes QDesktopServices::openUrl calls for local files to
    // open() instead of the system. The destructor removes the handler, so nothing outlives the
    // test that made the object.
    Desktop() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~Desktop() override { QDesktopServices::unsetUrlHandler("file"); }
    // Every URL received, in order. Tests expect it to be empty, or to hold exactly the one
    // package path.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Each test builds its own Server, Panel and, where needed, Desktop on the stack, so connections
// and handlers end with the test. Files are reset by init() instead.
class TestRemoteClientUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void operatorsRequestShowsProgressAndHandsTheFileOver();
    void versionCheckDownloadsOpensAndEnds();
    void versionCheckDownloadComingSteadilyIsNotCut();
    void declinedUpdateLeavesThePanelConnected();
    void automaticUpdateWithoutPackageEndsTheProgram();
    void fileAlreadyThereAutomatic();
    void fileAlreadyThereOperator();
    void fileNameRule_data();
    void fileNameRule();
    void nameSentWithThePackage_data();
    void nameSentWithThePackage();
    void linkInThePackagesPlaceIsNotFollowed();
    void answersNobodyAskedForAreIgnored();
    void malformedBodiesChangeNothing();
    void packageThatCannotBeStoredIsNotHandedOver();
    void requestWithoutConnection();

private:
    // Shows the form as showForm does, then waits for the graphics connection to identify.
    static bool showFormAndGraphics(Panel& panel, Server& server);
    // The operator's request, as the tray menu makes it.
    static void downloadFromTrayMenu(Panel& panel);
    // Runs the session to a server that demands an update until the program is ended; its exit code.
    static int runAutomaticUpdate(Panel& panel);

    // Records the message boxes the panel shows and answers them with the button last set by
    // answerWith. init() resets the answer to NoButton, and tests that accept the update set Yes
    // before the panel starts.
    BoxWatch boxes;
};

void TestRemoteClientUpdate::initTestCase()
{
    startAsThePanel();
}

void TestRemoteClientUpdate::init()
{
    // Stored panel files and the package folder are cleared before each test. Otherwise a file
    // left behind would count as "already downloaded", which is the case the fileAlreadyThere
    // tests set up deliberately.
    clearPanelFiles();
    QDir(packageFolder()).removeRecursively();
    boxes.clear();
    boxes.answerWith(QMessageBox::NoButton);
}

void TestRemoteClientUpdate::cleanup()
{
    boxes.clear();
}

bool TestRemoteClientUpdate::showFormAndGraphics(Panel& panel, Server& server)
{
    // Short-circuits: the wait for the graphics session runs only if the form appeared. It then
    // waits up to 20 s for graphicsSession() to become non-negative.
    return showForm(panel, server) && QTest::qWaitFor([&] { return server.graphicsSession() >= 0; }, 20000);
}

void TestRemoteClientUpdate::downloadFromTrayMenu(Panel& panel)
{
    // Triggers every action whose text matches, so the request goes through the same path as an
    // operator's click. If no entry has that text, nothing is triggered.
    for (QAction* action : panel.window.trayIcon()->contextMenu()->actions())
        if (action->text() == "Download package")
            action->trigger();
}

int TestRemoteClientUpdate::runAutomaticUpdate(Panel& panel)
{
    // exitCodeOf runs the connect inside it and yields the program's exit code. The version-check
    // tests compare that code against 0.
    return exitCodeOf([&] { panel.client.connectRequest("127.0.0.1", true); });
}

void TestRemoteClientUpdate::operatorsRequestShowsProgressAndHandsTheFileOver()
{
    Server server;
    QVERIFY(server.started);
    // 24 << 20 is 25165824 bytes, which is why the caption check below looks for " / 24.".
    const QByteArray package = patterned(24 << 20);
    server->setPackage("updates/ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb", package);
    // About two seconds on the wire, so that the progress shows.
    server->setPackagePacing(20, 100);
    Desktop desktop;
    Panel panel;
    // A fixed size, so the saved screenshot has the same layout on every run.
    panel.window.resize(800, 480);
    panel.window.show();
    QVERIFY(showFormAndGraphics(panel, server));
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);

    downloadFromTrayMenu(panel);
    // Read synchronously, right after the trigger: the first status must already be the update
    // text, emitted inside the trigger call itself.
    QCOMPARE(statuses.value(0).value(0).toString(), QString("Updating package ..."));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageDownload), 20000);
    auto* progress = panel.window.findChild<ZVKSlider*>("sliderProgress");
    QVERIFY(progress);
    // Halfway there or so: the bar and its caption follow the bytes received.
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > progress->maximum() / 3 && progress->value() < progress->maximum(),
                             20000);
    // The bar's maximum must exceed the 25165824 package bytes, not merely equal them.
    QVERIFY(progress->maximum() > package.size());
    QVERIFY(progress->title().startsWith("Downloading: "));
    QVERIFY(progress->title().contains(" / 24."));
    saveShot(&panel.window, "update_download_progress");

    // The longer 30 s bound allows for the paced transfer of the whole 24 MiB.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 30000);
    const QString path = packageFolder() + "ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb";
    QCOMPARE(ready[0][0].toString(), path);
    // The flag is true for the operator's request. The version check gets false (see
    // versionCheckDownloadsOpensAndEnds), and only the version check is followed by the desktop
    // opening the file.
    QCOMPARE(ready[0][1].toBool(), true);
    QCOMPARE(readFile(path), package);
    // Exactly one entry, so no partial or temporary file is left beside the package.
    QCOMPARE(entriesBelow(packageFolder()), QStringList{"ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb"});
    // The operator is told where it is; the panel goes back to the form and opens nothing.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"New package downloaded to\n\"" + path + "\""}, 20000);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QCOMPARE(desktop.opened, QList<QUrl>());
    // One request, and both sessions stay open: the operator's download does not end the
    // connection.
    QCOMPARE(server->session(server.interfaceSession()).packageRequests, 1);
    QVERIFY(!server->session(server.interfaceSession()).closed);
    QVERIFY(!server->session(server.graphicsSession()).closed);
}

void TestRemoteClientUpdate::versionCheckDownloadsOpensAndEnds()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    const QByteArray package = patterned(1 << 20);
    server->setPackage(PIString(newerPackage(server)), package);
    // Accepts the "download from server?" question, so the download goes ahead.
    boxes.answerWith(QMessageBox::Yes);
    Desktop desktop;
    Panel panel;
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    // The automatic run must download, open and then end the program with exit code 0.
    QCOMPARE(runAutomaticUpdate(panel), 0);

    const QString path = packageFolder() + newerPackage(server);
    QCOMPARE(boxes.texts(),
             (QStringList{"New package available, download from server?",
                          "New package downloaded to\n\"" + path + "\"\nPlease, install new package"}));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready[0][0].toString(), path);
    QCOMPARE(ready[0][1].toBool(), false);
    QCOMPARE(readFile(path), package);
    // Opened once, as a local file URL through the desktop handler.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The update took the key's place.
    QVERIFY(server.packets(0, TypeKeyProbe).empty());
}

// The version check's update is part of connecting, where each answer has its deadline; the package,
// once its bytes come, has all the time they take.
void TestRemoteClientUpdate::versionCheckDownloadComingSteadilyIsNotCut()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    const QByteArray package = patterned(1 << 20);
    server->setPackage(PIString(newerPackage(server)), package);
    // About two seconds on the wire: six deadlines.
    server->setPackagePacing(20, 100);
    boxes.answerWith(QMessageBox::Yes);
    Desktop desktop;
    Panel panel;
    // A 300 ms deadline per step against a transfer of about two seconds. If the deadline covered
    // the whole transfer, the session would be closed; the single, still-open session checked
    // below shows it was not.
    panel.client.setStepDeadline(300);
    QCOMPARE(runAutomaticUpdate(panel), 0);

    QCOMPARE(readFile(packageFolder() + newerPackage(server)), package);
    QCOMPARE(server.peer->sessionCount(), 1);
    QCOMPARE(server.peer->closedSessionCount(), 0);
}

void TestRemoteClientUpdate::declinedUpdateLeavesThePanelConnected()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    server->setPackage(PIString(newerPackage(server)), "package");
    Panel panel;
    panel.client.connectRequest("127.0.0.1", true);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"New package available, download from server?"}, 20000);
    // Leaves time for any late reaction to the "No" answer to show up before the checks.
    QTest::qWait(300);
    QCOMPARE(panel.page(), int(Panel::PageStatus));
    QCOMPARE(panel.status(), QString("Updating package ..."));
    // After a declined update, neither a key probe nor a package request is sent. Still, the
    // session stays open and the status keeps the update text.
    QVERIFY(server.packets(0, TypeKeyProbe).empty());
    QVERIFY(server.packets(0, TypePackageRequest).empty());
    QVERIFY(!server->session(0).closed);
    QCOMPARE(entriesBelow(packageFolder()), QStringList());
}

void TestRemoteClientUpdate::automaticUpdateWithoutPackageEndsTheProgram()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    Panel panel;
    // With nothing offered, the automatic path still ends the program with 0, after one box
    // telling the operator.
    QCOMPARE(runAutomaticUpdate(panel), 0);
    QCOMPARE(boxes.texts(), QStringList{"No package on server!\nCall to administrator"});
    QCOMPARE(panel.status(), QString("No package on server"));
}

void TestRemoteClientUpdate::fileAlreadyThereAutomatic()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    server->setPackage(PIString(newerPackage(server)), "new package");
    const QString path = packageFolder() + newerPackage(server);
    QVERIFY(QDir().mkpath(packageFolder()));
    // A stale file with the exact expected name.
    QVERIFY(writeFile(path, "downloaded before"));
    Desktop desktop;
    Panel panel;
    QCOMPARE(runAutomaticUpdate(panel), 0);

    // Handed over at once: no question, no download.
    QCOMPARE(boxes.texts(), QStringList{"New package downloaded to\n\"" + path + "\"\nPlease, install new package"});
    QCOMPARE(panel.status(), QString("New package already downloaded"));
    QVERIFY(server.packets(0, TypePackageRequest).empty());
    // The existing file is kept as it was; the server's "new package" is never fetched.
    QCOMPARE(readFile(path), QByteArray("downloaded before"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

void TestRemoteClientUpdate::fileAlreadyThereOperator()
{
    Server server;
    QVERIFY(server.started);
    server->setPackage("ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb", "fresh copy");
    const QString path = packageFolder() + "ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb";
    QVERIFY(QDir().mkpath(packageFolder()));
    // The old copy is longer than the new contents, so the file holds exactly "fresh copy" only if
    // the write truncates it rather than overwriting in place.
    QVERIFY(writeFile(path, "an older copy that is longer"));
    Desktop desktop;
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    // Unlike the automatic path, the operator's request downloads again even though the file
    // exists.
    panel.client.packageRequest();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    QCOMPARE(ready[0][0].toString(), path);
    QCOMPARE(ready[0][1].toBool(), true);
    QCOMPARE(readFile(path), QByteArray("fresh copy"));
    QCOMPARE(server->session(server.interfaceSession()).packageRequests, 1);
    QCOMPARE(desktop.opened, QList<QUrl>());
}

void TestRemoteClientUpdate::fileNameRule_data()
{
    QTest::addColumn<QString>("name");
    // In every row, the stored name is the last path component of the offered name. Where that
    // component is empty or "..", the panel reports that the server has no package.
    QTest::addColumn<QString>("stored"); // empty: the server has no package
    QTest::newRow("folders in front") << "updates/panel/pkg.deb"
                                      << "pkg.deb";
    QTest::newRow("folders that climb out") << "../../../../../pkg.deb"
                                            << "pkg.deb";
    // An absolute path into the real home folder must still land inside the package folder, as
    // ".profile".
    QTest::newRow("an absolute path") << QDir::homePath() + "/.profile"
                                      << ".profile";
    QTest::newRow("a trailing slash") << "updates/"
                                      << "";
    QTest::newRow("the parent folder") << "updates/.."
                                       << "";
    QTest::newRow("no name") << ""
                             << "";
}

void TestRemoteClientUpdate::fileNameRule()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    Server server;
    QVERIFY(server.started);
    server->setPackage(PIString(name), "package");
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    // Lets the fresh connection settle before the snapshot, so files it writes on its own are not
    // counted against the download.
    QTest::qWait(200);
    // A snapshot of everything under home. Compared afterwards, minus the one stored package, it
    // shows that nothing else appeared.
    const QStringList before = entriesBelow(QDir::homePath());
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    panel.client.packageRequest();

    const int session = server.interfaceSession();
    if (stored.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"No package on server!\nCall to administrator"}, 20000);
        QCOMPARE(panel.status(), QString("No package on server"));
        QTest::qWait(200);
        // With an unusable name, no package request is ever sent and packageReady never fires.
        QVERIFY(server.packets(session, TypePackageRequest).empty());
        QCOMPARE(ready.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
        QCOMPARE(ready[0][0].toString(), packageFolder() + stored);
        QCOMPARE(readFile(packageFolder() + stored), QByteArray("package"));
    }
    // Nothing was written anywhere else; the session goes on.
    QStringList after = entriesBelow(QDir::homePath());
    // The stored package is the only allowed difference. removeOne must find it, so a package
    // stored elsewhere also fails the check.
    const QString relative = QDir::home().relativeFilePath(packageFolder() + stored);
    if (!stored.isEmpty())
        QVERIFY(after.removeOne(relative));
    QCOMPARE(after, before);
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QVERIFY(!server->session(session).closed);
}

void TestRemoteClientUpdate::nameSentWithThePackage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored"); // empty: nothing is stored or handed over
    QTest::newRow("the offered name") << "pkg.deb"
                                      << "pkg.deb";
    QTest::newRow("another name with folders that climb") << "../../other.deb"
                                                          << "other.deb";
    QTest::newRow("a trailing slash") << "updates/"
                                      << "";
}

void TestRemoteClientUpdate::nameSentWithThePackage()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    Server server;
    QVERIFY(server.started);
    // Automatic answers are off, so the test drives both the name and the package packets itself.
    server->setAnswerPackageRequests(false);
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    const int session = server.interfaceSession();
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    panel.client.packageRequest();
    QTRY_COMPARE_WITH_TIMEOUT(server->session(session).packageNameRequests, 1, 20000);
    // The server announces pkg.deb. The name inside the package packet that follows may differ,
    // and the rows show that this later name decides where the file is stored.
    server->sendTo(session, packageNamePacket("pkg.deb"));
    QTRY_COMPARE_WITH_TIMEOUT(server->session(session).packageRequests, 1, 20000);
    QTRY_COMPARE(panel.page(), int(Panel::PageDownload));

    // The row's name travels inside the package packet itself.
    server->sendTo(session, packagePacket(PIString(name), "package"));
    if (stored.isEmpty()) {
        // A package without a name to store it under is no package: the operator is told, and the
        // panel goes back to the form.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"No package on server!\nCall to administrator"}, 20000);
        QTRY_COMPARE(panel.page(), int(Panel::PageForm));
        QCOMPARE(panel.status(), QString("No package on server"));
        QCOMPARE(ready.count(), 0);
        QCOMPARE(entriesBelow(packageFolder()), QStringList());
        QVERIFY(!server->session(session).closed);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
        QCOMPARE(ready[0][0].toString(), packageFolder() + stored);
        QCOMPARE(entriesBelow(packageFolder()), QStringList{stored});
    }
}

void TestRemoteClientUpdate::linkInThePackagesPlaceIsNotFollowed()
{
    Server server;
    QVERIFY(server.started);
    setNewerServer(server);
    server->setPackage(PIString(newerPackage(server)), "the real package");
    const QString path = packageFolder() + newerPackage(server);
    // A file outside the package folder, which a followed link would overwrite.
    const QString elsewhere = QDir::home().filePath("victim.txt");
    QVERIFY(writeFile(elsewhere, "not a package"));
    QVERIFY(QDir().mkpath(packageFolder()));
    // The link sits at exactly the path where the update would store the package.
    QVERIFY(QFile::link(elsewhere, path));
    boxes.answerWith(QMessageBox::Yes);
    Desktop desktop;
    Panel panel;
    QCOMPARE(runAutomaticUpdate(panel), 0);

    // The link is no downloaded package: the operator is asked, the package downloaded in its place.
    QCOMPARE(boxes.texts().value(0), QString("New package available, download from server?"));
    // The link's target keeps its contents, and the link itself is replaced by a regular file
    // holding the download.
    QCOMPARE(readFile(elsewhere), QByteArray("not a package"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFile(path), QByteArray("the real package"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
}

void TestRemoteClientUpdate::answersNobodyAskedForAreIgnored()
{
    Server server;
    QVERIFY(server.started);
    Desktop desktop;
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    const int session = server.interfaceSession();
    // Both packets arrive although the panel never asked for them, so neither may lead to a
    // request, a file or a box.
    server->sendTo(session, packageNamePacket("pkg.deb"));
    server->sendTo(session, packagePacket("pkg.deb", "pushed"));
    // A fixed wait, since the expected outcome is that nothing happens.
    QTest::qWait(500);
    QCOMPARE(ready.count(), 0);
    QVERIFY(server.packets(session, TypePackageRequest).empty());
    QCOMPARE(entriesBelow(packageFolder()), QStringList());
    QCOMPARE(panel.page(), int(Panel::PageForm));
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(desktop.opened, QList<QUrl>());
}

void TestRemoteClientUpdate::malformedBodiesChangeNothing()
{
    Server server;
    QVERIFY(server.started);
    // Automatic answers are off, so the bad bodies reach a panel that is waiting first for a name,
    // then for a package.
    server->setAnswerPackageRequests(false);
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    const int session = server.interfaceSession();
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    panel.client.packageRequest();
    QTRY_COMPARE_WITH_TIMEOUT(server->session(session).packageNameRequests, 1, 20000);

    // Names: a count past the bytes, a negative count, no room for the count.
    server->sendTo(session, withBody(TypePackageName, "05000000 7000 6b00"));
    server->sendTo(session, withBody(TypePackageName, "fbffffff"));
    server->sendTo(session, withBody(TypePackageName, "0100"));
    QTest::qWait(400);
    // None of the bad names leads to a request or a box, and the status stays on the update text.
    QVERIFY(server.packets(session, TypePackageRequest).empty());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(panel.status(), QString("Updating package ..."));
    // A well-formed name is still accepted after the bad ones.
    server->sendTo(session, packageNamePacket("pkg.deb"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.page(), int(Panel::PageDownload), 20000);

    // Packages: contents longer than announced bytes, a negative length, a name past the bytes, no contents.
    server->sendTo(session, withBody(TypePackage, "03000000 7000 6b00 6700 10000000 0102"));
    server->sendTo(session, withBody(TypePackage, "03000000 7000 6b00 6700 ffffffff"));
    server->sendTo(session, withBody(TypePackage, "7f000000 7000"));
    server->sendTo(session, withBody(TypePackage, "03000000 7000 6b00 6700"));
    QTest::qWait(400);
    // Still on the download page, with nothing stored and nothing handed over.
    QCOMPARE(panel.page(), int(Panel::PageDownload));
    QCOMPARE(entriesBelow(packageFolder()), QStringList());
    QCOMPARE(ready.count(), 0);

    // The session stays, and the next whole package is taken.
    server->sendTo(session, packagePacket("pkg.deb", "whole"));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    QCOMPARE(readFile(packageFolder() + "pkg.deb"), QByteArray("whole"));
    // The bad packets did not close the session.
    QVERIFY(!server->session(session).closed);
}

void TestRemoteClientUpdate::packageThatCannotBeStoredIsNotHandedOver()
{
    Server server;
    QVERIFY(server.started);
    server->setPackage("pkg.deb", "package");
    // A folder stands where the file would go.
    QVERIFY(QDir().mkpath(packageFolder() + "pkg.deb/inside"));
    Desktop desktop;
    Panel panel;
    QVERIFY(showFormAndGraphics(panel, server));
    QSignalSpy ready(&panel.client, &RemoteClient::packageReady);
    panel.client.packageRequest();
    const QString path = packageFolder() + "pkg.deb";
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{"Can`t save package to\n\"" + path + "\""}, 20000);
    QCOMPARE(panel.status(), QString("Package not saved"));
    // Not left on the status page until the next connection.
    QTRY_COMPARE(panel.page(), int(Panel::PageForm));
    QCOMPARE(ready.count(), 0);
    QCOMPARE(desktop.opened, QList<QUrl>());
    // The directory and its content are left as they were.
    QCOMPARE(entriesBelow(packageFolder()), (QStringList{"pkg.deb", "pkg.deb/inside"}));
    QVERIFY(!server->session(server.interfaceSession()).closed);
}

// No answer can come without a connection: the status is not left claiming an update for good, and
// the request goes nowhere.
void TestRemoteClientUpdate::requestWithoutConnection()
{
    Panel panel;
    QSignalSpy statuses(&panel.client, &RemoteClient::statusChanged);
    downloadFromTrayMenu(panel);
    // Without a connection, the entry emits no status change and leaves the panel idle on the
    // connect page.
    QCOMPARE(statuses.count(), 0);
    QCOMPARE(panel.status(), QString("Idle"));
    QCOMPARE(panel.page(), int(Panel::PageConnect));
    // The folder exists again, although init() removed it and no download ran.
    QVERIFY(QFileInfo(packageFolder()).isDir());

    // Once connected, the same entry asks the server.
    Server server;
    QVERIFY(server.started);
    // The same panel is reused, now connected, with answers off so only the request itself is
    // checked.
    server->setAnswerPackageRequests(false);
    QVERIFY(showFormAndGraphics(panel, server));
    downloadFromTrayMenu(panel);
    QCOMPARE(panel.status(), QString("Updating package ..."));
    // This time the request reaches the server.
    QTRY_COMPARE_WITH_TIMEOUT(server->session(server.interfaceSession()).packageNameRequests, 1, 20000);
}

// Generates main, which creates the application object and runs each private slot in declaration
// order, with init() and cleanup() around every test.
QTEST_MAIN(TestRemoteClientUpdate)
#include "tst_remoteclient_update.moc"
