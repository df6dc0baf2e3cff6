/*
 * Tests the LocalDevice widget against an SQLite device database that each test writes into a
 * fresh temporary directory and opens as Qt's default connection. A test builds rows with
 * fixtureRows and writes them with openDeviceDatabase. It then creates a widget, picks a "current"
 * entry with setCurrentID, and drives sendCommand, parseSendData and the dataReceived slot while
 * record turns every emitted signal into a short text. cleanup closes and removes the default
 * connection after each test, so the next test can add it again under the same name. Data-driven
 * tests cover how command pieces become bytes and how received bytes are matched against answer
 * patterns.
 */
#include "LocalDevice.h"
#include "PICout.h"
#include "ShotFile.h"
#include "ShownWidget.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One row to insert: the table it goes to and its column values, in the order of that table's
// CREATE TABLE statement, bound by position.
struct Row {
    QString table;
    QVariantList values;
};

// Answers of the relay board (device 10), whose bus identifier is 0x12.
struct Answer {
    // Stored in the answers id column; the match tests expect the smaller id to win when two
    // patterns fit, and a later row with the same id to replace the earlier one.
    int id;
    // The pattern, stored in the answers command column, for example "%id 10 %0 %1".
    QString text;
};

// The device database a host would have: two vendors, three devices (one without a vendor), four
// entries of "current" (one whose device column holds text), commands, and the given answers.
QList<Row> fixtureRows(const QList<Answer>& answers)
{
    // Columns are vendors(id, name), devices(id, name, vendor), current(id, device, name,
    // device_id) and commands(id, command, description, device). Device 12 names vendor 99, which
    // has no row, so entry 3 ends up with no loaded device.
    QList<Row> rows{
        {"vendors", {1, "Acme"}},
        {"vendors", {2, "Flow"}},
        {"devices", {10, "relay board", 1}},
        {"devices", {11, "pump", 2}},
        {"devices", {12, "orphan", 99}},
        {"current", {1, 10, "Hall relays", 0x12}},
        {"current", {2, 11, "Dosing %2", 33}},
        {"current", {3, 12, "Lost", 5}},
        {"current", {4, "10 OR 1=1", "Injected", 7}},
        {"commands", {1, "01 A0 ff", "all on", 10}},
        {"commands", {2, "%id 05", "status", 10}},
        {"commands", {3, "'; DROP TABLE commands; --", "quote ' and \"", 10}},
        {"commands", {7, "ff", "pump on", 11}},
        {"answers", {9, "AA", "ack", 11}},
    };
    // Each answer becomes a row with description "answer" for device 10, so it only shows for
    // entry 1; {5, "%id 10 %0 %1"} gives the tooltip line "5: %id 10 %0 %1 (answer)".
    for (const Answer& a : answers)
        rows.append({"answers", {a.id, a.text, "answer", 10}});
    return rows;
}

// Writes the database and opens it as Qt's default connection, as the host does before using the widget.
bool openDeviceDatabase(const QString& path, const QList<Row>& rows, bool withAnswersTable = true)
{
    // The answers table can be left out, so queriesThatCannotRun can see what the widget does when
    // its answers query fails.
    QStringList tables{"CREATE TABLE vendors (id INTEGER PRIMARY KEY, name TEXT)",
                       "CREATE TABLE devices (id INTEGER PRIMARY KEY, name TEXT, vendor INTEGER)",
                       "CREATE TABLE current (id INTEGER PRIMARY KEY, device INTEGER, name TEXT, device_id INTEGER)",
                       "CREATE TABLE commands (id INTEGER, command TEXT, description TEXT, device INTEGER)"};
    if (withAnswersTable)
        tables << "CREATE TABLE answers (id INTEGER, command TEXT, description TEXT, device INTEGER)";
    // With no connection name this becomes the default connection, which the widget and a plain
    // QSqlQuery use without naming a database.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    for (const QString& sql : tables) {
        // Returning false on any failure makes the caller's QVERIFY stop the test before the
        // widget sees a half-built database.
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    for (const Row& row : rows) {
        // Without the answers table, inserting its rows would fail and abort the whole set-up.
        if (!withAnswersTable && row.table == "answers")
            continue;
        // One "?" per value. A commands row with four values gives "INSERT INTO commands VALUES
        // (?,?,?,?)", and the bound values are stored as they are, quotes and all.
        QStringList marks;
        for (int i = 0; i < row.values.size(); ++i)
            marks << "?";
        q.prepare(QString("INSERT INTO %1 VALUES (%2)").arg(row.table, marks.join(',')));
        for (const QVariant& v : row.values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << row.table << q.lastError().text();
            return false;
        }
    }
    return true;
}

// Runs after every test, including tests that never opened a database.
void closeDeviceDatabase()
{
    {
        // The handle lives in its own scope because removeDatabase warns while a QSqlDatabase copy
        // of the connection still exists. Passing false means a closed connection is not reopened.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

// Returns the first column of the first row as UTF-8 bytes, or "no row" when the query gives
// nothing, so QCOMPARE prints a readable mismatch.
QByteArray sqlScalar(const QString& sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toString().toUtf8() : QByteArray("no row");
}

// Everything the widget says, in order, as short texts.
QStringList* record(LocalDevice& device)
{
    // The list is deleted through the device's destroyed signal, so it lives exactly as long as
    // the widget its lambdas listen to, and a test never frees it itself.
    auto* events = new QStringList;
    QObject::connect(&device, &QObject::destroyed, [events] { delete events; });
    QObject::connect(&device, &LocalDevice::receivedAnswerID,
                     [events](int id) { *events << QString("ID %1").arg(id); });
    QObject::connect(&device, &LocalDevice::receivedAnswerArg,
                     [events](int n, int v) { *events << QString("Arg %1 %2").arg(n).arg(v); });
    QObject::connect(&device, &LocalDevice::receivedAnswerArg0,
                     [events](int v) { *events << QString("Arg0 %1").arg(v); });
    QObject::connect(&device, &LocalDevice::receivedAnswerArg1,
                     [events](int v) { *events << QString("Arg1 %1").arg(v); });
    QObject::connect(&device, &LocalDevice::receivedAnswerArg2,
                     [events](int v) { *events << QString("Arg2 %1").arg(v); });
    QObject::connect(&device, &LocalDevice::receivedAnswerArg3,
                     [events](int v) { *events << QString("Arg3 %1").arg(v); });
    // Bytes are shown in lower-case hex; an empty packet shows as "send " with a trailing blank.
    QObject::connect(&device, &LocalDevice::sending,
                     [events](const PIByteArray& data) { *events << "send " + QString::fromLatin1(data.toHex()); });
    return events;
}

void feed(LocalDevice& device, const QByteArray& data)
{
    // The slot is reached by name with a QByteArray and a source text. A QVERIFY failure here
    // returns only from feed, and the test then records the failure.
    QVERIFY(QMetaObject::invokeMethod(&device, "dataReceived", Q_ARG(QByteArray, data), Q_ARG(QString, "bus")));
}

// A host's subclass that labels its device its own way.
class LabelledDevice : public LocalDevice {
public:
    // Returned as the extra info line; debugView changes it after loading to see the tooltip pick
    // up the new text.
    QString extra = "line: RS-485";

protected:
    // With this override the name carries no " [local]" suffix: debugView expects "<Hall relays
    // (relay board Acme)>".
    QString prepareDevName(const QString& name) override { return "<" + name + ">"; }
    QString additionalDevInfo() override { return extra; }
};

using Arguments = QMap<int, int>;

} // namespace

// Lets QList<Answer> and Arguments serve as columns in QTest data tables.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Arguments)

class TestLocalDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void initialState();
    void loadsDeviceFromDatabase();
    void databaseTextNeverChangesAQuery();
    void sameIdentifierRunsNoQuery();
    void identifierWithoutDevice_data();
    void identifierWithoutDevice();
    void queriesThatCannotRun();
    void encodesPieces_data();
    void encodesPieces();
    void matchesAnswers_data();
    void matchesAnswers();
    void disabledWidgetNeitherSendsNorMatches();
    void debugView();
    void staysHiddenWithoutDebugView();

private:
    // Replaced in init before each test; reset deletes the previous directory together with its
    // database file.
    QScopedPointer<QTemporaryDir> dir;
};

void TestLocalDevice::initTestCase()
{
    // The send and receive diagnostics are not what these tests look at.
    piDebug = false;
}

void TestLocalDevice::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestLocalDevice::cleanup()
{
    // Removing the default connection lets the next test's openDeviceDatabase add it again from
    // scratch.
    closeDeviceDatabase();
}

void TestLocalDevice::initialState()
{
    LocalDevice device;
    QCOMPARE(device.currentID(), -1);
    QCOMPARE(device.toolTip(), QString("Unknown device"));
    QCOMPARE(device.sizeHint(), QSize(230, 95));
    QCOMPARE(device.property("twitchGPIO"), QVariant(true));
    QCOMPARE(device.property("twitchPinNumber"), QVariant(18));
    QCOMPARE(device.property("twitchPinReadState"), QVariant(false));
    QCOMPARE(device.property("twitchPinSendState"), QVariant(true));
    QVERIFY(device.setProperty("twitchPinNumber", 4));
    QCOMPARE(device.twitchPinNumber(), 4);

    // The icon is drawn 28 pixels in from the right edge and 8 down.
    device.resize(device.sizeHint());
    QImage face(device.size(), QImage::Format_ARGB32);
    face.fill(Qt::white);
    device.render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    // 230 - 28 - 24 = 178 and 8 + 24 = 32: that point is expected to be painted. The point at x
    // 220 on the same row must stay white.
    QCOMPARE(face.pixelColor(230 - 28 - 24, 8 + 24) != QColor(Qt::white), true);
    QCOMPARE(face.pixelColor(230 - 10, 8 + 24), QColor(Qt::white));
    const QString shot = shotPath("local_device_face.png");
    // An empty path means no screenshot is wanted, so nothing is saved.
    if (!shot.isEmpty())
        QVERIFY(face.save(shot));

    // Before any device is loaded, there is nothing to send but an empty packet and nothing matches.
    QStringList* events = record(device);
    // With nothing loaded, command 1 still sends a packet, but an empty one. The empty data that
    // follows matches nothing and adds no event.
    device.sendCommand(1);
    feed(device, QByteArray());
    QCOMPARE(*events, QStringList{"send "});
}

void TestLocalDevice::loadsDeviceFromDatabase()
{
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({{5, "%id 10 %0 %1"}})));
    LocalDevice device;
    QStringList* events = record(device);
    device.setCurrentID(1);
    QCOMPARE(device.currentID(), 1);
    // The name is built as "<current name> (<device name> <vendor name>) [local]".
    QCOMPARE(device.property("__devname").toString(), QString("Hall relays (relay board Acme) [local]"));
    // id(device) = 18 is the decimal form of the 0x12 in the device_id column. Commands and
    // answers are listed as "id: text (description)".
    QCOMPARE(device.toolTip(),
             QString("Hall relays (relay board Acme) [local]\n"
                     "id(current) = 1, id(device) = 18\n"
                     "Commands:\n"
                     "1: 01 A0 ff (all on)\n"
                     "2: %id 05 (status)\n"
                     "3: '; DROP TABLE commands; -- (quote ' and \")\n"
                     "Answers:\n"
                     "5: %id 10 %0 %1 (answer)"));

    // Command 1 "01 A0 ff" gives 01a0ff. Command 2 "%id 05" gives 12 05, since %id is 0x12.
    // Command 7 belongs to device 11, so an empty packet is sent. The text "%id" gives 12.
    device.sendCommand(1);
    device.sendCommand(2);
    device.sendCommand(7); // the pump's command, not this device's
    device.sendCommand(QString("%id"));
    // 12 10 05 06 fits answer 5: %id is 0x12, 10 is a literal, and %0 and %1 capture 5 and 6. This
    // yields the ID, the general Arg signal for each slot, then Arg0 and Arg1.
    feed(device, QByteArray::fromHex("12100506"));
    QCOMPARE(*events,
             (QStringList{"send 01a0ff", "send 1205", "send ", "send 12", "ID 5", "Arg 0 5", "Arg 1 6", "Arg0 5",
                          "Arg1 6"}));
}

void TestLocalDevice::databaseTextNeverChangesAQuery()
{
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({})));
    LocalDevice device;
    QStringList* events = record(device);

    // Entry 4's device column holds the text "10 OR 1=1": read as a number it names no device, so nothing
    // of device 10 (or of any other) is loaded.
    device.setCurrentID(4);
    // Entry 4 loads nothing, so the name and the tooltip both stay empty.
    QCOMPARE(device.property("__devname").toString(), QString());
    QCOMPARE(device.toolTip(), QString());
    device.sendCommand(1);
    QCOMPARE(*events, QStringList{"send "});

    // Texts full of SQL and quotes are loaded as text, and the tables are still all there afterwards.
    device.setCurrentID(1);
    QVERIFY(device.toolTip().contains("3: '; DROP TABLE commands; -- (quote ' and \")"));
    // Moving to 2 and back to 1 makes the widget load entry 1 again. The count of 4 rows then
    // shows the commands table intact after the SQL-like texts were read twice.
    device.setCurrentID(2);
    device.setCurrentID(1);
    QCOMPARE(sqlScalar("SELECT count(*) FROM commands"), QByteArray("4"));
    // A '%2' in a name is text, not a place for the next value.
    device.setCurrentID(2);
    QCOMPARE(device.property("__devname").toString(), QString("Dosing %2 (pump Flow) [local]"));
    // 33 comes straight from entry 2's device_id column.
    QVERIFY(device.toolTip().startsWith("Dosing %2 (pump Flow) [local]\nid(current) = 2, id(device) = 33\n"));
}

void TestLocalDevice::sameIdentifierRunsNoQuery()
{
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({})));
    LocalDevice device;
    QStringList* events = record(device);
    device.setCurrentID(1);
    // The stored command changes after entry 1 is loaded. Setting 1 again still sends 01a0ff; only
    // the detour through 2 loads the new 02.
    QVERIFY(QSqlQuery().exec("UPDATE commands SET command='02' WHERE id=1"));
    device.setCurrentID(1);
    device.sendCommand(1);
    device.setCurrentID(2);
    device.setCurrentID(1);
    device.sendCommand(1);
    QCOMPARE(*events, (QStringList{"send 01a0ff", "send 02"}));
}

void TestLocalDevice::identifierWithoutDevice_data()
{
    QTest::addColumn<int>("id");
    // 42 has no row in current. 3 is "Lost", whose device 12 names the missing vendor 99.
    QTest::newRow("no entry in current") << 42;
    QTest::newRow("device without a vendor") << 3;
}

// An entry that names no known device leaves the widget without a device: the previous device's
// commands and answers are not used under the new identifier.
void TestLocalDevice::identifierWithoutDevice()
{
    QFETCH(int, id);
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({{5, "%id 10 %0 %1"}})));
    LocalDevice device;
    QStringList* events = record(device);
    // Loading entry 1 first lets the test catch its commands or answers lingering under the new
    // id.
    device.setCurrentID(1);
    device.setCurrentID(id);
    QCOMPARE(device.currentID(), id);
    QCOMPARE(device.toolTip(), QString());
    QCOMPARE(device.property("__devname").toString(), QString());
    device.sendCommand(1);
    feed(device, QByteArray::fromHex("12100506"));
    QCOMPARE(*events, QStringList{"send "});
}

void TestLocalDevice::queriesThatCannotRun()
{
    LocalDevice device;
    QStringList* events = record(device);
    // No default connection at all.
    device.setCurrentID(1);
    QCOMPARE(device.currentID(), 1);
    QCOMPARE(device.toolTip(), QString());

    // A database without the answers table: the commands are loaded, the rest stops there.
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({{5, "10"}}), false));
    // Switching to 2 and back to 1 makes the widget query the connection opened after it was
    // created.
    device.setCurrentID(2);
    device.setCurrentID(1);
    QCOMPARE(device.property("__devname").toString(), QString("Hall relays (relay board Acme) [local]"));
    // With the answers query failing, the tooltip stays empty, and answer 5 ("10") is never
    // matched by the fed byte 10.
    QCOMPARE(device.toolTip(), QString());
    device.sendCommand(1);
    feed(device, QByteArray::fromHex("10"));
    QCOMPARE(*events, QStringList{"send 01a0ff"});
}

void TestLocalDevice::encodesPieces_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("evaluationError");

    const Arguments none;
    QTest::newRow("hex pieces") << "01 A0 ff" << none << QByteArray("01a0ff") << false;
    QTest::newRow("extra blanks add nothing") << "   01  A0   ff  " << none << QByteArray("01a0ff") << false;
    // 0x1FF keeps its low 8 bits, ff.
    QTest::newRow("low 8 bits of a wide number") << "1FF" << none << QByteArray("ff") << false;
    QTest::newRow("not a number") << "zz" << none << QByteArray("00") << false;
    // -1 becomes ff. An unparsable "zz" becomes 00.
    QTest::newRow("negative number") << "-1" << none << QByteArray("ff") << false;
    QTest::newRow("bus identifier") << "%id 05" << none << QByteArray("1205") << false;
    // 300 is 0x12C, so 2c is sent; a2+1 gives 301, or 2d. 3*5-1 gives 14, or 0e.
    QTest::newRow("argument reduced to 8 bits") << "%2" << Arguments{{2, 300}} << QByteArray("2c") << false;
    QTest::newRow("expression over an argument") << "%(a2+1)" << Arguments{{2, 300}} << QByteArray("2d") << false;
    QTest::newRow("expression over two arguments")
        << "%(a0*a1-1)" << Arguments{{0, 3}, {1, 5}} << QByteArray("0e") << false;
    QTest::newRow("2.5 rounds up") << "%(5/2)" << none << QByteArray("03") << false;
    // 5/2 = 2.5 rounds to 3. -2.5 rounds to -3, whose low byte is fd.
    QTest::newRow("-2.5 rounds away from zero") << "%(-5/2)" << none << QByteArray("fd") << false;
    QTest::newRow("2.4 rounds down") << "%(2.4)" << none << QByteArray("02") << false;
    QTest::newRow("huge value keeps its low 8 bits") << "%(2^70+3)" << none << QByteArray("00") << false;
    // An argument never set reads 0. A slot number that isn't a number ("%x") reads as slot 0,
    // here 9.
    QTest::newRow("argument never set") << "%7" << none << QByteArray("00") << false;
    QTest::newRow("argument number not a number") << "%x" << Arguments{{0, 9}} << QByteArray("09") << false;
    // A piece that fails to evaluate is left out, and a debug message is printed. The other pieces
    // are still sent, so "01 %(1+) 02" gives 0102.
    QTest::newRow("invalid expression is dropped") << "01 %(1+) 02" << none << QByteArray("0102") << true;
    QTest::newRow("unknown variable is dropped") << "%(a9) 03" << none << QByteArray("03") << true;
    QTest::newRow("division by zero is dropped") << "04 %(1/0)" << none << QByteArray("04") << true;
    QTest::newRow("empty command") << "" << none << QByteArray() << false;
    QTest::newRow("blanks only") << "   " << none << QByteArray() << false;
}

void TestLocalDevice::encodesPieces()
{
    QFETCH(QString, command);
    QFETCH(Arguments, arguments);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, evaluationError);
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({})));
    LocalDevice device;
    // Entry 1 is loaded so that %id resolves to 0x12.
    device.setCurrentID(1);
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        device.setArgument(it.key(), it.value());
    if (evaluationError)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^command evaluation error: .+"));
    QCOMPARE(device.parseSendData(command).toHex(), bytes);
}

void TestLocalDevice::matchesAnswers_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("events");

    // A row that fits emits the ID, then the general Arg signal for each captured slot, then that
    // slot's own Arg0 to Arg3 signal.
    QTest::newRow("bus identifier, literal, two captures")
        << QList<Answer>{{5, "%id 10 %0 %1"}} << QByteArray::fromHex("12100506")
        << QStringList{"ID 5", "Arg 0 5", "Arg 1 6", "Arg0 5", "Arg1 6"};
    QTest::newRow("three bytes never match four")
        << QList<Answer>{{5, "%id 10 %0 %1"}} << QByteArray::fromHex("121005") << QStringList{};
    QTest::newRow("wrong bus identifier")
        << QList<Answer>{{5, "%id 10 %0 %1"}} << QByteArray::fromHex("13100506") << QStringList{};
    QTest::newRow("of two matches the smaller identifier wins")
        << QList<Answer>{{8, "AA BB"}, {3, "%0 BB"}} << QByteArray::fromHex("aabb")
        << QStringList{"ID 3", "Arg 0 170", "Arg0 170"};
    QTest::newRow("only the matching answer's slots are reported")
        << QList<Answer>{{1, "%0 AA"}, {2, "%1 BB"}} << QByteArray::fromHex("05bb")
        << QStringList{"ID 2", "Arg 1 5", "Arg1 5"};
    QTest::newRow("a slot captured twice keeps the later byte")
        << QList<Answer>{{1, "%2 %2"}} << QByteArray::fromHex("0102") << QStringList{"ID 1", "Arg 2 2", "Arg2 2"};
    QTest::newRow("slots above 3 only in the general signal, in slot order")
        << QList<Answer>{{1, "%7 %3"}} << QByteArray::fromHex("0908")
        << QStringList{"ID 1", "Arg 3 8", "Arg 7 9", "Arg3 8"};
    QTest::newRow("a one-byte literal above 255 never matches")
        << QList<Answer>{{1, "1FF"}} << QByteArray::fromHex("ff") << QStringList{};
    QTest::newRow("a literal reading negative captures")
        << QList<Answer>{{1, "-1"}} << QByteArray::fromHex("42") << QStringList{"ID 1", "Arg 0 66", "Arg0 66"};
    QTest::newRow("an unreadable literal is 0")
        << QList<Answer>{{1, "zz"}} << QByteArray::fromHex("00") << QStringList{"ID 1"};
    QTest::newRow("an empty pattern matches empty data")
        << QList<Answer>{{4, ""}, {6, "01"}} << QByteArray() << QStringList{"ID 4"};
    QTest::newRow("no answer fits") << QList<Answer>{{1, "01"}, {2, "02"}} << QByteArray::fromHex("03")
                                    << QStringList{};
    QTest::newRow("a later row with the same identifier replaces the earlier")
        << QList<Answer>{{1, "01"}, {1, "%0"}} << QByteArray::fromHex("07") << QStringList{"ID 1", "Arg 0 7", "Arg0 7"};
}

void TestLocalDevice::matchesAnswers()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, events);
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows(answers)));
    LocalDevice device;
    // The entry is loaded before recording starts, so only the matching shows up in the events.
    device.setCurrentID(1);
    QStringList* seen = record(device);
    feed(device, data);
    QCOMPARE(*seen, events);
}

void TestLocalDevice::disabledWidgetNeitherSendsNorMatches()
{
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({{5, "%0"}})));
    LocalDevice device;
    device.setCurrentID(1);
    QStringList* events = record(device);
    // While disabled, neither commands, prepared packets nor received data produce any event.
    QVERIFY(QMetaObject::invokeMethod(&device, "disable"));
    device.sendCommand(1);
    device.sendCommand(QString("01"));
    device.sendPrepared(PIByteArray::fromHex("02"));
    feed(device, QByteArray::fromHex("03"));
    QVERIFY(events->isEmpty());
    QVERIFY(QMetaObject::invokeMethod(&device, "enable"));
    // Once enabled, prepared bytes go out as given, empty ones included, and 03 fits answer 5's
    // "%0".
    device.sendPrepared(PIByteArray::fromHex("02"));
    device.sendPrepared(PIByteArray());
    feed(device, QByteArray::fromHex("03"));
    QCOMPARE(*events, (QStringList{"send 02", "send ", "ID 5", "Arg 0 3", "Arg0 3"}));
}

void TestLocalDevice::debugView()
{
    QVERIFY(openDeviceDatabase(dir->filePath("devices.db"), fixtureRows({{5, "%id 10 %0 %1"}})));
    LabelledDevice device;
    // Building twice still leaves a single label.
    device.buildDebug();
    device.buildDebug();
    QCOMPARE(device.findChildren<QLabel*>().size(), 1);
    // The tooltip is refreshed on a timer tick, so the test waits for it.
    QTRY_COMPARE(device.toolTip(), QString("Unknown device"));

    device.setDeviceReadPath("/dev/ttyS0");
    device.setDeviceSendPath("/dev/ttyS1");
    device.setCurrentID(1);
    // In the debug text a blank line separates the commands from the answers.
    const QString lists = "Commands:\n1: 01 A0 ff (all on)\n2: %id 05 (status)\n"
                          "3: '; DROP TABLE commands; -- (quote ' and \")\n\nAnswers:\n5: %id 10 %0 %1 (answer)";
    // The read path, send path, extra line and counters come between the ids and the lists.
    const QString loaded =
        "<Hall relays (relay board Acme)>\nid(current) = 1, id(device) = 18\n"
        "Device Read: /dev/ttyS0\nDevice Send: /dev/ttyS1\nline: RS-485\nSended / Received: 0 / 0\n\n"
        + lists;
    QCOMPARE(device.toolTip(), loaded);
    QCOMPARE(device.findChild<QLabel*>()->text(), loaded);
    QCOMPARE(device.property("__devname").toString(), QString("<Hall relays (relay board Acme)>"));

    // The counters show on the next tick.
    device.sendCommand(1);
    device.sendCommand(2);
    // Two commands go out. Of the two feeds only 12 10 05 06 fits an answer, and the counter line
    // then reads 2 / 1.
    feed(device, QByteArray::fromHex("12100506"));
    feed(device, QByteArray::fromHex("99"));
    // Changed after loading to show that each refresh reads additionalDevInfo again.
    device.extra = "line: CAN";
    QTRY_VERIFY(device.toolTip().contains("line: CAN\nSended / Received: 2 / 1\n"));
    QCOMPARE(device.findChild<QLabel*>()->text(), device.toolTip());
    // The label shows markup from the database as text.
    QCOMPARE(device.findChild<QLabel*>()->textFormat(), Qt::PlainText);

    const QString shot = shotPath("local_device_debug.png");
    if (!shot.isEmpty()) {
        QVERIFY(shownAt(device, device.sizeHint() * 2));
        QVERIFY(device.grab().save(shot));
    }
}

void TestLocalDevice::staysHiddenWithoutDebugView()
{
    // Shown along with its parent, and on its own.
    QWidget host;
    // Without buildDebug the widget stays hidden, whether shown with its parent or on its own.
    auto* child = new LocalDevice(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!child->isVisible());
    child->show();
    QVERIFY(!child->isVisible());

    // As a window of its own, no window appears either.
    LocalDevice window;
    window.show();
    QCoreApplication::processEvents();
    QVERIFY(!window.isVisible());
    // Either no native window exists, or it isn't visible.
    QVERIFY(!window.windowHandle() || !window.windowHandle()->isVisible());

    LocalDevice debug;
    // After buildDebug the widget shows, both as a window and as a child.
    debug.buildDebug();
    debug.show();
    QVERIFY(debug.isVisible());
    auto* debugChild = new LocalDevice(&host);
    debugChild->buildDebug();
    debugChild->show();
    QVERIFY(debugChild->isVisible());
}

QTEST_MAIN(TestLocalDevice)
#include "tst_localdevice.moc"
