// The main window's first page: the list of known servers and how it is stored, the ways a server is
// chosen (double click, address dialog, an address from outside, the two auto-connect switches) and the
// switches' place in the application's session.
#include "ControlPeer.h"
#include "DialogAnswer.h"
#include "PanelSettings.h"
#include "SessionManager.h"
#include "ZVKButton.h"
#include "ZVKSwitch.h"
#include "ZVMainWindow.h"
#include "ZV_buildinfo.h"
#include "ZV_client_channel.h"
#include "ZV_server_list.h"
#include "ZV_wire.h"

#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a full record that varies only in description and address. Tests compare whole records
// through toByteArray, so the fixed OS, versions and host name must be the same on both sides of
// each comparison.
PacketServerInfo serverRecord(const char* description, const char* address)
{
    PacketServerInfo s;
    s.os = ZV_Server::OS_Linux;
    s.syncVersion = ZVWire::syncVersion;
    s.appVersion = ZV_VERSION;
    s.hostName = "control";
    s.description = description;
    s.address = address;
    return s;
}

// Returns the raw bytes the window stored under "last_servers". The result is empty when the key
// is absent, which lets a test tell "never written" apart from any written list.
QByteArray storedServers()
{
    return QSettings("ZVK", "TolvRemote").value("last_servers").toByteArray();
}

QString setting(const char* key)
{
    return QSettings("ZVK", "TolvRemote").value(key).toString();
}

// Serialises an int32 the way the stored list begins. The first four bytes of "last_servers" hold
// the record count, so comparing storedServers().left(4) with this checks the count without
// decoding records.
QByteArray int32Bytes(int32_t v)
{
    PIByteArray b;
    b << v;
    return b.toQByteArray();
}

// What the address dialog showed, and what the test types into it.
struct SeenDialog {
    QString title;
    QString label;
    QString prefilled;
    QLineEdit::EchoMode echo = QLineEdit::Password;
};

// Returns a handler for DialogAnswer that records what the dialog displayed, puts typed into it,
// then accepts or rejects it. It captures the SeenDialog pointer by value, so that object must
// outlive the handler.
std::function<void(QInputDialog*)> typeAddress(SeenDialog* seen, const QString& typed, bool accept)
{
    return [=](QInputDialog* dialog) {
        seen->title = dialog->windowTitle();
        seen->label = dialog->labelText();
        seen->prefilled = dialog->textValue();
        seen->echo = dialog->textEchoMode();
        dialog->setTextValue(typed);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    };
}

} // namespace

class TestZVMainWindowServers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void itemCarriesTheRecord();
    void rowOutsideTheListGivesADefaultRecord_data();
    void rowOutsideTheListGivesADefaultRecord();
    void newestServerFirstAndStored();
    void knownAddressChangesNothing();
    void fullListGivesUpTheServerHeardLeastRecently();
    void fullStoredListGivesUpASecondRowFirst();
    void listedRecord_data();
    void listedRecord();
    void saveIsCoalescedAndDoneAtTheEnd();
    void listSurvivesARestart();
    void storedListReadBack_data();
    void storedListReadBack();
    void oversizedStoredListIsTrimmed_data();
    void oversizedStoredListIsTrimmed();
    void hostileSettingsFileGivesEmptyDefaults_data();
    void hostileSettingsFileGivesEmptyDefaults();
    void visibleServerSwitch_data();
    void visibleServerSwitch();
    void doubleClickChoosesAServer();
    void doubleClickOnARecordWithoutAddress();
    void addressDialog_data();
    void addressDialog();
    void addressFromOutside();
    void initConnectsToTheLastServer_data();
    void initConnectsToTheLastServer();
    void lastServerSwitchTouched();
    void lastServerSwitchWhileConnected();
    void switchesLiveInTheApplicationSession();

private:
    static QListWidget* list(ZVMainWindow& w) { return w.findChild<QListWidget*>("listLastServers"); }
    static ZVKSwitch* broadcastSwitch(ZVMainWindow& w) { return w.findChild<ZVKSwitch*>("checkAutoConnectBroadcast"); }
    static ZVKSwitch* lastSwitch(ZVMainWindow& w) { return w.findChild<ZVKSwitch*>("checkAutoConnectLast"); }
    static QStringList rows(ZVMainWindow& w);

    // The real settings file of "ZVK"/"TolvRemote". hostileSettingsFileGivesEmptyDefaults
    // truncates and overwrites it.
    QString settingsPath;
};

void TestZVMainWindowServers::initTestCase()
{
    nameAsThePanel();
    // This path is checked to lie under the home directory before any test writes raw bytes to it.
    settingsPath = QSettings("ZVK", "TolvRemote").fileName();
    QVERIFY(settingsPath.startsWith(QDir::homePath()));
}

void TestZVMainWindowServers::init()
{
    // Runs before every test function and every data row, so no stored list, address or switch
    // leaks from one case into the next.
    clearPanelSettings();
}

void TestZVMainWindowServers::cleanup()
{
    // A failed answer can leave an input dialog open; closing every top-level dialog keeps it from
    // catching the next test's DialogAnswer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            w->close();
}

QStringList TestZVMainWindowServers::rows(ZVMainWindow& w)
{
    // Row texts from top to bottom; row 0 is the server heard most recently.
    QStringList texts;
    for (int i = 0; i < list(w)->count(); ++i)
        texts << list(w)->item(i)->text();
    return texts;
}

void TestZVMainWindowServers::itemCarriesTheRecord()
{
    ZVMainWindow w;
    // The item is made without a list widget, which the next check confirms, so the unique_ptr
    // owns it and deletes it.
    std::unique_ptr<QListWidgetItem> item(w.listItemFromServer(serverRecord("Hall", "10.0.0.5")));
    QCOMPARE(item->text(), QString("Hall (10.0.0.5)"));
    QVERIFY(!item->listWidget());
    const QVariant data = item->data(Qt::UserRole);
    // The full record travels in Qt::UserRole as a PacketServerInfo variant, and serverFromList
    // reads it back from there.
    QCOMPARE(QByteArray(data.typeName()), QByteArray("PacketServerInfo"));
    const PacketServerInfo back = w.serverFromList(item.get());
    QCOMPARE(back.toByteArray(), serverRecord("Hall", "10.0.0.5").toByteArray());
    // A null item gives an invalid default record rather than a read through the pointer.
    QVERIFY(!w.serverFromList(static_cast<QListWidgetItem*>(nullptr)).isValid());
}

void TestZVMainWindowServers::rowOutsideTheListGivesADefaultRecord_data()
{
    QTest::addColumn<int>("row");
    // With two rows, valid rows are 0 and 1; -1, 2 and 1000000 all fall outside and must give an
    // empty, invalid record.
    QTest::newRow("-1") << -1;
    QTest::newRow("one past the end") << 2;
    QTest::newRow("far past the end") << 1000000;
}

void TestZVMainWindowServers::rowOutsideTheListGivesADefaultRecord()
{
    QFETCH(int, row);
    ZVMainWindow w;
    w.serverDetected(serverRecord("Hall", "10.0.0.5"));
    w.serverDetected(serverRecord("Garage", "10.0.0.6"));
    const PacketServerInfo outside = w.serverFromList(row);
    QVERIFY(!outside.isValid());
    QVERIFY(outside.address.isEmpty());
    // Row 0 is Garage because the newest server goes to the top.
    QCOMPARE(w.serverFromList(0).address.toQString(), QString("10.0.0.6"));
}

void TestZVMainWindowServers::newestServerFirstAndStored()
{
    ZVMainWindow w;
    const PacketServerInfo first = serverRecord("Hall", "10.0.0.5"), second = serverRecord("Garage", "10.0.0.6");
    w.serverDetected(first);
    w.serverDetected(second);
    QCOMPARE(rows(w), QStringList({"Garage (10.0.0.6)", "Hall (10.0.0.5)"}));
    // QTRY is needed because the save is deferred, as saveIsCoalescedAndDoneAtTheEnd shows; the
    // stored order matches the shown order, newest first.
    QTRY_COMPARE(storedServers(), encodeServerList({second, first}));
    QCOMPARE(storedServers().left(4), int32Bytes(2));
}

void TestZVMainWindowServers::knownAddressChangesNothing()
{
    {
        ZVMainWindow w;
        w.serverDetected(serverRecord("Hall", "10.0.0.5"));
        w.serverDetected(serverRecord("Garage", "10.0.0.6"));
        QTRY_VERIFY(!storedServers().isEmpty());
        // A stored value that differs from the list shows whether the window writes it again, now or at
        // its end.
        QSettings("ZVK", "TolvRemote").setValue("last_servers", QByteArray("untouched"));
        // The same address under a new description keeps the old row and text, and the window does
        // not save, neither now nor when it is destroyed at the end of the block.
        w.serverDetected(serverRecord("Hall, renamed", "10.0.0.5"));
        QCOMPARE(rows(w), QStringList({"Garage (10.0.0.6)", "Hall (10.0.0.5)"}));
    }
    QCOMPARE(storedServers(), QByteArray("untouched"));
}

void TestZVMainWindowServers::fullListGivesUpTheServerHeardLeastRecently()
{
    ZVMainWindow w;
    auto address = [](int n) { return QString("10.0.%1.%2").arg(n / 256).arg(n % 256); };
    for (int n = 0; n < maxListedServers; ++n)
        w.serverDetected(serverRecord("Hall", qPrintable(address(n))));
    QCOMPARE(list(w)->count(), maxListedServers);
    // The first one heard again keeps its row, at the bottom, and outlives the second.
    w.serverDetected(serverRecord("Hall", qPrintable(address(0))));
    QCOMPARE(rows(w).last(), "Hall (" + address(0) + ")");
    // The list is full, so one server must go: address(1), now the server heard least recently,
    // because address(0) was heard again.
    w.serverDetected(serverRecord("Garage", "10.9.9.9"));
    QCOMPARE(list(w)->count(), maxListedServers);
    QCOMPARE(rows(w).first(), QString("Garage (10.9.9.9)"));
    QCOMPARE(rows(w).last(), "Hall (" + address(0) + ")");
    QVERIFY(!rows(w).contains("Hall (" + address(1) + ")"));
    // The one given up is a stranger again: heard once more, it is listed anew at the top.
    w.serverDetected(serverRecord("Hall", qPrintable(address(1))));
    QCOMPARE(rows(w).first(), "Hall (" + address(1) + ")");
    QVERIFY(!rows(w).contains("Hall (" + address(2) + ")"));
    // removeDuplicates returns how many rows it removed; 0 means no address appears twice after
    // these evictions.
    QCOMPARE(rows(w).removeDuplicates(), 0);
    QTRY_COMPARE(storedServers().left(4), int32Bytes(maxListedServers));
}

// A list an older panel stored may hold an address twice; the second row is never the one an answer finds.
void TestZVMainWindowServers::fullStoredListGivesUpASecondRowFirst()
{
    auto address = [](int n) { return QString("10.0.%1.%2").arg(n / 256).arg(n % 256); };
    QList<PacketServerInfo> stored{serverRecord("Hall", "10.0.0.0"), serverRecord("Garage", "10.0.0.1"),
                                   serverRecord("Hall, again", "10.0.0.0")};
    while (stored.size() < maxListedServers)
        stored << serverRecord("Attic", qPrintable(address(stored.size())));
    QSettings("ZVK", "TolvRemote").setValue("last_servers", encodeServerList(stored));
    ZVMainWindow w;
    QCOMPARE(list(w)->count(), maxListedServers);
    // Cellar pushes out the second Hall row (row 2) ahead of any Attic row, so the top four become
    // Cellar, Hall, Garage, Attic(3).
    w.serverDetected(serverRecord("Cellar", "10.9.9.9"));
    QCOMPARE(list(w)->count(), maxListedServers);
    QCOMPARE(rows(w).mid(0, 4),
             QStringList({"Cellar (10.9.9.9)", "Hall (10.0.0.0)", "Garage (10.0.0.1)", "Attic (" + address(3) + ")"}));
    // Then the lowest row, never heard since the start.
    w.serverDetected(serverRecord("Shed", "10.9.9.10"));
    // The list is full again with no duplicate, so Shed evicts the bottom row,
    // Attic(maxListedServers-1), and Attic(maxListedServers-2) becomes the last row.
    QCOMPARE(rows(w).last(), "Attic (" + address(maxListedServers - 2) + ")");
    QVERIFY(rows(w).contains("Hall (10.0.0.0)"));
}

void TestZVMainWindowServers::listedRecord_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("shown");
    // U+2026, the single-character ellipsis that marks a cut description.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("a description at the bound")
        << QString(maxServerDescription, 'x') << "control" << QString(maxServerDescription, 'x') + " (10.0.0.5)";
    QTest::newRow("a description of 4,000 characters, shown and stored cut")
        << QString(4000, 'x') << "control" << QString(maxServerDescription - 1, 'x') + ellipsis + " (10.0.0.5)";
    // A 1,024-character host name makes the record too large even after the description is cut, so
    // it gets no row and nothing is stored.
    QTest::newRow("a record too large even so: not listed") << "Hall" << QString(1024, 'h') << QString();
}

void TestZVMainWindowServers::listedRecord()
{
    QFETCH(QString, description);
    QFETCH(QString, hostName);
    QFETCH(QString, shown);
    PacketServerInfo record = serverRecord("", "10.0.0.5");
    record.description = PIString(description);
    record.hostName = PIString(hostName);
    {
        ZVMainWindow w;
        broadcastSwitch(w)->setChecked(true);
        QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
        w.serverDetected(record);
        // Asked for all the same: the answer came from that address.
        QCOMPARE(connects.count(), 1);
        QCOMPARE(rows(w), shown.isEmpty() ? QStringList() : QStringList(shown));
        if (!shown.isEmpty()) {
            // Rewrites the expected record with the cut description taken from the shown text, so
            // the listed and stored record can be compared byte for byte.
            record.description = PIString(shown.chopped(QString(" (10.0.0.5)").size()));
            QCOMPARE(w.serverFromList(0).toByteArray(), record.toByteArray());
        }
    }
    // Checked after the window is destroyed; a record that was not listed leaves the key absent.
    QCOMPARE(storedServers(), shown.isEmpty() ? QByteArray() : encodeServerList({record}));
}

void TestZVMainWindowServers::saveIsCoalescedAndDoneAtTheEnd()
{
    const PacketServerInfo hall = serverRecord("Hall", "10.0.0.5"), garage = serverRecord("Garage", "10.0.0.6"),
                           attic = serverRecord("Attic", "10.0.0.7");
    {
        ZVMainWindow w;
        w.serverDetected(hall);
        w.serverDetected(garage);
        // Both arrive in one write, a while after the first.
        QVERIFY(storedServers().isEmpty());
        QTRY_VERIFY(!storedServers().isEmpty());
        QCOMPARE(storedServers(), encodeServerList({garage, hall}));
        // One heard just before the end is not lost.
        w.serverDetected(attic);
        // Attic arrives after that write and is not stored yet; it is written only when the window
        // is destroyed at the end of the block.
        QCOMPARE(storedServers(), encodeServerList({garage, hall}));
    }
    QCOMPARE(storedServers(), encodeServerList({attic, garage, hall}));
}

void TestZVMainWindowServers::listSurvivesARestart()
{
    {
        ZVMainWindow w;
        w.serverDetected(serverRecord("Hall", "10.0.0.5"));
        // A Cyrillic description checks that non-ASCII text survives the stored bytes and the
        // restart.
        w.serverDetected(serverRecord("Кухня", "10.0.0.6"));
    }
    ZVMainWindow again;
    QCOMPARE(rows(again), QStringList({"Кухня (10.0.0.6)", "Hall (10.0.0.5)"}));
    QCOMPARE(again.serverFromList(1).toByteArray(), serverRecord("Hall", "10.0.0.5").toByteArray());
}

void TestZVMainWindowServers::storedListReadBack_data()
{
    const QByteArray a = serverRecord("Hall", "10.0.0.5").toByteArray().toQByteArray();
    const QByteArray b = serverRecord("Garage", "10.0.0.6").toByteArray().toQByteArray();
    const QByteArray c = serverRecord("Attic", "10.0.0.7").toByteArray().toQByteArray();
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("count 3, the third cut short")
        << int32Bytes(3) + a + b + c.left(c.size() / 2) << QStringList({"Hall (10.0.0.5)", "Garage (10.0.0.6)"});
    // Three bytes cannot hold a count, so nothing is listed.
    QTest::newRow("three bytes") << QByteArray("\x02\0\0", 3) << QStringList();
    QTest::newRow("count 0") << int32Bytes(0) + a << QStringList();
    // A count of 0 or below lists nothing even when a record follows it.
    QTest::newRow("negative count") << int32Bytes(-5) + a << QStringList();
    // A count far larger than the data reads only the records that are present.
    QTest::newRow("huge count") << int32Bytes(0x7fffffff) + a << QStringList({"Hall (10.0.0.5)"});
    QTest::newRow("a rejected second record")
        << int32Bytes(2) + a + int32Bytes(-1) + b << QStringList({"Hall (10.0.0.5)"});
    // Kept as stored, even where addServer would not have listed it twice.
    QTest::newRow("the same address twice")
        << int32Bytes(2) + a + a << QStringList({"Hall (10.0.0.5)", "Hall (10.0.0.5)"});
}

void TestZVMainWindowServers::storedListReadBack()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, expected);
    QSettings("ZVK", "TolvRemote").setValue("last_servers", stored);
    ZVMainWindow w;
    QCOMPARE(rows(w), expected);
    // Reading does not store the list again.
    QCOMPARE(storedServers(), stored);
}

void TestZVMainWindowServers::oversizedStoredListIsTrimmed_data()
{
    QTest::addColumn<QList<PacketServerInfo>>("stored");
    QTest::addColumn<QList<PacketServerInfo>>("kept");
    QList<PacketServerInfo> many;
    for (int n = 0; n < 3 * maxListedServers; ++n)
        many << serverRecord("Hall", qPrintable(QString("10.0.%1.%2").arg(n / 256).arg(n % 256)));
    // Of three times maxListedServers rows, only the first maxListedServers are kept, in stored
    // order.
    QTest::newRow("three times the bound: the top rows kept") << many << many.mid(0, maxListedServers);
    PacketServerInfo wordy = serverRecord("", "10.0.0.8");
    wordy.description = PIString(QString(4000, 'x'));
    PacketServerInfo cut = wordy;
    // The expected copy has the same cut as a listed record: maxServerDescription-1 characters
    // followed by U+2026.
    cut.description = PIString(QString(maxServerDescription - 1, 'x') + QChar(0x2026));
    QTest::newRow("a description of 4,000 characters: cut")
        << QList<PacketServerInfo>{many[0], wordy, many[1]} << QList<PacketServerInfo>{many[0], cut, many[1]};
    PacketServerInfo fat = serverRecord("Hall", "10.0.0.9");
    fat.hostName = PIString(QString(1024, 'h'));
    // The oversized host name drops only that record; its neighbours keep their order.
    QTest::newRow("a record too large: left out")
        << QList<PacketServerInfo>{many[0], fat, many[1]} << QList<PacketServerInfo>{many[0], many[1]};
}

// As an older panel without bounds left it: shown within the bounds, and stored so at once.
void TestZVMainWindowServers::oversizedStoredListIsTrimmed()
{
    QFETCH(QList<PacketServerInfo>, stored);
    QFETCH(QList<PacketServerInfo>, kept);
    QSettings("ZVK", "TolvRemote").setValue("last_servers", encodeServerList(stored));
    ZVMainWindow w;
    QCOMPARE(list(w)->count(), kept.size());
    for (int row = 0; row < kept.size(); ++row)
        QCOMPARE(w.serverFromList(row).toByteArray(), kept[row].toByteArray());
    // No QTRY here: a trimmed list is written back during construction, unlike the deferred save
    // of detected servers.
    QCOMPARE(storedServers(), encodeServerList(kept));
}

void TestZVMainWindowServers::hostileSettingsFileGivesEmptyDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // Bytes that match no settings format; the remaining rows are syntactically valid files whose
    // values have the wrong type or are cut off.
    static const char garbage[] = "\x00\xff\xfe[\x01=\x02\n\x7f@Variant(\x03";
    QTest::newRow("binary garbage") << QByteArray(garbage, sizeof garbage - 1);
    QTest::newRow("values that are variants that do not decode")
        << QByteArray("[General]\nlast_servers=@Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff\\xff)\n"
                      "last_connect_ip=@Variant(\\0\\0\\0\\n\\0\\0)\nlast_custom_ip=@Variant(\\0)\n");
    QTest::newRow("lists and numbers in place of texts")
        << QByteArray("[General]\nlast_servers=1, 2, 3\nlast_connect_ip=10.0.0.1, 10.0.0.2\n"
                      "last_custom_ip=7, 8\n");
    QTest::newRow("a byte array cut off") << QByteArray("[General]\nlast_servers=@ByteArray(\\x3\\0\\0\\0\\x8\n");
    QTest::newRow("a count of a billion records")
        << QByteArray("[General]\nlast_servers=@ByteArray(\\0\\0\\0@\\x10\\0\\0\\0)\n");
    QTest::newRow("a key without a value") << QByteArray("[General]\nlast_servers\nlast_connect_ip\n");
}

void TestZVMainWindowServers::hostileSettingsFileGivesEmptyDefaults()
{
    QFETCH(QByteArray, content);
    // The settings directory may not exist yet in a fresh home, and the file cannot be opened
    // without it.
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    {
        QFile f(settingsPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    ZVMainWindow w;
    QCOMPARE(list(w)->count(), 0);
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    lastSwitch(w)->setChecked(true);
    // With the switch on, init would ask for the last address; an unreadable last_connect_ip must
    // ask for nothing.
    w.init();
    QCOMPARE(connects.count(), 0);
    // The address dialog starts empty.
    SeenDialog seen;
    DialogAnswer<QInputDialog> answer(typeAddress(&seen, QString(), false));
    w.findChild<ZVKButton*>("buttonCustomAddress")->click();
    QVERIFY(answer.answered());
    QCOMPARE(seen.prefilled, QString());
}

void TestZVMainWindowServers::visibleServerSwitch_data()
{
    QTest::addColumn<bool>("on");
    // Whether any detection asks for a connection is decided by the broadcast switch.
    QTest::newRow("on: every reply with an address asks") << true;
    QTest::newRow("off: none does") << false;
}

void TestZVMainWindowServers::visibleServerSwitch()
{
    QFETCH(bool, on);
    ZVMainWindow w;
    broadcastSwitch(w)->setChecked(on);
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    w.serverDetected(serverRecord("Hall", "10.0.0.5"));
    w.serverDetected(serverRecord("Garage", "10.0.0.6"));
    w.serverDetected(serverRecord("Hall", "10.0.0.5")); // already listed, still asked for
    w.serverDetected(serverRecord("Named", "server.invalid")); // listed, but no name is looked up unasked
    // Four detections but three rows, because the repeated Hall does not get a second row.
    QCOMPARE(list(w)->count(), 3);
    if (!on) {
        QCOMPARE(connects.count(), 0);
        return;
    }
    QCOMPARE(connects.count(), 3);
    // Detected servers are asked for with false as the second argument, while servers chosen by
    // the operator elsewhere in this file use true. Only numeric addresses are asked for, so
    // server.invalid gives no request.
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.5", false}));
    QCOMPARE(connects.at(1), QList<QVariant>({"10.0.0.6", false}));
    QCOMPARE(connects.at(2), QList<QVariant>({"10.0.0.5", false}));
}

void TestZVMainWindowServers::doubleClickChoosesAServer()
{
    ZVMainWindow w;
    w.serverDetected(serverRecord("Hall", "10.0.0.5"));
    w.serverDetected(serverRecord("Garage", "10.0.0.6"));
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    // Row 1 is Hall, the older server. Choosing it asks with true and leaves the row order as it
    // was.
    emit list(w)->itemDoubleClicked(list(w)->item(1));
    QCOMPARE(connects.count(), 1);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.5", true}));
    QCOMPARE(rows(w), QStringList({"Garage (10.0.0.6)", "Hall (10.0.0.5)"}));

    // Invoked through the meta-object because the slot is reached only by signal; a null item must
    // ask for nothing.
    QVERIFY(QMetaObject::invokeMethod(&w, "serverSelected", Q_ARG(QListWidgetItem*, nullptr)));
    QCOMPARE(connects.count(), 1);
}

void TestZVMainWindowServers::doubleClickOnARecordWithoutAddress()
{
    // Only a stored list can hold one: discovery never lists a server without an address.
    QSettings("ZVK", "TolvRemote").setValue("last_servers", encodeServerList({serverRecord("Nowhere", "")}));
    ZVMainWindow w;
    QCOMPARE(rows(w), QStringList({"Nowhere ()"}));
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    // A record with an empty address shows "Nowhere ()", and choosing it asks for nothing.
    emit list(w)->itemDoubleClicked(list(w)->item(0));
    QCOMPARE(connects.count(), 0);
}

void TestZVMainWindowServers::addressDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("asks");
    // The text is passed on and stored with its spaces and port unchanged; nothing trims or parses
    // it.
    QTest::newRow("OK, passed on as typed") << " controller.local:13361 " << true << true;
    QTest::newRow("Cancel") << "10.0.0.8" << false << false;
    QTest::newRow("OK with an empty text") << "" << true << false;
}

void TestZVMainWindowServers::addressDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(bool, asks);
    // The dialog is expected to open pre-filled with the last address typed.
    QSettings("ZVK", "TolvRemote").setValue("last_custom_ip", "10.0.0.1");
    ZVMainWindow w;
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    SeenDialog seen;
    DialogAnswer<QInputDialog> answer(typeAddress(&seen, typed, accepted));
    w.findChild<ZVKButton*>("buttonCustomAddress")->click();
    QVERIFY(answer.answered());
    QCOMPARE(seen.title, QString("ZVK Tolv remote"));
    QCOMPARE(seen.label, QString("Input address:"));
    QCOMPARE(seen.prefilled, QString("10.0.0.1"));
    QCOMPARE(seen.echo, QLineEdit::Normal);
    if (asks) {
        QCOMPARE(connects.count(), 1);
        QCOMPARE(connects.at(0), QList<QVariant>({typed, true}));
        // Only an accepted, non-empty text replaces last_custom_ip; cancelling or accepting an
        // empty text leaves it at 10.0.0.1.
        QCOMPARE(setting("last_custom_ip"), typed);
    } else {
        QCOMPARE(connects.count(), 0);
        QCOMPARE(setting("last_custom_ip"), QString("10.0.0.1"));
    }
}

void TestZVMainWindowServers::addressFromOutside()
{
    ZVMainWindow w;
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    // An empty address is ignored and, unlike a non-empty one, is not stored as last_custom_ip.
    w.addressEntered(QString());
    QCOMPARE(connects.count(), 0);
    QVERIFY(setting("last_custom_ip").isEmpty());

    w.addressEntered("10.0.0.42");
    QCOMPARE(connects.count(), 1);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.42", true}));
    // The dialog offers it next time.
    SeenDialog seen;
    DialogAnswer<QInputDialog> answer(typeAddress(&seen, QString(), false));
    w.findChild<ZVKButton*>("buttonCustomAddress")->click();
    QCOMPARE(seen.prefilled, QString("10.0.0.42"));
}

void TestZVMainWindowServers::initConnectsToTheLastServer_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("asks");
    QTest::newRow("on, an address") << true << QVariant("10.0.0.9") << true;
    QTest::newRow("on, an empty address") << true << QVariant("") << false;
    // An invalid QVariant means the key is never written, as distinct from an empty string stored
    // under it.
    QTest::newRow("on, no address") << true << QVariant() << false;
    QTest::newRow("off, an address") << false << QVariant("10.0.0.9") << false;
}

void TestZVMainWindowServers::initConnectsToTheLastServer()
{
    QFETCH(bool, on);
    QFETCH(QVariant, stored);
    QFETCH(bool, asks);
    if (stored.isValid())
        QSettings("ZVK", "TolvRemote").setValue("last_connect_ip", stored);
    ZVMainWindow w;
    lastSwitch(w)->setChecked(on);
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    w.init();
    QCOMPARE(connects.count(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.9", true}));
}

void TestZVMainWindowServers::lastServerSwitchTouched()
{
    QSettings("ZVK", "TolvRemote").setValue("last_connect_ip", "10.0.0.9");
    ZVMainWindow w;
    // The window is shown and exposed so that click() toggles the switch the way an operator's
    // click would.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);
    // Without a channel the panel counts as not connected.
    lastSwitch(w)->click();
    QVERIFY(lastSwitch(w)->isChecked());
    QCOMPARE(connects.count(), 1);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.9", true}));
    lastSwitch(w)->click();
    QVERIFY(!lastSwitch(w)->isChecked());
    QCOMPARE(connects.count(), 1);
}

void TestZVMainWindowServers::lastServerSwitchWhileConnected()
{
    // A local peer on ZVWire::sessionPort, so the channel can reach a real connected state.
    ControlPeer peer;
    QVERIFY(peer.start());
    ZVClientChannel channel(true);
    channel.setID(0x78);
    QSettings("ZVK", "TolvRemote").setValue("last_connect_ip", "10.0.0.9");
    ZVMainWindow w;
    w.setChannel(&channel);
    QSignalSpy connects(&w, &ZVMainWindow::connectRequest);

    channel.tcpConnect(PIEthernet::Address("127.0.0.1", ZVWire::sessionPort));
    // Connecting is asynchronous, so the test polls for up to 10 s before touching the switch.
    QTRY_VERIFY_WITH_TIMEOUT(channel.tcpConnection().isConnected(), 10000);
    lastSwitch(w)->click();
    QVERIFY(lastSwitch(w)->isChecked());
    // While connected, switching on does not ask again.
    QCOMPARE(connects.count(), 0);

    // Once the connection is gone, the retry after a disconnect finds it down.
    channel.tcpStop();
    QTRY_VERIFY_WITH_TIMEOUT(!channel.tcpConnection().isConnected(), 10000);
    w.disconnected();
    // The retry after disconnected() is asynchronous, so the request is awaited for up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(connects.count(), 1, 5000);
    QCOMPARE(connects.at(0), QList<QVariant>({"10.0.0.9", true}));
}

void TestZVMainWindowServers::switchesLiveInTheApplicationSession()
{
    // The session file lives in the test's home, next to the settings file.
    const QString file = QDir::home().filePath("session");
    {
        ZVMainWindow w;
        SessionManager session(file);
        w.addToExternalSession(session);
        // Both switches are registered as session entries named after their object names under
        // "button/".
        QCOMPARE(session.entryKeys(), QStringList({"button/checkAutoConnectBroadcast", "button/checkAutoConnectLast"}));
        lastSwitch(w)->setChecked(true);
        session.save();
    }
    // Not in the window's own settings.
    QSettings settings("ZVK", "TolvRemote");
    // Saving the session must leave no AutoConnect key in the window's own QSettings.
    QVERIFY(!settings.allKeys().join(' ').contains("AutoConnect"));

    ZVMainWindow w;
    SessionManager session(file);
    w.addToExternalSession(session);
    // A new window starts with the switch off; only session.load() restores the value that was
    // saved.
    QVERIFY(!lastSwitch(w)->isChecked());
    session.load();
    QVERIFY(lastSwitch(w)->isChecked());
    // The broadcast switch was saved as off and stays off.
    QVERIFY(!broadcastSwitch(w)->isChecked());
}

QTEST_MAIN(TestZVMainWindowServers)
#include "tst_zvmainwindow_servers.moc"
