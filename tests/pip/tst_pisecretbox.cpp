#include "PICrypt.h"
#include "PISecretBox.h"

#include <QtTest>

namespace {

PIByteArray pattern(int size)
{
    PIByteArray b(size);
    for (int i = 0; i < size; ++i)
        b.data()[i] = uint8_t(i * 7 + (i >> 8));
    return b;
}

PIByteArray key()
{
    return PICrypt::hash("secret box test");
}

// Sizes from which the box is sliced: every size, or never.
const int everySize = 0;
const int neverSliced = 1 << 30;

} // namespace

class TestPISecretBox : public QObject {
    Q_OBJECT
private slots:
    void sameBoxesAsTheOneCoreCipher_data();
    void sameBoxesAsTheOneCoreCipher();
    void tamperedBoxesDoNotOpen_data();
    void tamperedBoxesDoNotOpen();
    void headroomIsLeftInFront();
    void wrongKeysAndShortBoxes();
};

void TestPISecretBox::sameBoxesAsTheOneCoreCipher_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parallelFrom");
    const int slice = PISecretBox::sliceSize;
    // The first 32 bytes ride on keystream block 0; slices of whole blocks follow them.
    const QList<QPair<const char*, int>> sizes = {{"empty", 0},
                                                  {"one byte", 1},
                                                  {"one short of block 0's half", 31},
                                                  {"exactly block 0's half", 32},
                                                  {"one byte into the first slice", 33},
                                                  {"one slice less one", slice - 1},
                                                  {"one slice", slice},
                                                  {"one slice and one", slice + 1},
                                                  {"head and one slice less one", 32 + slice - 1},
                                                  {"head and one slice", 32 + slice},
                                                  {"head and one slice and one", 32 + slice + 1},
                                                  {"several slices, odd tail", 3 * slice + 77}};
    for (const auto& s : sizes) {
        QTest::newRow(qPrintable(QString("%1, sliced").arg(s.first))) << s.second << everySize;
        QTest::newRow(qPrintable(QString("%1, one core").arg(s.first))) << s.second << neverSliced;
    }
}

void TestPISecretBox::sameBoxesAsTheOneCoreCipher()
{
    QFETCH(int, size);
    QFETCH(int, parallelFrom);
    const PIByteArray plain = pattern(size);
    // What seal makes, the one-core cipher opens...
    const PIByteArray sealed = PISecretBox::seal(plain, key(), 0, parallelFrom);
    QCOMPARE(sealed.size(), size + PISecretBox::overhead);
    bool ok = false;
    QVERIFY(PICrypt::decrypt(sealed, key(), &ok) == plain);
    QVERIFY(ok);
    // ...and what the one-core cipher makes, open opens where it lies.
    PIByteArray box = PICrypt::crypt(plain, key());
    QVERIFY(PISecretBox::open(box, key(), parallelFrom));
    QVERIFY(box == plain);
}

void TestPISecretBox::tamperedBoxesDoNotOpen_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("flip");
    const int slice = PISecretBox::sliceSize;
    const int size = 32 + 2 * slice + 5;
    const int text = PISecretBox::overhead;
    QTest::newRow("nonce") << size << 3;
    QTest::newRow("tag") << size << PICrypt::nonceSize + 1;
    QTest::newRow("first byte of text") << size << text;
    QTest::newRow("last byte of block 0's half") << size << text + 31;
    QTest::newRow("first byte of a slice") << size << text + 32 + slice;
    QTest::newRow("last byte") << size << text + size - 1;
    QTest::newRow("one-byte text") << 1 << text;
}

void TestPISecretBox::tamperedBoxesDoNotOpen()
{
    QFETCH(int, size);
    QFETCH(int, flip);
    const PIByteArray sealed = PICrypt::crypt(pattern(size), key());
    for (int parallelFrom : {everySize, neverSliced}) {
        PIByteArray box = sealed;
        box.data()[flip] ^= 0x01;
        QVERIFY2(!PISecretBox::open(box, key(), parallelFrom), parallelFrom == everySize ? "sliced" : "one core");
    }
}

void TestPISecretBox::headroomIsLeftInFront()
{
    const PIByteArray plain = pattern(100);
    for (int parallelFrom : {everySize, neverSliced}) {
        PIByteArray framed = PISecretBox::seal(plain, key(), 4, parallelFrom);
        QCOMPARE(framed.size(), 4 + PISecretBox::overhead + 100);
        framed.consume(4);
        QVERIFY(PICrypt::decrypt(framed, key()) == plain);
    }
}

void TestPISecretBox::wrongKeysAndShortBoxes()
{
    QVERIFY(PISecretBox::seal(pattern(8), PIByteArray(16)).isEmpty());
    PIByteArray box = PICrypt::crypt(pattern(8), key());
    QVERIFY(!PISecretBox::open(box, PIByteArray(16)));
    PIByteArray underAnotherKey = PICrypt::crypt(pattern(8), PICrypt::hash("another phrase"));
    QVERIFY(!PISecretBox::open(underAnotherKey, key()));
    PIByteArray tooShort(PISecretBox::overhead - 1);
    QVERIFY(!PISecretBox::open(tooShort, key(), everySize));
    // A box with no text at all is whole: nonce and tag.
    PIByteArray empty = PICrypt::crypt(PIByteArray(), key());
    QVERIFY(PISecretBox::open(empty, key(), everySize));
    QVERIFY(empty.isEmpty());
}

QTEST_APPLESS_MAIN(TestPISecretBox)
#include "tst_pisecretbox.moc"
