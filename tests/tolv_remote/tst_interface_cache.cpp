/*
 * Checks the interface cache that RemoteClient::cacheData writes and RemoteClient::restoreData
 * reads back, with one file per type ("ui" or "rcc") in the user's ZVK folder. Each stored file is
 * the data enciphered under RemoteClient::key(), which is hashed once from the "crypt/cache"
 * setting. The tests read the raw bytes, damage them or put folders in the way, then check what
 * restore hands back. A null result marks a file that could not be opened, and an empty one a file
 * that did not decipher. cleanup() deletes both files after every test, so each test starts
 * without a cache.
 */
#include "DODPaths.h"
#include "PICrypt.h"
#include "PanelSettings.h"
#include "RemoteClient.h"
#include "TempFiles.h"
#include "ZV_base.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace {

const QByteArray formXml = "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><class>Boiler</class>"
                           "<widget class=\"QWidget\" name=\"Boiler\"/></ui>\n";

} // namespace

class TestInterfaceCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void keyComesFromTheSettingAtFirstUse();
    void firstStartWithoutFiles_data();
    void firstStartWithoutFiles();
    void formIsEncipheredOnDisk();
    void bundleRoundTrip();
    void rewriteReplacesTheWholeFile();
    void emptyDataStillWritesAFile();
    void tamperedFileGivesEmpty_data();
    void tamperedFileGivesEmpty();
    void fileOfAnotherKeyGivesEmpty();
    void unwritableFileKeepsGoing();
    void filesAreTheOwnersAlone();

private:
    // Path of the cache file for a type; "ui" gives a file named form_ui, as
    // formIsEncipheredOnDisk checks.
    static QString cacheFile(const QString& type) { return DOD::userPath(1, "form_" + type); }
};

void TestInterfaceCache::initTestCase()
{
    nameAsThePanel();
    // The test runs in its own HOME; a phrase of its own shows the key follows the setting.
    QSettings("ZVK", "TolvRemote").setValue("crypt/cache", "test_cache_phrase");
}

void TestInterfaceCache::cleanup()
{
    // QFile::remove deletes only files, so a test that leaves a folder at this path must remove it
    // itself.
    QFile::remove(cacheFile("ui"));
    QFile::remove(cacheFile("rcc"));
}

// QtTest runs the slots in their declared order, so this is the first call of key() in the process
// and the one that reads the setting.
void TestInterfaceCache::keyComesFromTheSettingAtFirstUse()
{
    const PIByteArray& key = RemoteClient::key();
    QCOMPARE(key.size(), PICrypt::keySize);
    QCOMPARE(key, PICrypt::hash("test_cache_phrase"));
    QVERIFY(key != PICrypt::hash("KDP_fenwo"));

    // Kept for the process: a later change of the setting does not touch it.
    QSettings("ZVK", "TolvRemote").setValue("crypt/cache", "changed");
    // The address is the same after the setting changed, so the key is computed once and kept
    // rather than read again.
    QCOMPARE(&RemoteClient::key(), &key);
    QCOMPARE(RemoteClient::key(), PICrypt::hash("test_cache_phrase"));
    // Puts the phrase back so that the setting matches the key the later tests use.
    QSettings("ZVK", "TolvRemote").setValue("crypt/cache", "test_cache_phrase");
}

void TestInterfaceCache::firstStartWithoutFiles_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("form") << "ui";
    QTest::newRow("bundle") << "rcc";
}

void TestInterfaceCache::firstStartWithoutFiles()
{
    QFETCH(QString, type);
    QVERIFY(!QFile::exists(cacheFile(type)));
    // restoreData logs this debug line when the file is missing; ignoreMessage expects it and
    // keeps it out of the test output.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Can`t open \".*/form_" + type + "\" for read cache!$"));
    const QByteArray data = RemoteClient::restoreData(type);
    // The result is null, not merely empty, because the open failed.
    QVERIFY(data.isNull());
    QCOMPARE(dataHash(PIByteArray::fromQByteArray(data)).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestInterfaceCache::formIsEncipheredOnDisk()
{
    // QDir::rmdir removes only an empty folder, so this works once cleanup has emptied it, and
    // cacheData must then create the folder itself.
    QDir(QDir::homePath()).rmdir("ZVK");
    RemoteClient::cacheData(formXml, "ui");
    QVERIFY(QFileInfo(QDir::homePath() + "/ZVK").isDir());
    QCOMPARE(QFileInfo(cacheFile("ui")).fileName(), QString("form_ui"));

    const QByteArray stored = readFile(cacheFile("ui"));
    // Nonce and tag, then exactly the data's length: no header, no length field.
    QCOMPARE(stored.size(), formXml.size() + PICrypt::nonceSize + PICrypt::tagSize);
    QVERIFY(!stored.contains("<ui"));
    QVERIFY(!stored.contains("Boiler"));
    // Deciphering the stored bytes directly with the client's key gives the form back, so the file
    // is nothing but PICrypt's output under that key.
    QCOMPARE(PICrypt::decrypt(PIByteArray::fromQByteArray(stored), RemoteClient::key()).toQByteArray(), formXml);

    QCOMPARE(RemoteClient::restoreData("ui"), formXml);
    // Caching one type leaves the other type's file alone.
    QVERIFY(!QFile::exists(cacheFile("rcc")));
}

void TestInterfaceCache::bundleRoundTrip()
{
    QByteArray bundle;
    // The bundle is 70000 bytes, more than 65535. Because 7 and 256 share no factor, i*7 taken as
    // a char runs through every byte value.
    for (int i = 0; i < 70000; ++i)
        bundle.append(char(i * 7));
    RemoteClient::cacheData(bundle, "rcc");
    const QByteArray restored = RemoteClient::restoreData("rcc");
    QCOMPARE(restored, bundle);
    QCOMPARE(dataHash(PIByteArray::fromQByteArray(restored)), dataHash(PIByteArray::fromQByteArray(bundle)));
    // Enciphering twice gives different files for the same data (a fresh nonce each time).
    const QByteArray first = readFile(cacheFile("rcc"));
    RemoteClient::cacheData(bundle, "rcc");
    QVERIFY(readFile(cacheFile("rcc")) != first);
}

void TestInterfaceCache::rewriteReplacesTheWholeFile()
{
    RemoteClient::cacheData(QByteArray(5000, 'x'), "ui");
    RemoteClient::cacheData("<ui/>", "ui");
    // The 5000-byte first write is gone: 5 bytes of data plus 40 bytes of nonce and tag. Together
    // with the size check in formIsEncipheredOnDisk, this fixes nonceSize + tagSize at 40.
    QCOMPARE(QFileInfo(cacheFile("ui")).size(), qint64(5 + 40));
    QCOMPARE(RemoteClient::restoreData("ui"), QByteArray("<ui/>"));
}

void TestInterfaceCache::emptyDataStillWritesAFile()
{
    // What a form that did not decompress leaves behind.
    RemoteClient::cacheData(QByteArray(), "ui");
    // Only the 40 bytes of nonce and tag remain.
    QCOMPARE(QFileInfo(cacheFile("ui")).size(), qint64(40));
    const QByteArray restored = RemoteClient::restoreData("ui");
    // isEmpty holds whether or not the result is null, so it does not depend on the open having
    // failed.
    QVERIFY(restored.isEmpty());
    QCOMPARE(dataHash(PIByteArray::fromQByteArray(restored)).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestInterfaceCache::tamperedFileGivesEmpty_data()
{
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QByteArray>("replace");
    // Offsets 3 and 30 fall inside the first 40 bytes of nonce and tag, and 60 lies past them in
    // the enciphered text. A -1 in a column leaves that step out.
    QTest::newRow("bit flipped in the text") << 60 << -1 << QByteArray();
    QTest::newRow("bit flipped in the nonce") << 3 << -1 << QByteArray();
    QTest::newRow("bit flipped in the tag") << 30 << -1 << QByteArray();
    QTest::newRow("cut after the tag") << -1 << 40 << QByteArray();
    QTest::newRow("cut inside the nonce") << -1 << 10 << QByteArray();
    QTest::newRow("emptied") << -1 << 0 << QByteArray();
    QTest::newRow("plain form written over it") << -1 << -1 << formXml;
}

void TestInterfaceCache::tamperedFileGivesEmpty()
{
    QFETCH(int, flip);
    QFETCH(int, keep);
    QFETCH(QByteArray, replace);
    RemoteClient::cacheData(formXml, "ui");
    QByteArray stored = readFile(cacheFile("ui"));
    // XOR with 0x10 flips a single bit of that byte.
    if (flip >= 0)
        stored[flip] = char(stored.at(flip) ^ 0x10);
    if (keep >= 0)
        stored.truncate(keep);
    // A non-null replacement overwrites the whole file, here with the form in the clear.
    if (!replace.isNull())
        stored = replace;
    QVERIFY(writeFile(cacheFile("ui"), stored));
    const QByteArray restored = RemoteClient::restoreData("ui");
    // Every kind of damage leads to an empty result rather than the form: a flipped bit, a file
    // cut to 40, 10 or 0 bytes, or plain text.
    QVERIFY(restored.isEmpty());
}

void TestInterfaceCache::fileOfAnotherKeyGivesEmpty()
{
    // This is the same phrase that keyComesFromTheSettingAtFirstUse shows is not the cache key.
    const PIByteArray otherKey = PICrypt::hash("KDP_fenwo");
    QVERIFY(
        writeFile(cacheFile("rcc"), PICrypt::crypt(PIByteArray::fromQByteArray("bundle"), otherKey).toQByteArray()));
    QVERIFY(RemoteClient::restoreData("rcc").isEmpty());
}

void TestInterfaceCache::unwritableFileKeepsGoing()
{
    // A folder where the file should be: it can be opened neither way.
    QVERIFY(QDir().mkpath(cacheFile("rcc")));
    // The write fails with this debug line and the call returns normally. The read after it fails
    // too and gives null.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Can`t open \".*/form_rcc\" for write cache!$"));
    RemoteClient::cacheData("bundle", "rcc");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Can`t open \".*/form_rcc\" for read cache!$"));
    QVERIFY(RemoteClient::restoreData("rcc").isNull());
    // cleanup's QFile::remove cannot delete a folder, so the test removes it here. rmdir succeeds
    // because nothing was written inside.
    QVERIFY(QDir().rmdir(cacheFile("rcc")));
}

void TestInterfaceCache::filesAreTheOwnersAlone()
{
    // A umask that would let every local user read what is created.
    const mode_t previous = ::umask(022);
    RemoteClient::cacheData(formXml, "ui");
    RemoteClient::cacheData("bundle", "rcc");
    ::umask(previous);
    // The old mask was already restored before these checks. With umask 022 a newly created file
    // would get 0644, so 0600 shows that cacheData sets the mode itself.
    QCOMPARE(fileMode(cacheFile("ui")), 0600);
    QCOMPARE(fileMode(cacheFile("rcc")), 0600);

    // A file an older panel left readable to all is narrowed when it is read.
    QVERIFY(QFile::setPermissions(cacheFile("ui"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther));
    QCOMPARE(fileMode(cacheFile("ui")), 0644);
    QCOMPARE(RemoteClient::restoreData("ui"), formXml);
    QCOMPARE(fileMode(cacheFile("ui")), 0600);
}

// Runs without a GUI application, since the cache uses no widgets.
QTEST_GUILESS_MAIN(TestInterfaceCache)
#include "tst_interface_cache.moc"
