/*
 * Checks the bounded inflater and the gzip size measure. boundedUncompress is fed qCompress
 * output, whose first four bytes hold the expected length big-endian, and must give back the data
 * or an empty array with a reason. gzipInflatedSize is given gzip data and a limit and returns a
 * byte count. The helpers forge the length field and build compressible text of an exact size.
 */
#include "PictureFiles.h"
#include "ZV_uncompress.h"

#include <QtEndian>
#include <QtTest>

Q_DECLARE_METATYPE(UncompressResult)

namespace {

// Overwrites the four-byte big-endian length that qCompress puts ahead of the zlib stream, leaving
// the stream itself untouched.
QByteArray withClaim(QByteArray compressed, quint32 claimed)
{
    qToBigEndian(claimed, compressed.data());
    return compressed;
}

// Counts upward with a space after each number until the size is reached, then cuts the excess.
// For example, text(5) builds "0 1 2 " and returns "0 1 2".
QByteArray text(int size)
{
    QByteArray t;
    for (int i = 0; t.size() < size; ++i)
        t += QByteArray::number(i) + ' ';
    return t.left(size);
}

} // namespace

// The received form is inflated as qUncompress does, but never past a limit; a gzip stream is measured
// without being kept.
class TestZVUncompress : public QObject {
    Q_OBJECT
private slots:
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void refused_data();
    void refused();
    void gzipSizes_data();
    void gzipSizes();
};

void TestZVUncompress::readsWhatQtWrites_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("limit");
    QTest::newRow("a form") << QByteArray("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Boiler\"/></ui>")
                            << 1000;
    QTest::newRow("empty data") << QByteArray() << 1000;
    // Three MiB of text under a four MiB limit, so the output has to grow more than once.
    QTest::newRow("several growth steps") << text(3 << 20) << (4 << 20);
    QTest::newRow("exactly the limit") << text(1000) << 1000;
}

void TestZVUncompress::readsWhatQtWrites()
{
    QFETCH(QByteArray, data);
    QFETCH(int, limit);
    // Starts at Corrupt so that the comparison below proves the call wrote Ok.
    UncompressResult result = UncompressResult::Corrupt;
    QCOMPARE(boundedUncompress(qCompress(data), limit, &result), data);
    QCOMPARE(result, UncompressResult::Ok);
    // The length field is a hint, as for qUncompress: too small or too large, the stream decides.
    QCOMPARE(boundedUncompress(withClaim(qCompress(data), 1), limit), data);
    // A claim equal to the limit is not refused.
    QCOMPARE(boundedUncompress(withClaim(qCompress(data), quint32(limit)), limit), data);
}

void TestZVUncompress::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<UncompressResult>("expected");
    const QByteArray form = qCompress(text(5000));
    QTest::newRow("nothing") << QByteArray() << UncompressResult::Corrupt;
    // Shorter than the four-byte length field.
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3) << UncompressResult::Corrupt;
    QTest::newRow("a length without stream") << QByteArray("\0\0\0\5", 4) << UncompressResult::Corrupt;
    QTest::newRow("not a zlib stream") << QByteArray("\0\0\0\5hello") << UncompressResult::Corrupt;
    QTest::newRow("a stream cut short") << form.left(form.size() / 2) << UncompressResult::Corrupt;
    // The zlib stream ends in a four-byte checksum, so dropping two bytes leaves it incomplete.
    QTest::newRow("a stream without its checksum") << form.left(form.size() - 2) << UncompressResult::Corrupt;
    QTest::newRow("a length field above the limit")
        << withClaim(qCompress("tiny"), 0x7fff0000u) << UncompressResult::TooLarge;
    QTest::newRow("a length field of 4 GiB") << withClaim(qCompress("tiny"), 0xffffffffu) << UncompressResult::TooLarge;
    // The claim is tiny, but 40 MiB of output passes the 1 MiB limit, so the limit must hold while
    // inflating, not only against the claim.
    QTest::newRow("a small claim that inflates past the limit")
        << withClaim(qCompress(QByteArray(40 << 20, 'x')), 10) << UncompressResult::TooLarge;
    // text(1 << 20) is exactly the limit, and the '!' makes it one byte too many.
    QTest::newRow("one byte past the limit") << qCompress(text(1 << 20).append('!')) << UncompressResult::TooLarge;
}

void TestZVUncompress::refused()
{
    QFETCH(QByteArray, data);
    QFETCH(UncompressResult, expected);
    // Starts at Ok so that the comparison proves the refusal set the reason.
    UncompressResult result = UncompressResult::Ok;
    QCOMPARE(boundedUncompress(data, 1 << 20, &result), QByteArray());
    QCOMPARE(result, expected);
}

void TestZVUncompress::gzipSizes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("size");
    const QByteArray member = gzipped(text(100000));
    QTest::newRow("one member") << member << qint64(1 << 20) << qint64(100000);
    // Two gzip members back to back are measured as the sum of both.
    QTest::newRow("two members, read one after the other") << member + member << qint64(1 << 20) << qint64(200000);
    // -1 marks the cut-short case, which gzipSizes checks as a range rather than an exact value.
    QTest::newRow("cut short") << member.left(member.size() / 2) << qint64(1 << 20) << qint64(-1);
    QTest::newRow("exactly the limit") << member << qint64(100000) << qint64(100000);
    // Past the limit, the count is the limit plus one, which here is also the true size.
    QTest::newRow("past the limit") << member << qint64(99999) << qint64(100000);
    QTest::newRow("64 MiB, stopped at the limit")
        << gzipped(QByteArray(64 << 20, ' ')) << qint64(1 << 20) << qint64((1 << 20) + 1);
    // Data that is not gzip measures 0.
    QTest::newRow("not gzip") << text(1000) << qint64(1 << 20) << qint64(0);
}

void TestZVUncompress::gzipSizes()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, limit);
    QFETCH(qint64, size);
    const qint64 measured = gzipInflatedSize(data, limit);
    // A stream cut short counts what it gave before it broke off.
    if (size < 0)
        QVERIFY(measured > 0 && measured < 100000);
    else
        QCOMPARE(measured, size);
}

QTEST_GUILESS_MAIN(TestZVUncompress)
#include "tst_zv_uncompress.moc"
