#include "PICrypt.h"
#include "PISecretBox.h"

#include <QtTest>

#include <malloc.h>
#include <sodium.h>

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

// Bytes the allocator has handed out, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Sizes from which the box is sliced: every size, or never.
const int everySize = 0;
const int neverSliced = 1 << 30;

} // namespace

class TestPISecretBox : public QObject {
    Q_OBJECT
private slots:
    void sameBoxesAsLibsodium_data();
    void sameBoxesAsLibsodium();
    void tamperedBoxesDoNotOpen_data();
    void tamperedBoxesDoNotOpen();
    void headroomIsLeftInFront();
    void wrongKeysAndShortBoxes();
    void headIsJoinedToTheData_data();
    void headIsJoinedToTheData();
    void nonceSequenceKeepsItsPrefixAndCounts();
    void openerTakesAnyCutting_data();
    void openerTakesAnyCutting();
    void openerRefusesWhatDoesNotOpen();
    void openerHoldsOnlyWhatArrived();
    void buffersServeSizesTheyFit_data();
    void buffersServeSizesTheyFit();
    void buffersServeAgainOnlyWhatNobodyHolds();
    void buffersLetGoOfWhatDoesNotFit();
    void openerUsesItsBufferAgainOnlyWhenNobodyKeptTheText();
};

void TestPISecretBox::sameBoxesAsLibsodium_data()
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
                                                  {"a thousand bytes", 1000},
                                                  {"one slice less one", slice - 1},
                                                  {"one slice", slice},
                                                  {"one slice and one", slice + 1},
                                                  {"head and one slice less one", 32 + slice - 1},
                                                  {"head and one slice", 32 + slice},
                                                  {"head and one slice and one", 32 + slice + 1},
                                                  {"several slices, odd tail", 3 * slice + 77},
                                                  {"1 MiB and 17", 1024 * 1024 + 17}};
    for (const auto& s : sizes) {
        QTest::newRow(qPrintable(QString("%1, sliced").arg(s.first))) << s.second << everySize;
        QTest::newRow(qPrintable(QString("%1, one core").arg(s.first))) << s.second << neverSliced;
    }
}

void TestPISecretBox::sameBoxesAsLibsodium()
{
    QFETCH(int, size);
    QFETCH(int, parallelFrom);
    const PIByteArray plain = pattern(size);
    // What seal makes is libsodium's box under the same nonce, byte for byte...
    const PIByteArray sealed = PISecretBox::seal(plain, key(), 0, parallelFrom);
    QCOMPARE(sealed.size(), size + PISecretBox::overhead);
    PIByteArray expected = sealed.left(PICrypt::nonceSize);
    expected.resize(sealed.size());
    crypto_secretbox_easy(expected.data() + PICrypt::nonceSize, plain.constData(), size_t(size), expected.constData(),
                          key().constData());
    QVERIFY(sealed == expected);
    // ...and libsodium's box opens, whole and in pieces that cut keystream blocks.
    PIByteArray box = expected;
    QVERIFY(PISecretBox::open(box, key()));
    QVERIFY(box == plain);
    PISecretBox::Opener opener;
    opener.start(expected.size(), key());
    for (int at = 0; at < expected.size(); at += 1000)
        opener.feed(expected.constData() + at, std::min(1000, expected.size() - at));
    PIByteArray opened;
    QVERIFY(opener.finish(opened));
    QVERIFY(opened == plain);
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
    QTest::newRow("a byte on a block border past the first slice") << size << text + 32 + slice;
    QTest::newRow("last byte") << size << text + size - 1;
    QTest::newRow("one-byte text") << 1 << text;
}

void TestPISecretBox::tamperedBoxesDoNotOpen()
{
    QFETCH(int, size);
    QFETCH(int, flip);
    PIByteArray box = PICrypt::crypt(pattern(size), key());
    box.data()[flip] ^= 0x01;
    const PIByteArray tampered = box;
    QVERIFY(!PISecretBox::open(box, key()));
    QVERIFY(box == tampered);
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
    QVERIFY(!PISecretBox::open(tooShort, key()));
    // A box with no text at all is whole: nonce and tag.
    PIByteArray empty = PICrypt::crypt(PIByteArray(), key());
    QVERIFY(PISecretBox::open(empty, key()));
    QVERIFY(empty.isEmpty());
}

void TestPISecretBox::headIsJoinedToTheData_data()
{
    QTest::addColumn<int>("headSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parallelFrom");
    const int slice = PISecretBox::sliceSize;
    QTest::newRow("no head") << 0 << 100 << neverSliced;
    QTest::newRow("a frame header, no data") << 10 << 0 << neverSliced;
    QTest::newRow("a frame header and a short packet") << 10 << 5 << neverSliced;
    QTest::newRow("a frame header over block 0's half") << 10 << 60 << neverSliced;
    QTest::newRow("the longest head") << PISecretBox::headLimit << 1 << neverSliced;
    QTest::newRow("a frame header before slices") << 10 << 3 * slice + 7 << everySize;
    QTest::newRow("a frame header before one slice") << 10 << slice << everySize;
}

void TestPISecretBox::headIsJoinedToTheData()
{
    QFETCH(int, headSize);
    QFETCH(int, size);
    QFETCH(int, parallelFrom);
    const PIByteArray head = pattern(headSize + 3).mid(3);
    const PIByteArray data = pattern(size);
    PISecretBox::NonceSequence nonces;
    PIByteArray framed = PISecretBox::seal(nonces, head.constData(), headSize, data, key(), 4, parallelFrom);
    QCOMPARE(framed.size(), 4 + PISecretBox::overhead + headSize + size);
    framed.consume(4);
    PIByteArray joined = head;
    joined.append(data);
    bool ok = false;
    QVERIFY(PICrypt::decrypt(framed, key(), &ok) == joined);
    QVERIFY(ok);
}

void TestPISecretBox::nonceSequenceKeepsItsPrefixAndCounts()
{
    PISecretBox::NonceSequence nonces;
    PISecretBox::NonceSequence other;
    const PIByteArray data = pattern(20);
    const PIByteArray first = PISecretBox::seal(nonces, nullptr, 0, data, key());
    const PIByteArray second = PISecretBox::seal(nonces, nullptr, 0, data, key());
    const PIByteArray elsewhere = PISecretBox::seal(other, nullptr, 0, data, key());
    // One sender: the same 16-byte prefix, then a little-endian counter that goes up by one per box.
    QCOMPARE(first.left(16), second.left(16));
    QCOMPARE(first.mid(16, 8), (PIByteArray{0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(second.mid(16, 8), (PIByteArray{1, 0, 0, 0, 0, 0, 0, 0}));
    // Another sender draws its own prefix, so the two never share a nonce.
    QVERIFY(elsewhere.left(16) != first.left(16));
    // Each is an ordinary box: the same text under another nonce looks different.
    QVERIFY(first.mid(24) != second.mid(24));
    QVERIFY(PICrypt::decrypt(second, key()) == data);
}

void TestPISecretBox::openerTakesAnyCutting_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("piece");
    const int chunk = 16 * 1024;
    QTest::newRow("byte by byte") << 200 << 1;
    QTest::newRow("pieces that split nonce, tag and keystream blocks") << 1000 << 7;
    QTest::newRow("block-sized pieces off the block borders") << 1000 << 64;
    QTest::newRow("an empty text in pieces") << 0 << 3;
    QTest::newRow("pieces of several chunks, odd sizes") << 5 * chunk + 13 << 3 * chunk + 5;
    QTest::newRow("socket-sized pieces of a large box") << 3 * 1024 * 1024 + 13 << 256 * 1024;
    QTest::newRow("the box at once") << 4 * chunk + 1 << (1 << 30);
}

void TestPISecretBox::openerTakesAnyCutting()
{
    QFETCH(int, size);
    QFETCH(int, piece);
    const PIByteArray plain = pattern(size);
    const PIByteArray box = PICrypt::crypt(plain, key());
    PISecretBox::Opener opener;
    // Twice, so that a second box after the first starts from a clean state.
    for (int round = 0; round < 2; ++round) {
        opener.start(box.size(), key());
        for (int at = 0; at < box.size(); at += piece) {
            QVERIFY(opener.missing() > 0);
            opener.feed(box.constData() + at, std::min(piece, box.size() - at));
        }
        QCOMPARE(opener.missing(), 0);
        PIByteArray opened;
        QVERIFY(opener.finish(opened));
        QVERIFY(opened == plain);
    }
}

void TestPISecretBox::openerRefusesWhatDoesNotOpen()
{
    const int size = 3 * 16 * 1024 + 5;
    PIByteArray tampered = PICrypt::crypt(pattern(size), key());
    tampered.data()[PISecretBox::overhead + size - 2] ^= 0x80;
    PISecretBox::Opener opener;
    PIByteArray untouched{1, 2, 3};
    opener.start(tampered.size(), key());
    opener.feed(tampered.constData(), tampered.size());
    QVERIFY(!opener.finish(untouched));
    QCOMPARE(untouched, (PIByteArray{1, 2, 3}));
    // A box cut short is never whole, and bytes past its end are not taken.
    const PIByteArray box = PICrypt::crypt(pattern(10), key());
    opener.start(box.size(), key());
    opener.feed(box.constData(), box.size() - 1);
    QCOMPARE(opener.missing(), 1);
    QVERIFY(!opener.finish(untouched));
    opener.start(box.size() - 1, key());
    opener.feed(box.constData(), box.size());
    QCOMPARE(opener.missing(), 0);
    QVERIFY(!opener.finish(untouched));
    // Too short to hold nonce and tag, or under a key of the wrong size.
    opener.start(PISecretBox::overhead - 1, key());
    opener.feed(box.constData(), PISecretBox::overhead - 1);
    QVERIFY(!opener.finish(untouched));
    opener.start(box.size(), PIByteArray(16));
    opener.feed(box.constData(), box.size());
    QVERIFY(!opener.finish(untouched));
    QCOMPARE(untouched, (PIByteArray{1, 2, 3}));
}

void TestPISecretBox::openerHoldsOnlyWhatArrived()
{
    // A box announced at 1 GiB of which a few bytes came: the opener takes them and asks for the rest,
    // having set aside room for what arrived, not for the announced size.
    const size_t heldBefore = heapInUse();
    PISecretBox::Opener opener;
    opener.start(1 << 30, key());
    const PIByteArray start = pattern(PISecretBox::overhead + 1000);
    opener.feed(start.constData(), start.size());
    QCOMPARE(opener.missing(), (1 << 30) - start.size());
    QVERIFY(heapInUse() - heldBefore < 4 * 1024 * 1024);
    PIByteArray plain;
    QVERIFY(!opener.finish(plain));
    QVERIFY(plain.isEmpty());
}

void TestPISecretBox::buffersServeSizesTheyFit_data()
{
    QTest::addColumn<int>("keptSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("reused");
    QTest::newRow("the same size") << 100000 << 100000 << true;
    QTest::newRow("half its size") << 100000 << 50000 << true;
    QTest::newRow("under half its size: it would hold memory for nothing") << 100000 << 49000 << false;
    QTest::newRow("larger than it") << 100000 << 100001 << false;
}

void TestPISecretBox::buffersServeSizesTheyFit()
{
    QFETCH(int, keptSize);
    QFETCH(int, size);
    QFETCH(bool, reused);
    PISecretBox::Buffers buffers;
    PIByteArray kept = buffers.take(keptSize);
    const uint8_t* keptBytes = kept.constData();
    buffers.keep(kept);
    kept = PIByteArray();
    const PIByteArray taken = buffers.take(size);
    QCOMPARE(taken.size(), size);
    // A fresh buffer may come where a let-go one lay, but only a kept one has its capacity.
    QCOMPARE(taken.constData() == keptBytes && taken.toQByteArray().capacity() == keptSize, reused);
}

void TestPISecretBox::buffersServeAgainOnlyWhatNobodyHolds()
{
    PISecretBox::Buffers buffers;
    PISecretBox::NonceSequence nonces;
    const PIByteArray data = pattern(300000);
    auto sealed = [&] {
        return PISecretBox::seal(nonces, nullptr, 0, data, key(), 0, PISecretBox::parallelThreshold, &buffers);
    };
    // Both boxes still held, as a device holds packets on their way out.
    PIByteArray first = sealed();
    buffers.keep(first);
    const PIByteArray firstAsSent(first.constData(), first.size());
    PIByteArray second = sealed();
    buffers.keep(second);
    QVERIFY(second.constData() != first.constData());
    QVERIFY(first == firstAsSent);
    // The device let go of the first: the next box goes into its buffer, and the second stays as it was.
    const uint8_t* firstBytes = first.constData();
    const PIByteArray secondAsSent(second.constData(), second.size());
    first = PIByteArray();
    // Takes any memory that was given back, so that only a kept buffer can give the same address.
    const PIByteArray elsewhere(firstAsSent.size());
    const PIByteArray third = sealed();
    QCOMPARE(third.constData(), firstBytes);
    QVERIFY(second == secondAsSent);
    bool ok = false;
    QVERIFY(PICrypt::decrypt(third, key(), &ok) == data);
    QVERIFY(ok);
}

void TestPISecretBox::buffersLetGoOfWhatDoesNotFit()
{
    const int large = 1024 * 1024;
    PISecretBox::Buffers buffers;
    PIByteArray written = buffers.take(large);
    const uint8_t* largeBytes = written.constData();
    buffers.keep(written);
    written = PIByteArray();
    // A much smaller box: the large buffer, free, would be held for nothing, and goes.
    const PIByteArray small = buffers.take(large / 4);
    QCOMPARE(small.toQByteArray().capacity(), large / 4);
    // Takes the memory given back, so that only a kept buffer can give the same address.
    const PIByteArray elsewhere(large);
    QVERIFY(buffers.take(large).constData() != largeBytes);
}

void TestPISecretBox::openerUsesItsBufferAgainOnlyWhenNobodyKeptTheText()
{
    const PIByteArray one = pattern(200000);
    const PIByteArray other = pattern(200001).mid(1);
    const PIByteArray boxOfOne = PICrypt::crypt(one, key());
    const PIByteArray boxOfOther = PICrypt::crypt(other, key());
    PISecretBox::Opener opener;
    auto open = [&](const PIByteArray& box) {
        opener.start(box.size(), key());
        opener.feed(box.constData(), box.size());
        PIByteArray plain;
        opener.finish(plain);
        return plain;
    };
    // Kept by its receiver: the next box goes elsewhere and the kept text stays as it was.
    const PIByteArray kept = open(boxOfOne);
    opener.delivered();
    PIByteArray next = open(boxOfOther);
    QVERIFY(next.constData() != kept.constData());
    QVERIFY(kept == one);
    QVERIFY(next == other);
    // Let go of: the next box is deciphered into the same buffer.
    const uint8_t* nextBytes = next.constData();
    next = PIByteArray();
    opener.delivered();
    const PIByteArray elsewhere(200000);
    PIByteArray again = open(boxOfOne);
    QCOMPARE(again.constData(), nextBytes);
    QVERIFY(again == one);
    // A much smaller box does not keep the large buffer held.
    again = PIByteArray();
    opener.delivered();
    const PIByteArray small = open(PICrypt::crypt(pattern(10), key()));
    QVERIFY(small == pattern(10));
    QVERIFY(small.toQByteArray().capacity() < 1000);
}

QTEST_APPLESS_MAIN(TestPISecretBox)
#include "tst_pisecretbox.moc"
