/*
 * Qt data-driven tests of PIString. Each *_data method fills a table of named rows, and its
 * partner fetches one row's columns and compares PIString results against them. Besides hashing,
 * the tests cover UTF-8 conversion, human-readable byte sizes, several text helpers and the free
 * function versionCompare, which is called here with QString arguments. QTEST_APPLESS_MAIN runs
 * them without creating an application object.
 */
#include "PIByteArray.h"
#include "PIString.h"
#include "PIStringList.h"
#include "PIVersion.h"

#include <QtTest>

class TestPIString : public QObject {
    Q_OBJECT
private slots:
    void hash_data();
    void hash();
    void utf8RoundTrip();
    void readableSize_data();
    void readableSize();
    void textHelpers();
    void versionCompare_data();
    void versionCompare();
};

void TestPIString::hash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("expected");
    // The expected values are fixed constants, so any change to the hash function fails these
    // rows; the empty row pins the value an empty string hashes to.
    QTest::newRow("empty") << "" << 0x811c9dc5u;
    QTest::newRow("a") << "a" << 0x2b24d044u;
    QTest::newRow("value") << "value" << 0x0720005eu;
    QTest::newRow("int signal") << "valueChanged(int)" << 0x6ec8adaeu;
    QTest::newRow("bool signal") << "toggled(bool)" << 0xf4ec3aecu;
}

void TestPIString::hash()
{
    QFETCH(QString, text);
    QFETCH(uint, expected);
    QCOMPARE(PIString(text).hash(), expected);
    // Building through fromUTF8 must give the same hash as constructing from a QString, so the
    // hash depends only on the text and not on how the string was made.
    QCOMPARE(PIString::fromUTF8(text.toUtf8().constData()).hash(), expected);
}

void TestPIString::utf8RoundTrip()
{
    // The bytes are 14 ASCII characters plus a two-byte, a three-byte and a four-byte UTF-8
    // sequence; the first two sequences become one 16-bit unit each and the last becomes two, so
    // 14 + 1 + 1 + 2 = 18.
    const char* text = "Temperatur \xc2\xb0"
                       "C \xe2\x82\xac \xf0\x9f\x98\x80";
    const PIString s = PIString::fromUTF8(text);
    QCOMPARE(s.size(), 18); // the emoji takes two 16-bit units
    QCOMPARE(s.toUTF8().toQByteArray(), QByteArray(text));
    QCOMPARE(PIString::fromAscii("abc").size(), 3);
    // The length argument limits the input to its first 4 bytes, all ASCII here, which gives four
    // characters.
    QCOMPARE(PIString::fromUTF8(text, 4), PIString("Temp"));
}

void TestPIString::readableSize_data()
{
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<QString>("text");
    // Plain byte counts print without a decimal, and larger units print with exactly one, as 1536
    // / 1024 = 1.5 KiB and 2^30 = 1.0 GiB show.
    QTest::newRow("bytes") << 512LL << "512 B";
    QTest::newRow("kib") << 1536LL << "1.5 KiB";
    // 3.2 * 1024 * 1024 is 3355443.2, which qlonglong truncates to 3355443 bytes; divided by
    // 1048576 that is just under 3.2 and still prints as 3.2.
    QTest::newRow("mib") << qlonglong(3.2 * 1024 * 1024) << "3.2 MiB";
    QTest::newRow("gib") << (1LL << 30) << "1.0 GiB";
    QTest::newRow("zero") << 0LL << "0 B";
}

void TestPIString::readableSize()
{
    QFETCH(qlonglong, bytes);
    QFETCH(QString, text);
    QCOMPARE(PIString::readableSize(bytes).toQString(), text);
}

void TestPIString::textHelpers()
{
    QCOMPARE(PIString("  Linux\n").trimmed().toLowerCase(), PIString("linux"));
    const PIStringList parts = PIString("a,,b").split(",");
    QCOMPARE(int(parts.size()), 3);
    QCOMPARE(parts[2], PIString("b"));
    // Passing false drops empty pieces, so "a,,b" gives 2 parts here instead of the 3 above, where
    // the empty middle piece is kept and join restores both commas.
    QCOMPARE(int(PIString("a,,b").split(",", false).size()), 2);
    QCOMPARE(parts.join("+"), PIString("a++b"));
    PIString s("file.deb");
    QCOMPARE(s.cutRight(4), PIString("file"));
    bool ok = true;
    // A trailing non-digit fails the whole conversion: the result is 0 and ok is set to false
    // rather than left at true.
    QCOMPARE(PIString("12x").toInt(10, &ok), 0);
    QVERIFY(!ok);
    QCOMPARE(PIString("-42").toInt(), -42);
    QCOMPARE(PIString::fromNumber(7) + "x", PIString("7x"));
}

void TestPIString::versionCompare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("sign");
    // sign is the expected sign of versionCompare(a, b, n): 1 when a is older, -1 when a is newer,
    // 0 when the first n parts match.
    QTest::newRow("equal") << "0.4.3"
                           << "0.4.3" << 3 << 0;
    QTest::newRow("a newer") << "0.5.0"
                             << "0.4.3" << 2 << -1;
    QTest::newRow("a older") << "0.4.3"
                             << "1.0" << 2 << 1;
    // Only the first n = 2 parts are compared, so 0.4.9 and 0.4.3 count as equal.
    QTest::newRow("third part ignored") << "0.4.9"
                                        << "0.4.3" << 2 << 0;
    QTest::newRow("missing parts are 0") << "1"
                                         << "1.0.0" << 3 << 0;
    QTest::newRow("non-numeric is 0") << "x.4"
                                      << "0.4" << 2 << 0;
    QTest::newRow("empty is 0.0") << ""
                                  << "0.1" << 2 << 1;
}

void TestPIString::versionCompare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, n);
    QFETCH(int, sign);
    const int r = ::versionCompare(a, b, n);
    // (r > 0) - (r < 0) maps any result to -1, 0 or 1, so only the sign of the result is checked.
    QCOMPARE((r > 0) - (r < 0), sign);
}

QTEST_APPLESS_MAIN(TestPIString)
#include "tst_pistring.moc"
