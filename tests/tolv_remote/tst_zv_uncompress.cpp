/*
 * Checks boundedUncompress against data packed by qCompress. It must return what qUncompress would
 * and report Ok. It must refuse corrupt input and any output above the given limit, returning an
 * empty result with Corrupt or TooLarge. The four-byte big-endian size that qCompress writes first
 * is rewritten in some rows to test how far that claim is trusted.
 */
#include "ZV_uncompress.h"

#include <QtEndian>
#include <QtTest>

// Lets the enum be a column of test data and be read with QFETCH.
Q_DECLARE_METATYPE(UncompressResult)

namespace {

// Overwrites the size that qCompress puts before the stream with claimed, leaving the stream
// itself unchanged.
QByteArray withClaim(QByteArray compressed, quint32 claimed)
{
    qToBigEndian(claimed, compressed.data());
    return compressed;
}

// Counting numbers separated by blanks, cut to exactly size bytes; text(5) is "0 1 2", because the
// loop stops at "0 1 2 " and left(5) drops the blank.
QByteArray text(int size)
{
    QByteArray t;
    for (int i = 0; t.size() < size; ++i)
        t += QByteArray::number(i) + ' ';
    return t.left(size);
}

} // namespace

// The received form is inflated as qUncompress does, but never past a limit.
class TestZVUncompress : public QObject {
    Q_OBJECT
private slots:
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void refused_data();
    void refused();
};

void TestZVUncompress::readsWhatQtWrites_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("limit");
    QTest::newRow("a form") << QByteArray("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Boiler\"/></ui>")
                            << 1000;
    QTest::newRow("empty data") << QByteArray() << 1000;
    QTest::newRow("several growth steps") << text(3 << 20) << (4 << 20);
    QTest::newRow("exactly the limit") << text(1000) << 1000;
}

void TestZVUncompress::readsWhatQtWrites()
{
    QFETCH(QByteArray, data);
    QFETCH(int, limit);
    // Starting from Corrupt shows that success itself sets Ok.
    UncompressResult result = UncompressResult::Corrupt;
    QCOMPARE(boundedUncompress(qCompress(data), limit, &result), data);
    QCOMPARE(result, UncompressResult::Ok);
    // The length field is a hint, as for qUncompress: too small or too large, the stream decides.
    QCOMPARE(boundedUncompress(withClaim(qCompress(data), 1), limit), data);
    QCOMPARE(boundedUncompress(withClaim(qCompress(data), quint32(limit)), limit), data);
}

void TestZVUncompress::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<UncompressResult>("expected");
    const QByteArray form = qCompress(text(5000));
    QTest::newRow("nothing") << QByteArray() << UncompressResult::Corrupt;
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3) << UncompressResult::Corrupt;
    QTest::newRow("a length without stream") << QByteArray("\0\0\0\5", 4) << UncompressResult::Corrupt;
    QTest::newRow("not a zlib stream") << QByteArray("\0\0\0\5hello") << UncompressResult::Corrupt;
    QTest::newRow("a stream cut short") << form.left(form.size() / 2) << UncompressResult::Corrupt;
    QTest::newRow("a stream without its checksum") << form.left(form.size() - 2) << UncompressResult::Corrupt;
    // A claim above the limit is enough for TooLarge, even though the stream holds only four
    // bytes.
    QTest::newRow("a length field above the limit")
        << withClaim(qCompress("tiny"), 0x7fff0000u) << UncompressResult::TooLarge;
    QTest::newRow("a length field of 4 GiB") << withClaim(qCompress("tiny"), 0xffffffffu) << UncompressResult::TooLarge;
    // Forty MiB of one byte compress to little, and a claim of 10 does not keep the inflated size
    // from being checked against the limit.
    QTest::newRow("a small claim that inflates past the limit")
        << withClaim(qCompress(QByteArray(40 << 20, 'x')), 10) << UncompressResult::TooLarge;
    // text(1 << 20) is exactly the 1 MiB limit, so the one added byte goes over it.
    QTest::newRow("one byte past the limit") << qCompress(text(1 << 20).append('!')) << UncompressResult::TooLarge;
}

void TestZVUncompress::refused()
{
    QFETCH(QByteArray, data);
    QFETCH(UncompressResult, expected);
    // Starting from Ok shows that each refusal sets result; the output must be empty in every row.
    UncompressResult result = UncompressResult::Ok;
    QCOMPARE(boundedUncompress(data, 1 << 20, &result), QByteArray());
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(TestZVUncompress)
#include "tst_zv_uncompress.moc"
