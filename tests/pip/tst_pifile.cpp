/*
 * Checks how PIFile::FileInfo splits a path into name and extension, how PIDir lists a directory,
 * and how PIFile reads and writes in a given open mode. FileInfo is filled through its path field
 * alone. The directory tests build their entries inside a QTemporaryDir, which deletes them when
 * it leaves scope.
 */
#include "PIDir.h"
#include "PIFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPIFile : public QObject {
    Q_OBJECT
private slots:
    void nameAndExtension_data();
    void nameAndExtension();
    void entriesAreSortedAndFlagged();
    void readAllAndWrite();
    void missingFileDoesNotOpen();
};

void TestPIFile::nameAndExtension_data()
{
    // The extension is the text after the last dot of the name; a dot that starts the name does
    // not begin an extension.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("package") << "/p/ZVK_Tolv_remote_0.4.3_Linux_x86_64.deb"
                             << "ZVK_Tolv_remote_0.4.3_Linux_x86_64.deb"
                             << "deb";
    QTest::newRow("two suffixes: only the last") << "/p/a.tar.gz"
                                                 << "a.tar.gz"
                                                 << "gz";
    QTest::newRow("no dot") << "/p/README"
                            << "README"
                            << "";
    QTest::newRow("leading dot only") << "/p/.hidden"
                                      << ".hidden"
                                      << "";
    // Without a real suffix, the text after the version's last dot counts as the extension.
    QTest::newRow("dots inside a version") << "/p/ZVK_Tolv_remote_0.4.3_Linux_x86_64"
                                           << "ZVK_Tolv_remote_0.4.3_Linux_x86_64"
                                           << "3_Linux_x86_64";
}

void TestPIFile::nameAndExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, extension);
    PIFile::FileInfo info;
    info.path = PIString(path);
    QCOMPARE(info.name().toQString(), name);
    QCOMPARE(info.extension().toQString(), extension);
}

void TestPIFile::entriesAreSortedAndFlagged()
{
    QTemporaryDir dir;
    QFile b(dir.filePath("b.bin"));
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("12345");
    b.close();
    QFile a(dir.filePath("a.txt"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.close();
    QVERIFY(QDir(dir.path()).mkdir("c"));
    // Entries come back in name order, with sizes in bytes and absolute paths.
    const auto list = PIDir(PIString(dir.path())).entries();
    QCOMPARE(int(list.size()), 3);
    QCOMPARE(list[0].name().toQString(), QString("a.txt"));
    QCOMPARE(list[1].name().toQString(), QString("b.bin"));
    QCOMPARE(list[1].size, 5LL);
    QVERIFY(list[1].isFile() && !list[1].isDir());
    QCOMPARE(list[2].name().toQString(), QString("c"));
    QVERIFY(list[2].isDir() && !list[2].isFile());
    QCOMPARE(list[1].path.toQString(), QFileInfo(dir.filePath("b.bin")).absoluteFilePath());
    // A directory that does not exist lists nothing rather than failing.
    QVERIFY(PIDir(PIString(dir.path() + "/none")).entries().empty());
}

void TestPIFile::readAllAndWrite()
{
    QTemporaryDir dir;
    const PIString path(dir.filePath("f"));
    {
        // The inner block destroys the writer before the reader opens, so the three bytes are
        // already in the file.
        PIFile out(path, PIFile::WriteOnly);
        QVERIFY(out.isOpened());
        QCOMPARE(out.write(PIByteArray{1, 2, 3}), 3);
        QVERIFY(out.readAll().isEmpty());
    }
    PIFile in(path, PIFile::ReadOnly);
    QVERIFY(in.isOpened());
    // Writing to a read-only file returns -1.
    QCOMPARE(in.write(PIByteArray{4}), -1);
    QCOMPARE(in.readAll(), (PIByteArray{1, 2, 3}));
    QVERIFY(in.close());
    QVERIFY(!in.isOpened());
}

void TestPIFile::missingFileDoesNotOpen()
{
    // A missing file stays unopened, reads as empty, and close returns false.
    PIFile f("/nonexistent/file", PIFile::ReadOnly);
    QVERIFY(!f.isOpened());
    QVERIFY(f.readAll().isEmpty());
    QVERIFY(!f.close());
}

QTEST_APPLESS_MAIN(TestPIFile)
#include "tst_pifile.moc"
