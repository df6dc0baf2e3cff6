/*
 * Checks the helpers that put downloaded packages on disk. packageFolder picks the folder, and
 * packageFileName cuts a name sent by a server down to a bare file name. storePackageFile writes
 * the bytes, packageFileExists tests the path, and removePackageFile deletes it. The rules under
 * test: a name never keeps a slash, and a store replaces a file or link at the path without
 * writing through the link. A failed store leaves the folder as it was, and a link or a folder
 * never counts as a package. Helpers from TempFiles.h seed each temporary folder and list what it
 * holds afterwards.
 */
#include "TempFiles.h"
#include "ZV_package_file.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// storePackageFile takes a raw pointer and a length, so the array is passed in that form.
bool store(const QString& path, const QByteArray& data)
{
    return storePackageFile(path, data.constData(), data.size());
}

} // namespace

// The package folder and the rule that turns a name a server sends into a file there.
class TestZVPackageFile : public QObject {
    Q_OBJECT
private slots:
    void folder_data();
    void folder();
    void fileName_data();
    void fileName();
    void storedWholeAndNotExecutable();
    void storeReplacesAFileAndALinkButNotWhatTheLinkNamed();
    void failedStoreLeavesNothingBehind_data();
    void failedStoreLeavesNothingBehind();
    void onlyARegularFileCountsAsAPackage();
    void removingALinkKeepsItsTarget();
};

void TestZVPackageFile::folder_data()
{
    QTest::addColumn<QString>("downloads");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the download location") << "/home/op/Downloads"
                                           << "/home/op/Downloads/ZVK/packages/Tolv_remote/";
    // With an empty download location, the folder is built under the program folder given as the
    // second argument, here /opt/tolv.
    QTest::newRow("no download location: the program's folder") << ""
                                                                << "/opt/tolv/packages/Tolv_remote/";
}

void TestZVPackageFile::folder()
{
    QFETCH(QString, downloads);
    QFETCH(QString, expected);
    QCOMPARE(packageFolder(downloads, "/opt/tolv"), expected);
}

void TestZVPackageFile::fileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a plain name") << "ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb"
                                  << "ZVK_Tolv_remote_0.4.4_Linux_x86_64.deb";
    QTest::newRow("folders in front") << "updates/panel/pkg.deb"
                                      << "pkg.deb";
    // The climbing parts are dropped along with the folders, and only the last part is kept.
    QTest::newRow("folders that climb") << "../../../.bashrc"
                                        << ".bashrc";
    QTest::newRow("an absolute path") << "/etc/cron.d/pkg"
                                      << "pkg";
    // Only '/' splits a name, so a backslash stays inside the file name.
    QTest::newRow("a backslash is part of a name here") << "a\\b.deb"
                                                        << "a\\b.deb";
    QTest::newRow("three dots are a name") << "..."
                                           << "...";
    QTest::newRow("empty") << ""
                           << "";
    // When the last part is empty, "." or "..", the result is empty rather than a folder name.
    QTest::newRow("a trailing slash") << "updates/"
                                      << "";
    QTest::newRow("only a slash") << "/"
                                  << "";
    QTest::newRow("the folder itself") << "."
                                       << "";
    QTest::newRow("the parent") << ".."
                                << "";
    QTest::newRow("the parent after folders") << "updates/.."
                                              << "";
    QTest::newRow("the folder after folders") << "updates/."
                                              << "";
}

void TestZVPackageFile::fileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(packageFileName(name), expected);
    // Holds for every row: no slash is left in the result, so the name cannot reach outside the
    // package folder.
    QVERIFY(!packageFileName(name).contains('/'));
}

void TestZVPackageFile::storedWholeAndNotExecutable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pkg.deb");
    // 3 MiB of bytes that change from one to the next (i*7 cut to a char), so a short or shifted
    // write fails the comparison.
    QByteArray data(3 << 20, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    QVERIFY(store(path, data));
    QCOMPARE(readFile(path), data);
    const QFile::Permissions permissions = QFileInfo(path).permissions();
    QVERIFY(permissions.testFlag(QFile::ReadOwner));
    QVERIFY(permissions.testFlag(QFile::WriteOwner));
    // No execute bit may be set for the owner, user, group or others.
    QVERIFY(!(permissions & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther)));
    // The package must be the only entry, so any scratch file made while writing has to be gone.
    QCOMPARE(entriesBelow(dir.path()), QStringList{"pkg.deb"});
    // An empty array still makes a file, of length zero.
    QVERIFY(store(dir.filePath("empty.deb"), QByteArray()));
    QCOMPARE(QFileInfo(dir.filePath("empty.deb")).size(), 0);
}

void TestZVPackageFile::storeReplacesAFileAndALinkButNotWhatTheLinkNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("packages"));
    const QString folder = dir.filePath("packages");
    const QString path = folder + "/pkg.deb";
    QVERIFY(writeFile(path, "old package"));
    // An existing regular file at the path is overwritten.
    QVERIFY(store(path, "new package"));
    QCOMPARE(readFile(path), QByteArray("new package"));

    // A link in the package's place, to a file outside the folder.
    const QString outside = dir.filePath("victim");
    QVERIFY(writeFile(outside, "keep me"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(outside, path));
    QVERIFY(store(path, "fresh package"));
    // The link itself is replaced by a regular file, and the file outside the folder keeps its
    // text.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFile(path), QByteArray("fresh package"));
    QCOMPARE(readFile(outside), QByteArray("keep me"));

    // A dangling link to a file that does not exist yet: nothing is created where it points.
    const QString planted = dir.filePath("planted");
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(planted, path));
    // The link points to a path that does not exist, and storing must not create a file there.
    QVERIFY(store(path, "again"));
    QVERIFY(!QFileInfo::exists(planted));
    // Only the package folder, its file and the earlier outside file may exist.
    QCOMPARE(entriesBelow(dir.path()), (QStringList{"packages", "packages/pkg.deb", "victim"}));
}

void TestZVPackageFile::failedStoreLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder in the package's place") << "folder";
    QTest::newRow("a package folder that is gone") << "gone";
}

void TestZVPackageFile::failedStoreLeavesNothingBehind()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QString path = dir.filePath("pkg.deb");
    if (what == "folder") {
        // A folder named pkg.deb with content inside stands where the file should go.
        QVERIFY(QDir(dir.path()).mkpath("pkg.deb/inside"));
    } else {
        // The folder "gone" is never created, so the file has no parent folder.
        path = dir.filePath("gone/pkg.deb");
    }
    // Listing taken before the failed store; the listing afterwards must match it, so any partial
    // or scratch file must be removed.
    const QStringList before = entriesBelow(dir.path());
    QVERIFY(!store(path, "package"));
    QCOMPARE(entriesBelow(dir.path()), before);
}

void TestZVPackageFile::onlyARegularFileCountsAsAPackage()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("file"), "x"));
    QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("link")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(packageFileExists(dir.filePath("file")));
    // A link does not count, even though it points to a regular file.
    QVERIFY(!packageFileExists(dir.filePath("link")));
    QVERIFY(!packageFileExists(dir.filePath("folder")));
    QVERIFY(!packageFileExists(dir.filePath("missing")));
}

void TestZVPackageFile::removingALinkKeepsItsTarget()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("target"), "x"));
    QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("link")));
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    QVERIFY(removePackageFile(dir.filePath("link")));
    QVERIFY(removePackageFile(dir.filePath("dangling")));
    // Removing a path that does not exist counts as success.
    QVERIFY(removePackageFile(dir.filePath("missing")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // A folder is refused and kept in place.
    QVERIFY(!removePackageFile(dir.filePath("folder")));
    // The target outlives the link that named it, and both links are gone.
    QCOMPARE(entriesBelow(dir.path()), (QStringList{"folder", "target"}));
}

QTEST_MAIN(TestZVPackageFile)
#include "tst_zv_package_file.moc"
