/*
 * Exercises ChunkStream, a format of id-tagged chunks. On the writing side, chained add and
 * addContent calls append chunks to one buffer. On the reading side, a stream built from bytes or
 * from a QDataStream steps with read(), which returns the next chunk's id or -1, and then get() or
 * content() takes that chunk's payload. The cases pin the exact byte layout and check that damaged
 * or cut input stops reading inside the data. They also check that a failed get() leaves its
 * target unchanged, and that QVariants round-trip only for plain types, lists and maps. The last
 * two cases read the nested chunk streams of ConnectionEdit::model() and check BlockItem's pin
 * order.
 */
#include "BlockItem.h"
#include "ChunkStream.h"
#include "ConnectionEdit.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QtTest>

namespace {

// Adjacent string literals at the call sites join into one hex text, so the bytes can be split
// into one literal per field for reading.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

struct Chunk {
    int id;
    QByteArray content;
};

// Stops when atEnd() is true or when read() returns a negative id, so a damaged stream ends the
// loop in either case.
QList<Chunk> readChunks(ChunkStream& stream)
{
    QList<Chunk> chunks;
    while (!stream.atEnd()) {
        const int id = stream.read();
        if (id < 0)
            break;
        chunks.append({id, stream.content()});
    }
    return chunks;
}

} // namespace

class TestChunkStream : public QObject {
    Q_OBJECT
private slots:
    void writerLayout();
    void readerStepsInOrder();
    void damagedStreamsStop_data();
    void damagedStreamsStop();
    void valuesFailWithoutTouchingTheTarget();
    void stringListCountIsBounded();
    void plainVariantsRoundTrip_data();
    void plainVariantsRoundTrip();
    void listsAndMapsReadItemByItem_data();
    void listsAndMapsReadItemByItem();
    void unboundedVariantsAreRefused_data();
    void unboundedVariantsAreRefused();
    void readsOneByteArrayFromADataStream();
    void connectionModel();
    void blockPinsInOrder();
};

void TestChunkStream::writerLayout()
{
    ChunkStream stream;
    // add() returns the stream, so calls chain; addContent stores its bytes as they are, without
    // encoding them as a value.
    stream.add(1, qint32(1)).add(300, QString("ab")).addContent(2, QByteArray(130, 'x'));
    // The bytes come in write order, one literal per field: the stream's leading mark first, then
    // for each chunk its id, its size and its payload, with values in QDataStream encoding.
    QByteArray expected = hex("82"
                              "0104"
                              "00000001"
                              "ac0208"
                              "0000000400610062"
                              "028201");
    // The 130 raw bytes follow their size field unchanged.
    expected += QByteArray(130, 'x');
    QCOMPARE(stream.data().toHex(), expected.toHex());

    QByteArray vint;
    // Values above 127 take more than one byte: both the id 300 and the size 130 are written this
    // way, and 300 becomes exactly the two bytes checked here.
    ChunkStream::writeVInt(vint, 300);
    QCOMPARE(vint, hex("ac02"));
    // A stream with no chunks writes nothing at all, not even the mark.
    QVERIFY(ChunkStream().data().isEmpty());
}

void TestChunkStream::readerStepsInOrder()
{
    ChunkStream written;
    // Ids may repeat and come in any order, and a chunk with empty content is still a chunk.
    written.add(7, QString("first")).add(1, qint32(-5)).add(7, QString("again")).addContent(9, QByteArray());
    ChunkStream stream(written.data());
    QString text;
    qint32 number = 0;
    QCOMPARE(stream.read(), 7);
    QVERIFY(stream.get(text));
    QCOMPARE(text, QString("first"));
    QCOMPARE(stream.read(), 1);
    QVERIFY(stream.get(number));
    QCOMPARE(number, -5);
    QCOMPARE(stream.read(), 7);
    QVERIFY(stream.get(text));
    QCOMPARE(text, QString("again"));
    // The stream is not at its end while the empty chunk 9 is still unread, even though that chunk
    // carries no payload.
    QVERIFY(!stream.atEnd());
    QCOMPARE(stream.read(), 9);
    QVERIFY(stream.content().isEmpty());
    QVERIFY(stream.atEnd());
    // Once the end is reached, read() keeps returning -1.
    QCOMPARE(stream.read(), -1);
}

void TestChunkStream::damagedStreamsStop_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("ids");

    // Each row lists the ids that can still be read before the damage stops the stream; an empty
    // list means that nothing is read, not even the first chunk.
    QTest::newRow("empty") << QByteArray() << QList<int>{};
    QTest::newRow("mark only") << hex("82") << QList<int>{};
    // A mark other than the one the writer puts first reads as nothing, even though a well-formed
    // chunk follows it.
    QTest::newRow("version 1 mark") << hex("81010100") << QList<int>{};
    // Chunk 1 reads normally; the second chunk claims more bytes than remain, so reading stops
    // there instead of returning a partial chunk.
    QTest::newRow("size past the end") << hex("82010100"
                                              "0205aabb")
                                       << QList<int>{1};
    QTest::newRow("size cut off") << hex("82010100"
                                         "0280")
                                  << QList<int>{1};
    QTest::newRow("id cut off") << hex("82010100"
                                       "ff")
                                << QList<int>{1};
    // An id too large for an int stops the stream, even though a valid chunk follows it.
    QTest::newRow("id beyond int") << hex("82010100"
                                          "808080800800"
                                          "0300")
                                   << QList<int>{1};
    // A size too large to fit anywhere stops the stream before its first chunk.
    QTest::newRow("huge size") << hex("82"
                                      "01ffffffffffffffff7f"
                                      "00")
                               << QList<int>{};
}

void TestChunkStream::damagedStreamsStop()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, ids);
    ChunkStream stream(data);
    QList<int> read;
    for (const Chunk& chunk : readChunks(stream))
        read << chunk.id;
    QCOMPARE(read, ids);
    // After the damage, the stream reports its end and read() returns -1, so a caller's loop ends
    // whichever test it uses.
    QVERIFY(stream.atEnd());
    QCOMPARE(stream.read(), -1);
}

void TestChunkStream::valuesFailWithoutTouchingTheTarget()
{
    // A text whose length runs past its chunk, and a number cut short.
    ChunkStream stream(hex("82"
                           "0106000000080061"
                           "0202"
                           "0001"));
    QString text = "kept";
    QCOMPARE(stream.read(), 1);
    QVERIFY(!stream.get(text));
    QCOMPARE(text, QString("kept"));
    qint32 number = 42;
    QCOMPARE(stream.read(), 2);
    QVERIFY(!stream.get(number));
    QCOMPARE(number, 42);
    // The failed get() leaves chunk 2 as the current chunk, so a second get() on it is tried as a
    // QVariant and also fails.
    QVariant value = 3;
    QVERIFY(!stream.get(value));
    QCOMPARE(value, QVariant(3));
}

void TestChunkStream::stringListCountIsBounded()
{
    // Two billion texts claimed by eight bytes: refused before anything is reserved.
    ChunkStream bomb(hex("82"
                         "0108"
                         "7fffffff"
                         "00000000"));
    // The list starts out holding an item, so the check below proves that the refused read left it
    // untouched.
    QStringList list{"kept"};
    QCOMPARE(bomb.read(), 1);
    QVERIFY(!bomb.get(list));
    QCOMPARE(list, QStringList{"kept"});

    ChunkStream written;
    // The round trip includes an empty text and a non-ASCII one, so neither a zero length nor
    // multi-byte characters get lost.
    written.add(2, QStringList{"a.js", "", QString::fromUtf8("b\xc3\xa9.js")});
    ChunkStream stream(written.data());
    QCOMPARE(stream.read(), 2);
    QVERIFY(stream.get(list));
    QCOMPARE(list, (QStringList{"a.js", "", QString::fromUtf8("b\xc3\xa9.js")}));
}

// Each row must come back with the same userType, so a short must not come back as an int, nor a
// float as a double.
void TestChunkStream::plainVariantsRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("int") << QVariant(-7);
    QTest::newRow("uint") << QVariant(4000000000u);
    QTest::newRow("long long") << QVariant(qlonglong(-1099511627776));
    QTest::newRow("unsigned long long") << QVariant(qulonglong(1) << 63);
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("float") << QVariant(0.25f);
    QTest::newRow("short") << QVariant::fromValue(short(-3));
    QTest::newRow("unsigned char") << QVariant::fromValue(uchar(200));
    QTest::newRow("char") << QVariant::fromValue(QChar(0x20AC));
    QTest::newRow("text") << QVariant(QString::fromUtf8("Fl\xc3\xb6te"));
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 12, 21), QTime(19, 51), Qt::UTC));
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4));
    QTest::newRow("colour") << QVariant(QColor(10, 20, 30));
}

void TestChunkStream::plainVariantsRoundTrip()
{
    QFETCH(QVariant, value);
    ChunkStream stream(ChunkStream().add(2, value).data());
    QCOMPARE(stream.read(), 2);
    QVariant read;
    QVERIFY(stream.get(read));
    // QVariant equality can convert between numeric types, so the type is compared on its own
    // before the value.
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);
}

void TestChunkStream::listsAndMapsReadItemByItem_data()
{
    QTest::addColumn<QVariant>("value");
    // Lists and maps may nest and may hold invalid QVariants; the reader rebuilds them one item at
    // a time.
    QTest::newRow("list") << QVariant(QVariantList{1, QString("two"), QVariant()});
    QTest::newRow("text list") << QVariant(QStringList{"a", ""});
    QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}, {"b", QByteArray("x")}});
    QTest::newRow("map of lists") << QVariant(QVariantMap{{"a", QVariantList{QStringList{"x"}, QVariantMap()}}});
}

void TestChunkStream::listsAndMapsReadItemByItem()
{
    QFETCH(QVariant, value);
    ChunkStream stream(ChunkStream().add(2, value).data());
    QCOMPARE(stream.read(), 2);
    QVariant read;
    QVERIFY(stream.get(read));
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);

    // Cut anywhere, the value is refused whole.
    const QByteArray content = stream.content();
    // Each prefix from 0 to size - 1 bytes is wrapped in a fresh, well-formed chunk 2 through
    // addContent, so only the value itself is short.
    for (int size = 0; size < content.size(); ++size) {
        ChunkStream cut(ChunkStream().addContent(2, content.left(size)).data());
        QCOMPARE(cut.read(), 2);
        QVariant kept = 9;
        // The size of the prefix that was wrongly accepted is shown on failure.
        QVERIFY2(!cut.get(kept), qPrintable(QString::number(size)));
        QCOMPARE(kept, QVariant(9));
    }
}

void TestChunkStream::unboundedVariantsAreRefused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("hash") << QVariant(QVariantHash{{"a", 1}});
    QTest::newRow("list holding an image") << QVariant(QVariantList{1, QImage(2, 2, QImage::Format_ARGB32)});
    QTest::newRow("image") << QVariant(QImage(2, 2, QImage::Format_ARGB32));
    // Registering the stream operators lets QVariant write a QList<int> at all, so the refusal in
    // the test comes from the reader and not from an operator that is missing.
    qRegisterMetaTypeStreamOperators<QList<int>>("QList<int>");
    QTest::newRow("user type") << QVariant::fromValue(QList<int>{1});
}

void TestChunkStream::unboundedVariantsAreRefused()
{
    QFETCH(QVariant, value);
    ChunkStream stream(ChunkStream().add(2, value).data());
    QCOMPARE(stream.read(), 2);
    QVariant read = 9;
    // The writer accepts these values, but the reader refuses them and leaves the target as it
    // was.
    QVERIFY(!stream.get(read));
    QCOMPARE(read, QVariant(9));
}

void TestChunkStream::readsOneByteArrayFromADataStream()
{
    QByteArray file;
    {
        QDataStream out(&file, QIODevice::WriteOnly);
        // QDataStream writes the chunk bytes as one length-prefixed byte array, followed by an
        // unrelated number.
        out << ChunkStream().add(3, qint32(12)).data();
        out << qint32(77);
    }
    QDataStream in(file);
    // The constructor takes exactly one byte array from the QDataStream; reading 77 afterwards
    // shows the stream was left just past it.
    ChunkStream stream(in);
    QCOMPARE(stream.read(), 3);
    qint32 value = 0;
    QVERIFY(stream.get(value));
    QCOMPARE(value, 12);
    qint32 after = 0;
    in >> after;
    QCOMPARE(after, 77);

    // A length that claims far more than the stream holds reads nothing.
    QDataStream cut(hex("7fffffff"
                        "8201"));
    // The byte-array read fails, so the chunk stream is built empty and is at its end at once.
    ChunkStream empty(cut);
    QVERIFY(empty.atEnd());
}

void TestChunkStream::connectionModel()
{
    ConnectionEdit editor;
    editor.setName("bus");
    editor.addDevice("pump", "ser://dev/ttyS0");
    editor.addDevice("relay", "eth://10.0.0.1");
    // The model is itself a chunk stream: id 1 holds the bus name, and each id 2 holds a device
    // whose content is another chunk stream with the name under id 1 and the path under id 2.
    ChunkStream model(editor.model());
    QString name;
    QCOMPARE(model.read(), 1);
    QVERIFY(model.get(name));
    QCOMPARE(name, QString("bus"));
    QStringList devices;
    // The loop stops at the first id other than 2, and that includes the -1 at the end.
    while (model.read() == 2) {
        ChunkStream device(model.content());
        QString deviceName, path;
        QCOMPARE(device.read(), 1);
        QVERIFY(device.get(deviceName));
        QCOMPARE(device.read(), 2);
        QVERIFY(device.get(path));
        devices << deviceName + "=" + path;
    }
    QCOMPARE(devices, (QStringList{"pump=ser://dev/ttyS0", "relay=eth://10.0.0.1"}));
}

void TestChunkStream::blockPinsInOrder()
{
    BlockItem block;
    BlockItemPin* first = block.addPin("in");
    BlockItemPin* second = block.addPin("out");
    BlockItemPin* third = block.addPin("aux");
    // pins() keeps the order in which the pins were added.
    QCOMPARE(block.pins(), (QList<BlockItemPin*>{first, second, third}));
    QCOMPARE(second->text(), QString("out"));
    // Deleting a pin directly removes it from the block's list, and the remaining pins keep their
    // order.
    delete second;
    QCOMPARE(block.pins(), (QList<BlockItemPin*>{first, third}));
}

// Runs with a QCoreApplication only; no test here creates a widget.
QTEST_GUILESS_MAIN(TestChunkStream)
#include "tst_chunkstream.moc"
