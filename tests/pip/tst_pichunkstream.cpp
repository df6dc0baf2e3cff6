/*
 * Tests PIChunkStream, whose data starts with the mark 0x82 and then holds chunks, each an id and
 * a size written as variable-length integers followed by that many content bytes. Variable-length
 * integers store seven bits per byte, low group first, with the top bit set on every byte but the
 * last. readAll parses the whole stream into an index by id and fails as a whole on any cut,
 * oversized or malformed field.
 */
#include "PIChunkStream.h"
#include "PIString.h"

#include <QtTest>

class TestPIChunkStream : public QObject {
    Q_OBJECT
private slots:
    void writeVInt_data();
    void writeVInt();
    void readVIntRejectsCutAndOverlong_data();
    void readVIntRejectsCutAndOverlong();
    void writerLayout();
    void readAllIndexesById();
    void readAllRefuses_data();
    void readAllRefuses();
};

void TestPIChunkStream::writeVInt_data()
{
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("0") << 0ULL << QByteArray("00");
    QTest::newRow("1") << 1ULL << QByteArray("01");
    QTest::newRow("127") << 127ULL << QByteArray("7f");
    QTest::newRow("128") << 128ULL << QByteArray("8001");
    // 300 splits into the low seven bits 44 (0x2c, sent as 0xac with the continuation bit) and 300
    // >> 7 = 2.
    QTest::newRow("300") << 300ULL << QByteArray("ac02");
    QTest::newRow("2^32-1") << 0xFFFFFFFFULL << QByteArray("ffffffff0f");
    // 64 bits need ten bytes; the tenth carries only bit 63.
    QTest::newRow("2^64-1") << ~0ULL << QByteArray("ffffffffffffffffff01");
}

void TestPIChunkStream::writeVInt()
{
    QFETCH(qulonglong, value);
    QFETCH(QByteArray, hex);
    PIByteArray b;
    PIChunkStream::writeVInt(b, value);
    QCOMPARE(b.toHex(), hex);
    // A trailing byte checks that readVInt consumes exactly the encoded bytes and leaves the rest.
    b.append(uint8_t(0x55));
    uint64_t back = 0;
    QVERIFY(PIChunkStream::readVInt(b, back));
    QCOMPARE(qulonglong(back), value);
    QCOMPARE(b.size(), 1);
}

void TestPIChunkStream::readVIntRejectsCutAndOverlong_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("cut after continuation") << QByteArray("80");
    // Ten continuation bytes exceed the ten-byte limit even though the value is zero.
    QTest::newRow("eleven bytes") << QByteArray("8080808080808080808001");
    // The tenth byte may only hold bit 63, so 02 would set bit 64.
    QTest::newRow("tenth byte above bit 63") << QByteArray("ffffffffffffffffff02");
}

void TestPIChunkStream::readVIntRejectsCutAndOverlong()
{
    QFETCH(QByteArray, hex);
    PIByteArray b = PIByteArray::fromHex(hex.constData());
    uint64_t v = 5;
    QVERIFY(!PIChunkStream::readVInt(b, v));
    // A refused read leaves the target and the buffer as they were.
    QCOMPARE(v, uint64_t(5));
    QCOMPARE(b.toHex(), hex);
}

void TestPIChunkStream::writerLayout()
{
    PIChunkStream cs;
    cs.add(1, int32_t(3)).add(200, PIString("a"));
    // mark, id 1, size 4, int32 3, id 200 as c8 01, size 6, the text
    QCOMPARE(cs.data().toHex(),
             QByteArray("82"
                        "0104"
                        "03000000"
                        "c80106"
                        "010000006100"));
}

void TestPIChunkStream::readAllIndexesById()
{
    // Chunks 3, 1, 9 (unknown to any reader), 2, and a second chunk 1 that must not win.
    PIByteArray raw = PIByteArray::fromHex("82"
                                           "0301cc"
                                           "0102aaaa"
                                           "0900"
                                           "0203bbbbbb"
                                           "0101ee");
    PIChunkStream cs(raw);
    // The first chunk with a given id is kept; the later chunk 1 holding ee is ignored.
    QVERIFY(cs.readAll());
    QCOMPARE(cs.content(1).toHex(), QByteArray("aaaa"));
    QCOMPARE(cs.content(2).toHex(), QByteArray("bbbbbb"));
    QCOMPARE(cs.content(3).toHex(), QByteArray("cc"));
    // A zero-size chunk counts as present with empty content, unlike an id never seen.
    QVERIFY(cs.contains(9));
    QVERIFY(cs.content(9).isEmpty());
    QVERIFY(!cs.contains(4));
    QVERIFY(cs.content(4).isEmpty());
}

void TestPIChunkStream::readAllRefuses_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty stream") << QByteArray("");
    QTest::newRow("no version mark") << QByteArray("010400000000");
    QTest::newRow("size past end") << QByteArray("820105aabbccdd");
    // The size varint decodes to far more than remains.
    QTest::newRow("huge size") << QByteArray("8201ffffffffffffffff7f");
    // The first chunk is valid, yet the cut id after it makes readAll fail and drop that chunk
    // too, as contains(1) checks.
    QTest::newRow("id cut off") << QByteArray("82010100"
                                              "80");
    QTest::newRow("size missing") << QByteArray("8201");
    // The id 80 80 80 80 10 decodes to 0x10 << 28 = 2^32, one past the largest 32-bit id.
    QTest::newRow("id above 32 bits") << QByteArray("82"
                                                    "8080808010"
                                                    "00");
}

void TestPIChunkStream::readAllRefuses()
{
    QFETCH(QByteArray, hex);
    PIChunkStream cs(PIByteArray::fromHex(hex.constData()));
    QVERIFY(!cs.readAll());
    QVERIFY(!cs.contains(1));
}

QTEST_APPLESS_MAIN(TestPIChunkStream)
#include "tst_pichunkstream.moc"
