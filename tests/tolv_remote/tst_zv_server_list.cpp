#include "ZV_buildinfo.h"
#include "ZV_server_list.h"
#include "ZV_wire.h"

#include <QtTest>

namespace {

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
};

void TestZVServerList::layoutIsCountThenRecordsInRowOrder()
{
    const PacketServerInfo first = server("Hall", "10.0.0.5"), second = server("Boiler room", "10.0.0.7");
    QCOMPARE(encodeServerList({first, second}), int32Bytes(2) + recordBytes(first) + recordBytes(second));
    QCOMPARE(encodeServerList({first, second}).left(4), QByteArray::fromHex("02000000"));
}

void TestZVServerList::roundTrip()
{
    const QList<PacketServerInfo> servers{server("Hall", "10.0.0.5"), server("Кухня ☕", "10.0.0.6"), server("", "")};
    QCOMPARE(encodings(decodeServerList(encodeServerList(servers))), encodings(servers));
}

void TestZVServerList::emptyList()
{
    QCOMPARE(encodeServerList({}), QByteArray::fromHex("00000000"));
    QVERIFY(decodeServerList(encodeServerList({})).isEmpty());
}

void TestZVServerList::damagedValue_data()
{
    const PacketServerInfo a = server("Hall", "10.0.0.5"), b = server("Garage", "10.0.0.6"),
                           c = server("Attic", "10.0.0.7");
    const QByteArray ab = recordBytes(a) + recordBytes(b);
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("absent") << QByteArray() << QList<QByteArray>();
    QTest::newRow("three bytes") << QByteArray::fromHex("020000") << QList<QByteArray>();
    QTest::newRow("count 0, records after it") << int32Bytes(0) + ab << QList<QByteArray>();
    QTest::newRow("negative count") << int32Bytes(-1) + ab << QList<QByteArray>();
    QTest::newRow("count 3, the third cut short") << int32Bytes(3) + ab + recordBytes(c).left(recordBytes(c).size() - 3)
                                                  << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    QTest::newRow("count 3, the third's length cut short")
        << int32Bytes(3) + ab + QByteArray::fromHex("1000") << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    QTest::newRow("count far above the records")
        << int32Bytes(0x7fffffff) + ab << QList<QByteArray>{recordBytes(a), recordBytes(b)};
    QTest::newRow("a negative record length")
        << int32Bytes(2) + recordBytes(a) + int32Bytes(-8) + recordBytes(b) << QList<QByteArray>{recordBytes(a)};
    QTest::newRow("a record length of 2")
        << int32Bytes(2) + int32Bytes(2) + "xy" + recordBytes(b) << QList<QByteArray>();
    QTest::newRow("a record whose chunks do not parse")
        << int32Bytes(2) + recordBytes(a) + int32Bytes(6) + QByteArray::fromHex("01ffffffff0f") + recordBytes(b)
        << QList<QByteArray>{recordBytes(a)};
    QTest::newRow("bytes after the last record are ignored") << int32Bytes(1) + ab << QList<QByteArray>{recordBytes(a)};
}

void TestZVServerList::damagedValue()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(encodings(decodeServerList(stored)), expected);
}

QTEST_MAIN(TestZVServerList)
#include "tst_zv_server_list.moc"
