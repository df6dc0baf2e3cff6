/*
 * Tests ZVCommands, which loads devices, per-name packet lists and timed variables from an SQLite
 * commands database and a ".var" file beside it. writeDatabase builds each fixture through its own
 * "fixture" connection and removes that connection before a ZVCommands object opens the same file
 * on the default connection. The tests reach the object through its constructor, setDatabase,
 * openFromArgs, openFromCmdFile and closeDatabase, and also check that the global ZVK::commandsDB
 * starts empty. A custom main gives the QCoreApplication three extra options so openFromArgs has
 * arguments to look up.
 */
#include "TempFiles.h"
#include "ZV_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// The folder named by the program's "--db=" and "--other=" arguments (see main).
QString argsFolder;

// One row of the packets table. objectId is a QVariant so a row can hold any SQLite value.
struct Packet {
    int id;
    QString name;
    int flags;
    QString command;
    QString desc;
    QVariant objectId;
};

// One row of the properties table. objectId is a QVariant so a test can store text where a number
// is expected.
struct Property {
    QVariant objectId;
    int deviceId;
    QString name;
    QString value;
};

// Writes a commands database with the given properties and packets; two device types, 10 and 11.
bool writeDatabase(const QString& path, const QList<Property>& properties, const QList<Packet>& packets)
{
    bool ok = true;
    {
        // The inner scope ends the QSqlDatabase and QSqlQuery before removeDatabase, since Qt
        // warns when a connection is removed while it is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        const auto exec = [&](const QString& sql) {
            if (!q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        };
        // IF NOT EXISTS and INSERT OR REPLACE let writeDatabase run again on an existing file and
        // append rows, as closeThenReopenRebuildsTables does.
        exec("CREATE TABLE IF NOT EXISTS devices (id INTEGER PRIMARY KEY, name TEXT, vname TEXT, gname TEXT, "
             "desc TEXT)");
        exec("CREATE TABLE IF NOT EXISTS properties (object_id, device_id INTEGER, name TEXT, value TEXT)");
        exec("CREATE TABLE IF NOT EXISTS packets (id INTEGER, name TEXT, args_count INTEGER, flags INTEGER, "
             "command TEXT, desc TEXT, object_id)");
        exec("INSERT OR REPLACE INTO devices VALUES (10, 'relay', 'Acme', 'power', 'eight relays')");
        exec("INSERT OR REPLACE INTO devices VALUES (11, 'pump', 'Flow', 'water', 'dosing pump')");
        for (const Property& p : properties) {
            q.prepare("INSERT INTO properties VALUES (?, ?, ?, ?)");
            q.addBindValue(p.objectId);
            q.addBindValue(p.deviceId);
            q.addBindValue(p.name);
            q.addBindValue(p.value);
            // exec runs before the && so every row is still tried after an earlier failure.
            ok = q.exec() && ok;
        }
        for (const Packet& p : packets) {
            q.prepare("INSERT INTO packets VALUES (?, ?, 0, ?, ?, ?, ?)");
            q.addBindValue(p.id);
            q.addBindValue(p.name);
            q.addBindValue(p.flags);
            q.addBindValue(p.command);
            q.addBindValue(p.desc);
            q.addBindValue(p.objectId);
            ok = q.exec() && ok;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
    return ok;
}

QStringList deviceNames(const ZVCommands& c)
{
    QStringList names;
    for (const ZVCommands::DeviceInfo& d : c.devices)
        names << d.name;
    return names;
}

QStringList packetNames(const ZVCommands& c, const QString& device)
{
    QStringList names;
    // value returns an empty list for a name with no entry, so unknown names give an empty list.
    for (const ZVCommands::PacketInfo& p : c.packets.value(device))
        names << p.name;
    return names;
}

} // namespace

// QList<Property> must be a registered metatype to serve as a QtTest data column.
Q_DECLARE_METATYPE(QList<Property>)

class TestZVCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void globalStartsClosedAndEmpty();
    void readsDevicesAndPackets();
    void objectsWithoutNames_data();
    void objectsWithoutNames();
    void textIdCannotWidenThePacketQuery();
    void variablesBesideTheDatabase_data();
    void variablesBesideTheDatabase();
    void missingOrEmptyPathDoesNothing();
    void notADatabase();
    void openFromArgs();
    void openFromCmdFile_data();
    void openFromCmdFile();
    void closeThenReopenRebuildsTables();

private:
    // One temporary folder is shared by the tests that use it and is removed when the test object
    // is destroyed.
    QTemporaryDir tmp;
};

void TestZVCommands::init()
{
    // Every test starts without a default connection of an earlier one.
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

void TestZVCommands::globalStartsClosedAndEmpty()
{
    QVERIFY(!ZVK::commandsDB.db.isOpen());
    QVERIFY(ZVK::commandsDB.devices.isEmpty());
    QVERIFY(ZVK::commandsDB.packets.isEmpty());
    QVERIFY(ZVK::commandsDB.variables.isEmpty());
}

void TestZVCommands::readsDevicesAndPackets()
{
    const QString path = tmp.filePath("plant.db");
    // Objects 1 and 3 share the name "lights". The extra "address" property of object 1 adds no
    // device, and object 4 has no packets.
    QVERIFY(writeDatabase(path,
                          {{1, 10, "name", "lights"},
                           {1, 10, "address", "3"},
                           {2, 11, "name", "dosing"},
                           {3, 11, "name", "lights"},
                           {4, 10, "name", "spare"}},
                          {{100, "on", 1, "ON %1", "switch on", 1},
                           {101, "off", 2, "OFF %1", "switch off", 1},
                           {200, "dose", 0, "D", "", 2},
                           {300, "all off", 4, "AOFF", "every lamp", 3}}));
    ZVCommands c(path);
    QVERIFY(c.db.isOpen());
    QCOMPARE(c.db.connectionName(), QString(QSqlDatabase::defaultConnection));
    QCOMPARE(deviceNames(c), QStringList({"lights", "dosing", "lights", "spare"}));

    const ZVCommands::DeviceInfo& first = c.devices.at(0);
    // id is the object id, while devname, vendor, group and description come from the devices row
    // of the object's device type 10.
    QCOMPARE(first.id, 1);
    QCOMPARE(first.devname, QString("relay"));
    QCOMPARE(first.vendor, QString("Acme"));
    QCOMPARE(first.group, QString("power"));
    QCOMPARE(first.description, QString("eight relays"));
    QCOMPARE(c.devices.at(1).devname, QString("pump"));
    QCOMPARE(c.devices.at(2).id, 3);

    // Two objects named "lights" share one list, the first object's packets first.
    QCOMPARE(c.packets.size(), 3);
    // Packets 100 and 101 of object 1 come before packet 300 of object 3.
    QCOMPARE(packetNames(c, "lights"), QStringList({"on", "off", "all off"}));
    const ZVCommands::PacketInfo& off = c.packets.value("lights").at(1);
    QCOMPARE(off.id, 101);
    QCOMPARE(off.flags, 2);
    QCOMPARE(off.command, QString("OFF %1"));
    QCOMPARE(off.desc, QString("switch off"));
    QCOMPARE(packetNames(c, "dosing"), QStringList{"dose"});
    // An object without packets still has its (empty) list.
    QVERIFY(c.packets.contains("spare"));
    QVERIFY(c.packets.value("spare").isEmpty());
    QVERIFY(c.variables.isEmpty());
}

void TestZVCommands::objectsWithoutNames_data()
{
    QTest::addColumn<QList<Property>>("properties");
    // Property names are matched exactly, so "Name" is not read as a name. Device type 12 has no
    // devices row, so "ghost" is dropped too.
    QTest::newRow("no property named name") << QList<Property>{{1, 10, "address", "3"}, {2, 11, "Name", "x"}};
    QTest::newRow("empty names") << QList<Property>{{1, 10, "name", ""}, {2, 11, "name", ""}};
    QTest::newRow("device type missing") << QList<Property>{{1, 12, "name", "ghost"}};
}

void TestZVCommands::objectsWithoutNames()
{
    QFETCH(QList<Property>, properties);
    // Spaces in the data tag become underscores, giving each row its own database file.
    const QString path = tmp.filePath(QString("nameless_%1.db").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(writeDatabase(path, properties, {{100, "on", 0, "ON", "", 1}, {200, "off", 0, "OFF", "", 2}}));
    ZVCommands c(path);
    QVERIFY(c.db.isOpen());
    QVERIFY(c.devices.isEmpty());
    QVERIFY(c.packets.isEmpty());
}

void TestZVCommands::textIdCannotWidenThePacketQuery()
{
    // An object id stored as text is read as a number, so it never becomes part of the SQL text.
    const QString path = tmp.filePath("forged.db");
    QVERIFY(writeDatabase(path, {{"1 OR 1=1", 10, "name", "forged"}, {2, 11, "name", "real"}},
                          {{100, "secret", 0, "S", "", 2}, {101, "other", 0, "O", "", 7}}));
    ZVCommands c(path);
    QCOMPARE(deviceNames(c), QStringList({"forged", "real"}));
    QVERIFY(c.packets.value("forged").isEmpty());
    // Packet 101 belongs to object 7, which no property names, so it appears under no device.
    QCOMPARE(packetNames(c, "real"), QStringList{"secret"});
}

void TestZVCommands::variablesBesideTheDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("variables");
    // The variables file takes the database name up to its first dot plus ".var", so
    // "home.main.db" uses "home.var".
    QTest::newRow("one dot") << "home.db"
                             << "home.var";
    QTest::newRow("two dots") << "home.main.db"
                              << "home.var";
    QTest::newRow("no suffix") << "home"
                               << "home.var";
}

void TestZVCommands::variablesBesideTheDatabase()
{
    QFETCH(QString, database);
    QFETCH(QString, variables);
    QTemporaryDir dir;
    QVERIFY(writeDatabase(dir.filePath(database), {}, {}));
    // "{5 s}" gives the duration, a line without braces or with empty braces gives "inf", and
    // "[tank]" prefixes the names after it with "tank.".
    QVERIFY(writeFile(dir.filePath(variables), "temp = 21{5 s}\nlevel = 3\n[tank]\nfill = x{1 h}\nraw = {}\n"));
    // The decoy sits at the name a suffix-append would produce, so reading it would break the
    // variable count.
    if (database + ".var" != variables)
        QVERIFY(writeFile(dir.filePath(database + ".var"), "decoy = 1{1 s}\n"));

    // A relative path works too: the variables file is found beside the database's absolute path.
    const QString old = QDir::currentPath();
    // The current directory changes only around the constructor and is restored at once for later
    // tests.
    QVERIFY(QDir::setCurrent(dir.path()));
    ZVCommands c(database);
    QDir::setCurrent(old);

    QCOMPARE(c.variables.size(), 4);
    const QList<QPair<QString, QString>> expected{
        {"temp", "5 s"}, {"level", "inf"}, {"tank.fill", "1 h"}, {"tank.raw", "inf"}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(c.variables.at(i).name, expected.at(i).first);
        QCOMPARE(c.variables.at(i).duration, expected.at(i).second);
    }
}

void TestZVCommands::missingOrEmptyPathDoesNothing()
{
    const QString path = tmp.filePath("kept.db");
    QVERIFY(writeDatabase(path, {{1, 10, "name", "kept"}}, {}));
    ZVCommands c(path);
    QVERIFY(c.db.isOpen());
    // An empty path and a missing file are both ignored, and the open database and its devices
    // stay.
    c.setDatabase(QString());
    c.setDatabase(tmp.filePath("missing.db"));
    QVERIFY(c.db.isOpen());
    QCOMPARE(c.db.databaseName(), path);
    QCOMPARE(deviceNames(c), QStringList{"kept"});

    ZVCommands empty;
    // A default-constructed object opens no connection at all.
    QVERIFY(!empty.db.isValid());
    QVERIFY(empty.devices.isEmpty());
    // The missing database is not created by the attempt to open it.
    QVERIFY(!QFile::exists(tmp.filePath("missing.db")));
}

void TestZVCommands::notADatabase()
{
    QTemporaryDir dir;
    // 2048 bytes of 0x5a are not an SQLite file, so no devices or packets load, yet the variables
    // file beside it is still read.
    QVERIFY(writeFile(dir.filePath("junk.db"), QByteArray(2048, '\x5a')));
    QVERIFY(writeFile(dir.filePath("junk.var"), "speed = 3{2 m}\n"));
    ZVCommands c(dir.filePath("junk.db"));
    QVERIFY(c.devices.isEmpty());
    QVERIFY(c.packets.isEmpty());
    QCOMPARE(c.variables.size(), 1);
    QCOMPARE(c.variables.at(0).duration, QString("2 m"));
    // Only read: the file is as it was.
    QFile f(dir.filePath("junk.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(2048, '\x5a'));
}

void TestZVCommands::openFromArgs()
{
    // main gave the program "--empty=", "--db=<folder>/args.db" and "--other=<folder>/other.db".
    QVERIFY(writeDatabase(argsFolder + "/args.db", {{1, 10, "name", "from args"}}, {}));
    QVERIFY(writeDatabase(argsFolder + "/other.db", {{1, 10, "name", "other"}}, {}));

    ZVCommands c;
    // Options are looked up by exact prefix: an unknown option, one with an empty value, and the
    // wrong case of "--db=" all leave the object closed.
    c.openFromArgs("--missing=");
    QVERIFY(!c.db.isOpen());
    c.openFromArgs("--empty=");
    QVERIFY(!c.db.isOpen());
    c.openFromArgs("--DB=");
    QVERIFY(!c.db.isOpen());

    c.openFromArgs("--db=");
    QVERIFY(c.db.isOpen());
    QCOMPARE(c.db.databaseName(), argsFolder + "/args.db");
    QCOMPARE(deviceNames(c), QStringList{"from args"});

    // While open nothing happens at all.
    c.openFromArgs("--other=");
    QCOMPARE(c.db.databaseName(), argsFolder + "/args.db");
    QCOMPARE(deviceNames(c), QStringList{"from args"});
}

void TestZVCommands::openFromCmdFile_data()
{
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<bool>("opens");
    // The command file holds a path followed by the suffix. A trailing line break stays in the
    // path and fails, while a zero byte ends the path.
    QTest::newRow("the path alone") << QByteArray() << true;
    QTest::newRow("line break is part of the path") << QByteArray("\n") << false;
    QTest::newRow("text after a zero byte ignored") << QByteArray("\0tail\n", 6) << true;
}

void TestZVCommands::openFromCmdFile()
{
    QFETCH(QByteArray, suffix);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString path = dir.filePath("cmd.db");
    QVERIFY(writeDatabase(path, {{1, 10, "name", "from file"}}, {}));
    const QString cmd = dir.filePath("db.cmd");
    QVERIFY(writeFile(cmd, path.toUtf8() + suffix));
    ZVCommands c;
    c.openFromCmdFile(cmd);
    QCOMPARE(c.db.isOpen(), opens);
    QCOMPARE(deviceNames(c), opens ? QStringList{"from file"} : QStringList());

    // While open another command file changes nothing.
    if (opens) {
        const QString other = dir.filePath("other.db");
        QVERIFY(writeDatabase(other, {{1, 10, "name", "other"}}, {}));
        QVERIFY(writeFile(dir.filePath("other.cmd"), other.toUtf8()));
        c.openFromCmdFile(dir.filePath("other.cmd"));
        QCOMPARE(c.db.databaseName(), path);
    }
}

void TestZVCommands::closeThenReopenRebuildsTables()
{
    ZVCommands c;
    // Neither a missing command file nor an empty one opens anything.
    c.openFromCmdFile(tmp.filePath("no such command file"));
    QVERIFY(!c.db.isOpen());
    QVERIFY(writeFile(tmp.filePath("empty.cmd"), QByteArray()));
    c.openFromCmdFile(tmp.filePath("empty.cmd"));
    QVERIFY(!c.db.isOpen());

    // args.db was written by openFromArgs, which QtTest runs earlier because slots run in
    // declaration order.
    const QString path = argsFolder + "/args.db";
    c.setDatabase(path);
    QVERIFY(c.db.isOpen());
    const QStringList before = deviceNames(c);

    c.closeDatabase();
    QVERIFY(!c.db.isOpen());
    // Closing keeps the devices already loaded.
    QCOMPARE(deviceNames(c), before);

    QVERIFY(writeDatabase(path, {{2, 11, "name", "added"}}, {{7, "go", 0, "G", "", 2}}));
    c.openFromArgs("--db=");
    QVERIFY(c.db.isOpen());
    // Reopening rebuilds the tables from the file, now holding the first device and the added one
    // with its packet.
    QCOMPARE(deviceNames(c), before + QStringList{"added"});
    QCOMPARE(packetNames(c, "added"), QStringList{"go"});
}

int main(int argc, char** argv)
{
    // The folder lives until main returns, so every test can use args.db and other.db.
    QTemporaryDir folder;
    argsFolder = folder.path();
    const QByteArray db = "--db=" + argsFolder.toUtf8() + "/args.db";
    const QByteArray other = "--other=" + argsFolder.toUtf8() + "/other.db";
    std::vector<char*> appArgs(argv, argv + argc);
    for (const char* extra : {"--empty=", db.constData(), other.constData()})
        appArgs.push_back(const_cast<char*>(extra));
    // The count excludes the trailing nullptr, which ends the argument array as C requires.
    // appArgc and appArgs must outlive the QCoreApplication, which keeps using them.
    int appArgc = int(appArgs.size());
    appArgs.push_back(nullptr);
    QCoreApplication app(appArgc, appArgs.data());
    TestZVCommands test;
    // QtTest is given the original arguments, so its own option parser never sees the three extra
    // options.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zv_commands.moc"
