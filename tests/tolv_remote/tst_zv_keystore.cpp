/*
 * Checks the conversion between a KeyStore, which maps digests to key text, and the byte value
 * kept in settings. encodeKeyStore writes the map and decodeKeyStore reads it back. A round trip
 * must give back the same map. The written bytes must follow QDataStream's layout for a map. Any
 * damaged or cut value must decode to an empty store, never a partial one. A digest that appears
 * twice in the stream keeps its later key.
 */
#include "ZV_keystore.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QtTest>

namespace {

// Hashes the text with SHA-1, so each store key is 20 bytes long.
QByteArray digest(const char* description)
{
    return QCryptographicHash::hash(QByteArray(description), QCryptographicHash::Sha1);
}

} // namespace

// The stored key store is outside input: whatever the settings file holds gives a store or none.
class TestZVKeyStore : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void writtenAsQtStreamsTheMap();
    void damagedValueGivesEmptyStore_data();
    void damagedValueGivesEmptyStore();
    void digestStoredTwiceKeepsTheLaterEntry();
};

void TestZVKeyStore::roundTrip()
{
    KeyStore keys;
    keys.insert(digest("Boiler room"), "sesame");
    keys.insert(digest("Hall B"), QString::fromUtf8("кл\xc3\xbc\xc3\xa7"));
    // A null key text must survive the round trip, just as an empty store must.
    keys.insert(digest("No key"), QString());
    QCOMPARE(decodeKeyStore(encodeKeyStore(keys)), keys);
    QCOMPARE(decodeKeyStore(encodeKeyStore(KeyStore())), KeyStore());
}

void TestZVKeyStore::writtenAsQtStreamsTheMap()
{
    KeyStore keys;
    keys.insert(QByteArray("\x01\x02", 2), "k");
    // Count, then the digest as a byte array and the key as UTF-16 text, big-endian.
    QCOMPARE(encodeKeyStore(keys).toHex(),
             QByteArray("00000001"
                        "000000020102"
                        "00000002006b"));
}

void TestZVKeyStore::damagedValueGivesEmptyStore_data()
{
    QTest::addColumn<QByteArray>("value");
    KeyStore keys;
    keys.insert(digest("Boiler room"), "sesame");
    keys.insert(digest("Hall B"), "open");
    const QByteArray good = encodeKeyStore(keys);
    QTest::newRow("nothing") << QByteArray();
    // Three bytes cannot hold the four-byte entry count.
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3);
    QTest::newRow("cut in the last key") << good.left(good.size() - 3);
    QTest::newRow("cut after the count") << good.left(4);
    // The count asks for about four billion entries, but only four bytes follow.
    QTest::newRow("a count far beyond the bytes") << QByteArray::fromHex("ffffffff00000000");
    // One entry whose digest length of 0x7fffffff runs far past the single byte that follows.
    QTest::newRow("a digest length far beyond the bytes") << QByteArray::fromHex("000000017fffffff01");
    // One entry with an empty digest and a key of 3 bytes, although UTF-16 text always takes an
    // even number of bytes.
    QTest::newRow("a key of an odd number of bytes") << QByteArray::fromHex("00000001000000000000000301");
    QTest::newRow("a key length far beyond the bytes") << QByteArray::fromHex("0000000100000000fffffff0");
}

void TestZVKeyStore::damagedValueGivesEmptyStore()
{
    QFETCH(QByteArray, value);
    QCOMPARE(decodeKeyStore(value), KeyStore());
}

void TestZVKeyStore::digestStoredTwiceKeepsTheLaterEntry()
{
    QByteArray value;
    QDataStream stream(&value, QIODevice::WriteOnly);
    // Hall B is written first with "old" and again last with "new". The later pair must replace
    // the earlier one, which leaves two entries.
    stream << quint32(3) << digest("Hall B") << QString("old") << digest("Boiler room") << QString("sesame")
           << digest("Hall B") << QString("new");
    const KeyStore keys = decodeKeyStore(value);
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.value(digest("Hall B")), QString("new"));
    QCOMPARE(keys.value(digest("Boiler room")), QString("sesame"));
}

QTEST_GUILESS_MAIN(TestZVKeyStore)
#include "tst_zv_keystore.moc"
