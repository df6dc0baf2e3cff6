// The kept verdicts of the form checker: which digests a set keeps and in what order, and which stored bytes
// read as a set.
#include "ZV_form_verdicts.h"

#include <QtTest>

namespace {

QByteArray digestNumber(int n)
{
    return FormVerdicts::digestOfBytes(QByteArray::number(n));
}

FormVerdicts setOf(int count)
{
    FormVerdicts set;
    for (int n = 0; n < count; ++n)
        set.addPassed(digestNumber(n));
    return set;
}

} // namespace

class TestFormVerdicts : public QObject {
    Q_OBJECT
private slots:
    void digestTakesFormAndBundle();
    void mostRecentAreKept();
    void setReadsBackAsWritten_data();
    void setReadsBackAsWritten();
    void damagedOrForeignBytesReadAsNone_data();
    void damagedOrForeignBytesReadAsNone();
};

void TestFormVerdicts::digestTakesFormAndBundle()
{
    const QByteArray bundle = FormVerdicts::digestOfBytes("bundle");
    const QByteArray digest = FormVerdicts::digestOf("<ui/>", bundle);
    QCOMPARE(digest.size(), FormVerdicts::digestSize);
    QCOMPARE(FormVerdicts::digestOf("<ui/>", bundle), digest);
    QVERIFY(FormVerdicts::digestOf("<ui />", bundle) != digest);
    QVERIFY(FormVerdicts::digestOf("<ui/>", FormVerdicts::digestOfBytes("other")) != digest);
    // The form's end and the bundle's start cannot be shifted into each other.
    QVERIFY(FormVerdicts::digestOf("<ui/>b", FormVerdicts::digestOfBytes("undle")) != digest);
}

void TestFormVerdicts::mostRecentAreKept()
{
    FormVerdicts set = setOf(FormVerdicts::maxCount);
    QCOMPARE(set.count(), FormVerdicts::maxCount);
    // Shown again, the oldest becomes the newest; nothing changes for the newest.
    QVERIFY(set.addPassed(digestNumber(0)));
    QVERIFY(!set.addPassed(digestNumber(0)));
    QCOMPARE(set.count(), FormVerdicts::maxCount);
    // One more: the one shown least recently, now the second, goes.
    QVERIFY(set.addPassed(digestNumber(FormVerdicts::maxCount)));
    QCOMPARE(set.count(), FormVerdicts::maxCount);
    QVERIFY(set.hasPassed(digestNumber(0)));
    QVERIFY(!set.hasPassed(digestNumber(1)));
    QVERIFY(set.hasPassed(digestNumber(2)));
    QVERIFY(set.hasPassed(digestNumber(FormVerdicts::maxCount)));
}

void TestFormVerdicts::setReadsBackAsWritten_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("full") << FormVerdicts::maxCount;
}

void TestFormVerdicts::setReadsBackAsWritten()
{
    QFETCH(int, count);
    const FormVerdicts written = setOf(count);
    const QByteArray bytes = written.encode();
    QVERIFY(bytes.size() <= FormVerdicts::maxEncodedSize);
    const FormVerdicts read = FormVerdicts::decode(bytes);
    QCOMPARE(read.count(), count);
    QCOMPARE(read.encode(), bytes);
    for (int n = 0; n < count; ++n)
        QVERIFY(read.hasPassed(digestNumber(n)));
}

void TestFormVerdicts::damagedOrForeignBytesReadAsNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = setOf(2).encode();
    const int countAt = good.size() - 2 * FormVerdicts::digestSize - 1;
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("cut in a digest") << good.chopped(1);
    QTest::newRow("a byte too many") << good + 'x';
    QByteArray otherBuild = good;
    otherBuild[8] = char(otherBuild[8] ^ 1);
    QTest::newRow("another build's") << otherBuild;
    QByteArray otherMagic = good;
    otherMagic[0] = 'X';
    QTest::newRow("another magic") << otherMagic;
    QByteArray moreCounted = good;
    moreCounted[countAt] = char(3);
    QTest::newRow("counting more than it holds") << moreCounted;
    QByteArray twice = good;
    twice.replace(countAt + 1 + FormVerdicts::digestSize, FormVerdicts::digestSize,
                  good.mid(countAt + 1, FormVerdicts::digestSize));
    QTest::newRow("a digest twice") << twice;
    QByteArray tooMany = setOf(0).encode();
    tooMany[tooMany.size() - 1] = char(FormVerdicts::maxCount + 1);
    for (int n = 0; n <= FormVerdicts::maxCount; ++n)
        tooMany += digestNumber(n);
    QTest::newRow("past the bound") << tooMany;
}

void TestFormVerdicts::damagedOrForeignBytesReadAsNone()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(FormVerdicts::decode(bytes).count(), 0);
}

QTEST_MAIN(TestFormVerdicts)
#include "tst_form_verdicts.moc"
