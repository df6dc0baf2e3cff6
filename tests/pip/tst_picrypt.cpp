/*
 * Checks the crypt helpers: keys made from phrases, a round trip through crypt and decrypt,
 * refusal of damaged input, and random buffers. Every cipher text is the plain text plus 40 bytes,
 * and the rows measure sizes and byte positions against that.
 */
#include "PICrypt.h"
#include "PIEthUtilBase.h"

#include <QtTest>

class TestPICrypt : public QObject {
    Q_OBJECT
private slots:
    void keyFromPhraseIsStable();
    void roundTrip_data();
    void roundTrip();
    void tamperingGivesEmpty_data();
    void tamperingGivesEmpty();
    void randomBytes();
};

void TestPICrypt::keyFromPhraseIsStable()
{
    // The key from a phrase must equal the 32-byte hash of the same phrase, and a different phrase
    // must give a different value.
    const PIByteArray k = PIEthUtilBase::createCryptKey("PLW_rno");
    QCOMPARE(k.size(), 32);
    QCOMPARE(k, PICrypt::hash("PLW_rno"));
    // 32-byte unkeyed BLAKE2b of the empty input, a published value.
    QCOMPARE(PICrypt::hash("").toHex(), QByteArray("0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"));
    QVERIFY(PICrypt::hash("QRT_vlimb") != k);
}

void TestPICrypt::roundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("1 MiB") << (1 << 20);
}

void TestPICrypt::roundTrip()
{
    QFETCH(int, size);
    const PIByteArray key = PICrypt::hash("KDP_fenwo");
    // Random plain text of 0, 1 or 1048576 bytes gives a cipher text of 40, 41 or 1048616 bytes.
    const PIByteArray plain = PICrypt::generateRandomBuff(size);
    const PIByteArray c1 = PICrypt::crypt(plain, key);
    const PIByteArray c2 = PICrypt::crypt(plain, key);
    QCOMPARE(c1.size(), size + 40);
    QVERIFY(c1 != c2); // a fresh nonce every time
    // ok starts false here and true in the damage test, so each test proves that decrypt sets it.
    bool ok = false;
    QCOMPARE(PICrypt::decrypt(c1, key, &ok), plain);
    QVERIFY(ok);
}

void TestPICrypt::tamperingGivesEmpty_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("flipped byte in nonce") << "nonce";
    QTest::newRow("flipped byte in tag") << "tag";
    QTest::newRow("flipped byte in text") << "text";
    QTest::newRow("short input") << "short";
    QTest::newRow("wrong key") << "key";
    QTest::newRow("key of wrong size") << "keysize";
}

void TestPICrypt::tamperingGivesEmpty()
{
    QFETCH(QString, damage);
    PIByteArray key = PICrypt::hash("KDP_fenwo");
    PIByteArray c = PICrypt::crypt(PIByteArray::fromQByteArray("<ui version=\"4.0\"/>"), key);
    // The rows treat byte 3 as part of the nonce, byte 30 as part of the tag and the last byte as
    // text. 39 bytes is one short of the 40 that even an empty plain text yields. The wrong key's
    // phrase differs by the case of one letter, and the short key is 16 of the 32 bytes.
    if (damage == "nonce")
        c.data()[3] ^= 1;
    else if (damage == "tag")
        c.data()[30] ^= 0x80;
    else if (damage == "text")
        c.data()[c.size() - 1] ^= 1;
    else if (damage == "short")
        c = c.left(39);
    else if (damage == "key")
        key = PICrypt::hash("KDP_fenwO");
    else
        key = key.left(16);
    bool ok = true;
    QVERIFY(PICrypt::decrypt(c, key, &ok).isEmpty());
    QVERIFY(!ok);
}

void TestPICrypt::randomBytes()
{
    QCOMPARE(PICrypt::generateRandomBuff(4).size(), 4);
    QVERIFY(PICrypt::generateRandomBuff(16) != PICrypt::generateRandomBuff(16));
    // A negative size gives an empty buffer rather than an error.
    QVERIFY(PICrypt::generateRandomBuff(-1).isEmpty());
    QVERIFY(!PICrypt::version().isEmpty());
}

// Runs the tests with no application object.
QTEST_APPLESS_MAIN(TestPICrypt)
#include "tst_picrypt.moc"
