/*
 * Checks the packet layer: the number each packet type has on the wire, and PacketReader. The
 * reader takes the leading int32 type, then fields through operator>>. Once a read runs short or
 * meets a bad length, the reader is no longer ok and later reads leave their targets alone. rest()
 * then returns nothing, so a receiver can read into its own variables and drop the packet as a
 * whole. Records such as PacketServerInfo and PacketMessage come inside a length-prefixed envelope
 * of chunks. A record that is only short leaves the reader ok and the target unchanged. Discovery
 * datagrams have their own numbers but go through the same reader.
 */
#include "ZV_buildinfo.h"
#include "ZV_packets.h"

#include <QtTest>

#include <type_traits>

// Discovery numbers 1 and 2 overlap packet numbers, so they have to stay a separate type.
static_assert(!std::is_same<PacketType, DiscoveryType>::value, "discovery types are numbered apart");

namespace {

// A packet as the reader expects it: the int32 type written by PIByteArray's operator<<, then the
// body bytes appended as they are.
PIByteArray packet(int32_t type, const PIByteArray& body = PIByteArray())
{
    PIByteArray b;
    b << type;
    return b.append(body);
}

PIByteArray bytes(std::initializer_list<uint8_t> list)
{
    return PIByteArray(list);
}

PacketServerInfo someServer()
{
    PacketServerInfo s;
    s.os = ZV_Server::OS_Linux;
    s.appVersion = ZV_VERSION;
    s.address = "127.0.0.1";
    s.description = "boiler room";
    // The record tests compare these 16 bytes of 0xab after decoding.
    s.hashes.uiHash = PIByteArray(16, 0xab);
    return s;
}

// A record envelope holding the given chunk stream bytes.
PIByteArray envelope(const PIByteArray& stream)
{
    PIByteArray b;
    // The array's own stream form serves as the envelope: a length prefix, then the bytes.
    b << stream;
    return b;
}

} // namespace

class TestZVPackets : public QObject {
    Q_OBJECT
private slots:
    void wireNumbers_data();
    void wireNumbers();
    void tooShortForAType_data();
    void tooShortForAType();
    void bodylessTypesIgnoreTrailingBytes();
    void keyVerdict_data();
    void keyVerdict();
    void syncVersionFailed();
    void packageName_data();
    void packageName();
    void packageLeavesTargetsAloneWhenRejected();
    void packageFileEndingThePacketIsNotCopied();
    void readsStopAfterARejection();
    void graphicData_data();
    void graphicData();
    void graphicDataRoundTrip();
    void forgedPointCountAllocatesNothing();
    void graphicDone();
    void graphicsRequestList();
    void serverInfoRecord_data();
    void serverInfoRecord();
    void messageRecordRejected();
    void restOfThePacket();
    void discoveryPayloads();
};

void TestZVPackets::wireNumbers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("wire");
    // Fixes each enumerator to its number on the wire, because peers exchange the raw int32
    // values.
    const QList<QPair<int, int>> table{{TypeKeepAlive, 0},
                                       {TypeIdentification, 1},
                                       {TypeKeyProbe, 2},
                                       {TypeKeyVerdict, 3},
                                       {TypeClientAccepted, 4},
                                       {TypeReady, 5},
                                       {TypeRestoreRcc, 6},
                                       {TypeRestoreUi, 7},
                                       {TypeRccData, 8},
                                       {TypeUiData, 9},
                                       {TypePropertyDiff, 10},
                                       {TypeObjectEvent, 11},
                                       {TypeSyncVersionFailed, 12},
                                       {TypeMessage, 13},
                                       {TypeServerInfoRequest, 15},
                                       {TypeServerInfo, 16},
                                       {TypePackageNameRequest, 200},
                                       {TypePackageName, 201},
                                       {TypePackageRequest, 202},
                                       {TypePackage, 203},
                                       {TypeGraphicsRequest, 300},
                                       {TypeGraphicData, 301},
                                       {TypeGraphicDone, 302},
                                       {DiscoveryRequest, 1},
                                       {DiscoveryReply, 2}};
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString::number(row.second))) << row.first << row.second;
}

void TestZVPackets::wireNumbers()
{
    QFETCH(int, value);
    QFETCH(int, wire);
    QCOMPARE(value, wire);
}

void TestZVPackets::tooShortForAType_data()
{
    QTest::addColumn<PIByteArray>("data");
    QTest::newRow("empty") << PIByteArray();
    QTest::newRow("one byte") << bytes({3});
    // A type takes four bytes, and anything shorter leaves the reader failed with nothing in
    // rest().
    QTest::newRow("three bytes") << bytes({3, 0, 0});
}

void TestZVPackets::tooShortForAType()
{
    QFETCH(PIByteArray, data);
    PacketReader in(data);
    QVERIFY(!in.isOk());
    QVERIFY(in.rest().isEmpty());
}

void TestZVPackets::bodylessTypesIgnoreTrailingBytes()
{
    for (int32_t type : {TypeClientAccepted, TypeRestoreRcc, TypeRestoreUi, TypeKeepAlive}) {
        // Nothing is read after the type, so trailing bytes are never checked and do not fail the
        // reader.
        PacketReader in(packet(type, bytes({1, 2, 3})));
        QVERIFY(in.isOk());
        QCOMPARE(in.type(), type);
    }
    // A failed read of an earlier user of the array does not carry over.
    PIByteArray failed = packet(TypeReady);
    uint64_t tooWide = 0;
    // An eight-byte read from this four-byte array sets the array's read-failed flag, yet a reader
    // built from it must start out ok.
    failed >> tooWide;
    QVERIFY(failed.readFailed());
    QVERIFY(PacketReader(failed).isOk());

    // Negative and unknown types read as they are; the receiver decides to ignore them.
    PacketReader unknown(packet(-7));
    QVERIFY(unknown.isOk());
    QCOMPARE(unknown.type(), -7);
}

void TestZVPackets::keyVerdict_data()
{
    QTest::addColumn<PIByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("verdict");
    // 0x55 is a preset, and a failed read must leave it unchanged.
    QTest::newRow("no byte: dropped") << PIByteArray() << false << 0x55;
    QTest::newRow("refused") << bytes({0}) << true << 0;
    QTest::newRow("accepted") << bytes({1}) << true << 1;
    // The verdict byte reaches the caller as read, so every non-zero value comes through, not just
    // 1.
    QTest::newRow("any non-zero byte") << bytes({0xfe}) << true << 0xfe;
    QTest::newRow("first byte of several") << bytes({0, 9, 9, 9}) << true << 0;
}

void TestZVPackets::keyVerdict()
{
    QFETCH(PIByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, verdict);
    PacketReader in(packet(TypeKeyVerdict, body));
    QCOMPARE(in.type(), int32_t(TypeKeyVerdict));
    uint8_t v = 0x55;
    in >> v;
    QCOMPARE(in.isOk(), ok);
    QCOMPARE(int(v), verdict);
}

void TestZVPackets::syncVersionFailed()
{
    int32_t version = -1;
    // Three bytes cannot fill an int32, so version keeps -1.
    PacketReader short3(packet(TypeSyncVersionFailed, bytes({4, 0, 0})));
    short3 >> version;
    QVERIFY(!short3.isOk());
    QCOMPARE(version, -1);

    // Four little-endian bytes give 4; the extra 0xff is left unread.
    PacketReader in(packet(TypeSyncVersionFailed, bytes({4, 0, 0, 0, 0xff})));
    in >> version;
    QVERIFY(in.isOk());
    QCOMPARE(version, 4);
}

void TestZVPackets::packageName_data()
{
    QTest::addColumn<PIByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << bytes({2, 0, 0, 0, 'p', 0, 'k', 0}) << true << "pk";
    QTest::newRow("empty name: no package") << bytes({0, 0, 0, 0}) << true << "";
    // A count of 3 needs six bytes of UTF-16, but only four follow, so v keeps "old".
    QTest::newRow("count past the bytes") << bytes({3, 0, 0, 0, 'p', 0, 'k', 0}) << false << "old";
    QTest::newRow("odd byte short") << bytes({2, 0, 0, 0, 'p', 0, 'k'}) << false << "old";
    // Read as a signed count, 0xffffffff is -1, and the read is refused instead of yielding an
    // empty text.
    QTest::newRow("negative count") << bytes({0xff, 0xff, 0xff, 0xff, 'p', 0}) << false << "old";
    // A count of 0x7fffffff with no bytes behind it fails instead of building a text.
    QTest::newRow("huge count") << bytes({0xff, 0xff, 0xff, 0x7f}) << false << "old";
    QTest::newRow("no count") << bytes({2, 0}) << false << "old";
    QTest::newRow("leftover ignored") << bytes({1, 0, 0, 0, 'x', 0, 7, 7, 7}) << true << "x";
}

void TestZVPackets::packageName()
{
    QFETCH(PIByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    PacketReader in(packet(TypePackageName, body));
    PIString v = "old";
    in >> v;
    QCOMPARE(in.isOk(), ok);
    QCOMPARE(v.toQString(), name);
}

void TestZVPackets::packageLeavesTargetsAloneWhenRejected()
{
    PIByteArray good;
    good << PIString("tolv.deb") << PIByteArray::fromQByteArray("contents");
    PIString name;
    PIByteArray file;
    PacketReader in(packet(TypePackage, good));
    in >> name >> file;
    QVERIFY(in.isOk());
    QCOMPARE(name.toQString(), QString("tolv.deb"));
    QCOMPARE(file.toQByteArray(), QByteArray("contents"));

    // The name reads, the file's length runs past the end: the packet is dropped as a whole, and a
    // receiver that reads into copies applies nothing.
    PIByteArray bad;
    // The name, then a file length of 100 with a single byte behind it, as if a PIByteArray had
    // been cut off.
    bad << PIString("evil.deb") << int32_t(100) << uint8_t(1);
    PIByteArray badNeg;
    badNeg << PIString("evil.deb") << int32_t(-1);
    for (const PIByteArray& body : {bad, badNeg}) {
        PIString n = "kept";
        PIByteArray f = PIByteArray::fromQByteArray("kept");
        PacketReader r(packet(TypePackage, body));
        r >> n >> f;
        QVERIFY(!r.isOk());
        // Only f is compared here, because the name before it read without trouble.
        QCOMPARE(f.toQByteArray(), QByteArray("kept"));
    }
}

void TestZVPackets::packageFileEndingThePacketIsNotCopied()
{
    // 1 MiB of package data, so that an extra copy would matter.
    const QByteArray contents(1 << 20, 'p');
    PIByteArray body;
    body << PIString("tolv.deb") << PIByteArray::fromQByteArray(contents);
    const PIByteArray whole = packet(TypePackage, body);
    PIString name;
    PIByteArray file;
    PacketReader in(whole);
    in >> name >> file;
    QVERIFY(in.isOk());
    QCOMPARE(file.toQByteArray(), contents);
    QVERIFY(in.rest().isEmpty());
    // The file's bytes are the packet's own: a large package is held once.
    QVERIFY(file.constData() > whole.constData() && file.constData() < whole.constData() + whole.size());

    // Bytes after the file are left over, as after any field.
    PIByteArray longer = whole;
    longer.append(bytes({7, 8}));
    PacketReader after(longer);
    after >> name >> file;
    QVERIFY(after.isOk());
    QCOMPARE(file.toQByteArray(), contents);
    // Only the two appended bytes are left for rest().
    QCOMPARE(after.rest(), bytes({7, 8}));
}

void TestZVPackets::readsStopAfterARejection()
{
    // A bad text count followed by bytes that would make a valid int32 and uint8.
    PacketReader in(packet(TypePackage, bytes({9, 0, 0, 0, 1, 0, 0, 0, 5})));
    PIString s = "s";
    int32_t i = -1;
    uint8_t u = 0;
    in >> s >> i >> u;
    QVERIFY(!in.isOk());
    QCOMPARE(s.toQString(), QString("s"));
    QCOMPARE(i, -1);
    QCOMPARE(int(u), 0);
    QVERIFY(in.rest().isEmpty());
}

void TestZVPackets::graphicData_data()
{
    QTest::addColumn<PIByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("points");
    // Seven bytes cannot hold the name count and the point count, which take four bytes each.
    QTest::newRow("7 bytes") << bytes({0, 0, 0, 0, 0, 0, 0}) << false << "old" << 1;
    // A name count of 0 and a point count of 0.
    QTest::newRow("8 zero bytes: empty name, no points") << PIByteArray(8) << true << "" << 0;
    QTest::newRow("count larger than the pairs held")
        << bytes({1, 0, 0, 0, 'v', 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})
               .append(PIByteArray(6))
        << false << "old" << 1;
    // An empty name, then a point count of -1, with 32 bytes behind it that would hold two pairs.
    QTest::newRow("negative count") << bytes({0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}).append(PIByteArray(32)) << false
                                    << "old" << 1;
    // A name count of 5 needs ten bytes, but only the four bytes of the point count follow.
    QTest::newRow("name count past the end") << bytes({5, 0, 0, 0, 0, 0, 0, 0}) << false << "old" << 1;
    QTest::newRow("one point, leftover ignored")
        << bytes({1, 0, 0, 0, 'v', 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 9, 9}) << true
        << "v" << 1;
}

void TestZVPackets::graphicData()
{
    QFETCH(PIByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(int, points);
    ZV_Designer::PacketGraphicData data;
    data.name = "old";
    // A preset point that must survive a failed read, which is why failed rows expect one point.
    data.points = {{7, 7.0}};
    PacketReader in(packet(TypeGraphicData, body));
    in >> data;
    QCOMPARE(in.isOk(), ok);
    QCOMPARE(data.name.toQString(), name);
    QCOMPARE(data.points.size(), points);
    if (ok && points == 1) {
        QCOMPARE(data.points.at(0).x, uint64_t(1));
        QCOMPARE(data.points.at(0).y, 1.0);
    }
}

void TestZVPackets::graphicDataRoundTrip()
{
    ZV_Designer::PacketGraphicData sent;
    sent.name = QString::fromUtf8("t°_boiler");
    // The extreme values, x of UINT64_MAX and y of 1e300, must come back unchanged.
    sent.points = {{0, -1.5}, {UINT64_MAX, 1e300}, {1700000000000ULL, 0.25}};
    PIByteArray body;
    body << sent;
    // Made of a 4-byte name count, two bytes per UTF-16 unit, a 4-byte point count and 16 bytes
    // per pair (uint64 plus double): 4 + 18 + 4 + 48 = 74 here.
    QCOMPARE(body.size(), 4 + 2 * sent.name.size() + 4 + 16 * 3);

    ZV_Designer::PacketGraphicData got;
    PacketReader in(packet(TypeGraphicData, body));
    in >> got;
    QVERIFY(in.isOk());
    QCOMPARE(got.name.toQString(), sent.name.toQString());
    QCOMPARE(got.points.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(got.points.at(i).x, sent.points.at(i).x);
        QCOMPARE(got.points.at(i).y, sent.points.at(i).y);
    }
}

void TestZVPackets::forgedPointCountAllocatesNothing()
{
    // 2^31-1 pairs would be 32 GiB; the count is checked against the bytes before anything is reserved.
    PIByteArray body;
    body << PIString("v") << int32_t(0x7fffffff) << uint64_t(1) << 2.0;
    ZV_Designer::PacketGraphicData data;
    PacketReader in(packet(TypeGraphicData, body));
    in >> data;
    QVERIFY(!in.isOk());
    // The points stay empty, because the count fails before any pair is read.
    QVERIFY(data.points.isEmpty());
}

void TestZVPackets::graphicDone()
{
    PIByteArray body;
    body << PIString("level");
    PIString name;
    PacketReader in(packet(TypeGraphicDone, body));
    in >> name;
    QVERIFY(in.isOk());
    QCOMPARE(name.toQString(), QString("level"));
}

void TestZVPackets::graphicsRequestList()
{
    PIByteArray body;
    body << PIStringList{"a", "b"};
    PIStringList list;
    PacketReader in(packet(TypeGraphicsRequest, body));
    in >> list;
    QVERIFY(in.isOk());
    QCOMPARE(list.size(), size_t(2));

    PIStringList kept{"k"};
    // A list count of 3, one empty string, and nothing for the other two, so the list keeps its
    // single entry.
    PacketReader bad(packet(TypeGraphicsRequest, bytes({3, 0, 0, 0, 0, 0, 0, 0})));
    bad >> kept;
    QVERIFY(!bad.isOk());
    QCOMPARE(kept.size(), size_t(1));
}

void TestZVPackets::serverInfoRecord_data()
{
    QTest::addColumn<PIByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("filled");
    PIByteArray good;
    good << someServer();
    QTest::newRow("whole record") << good << true << true;
    PIByteArray withTail = good;
    withTail.append(bytes({1, 2, 3}));
    QTest::newRow("leftover after the record") << withTail << true << true;
    // A missing or too-short envelope is not an error: the reader stays ok and the record is left
    // as it was.
    QTest::newRow("no body: short, no rejection") << PIByteArray() << true << false;
    QTest::newRow("three bytes: short, no rejection") << bytes({1, 0, 0}) << true << false;
    // The envelope length itself reads, but its three bytes of chunks are fewer than four, so the
    // record counts as short.
    QTest::newRow("envelope under 4 bytes: short") << envelope(bytes({0x82, 1, 0})) << true << false;
    // An envelope length of -1 is an error, unlike a short envelope.
    QTest::newRow("negative envelope") << bytes({0xff, 0xff, 0xff, 0xff, 0x82}) << false << false;
    // The envelope claims 40 bytes, but only seven follow.
    QTest::newRow("envelope past the end") << bytes({40, 0, 0, 0, 0x82, 1, 4, 0, 0, 0, 0}) << false << false;
    // Chunk 2 (address) announces 1000 characters but holds 8 bytes.
    QTest::newRow("text count past its chunk")
        << envelope(bytes({0x82, 2, 8, 0xe8, 0x03, 0, 0, 'a', 0, 'b', 0})) << false << false;
}

void TestZVPackets::serverInfoRecord()
{
    QFETCH(PIByteArray, body);
    QFETCH(bool, ok);
    QFETCH(bool, filled);
    PacketServerInfo current;
    current.description = "before";
    PacketReader in(packet(TypeServerInfo, body));
    in >> current;
    QCOMPARE(in.isOk(), ok);
    if (filled) {
        QCOMPARE(current.description.toQString(), QString("boiler room"));
        QCOMPARE(current.hashes.uiHash, PIByteArray(16, 0xab));
        // After a whole record is read, the filled fields make isValid() true.
        QVERIFY(current.isValid());
    } else {
        // Short or rejected: the target keeps what it had.
        QCOMPARE(current.description.toQString(), QString("before"));
        QVERIFY(!current.isValid());
    }
}

void TestZVPackets::messageRecordRejected()
{
    // A whole message record must read back before the damaged one is tried.
    PacketMessage sent(ZV_Server::Warning, "tank low", PIDateTime());
    PIByteArray good;
    good << sent;
    PacketMessage got;
    PacketReader in(packet(TypeMessage, good));
    in >> got;
    QVERIFY(in.isOk());
    QCOMPARE(got.type, int32_t(ZV_Server::Warning));
    QCOMPARE(got.text.toQString(), QString("tank low"));

    // A date-time chunk of 20 bytes rejects the record and so the packet.
    PIByteArray stream = bytes({0x82, 1, 4, 1, 0, 0, 0, 3, 20});
    stream.append(PIByteArray(20));
    PacketMessage kept;
    PacketReader bad(packet(TypeMessage, envelope(stream)));
    bad >> kept;
    QVERIFY(!bad.isOk());
    // The message left untouched by the rejected read still reports itself invalid.
    QVERIFY(!kept.isValid());
}

void TestZVPackets::restOfThePacket()
{
    // The reader does not look inside compressed UI data; rest() hands over every byte after the
    // type.
    const QByteArray ui = qCompress(QByteArray("<ui version=\"4.0\"/>"));
    PacketReader in(packet(TypeUiData, PIByteArray::fromQByteArray(ui)));
    QVERIFY(in.isOk());
    QCOMPARE(in.rest().toQByteArray(), ui);
    // rest() uses up what it returns, so a second call gives an empty array.
    QVERIFY(in.rest().isEmpty());

    PacketReader empty(packet(TypePropertyDiff));
    QVERIFY(empty.isOk());
    QVERIFY(empty.rest().isEmpty());

    // After fields, the rest starts where they ended.
    PIByteArray body;
    body << int32_t(5);
    body.append(bytes({0xaa, 0xbb}));
    PacketReader mixed(packet(TypeObjectEvent, body));
    int32_t first = 0;
    mixed >> first;
    QCOMPARE(first, 5);
    // rest() starts just after the int32 that was read.
    QCOMPARE(mixed.rest(), bytes({0xaa, 0xbb}));
}

void TestZVPackets::discoveryPayloads()
{
    PIByteArray reply;
    // A discovery reply is the int32 DiscoveryReply followed by the server record, read with the
    // same PacketReader as any packet.
    reply << int32_t(DiscoveryReply) << someServer();
    PacketReader in(reply);
    QVERIFY(in.isOk());
    QCOMPARE(in.type(), int32_t(DiscoveryReply));
    PacketServerInfo server;
    in >> server;
    QVERIFY(in.isOk());
    QCOMPARE(server.address.toQString(), QString("127.0.0.1"));

    PIByteArray request;
    request << int32_t(DiscoveryRequest) << PIStringList{"127.0.0.1", "127.0.0.2"};
    PacketReader req(request);
    PIStringList addresses;
    // A discovery request carries a list of address strings after its type.
    req >> addresses;
    QVERIFY(req.isOk());
    QCOMPARE(addresses.size(), size_t(2));
}

QTEST_APPLESS_MAIN(TestZVPackets)
#include "tst_zv_packets.moc"
