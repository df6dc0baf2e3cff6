/*
 * Tests PIByteArray's serialization operators: fixed-size values are written little-endian, text
 * as a 32-bit count of 16-bit units followed by those units, byte arrays as a 32-bit length then
 * the bytes, text lists as a count then each text, and a date-time as seven 32-bit fields. Reading
 * consumes from the front of the buffer; a read that lacks bytes or finds an impossible count
 * leaves both the target and the buffer untouched and records a status that a later, milder
 * failure cannot lower until it is reset. Copies share storage, so reading one copy moves over the
 * shared bytes without copying them.
 */
#include "PIByteArray.h"
#include "PIDateTime.h"
#include "PIString.h"
#include "PIStringList.h"

#include <QtTest>

namespace {

template <typename T>
QByteArray encode(const T& v)
{
    PIByteArray b;
    b << v;
    return b.toQByteArray().toHex(' ');
}

} // namespace

class TestPIByteArray : public QObject {
    Q_OBJECT
private slots:
    void encodings_data();
    void encodings();
    void roundTrips();
    void shortAndCorruptReads_data();
    void shortAndCorruptReads();
    void consumeKeepsRestAndStatusIsSticky();
    void readersShareTheBytesTheyRead();
};

void TestPIByteArray::encodings_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("int32 -2") << encode(int32_t(-2)) << QByteArray("fe ff ff ff");
    QTest::newRow("uint8") << encode(uint8_t(0xab)) << QByteArray("ab");
    QTest::newRow("uint16") << encode(uint16_t(0xFED1)) << QByteArray("d1 fe");
    QTest::newRow("uint32") << encode(uint32_t(5)) << QByteArray("05 00 00 00");
    QTest::newRow("uint64") << encode(uint64_t(0x0102030405060708ULL)) << QByteArray("08 07 06 05 04 03 02 01");
    QTest::newRow("double 1.0") << encode(1.0) << QByteArray("00 00 00 00 00 00 f0 3f");
    // Each character of "ab" becomes a 16-bit unit, low byte first, after the count 2.
    QTest::newRow("text ab") << encode(PIString("ab")) << QByteArray("02 00 00 00 61 00 62 00");
    QTest::newRow("empty text") << encode(PIString()) << QByteArray("00 00 00 00");
    // A character above Latin-1 still takes one unit, written as "ac 20", so the count is 1
    // although it spans three UTF-8 bytes.
    QTest::newRow("text above latin-1") << encode(PIString::fromUTF8("\xe2\x82\xac"))
                                        << QByteArray("01 00 00 00 ac 20");
    QTest::newRow("byte array") << encode(PIByteArray{1, 2, 3}) << QByteArray("03 00 00 00 01 02 03");
    // Count 2, then "a" as count 1 and unit 61 00, then the empty text as count 0 alone.
    QTest::newRow("text list") << encode(PIStringList{"a", ""})
                               << QByteArray("02 00 00 00 01 00 00 00 61 00 00 00 00 00");
    PIDateTime dt;
    dt.year = 2024;
    dt.month = 12;
    dt.day = 21;
    dt.hours = 19;
    dt.minutes = 51;
    dt.seconds = 7;
    dt.milliseconds = 500;
    // Each field is an int32, in the order year, month, day, hours, minutes, seconds,
    // milliseconds; milliseconds 500 becomes f4 01 00 00.
    QTest::newRow("date-time") << encode(dt)
                               << QByteArray("e8 07 00 00 0c 00 00 00 15 00 00 00 13 00 00 00 33 00 00 00 07 00 00 00 "
                                             "f4 01 00 00");
}

void TestPIByteArray::encodings()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual, expected);
}

void TestPIByteArray::roundTrips()
{
    PIDateTime dt = PIDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(15, 9, 6, 42)));
    PIByteArray b;
    // One of each type, including values at the edges of their ranges, read back below in the same
    // order.
    b << int32_t(-7) << uint8_t(9) << uint16_t(65535) << uint32_t(4000000000u) << uint64_t(1) << int64_t(-1) << 2.5
      << PIString("Grüße") << PIByteArray{0, 255} << PIStringList{"x", "yz"} << dt;
    int32_t i = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    double d = 0;
    PIString s;
    PIByteArray ba;
    PIStringList list;
    PIDateTime dt2;
    b >> i >> u8 >> u16 >> u32 >> u64 >> i64 >> d >> s >> ba >> list >> dt2;
    // ReadOk and an empty buffer show that every read took exactly the bytes its write produced.
    QCOMPARE(b.readStatus(), PIByteArray::ReadOk);
    QVERIFY(b.isEmpty());
    QCOMPARE(i, -7);
    QCOMPARE(u8, uint8_t(9));
    QCOMPARE(u16, uint16_t(65535));
    QCOMPARE(u32, 4000000000u);
    QCOMPARE(u64, uint64_t(1));
    QCOMPARE(i64, int64_t(-1));
    QCOMPARE(d, 2.5);
    QCOMPARE(s, PIString("Grüße"));
    QCOMPARE(ba, (PIByteArray{0, 255}));
    QCOMPARE(list, (PIStringList{"x", "yz"}));
    QCOMPARE(dt2, dt);
    // The date-time also converts back to the same QDateTime, milliseconds included.
    QCOMPARE(dt2.toQDateTime(), QDateTime(QDate(2026, 12, 14), QTime(15, 9, 6, 42)));
}

void TestPIByteArray::shortAndCorruptReads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("status");
    QTest::newRow("int32 from 3 bytes") << QByteArray::fromHex("010203") << "int32" << int(PIByteArray::ReadShort);
    QTest::newRow("uint64 from 7 bytes") << QByteArray(7, 'x') << "uint64" << int(PIByteArray::ReadShort);
    QTest::newRow("double from nothing") << QByteArray() << "double" << int(PIByteArray::ReadShort);
    // A date-time needs 28 bytes, seven int32 fields, so 27 is one short.
    QTest::newRow("date-time from 27 bytes") << QByteArray(27, 0) << "datetime" << int(PIByteArray::ReadShort);
    // Two bytes cannot hold the 4-byte count, which is a short read, not a corrupt one.
    QTest::newRow("text without count") << QByteArray::fromHex("0100") << "text" << int(PIByteArray::ReadShort);
    // Count 1000 asks for 2000 bytes but only 10 follow; a count the data cannot satisfy is
    // corrupt rather than short.
    QTest::newRow("text count past end") << QByteArray::fromHex("e8030000") + QByteArray(10, 'a') << "text"
                                         << int(PIByteArray::ReadCorrupt);
    QTest::newRow("text negative count") << QByteArray::fromHex("ffffffff") << "text" << int(PIByteArray::ReadCorrupt);
    // Count 0x7fffffff is positive, but twice it exceeds the 32-bit range, and the read must still
    // be reported corrupt.
    QTest::newRow("text count overflowing 2n")
        << QByteArray::fromHex("ffffff7f") << "text" << int(PIByteArray::ReadCorrupt);
    QTest::newRow("bytes length past end")
        << QByteArray::fromHex("0500000001") << "bytes" << int(PIByteArray::ReadCorrupt);
    QTest::newRow("bytes negative length")
        << QByteArray::fromHex("feffffff") << "bytes" << int(PIByteArray::ReadCorrupt);
    // A list count of 2^31-1 with only four bytes left is refused as corrupt.
    QTest::newRow("list of 2^31-1 texts")
        << QByteArray::fromHex("ffffff7f00000000") << "list" << int(PIByteArray::ReadCorrupt);
    // The first text (count 0) reads fine, but the second asks for 5 units with one byte left; the
    // whole list fails and, as checked below, even the first text's bytes stay in the buffer.
    QTest::newRow("list whose second text runs out")
        << QByteArray::fromHex("02000000000000000500000061") << "list" << int(PIByteArray::ReadCorrupt);
    QTest::newRow("list negative count") << QByteArray::fromHex("ffffffff") << "list" << int(PIByteArray::ReadCorrupt);
}

void TestPIByteArray::shortAndCorruptReads()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, type);
    QFETCH(int, status);
    PIByteArray b = PIByteArray::fromQByteArray(input);
    // Every target starts with a sentinel value that a failed read must leave alone.
    if (type == "int32") {
        int32_t v = 77;
        b >> v;
        QCOMPARE(v, 77);
    } else if (type == "uint64") {
        uint64_t v = 77;
        b >> v;
        QCOMPARE(v, uint64_t(77));
    } else if (type == "double") {
        double v = 7.5;
        b >> v;
        QCOMPARE(v, 7.5);
    } else if (type == "datetime") {
        PIDateTime v;
        v.year = 1999;
        b >> v;
        QCOMPARE(v.year, 1999);
    } else if (type == "text") {
        PIString v("keep");
        b >> v;
        QCOMPARE(v, PIString("keep"));
    } else if (type == "bytes") {
        PIByteArray v{9};
        b >> v;
        QCOMPARE(v, PIByteArray{9});
    } else {
        PIStringList v{"keep"};
        b >> v;
        QCOMPARE(v, PIStringList{"keep"});
    }
    QCOMPARE(int(b.readStatus()), status);
    QCOMPARE(b.toQByteArray(), input); // nothing consumed
}

void TestPIByteArray::consumeKeepsRestAndStatusIsSticky()
{
    PIByteArray b{1, 0, 0, 0, 0xAA};
    int32_t v = 0;
    // The first read takes four bytes and sets v to 1; the second finds one byte, fails short and
    // leaves v alone.
    b >> v >> v;
    QCOMPARE(v, 1);
    QCOMPARE(b.size(), 1);
    QCOMPARE(b.readStatus(), PIByteArray::ReadShort);
    PIString s;
    // After consume drops the leftover 0xAA, the text count reads as -1, which raises the status
    // from short to corrupt.
    b.append(PIByteArray::fromHex("ffffffff"));
    b.consume(1);
    b >> s;
    QCOMPARE(b.readStatus(), PIByteArray::ReadCorrupt);
    // A milder status cannot overwrite corrupt; only resetReadStatus clears it.
    b.setReadStatus(PIByteArray::ReadShort);
    QCOMPARE(b.readStatus(), PIByteArray::ReadCorrupt);
    b.resetReadStatus();
    QVERIFY(!b.readFailed());
    // A buffer read from the front for a long time keeps a bounded footprint and its contents.
    PIByteArray stream;
    // Each write is read back at once, so the buffer alternates between four bytes and none across
    // 100000 rounds.
    for (int i = 0; i < 100000; ++i) {
        stream << int32_t(i);
        int32_t out = -1;
        stream >> out;
        QCOMPARE(out, i);
    }
    QVERIFY(stream.isEmpty());
}

void TestPIByteArray::readersShareTheBytesTheyRead()
{
    PIByteArray packet;
    packet << int32_t(7) << PIString("text") << uint16_t(3) << PIStringList{"a", "bc"} << PIByteArray{1, 2} << 2.5;
    packet.append(PIByteArray(64 * 1024, 0x55));
    // A received packet is shared by every copy of it; reading one copy must not copy the bytes.
    PIByteArray reader = packet;
    int32_t i = 0;
    PIString s;
    uint16_t u = 0;
    PIStringList list;
    PIByteArray bytes;
    double d = 0;
    // After these reads only the 64 KiB filler remains.
    reader >> i >> s >> u >> list >> bytes >> d;
    QVERIFY(!reader.readFailed());
    QCOMPARE(list, (PIStringList{"a", "bc"}));
    QCOMPARE(reader.size(), 64 * 1024);
    // The remaining data starts inside packet's own storage, at the offset equal to the bytes
    // consumed, which shows reader points into the shared bytes rather than into a copy.
    QCOMPARE(reader.constData(), packet.constData() + (packet.size() - reader.size()));
}

QTEST_APPLESS_MAIN(TestPIByteArray)
#include "tst_pibytearray.moc"
