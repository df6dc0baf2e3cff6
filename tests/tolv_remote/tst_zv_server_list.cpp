/*
 * Checks the stored server list. encodeServerList writes a 32-bit count, least significant byte
 * first, then each record's own encoding. decodeServerList reads that back up to a caller's
 * maximum. On damaged input it returns the records read before the first fault rather than failing
 * as a whole. boundForList shortens a description to maxServerDescription units, ending it with an
 * ellipsis, and reports whether the record fits within maxListedRecordBytes. Records are compared
 * through their encodings throughout.
 */
#include "ZV_buildinfo.h"
#include "ZV_server_list.h"
#include "ZV_wire.h"

#include <QtTest>

namespace {

// Builds a record whose other fields are fixed, so two records from here differ only in
// description and address.
PacketServerInfo server(const char* description, const char* address)
{
    PacketServerInfo s;
    s.syncVersion = ZVWire::syncVersion;
    s.os = ZV_Server::OS_Linux;
    s.appVersion = ZV_VERSION;
    s.hostName = "panel-host";
    s.hashes.uiHash = PIByteArray{1, 2, 3};
    s.description = description;
    s.address = address;
    return s;
}

// Encodes v with PIByteArray's stream operator, the same form the list uses for its count; the
// layout test shows int32Bytes(2) as the bytes 02 00 00 00.
QByteArray int32Bytes(int32_t v)
{
    PIByteArray b;
    b << v;
    return b.toQByteArray();
}

QByteArray recordBytes(const PacketServerInfo& s)
{
    return s.toByteArray().toQByteArray();
}

// Records compare by their encoding, which holds every field.
QList<QByteArray> encodings(const QList<PacketServerInfo>& servers)
{
    QList<QByteArray> list;
    for (const PacketServerInfo& s : servers)
        list << recordBytes(s);
    return list;
}

} // namespace

class TestZVServerList : public QObject {
    Q_OBJECT
private slots:
    void layoutIsCountThenRecordsInRowOrder();
    void roundTrip();
    void emptyList();
    void damagedValue_data();
    void damagedValue();
    void readsNoMoreThanAsked_data();
    void readsNoMoreThanAsked();
    void recordAsListed_data();
    void recordAsListed();
};

void TestZVServerList::layoutIsCountThenRecordsInRowOrder()
{
    const PacketServerInfo first = server("Hall", "10.0.0.5"), second = server("Boiler room", "10.0.0.7");
    // Two records give the count 2 and then the two encodings back to back, with nothing between
    // or after them.
    QCOMPARE(encodeServerList({first, second}), int32Bytes(2) + recordBytes(first) + recordBytes(second));
    // The count takes four bytes, least significant first.
    QCOMPARE(encodeServerList({first, second}).left(4), QByteArray::fromHex("02000000"));
}

void TestZVServerList::roundTrip()
{
    // Non-ASCII text and empty fields must survive the trip; the maximum of 3 equals the record
    // count, so none is dropped.
    const QList<PacketServerInfo> servers{server("Hall", "10.0.0.5"), server("Кухня ☕", "10.0.0.6"), server("", "")};
    QCOMPARE(encodings(decodeServerList(encodeServerList(servers), 3)), encodings(servers));
}

void TestZVServerList::emptyList()
{
    QCOMPARE(encodeServerList({}), QByteArray::fromHex("00000000"));
    // An encoded empty list decodes to no records even when many are allowed.
    QVERIFY(decodeServerList(encodeServerList({}), maxListedServers).isEmpty());
}

void TestZVServerList::damagedValue_data()
{
    const PacketServerInfo a = server("Hall", "10.0.0.5"), b = server("Garage", "10.0.0.6"),
                           c = server("Attic", "10.0.0.7");
    // Each damaged value is built from these records, so a row's expected result can name the
    // records that survive.
    const QByteArray ab = recordBytes(a) + recordBytes(b);
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<QByteArray>>("expected");
    // In these rows decoding stops at the first fault and keeps the records read before it; an
    // absent, short, zero or negative count yields none.
    QTest::newRow("absent") << QByteArray() << QList<QByteArray>();
    QTest::newRow("three bytes") << QByteArray::fromHex("020000") << QList<QByteArray>();
    QTest::newRow("count 0, records after it") << int32Bytes(0) + ab << QList<QByteArray>();
    QTest::newRow("negative count") << int32Bytes(-1) + ab << QList<QByteArray>();
    // The third record loses its last three bytes, so only the first two come back.
    QTest::newRow("count 3, the third cut short") << int32Bytes(3) + ab + recordBytes(c).left(recordBytes(c).size() - 3)
                                                  << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    // Only two bytes stand where the third record's four-byte length would be.
    QTest::newRow("count 3, the third's length cut short")
        << int32Bytes(3) + ab + QByteArray::fromHex("1000") << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    // A count near the int32 maximum still yields just the two records that are present.
    QTest::newRow("count far above the records")
        << int32Bytes(0x7fffffff) + ab << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    QTest::newRow("a negative record length")
        << int32Bytes(2) + recordBytes(a) + int32Bytes(-8) + recordBytes(b) << QList<QByteArray>{recordBytes(a)};
    // A length of 2 with the body xy is the first record and does not parse, so nothing is
    // returned, not even b after it.
    QTest::newRow("a record length of 2")
        << int32Bytes(2) + int32Bytes(2) + "xy" + recordBytes(b) << QList<QByteArray>();
    QTest::newRow("a record whose chunks do not parse")
        << int32Bytes(2) + recordBytes(a) + int32Bytes(6) + QByteArray::fromHex("01ffffffff0f") + recordBytes(b)
        << QList<QByteArray>{recordBytes(a)};
    // Records beyond the count are never read.
    QTest::newRow("bytes after the last record are ignored") << int32Bytes(1) + ab << QList<QByteArray>{recordBytes(a)};
}

void TestZVServerList::damagedValue()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(encodings(decodeServerList(stored, maxListedServers)), expected);
}

void TestZVServerList::readsNoMoreThanAsked_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("expected");
    // Each row pairs a number of stored records with a maximum; the result is the first
    // min(stored, maxCount) records.
    QTest::newRow("fewer than asked") << 3 << 5 << 3;
    QTest::newRow("as many as asked") << 5 << 5 << 5;
    QTest::newRow("more than asked") << 200 << 65 << 65;
    // A maximum of 0 returns no records even though three are stored.
    QTest::newRow("none asked") << 3 << 0 << 0;
}

void TestZVServerList::readsNoMoreThanAsked()
{
    QFETCH(int, stored);
    QFETCH(int, maxCount);
    QFETCH(int, expected);
    QList<PacketServerInfo> servers;
    for (int i = 0; i < stored; ++i)
        servers << server("Hall", qPrintable(QString("10.0.%1.%2").arg(i / 256).arg(i % 256)));
    QCOMPARE(encodings(decodeServerList(encodeServerList(servers), maxCount)), encodings(servers.mid(0, expected)));
}

void TestZVServerList::recordAsListed_data()
{
    QTest::addColumn<PacketServerInfo>("record");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("listed");
    // The ellipsis is the single character the bound puts at the end of a cut description.
    const QString ellipsis(QChar(0x2026));
    auto withDescription = [](const QString& text) {
        PacketServerInfo s = server("", "10.0.0.5");
        s.description = PIString(text);
        return s;
    };
    // full is maxServerDescription copies of one character inside the basic plane, one UTF-16 unit
    // each, so it sits exactly at the bound.
    const QString full(maxServerDescription, QChar(0x416));
    QTest::newRow("a short description") << withDescription("Hall") << "Hall" << true;
    QTest::newRow("a description at the bound") << withDescription(full) << full << true;
    // One unit over the bound: the text is cut to maxServerDescription - 1 units and the ellipsis
    // is added, so it ends at the bound again.
    QTest::newRow("one character more: cut, the cut shown")
        << withDescription(full + "x") << full.left(maxServerDescription - 1) + ellipsis << true;
    QTest::newRow("4,000 characters") << withDescription(QString(4000, 'x'))
                                      << QString(maxServerDescription - 1, 'x') + ellipsis << true;
    // The cut never leaves half of a character outside the basic plane.
    const QString pairs = QString::fromUtf8("\xF0\x9F\x94\xA5").repeated(maxServerDescription);
    // Each repeated character is two UTF-16 units, and the expected text stops one unit earlier
    // than in the rows above, so no lone half stands before the ellipsis.
    QTest::newRow("characters of two halves")
        << withDescription(pairs) << pairs.left(maxServerDescription - 2) + ellipsis << true;

    // The largest a real server sends: a description at the bound, the longest host name Linux allows, a
    // host name of 253 characters as its address, a long kernel version and SHA-256 digests.
    PacketServerInfo largest = withDescription(full);
    largest.hostName = PIString(QString(64, 'h'));
    largest.address = PIString(QString(253, 'a'));
    largest.osVersion = PIString(QString(128, 'v'));
    largest.arch = "aarch64";
    largest.appVersion = "10.20.30-rc4";
    largest.hashes.uiHash = PIByteArray(32, 0xab);
    largest.hashes.rccHash = PIByteArray(32, 0xcd);
    QTest::newRow("the largest record of a real server") << largest << full << true;
    // An oversized host name or digest makes the record unlistable, and its description is then
    // left as given.
    PacketServerInfo fatHost = withDescription("Hall");
    fatHost.hostName = PIString(QString(1024, 'h'));
    QTest::newRow("a host name of 1,024 characters") << fatHost << "Hall" << false;
    PacketServerInfo fatDigest = withDescription("Hall");
    fatDigest.hashes.uiHash = PIByteArray(4096, 1);
    QTest::newRow("a digest of 4 KB") << fatDigest << "Hall" << false;
}

void TestZVServerList::recordAsListed()
{
    QFETCH(PacketServerInfo, record);
    QFETCH(QString, description);
    QFETCH(bool, listed);
    // boundForList changes its argument in place, so it works on a copy and record keeps the
    // original for the comparisons below.
    PacketServerInfo bounded = record;
    QCOMPARE(boundForList(bounded), listed);
    QCOMPARE(bounded.description.toQString(), description);
    if (listed)
        QVERIFY(bounded.toByteArray().size() <= maxListedRecordBytes);
    // Nothing else of the record changes.
    bounded.description = record.description;
    QCOMPARE(recordBytes(bounded), recordBytes(record));
}

QTEST_MAIN(TestZVServerList)
#include "tst_zv_server_list.moc"
