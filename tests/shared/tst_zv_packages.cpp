/*
 * Tests ZVPackages, which indexes package files found in a folder under a host key made of an OS
 * number and an architecture. For example, 1x86_64 is the key for a Linux x86_64 file. Each test
 * builds files in a fresh temporary folder, builds a store over it, and queries names, paths and
 * contents. Contents are read only by loadPackageForHost and are then kept. Unreadable files are
 * made by dropping read permission and, when running as root, also the read-override capabilities
 * through WithoutReadOverride.
 */
#include "PIDir.h"
#include "ZV_buildinfo.h"
#include "ZV_packages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// QVERIFY returns only from this helper, so a failed open is recorded as a failure while the
// calling test carries on.
void makeFile(const QString& path, const QByteArray& content = "package")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Root opens files whatever their permissions say, through two capabilities of its thread; while this
// lives, the test thread has them switched off (a plain user has none to switch).
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        syscall(SYS_capget, &header, saved);
        // Both capabilities are numbered below 32, so only the first of the two 32-bit words
        // changes; the permitted and inheritable sets are left as they were.
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header, reduced);
    }
    // Puts back exactly what capget saw, so later tests on the same thread run with the original
    // capabilities.
    ~WithoutReadOverride() { syscall(SYS_capset, &header, saved); }

private:
    // With version 3 of the header, the kernel reads and writes two data words, which matches
    // saved[2]; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

} // namespace

class TestZVPackages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void indexesPackagesByHostType();
    void architectureMayHoldUnderscores();
    void ignoresOtherVersionsFoldersAndStrangers();
    void laterFileWithTheSameKeyWins();
    void missingFolderGivesAnEmptyStore();
    void unreadableFileIsListedWithoutPath();
    void unreadableLaterFileKeepsNothingOfTheEarlier();
    void loadReadsTheFileOnce();
    void generatedNames_data();
    void generatedNames();
    void processStoreLooksNextToTheProgram();

private:
    // init() recreates this before every test slot, so each test starts with an empty folder that
    // is deleted afterwards.
    std::unique_ptr<QTemporaryDir> dir;
    // The store is given the folder with a trailing slash, the same form that packageFolder()
    // reports in processStoreLooksNextToTheProgram.
    QString folder() const { return dir->path() + "/"; }
};

void TestZVPackages::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestZVPackages::indexesPackagesByHostType()
{
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb");
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Windows_x86_64.zip");
    ZVPackages store{PIString(folder())};
    // The leading digit of the key is the OS number: 1 picks the Linux file, 2 picks the Windows
    // one, and 3 matches nothing.
    QCOMPARE(store.packageNameForHost("1x86_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb"));
    QCOMPARE(store.packageNameForHost("2x86_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_Windows_x86_64.zip"));
    const ZVPackages::Package p = store.packageForHost("1x86_64");
    QCOMPARE(p.path.toQString(),
             QFileInfo(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb").absoluteFilePath());
    // Listing a package records its name and absolute path but reads no bytes; data stays empty
    // until loadPackageForHost runs.
    QVERIFY(p.data.isEmpty());
    QVERIFY(store.packageNameForHost("3x86_64").isEmpty());
    QVERIFY(store.packageForHost("3x86_64").path.isEmpty());
}

void TestZVPackages::architectureMayHoldUnderscores()
{
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Darwin_arm_64.pkg");
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "-linux_armv7.tar.gz");
    ZVPackages store{PIString(folder())};
    // Darwin is OS 6, and the key keeps the architecture's own underscore, giving arm_64.
    QCOMPARE(store.packageNameForHost("6arm_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_Darwin_arm_64.pkg"));
    // Any separator after the prefix; the name's case does not matter; only the last extension is cut.
    QCOMPARE(store.packageNameForHost("1armv7.tar").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "-linux_armv7.tar.gz"));
}

void TestZVPackages::ignoresOtherVersionsFoldersAndStrangers()
{
    makeFile(folder() + "ZVK_Tolv_remote_0.4.2_Linux_x86_64.deb");
    makeFile(folder() + "Other_" ZV_VERSION "_Linux_x86_64.deb");
    // A folder with a matching name must not be taken for a package.
    QVERIFY(QDir(folder()).mkdir("ZVK_Tolv_remote_" ZV_VERSION "_Linux_i686.d"));
    ZVPackages store{PIString(folder())};
    // The 0.4.2 file has another version and the Other_ file another prefix, so neither one is
    // indexed.
    QVERIFY(store.packageNameForHost("1x86_64").isEmpty());
    QVERIFY(store.packageNameForHost("1i686").isEmpty());
}

void TestZVPackages::laterFileWithTheSameKeyWins()
{
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb");
    // Linux and linux give the same key 1x86_64 because case is ignored, so the two files compete
    // for one entry.
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_linux_x86_64.rpm");
    ZVPackages store{PIString(folder())};
    QCOMPARE(store.packageNameForHost("1x86_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_linux_x86_64.rpm"));
    // Reloading sees what changed on disk.
    QVERIFY(QFile::remove(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_linux_x86_64.rpm"));
    // reloadPackages rescans the folder, after which the remaining .deb fills the key.
    store.reloadPackages();
    QCOMPARE(store.packageNameForHost("1x86_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb"));
}

void TestZVPackages::missingFolderGivesAnEmptyStore()
{
    // A folder that does not exist gives no error: names are empty and loading reads nothing.
    ZVPackages store{PIString(folder() + "nowhere/")};
    QVERIFY(store.packageNameForHost("1x86_64").isEmpty());
    store.loadPackageForHost("1x86_64");
    QVERIFY(store.packageForHost("1x86_64").data.isEmpty());
}

void TestZVPackages::unreadableFileIsListedWithoutPath()
{
    const QString path = folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb";
    makeFile(path);
    // Only the owner write bit is left, so opening the file for reading fails for a plain user.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    WithoutReadOverride asPlainUser;
    ZVPackages store{PIString(folder())};
    QCOMPARE(store.packageNameForHost("1x86_64").toQString(),
             QString("ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb"));
    // The name is listed but the path is left empty, and a later load finds nothing to read.
    QVERIFY(store.packageForHost("1x86_64").path.isEmpty());
    store.loadPackageForHost("1x86_64");
    QVERIFY(store.packageForHost("1x86_64").data.isEmpty());
}

void TestZVPackages::unreadableLaterFileKeepsNothingOfTheEarlier()
{
    // The earlier file is readable and has distinct contents, so any of its path or bytes leaking
    // into the later entry would show.
    makeFile(folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb", "the earlier package");
    const QString later = folder() + "ZVK_Tolv_remote_" ZV_VERSION "_linux_x86_64.rpm";
    makeFile(later);
    QFile::setPermissions(later, QFileDevice::WriteOwner);
    WithoutReadOverride asPlainUser;
    ZVPackages store{PIString(folder())};
    // The name of one file with the path or contents of another would hand out the wrong package.
    const ZVPackages::Package p = store.packageForHost("1x86_64");
    QCOMPARE(p.name.toQString(), QString("ZVK_Tolv_remote_" ZV_VERSION "_linux_x86_64.rpm"));
    QVERIFY(p.path.isEmpty());
    store.loadPackageForHost("1x86_64");
    QVERIFY(store.packageForHost("1x86_64").data.isEmpty());
}

void TestZVPackages::loadReadsTheFileOnce()
{
    const QString path = folder() + "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64.deb";
    makeFile(path, "first contents");
    ZVPackages store{PIString(folder())};
    // The first load reads the file. The second finds data already held and does not read the disk
    // again, so the changed contents never appear.
    store.loadPackageForHost("1x86_64");
    QCOMPARE(store.packageForHost("1x86_64").data.toQByteArray(), QByteArray("first contents"));
    makeFile(path, "changed on disk");
    store.loadPackageForHost("1x86_64");
    QCOMPARE(store.packageForHost("1x86_64").data.toQByteArray(), QByteArray("first contents"));
}

void TestZVPackages::generatedNames_data()
{
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("arch");
    QTest::addColumn<QString>("name");
    QTest::newRow("Linux") << 1 << "x86_64"
                           << "ZVK_Tolv_remote_" ZV_VERSION "_Linux_x86_64";
    QTest::newRow("MacOS is called Darwin") << 6 << "x86_64"
                                            << "ZVK_Tolv_remote_" ZV_VERSION "_Darwin_x86_64";
    // The OS part is spelled exactly as iOS.
    QTest::newRow("iOS keeps its case") << 7 << "arm64"
                                        << "ZVK_Tolv_remote_" ZV_VERSION "_iOS_arm64";
    // An unknown OS number leaves the OS part empty, which puts two underscores in a row.
    QTest::newRow("unknown number") << 42 << "x86_64"
                                    << "ZVK_Tolv_remote_" ZV_VERSION "__x86_64";
}

void TestZVPackages::generatedNames()
{
    QFETCH(int, os);
    QFETCH(QString, arch);
    QFETCH(QString, name);
    ZVPackages store{PIString(folder())};
    QCOMPARE(store.genPackageNameForHost(os, PIString(arch)).toQString(), name);
}

void TestZVPackages::processStoreLooksNextToTheProgram()
{
    // instance() gives one store per process, rooted at packages/Tolv_remote/ beside the
    // executable. The second comparison checks that the same pointer comes back each time.
    QCOMPARE(ZVPackages::instance()->packageFolder().toQString(),
             QCoreApplication::applicationDirPath() + "/packages/Tolv_remote/");
    QCOMPARE(ZVPackages::instance(), ZVPackages::instance());
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath relies on.
QTEST_GUILESS_MAIN(TestZVPackages)
#include "tst_zv_packages.moc"
