/*
 * Pins the byte layout and reading rules of the library's records (hashes, identification, server
 * info, message and device) with Qt Test. Each record is written as a little-endian int32 length,
 * then a chunk stream that starts with the 0x82 mark, then one id byte, one size byte and the
 * content for each field. A nested record sits inside a chunk as a full envelope. Tests build
 * inputs with envelope() and textHex() and check the exact hex written, as well as what reading
 * does with reordered, missing, short and malformed input. Reading reports ReadOk, ReadShort
 * (record untouched) or ReadCorrupt (whole record reset to default).
 */
#include "PIChunkStream.h"
#include "PIIODevice.h"
#include "ZV_buildinfo.h"
#include "ZV_structs.h"
#include "ZV_wire.h"

#include <QtTest>

namespace {

// Lower-case hex, so expected encodings can be written as hex literals and compared as QByteArray.
QByteArray hexOf(const PIByteArray& b)
{
    return b.toHex();
}

// Serializes any value with its stream operator into a fresh buffer; for records this gives the
// 4-byte length plus the chunk stream.
template <typename T>
PIByteArray encoded(const T& v)
{
    PIByteArray b;
    b << v;
    return b;
}

// A record envelope around a chunk stream built from (id, content hex) pairs, in the order given.
PIByteArray envelope(std::initializer_list<std::pair<uint32_t, const char*>> chunks)
{
    PIChunkStream cs;
    // Chunks are added exactly in list order, so tests can put ids out of order, add unknown ids
    // or give content of the wrong size.
    for (const auto& c : chunks)
        cs.addContent(c.first, PIByteArray::fromHex(c.second));
    PIByteArray b;
    // Writing the chunk data with operator<< adds the little-endian int32 length prefix that a
    // record reader expects first.
    b << cs.data();
    return b;
}

QByteArray textHex(const char* s)
{
    // A PIString encodes as an int32 character count then UTF-16LE units, e.g. "x" becomes
    // 01000000 7800.
    return hexOf(encoded(PIString(s)));
}

PacketServerInfo sampleServer()
{
    // Every field gets a non-default value, so a field that is dropped or read from the wrong
    // chunk shows up in sameServer.
    PacketServerInfo s;
    s.syncVersion = ZVWire::syncVersion;
    s.os = ZV_Server::OS_Linux;
    s.role = ZV_Server::RoleAdmin;
    s.osVersion = "6.1.0";
    s.arch = "x86_64";
    s.hostName = "hall-a";
    s.appVersion = ZV_VERSION;
    s.hashes.uiHash = PIByteArray{1, 2};
    s.hashes.rccHash = PIByteArray{3};
    s.address = "127.0.0.1";
    s.description = "Hall A";
    return s;
}

bool sameServer(const PacketServerInfo& a, const PacketServerInfo& b)
{
    // Compares all eleven fields that sampleServer sets, including both hashes, one by one.
    return a.syncVersion == b.syncVersion && a.os == b.os && a.role == b.role && a.osVersion == b.osVersion
        && a.arch == b.arch && a.hostName == b.hostName && a.appVersion == b.appVersion
        && a.hashes.uiHash == b.hashes.uiHash && a.hashes.rccHash == b.hashes.rccHash && a.address == b.address
        && a.description == b.description;
}

class SerialLike : public PIIODevice {
public:
    SerialLike() : PIIODevice("/dev/ttyS0") {}

protected:
    PIString fullPathPrefix() const override { return "ser"; }
    PIString constructFullPathDevice() const override { return path() + ":115200"; }
};

} // namespace

class TestZVStructs : public QObject {
    Q_OBJECT
private slots:
    void exactEncodings_data();
    void exactEncodings();
    void nestedHashesInsideIdentification();
    void everyFieldPinnedToItsChunk();
    void roundTrips();
    void chunkOrderAndUnknownIdsDoNotMatter();
    void missingOrEmptyChunksKeepFields();
    void shortSourcesKeepValues_data();
    void shortSourcesKeepValues();
    void rejectedRecordsBecomeDefault_data();
    void rejectedRecordsBecomeDefault();
    void otherFieldRejections_data();
    void otherFieldRejections();
    void bytesAfterRecordStay();
    void serverInfoHelpers();
    void hostHelpers();
    void osByName_data();
    void osByName();
    void enumsHaveKeyNames();
};

void TestZVStructs::exactEncodings_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    // An empty byte array or text is an int32 zero count; as a chunk it is a size byte of 4 and
    // then four zero bytes.
    const QByteArray zero4 = "04"
                             "00000000";
    // Hashes stream: the 0x82 mark, chunk 1 (uiHash) and chunk 2 (rccHash), so 1 + 6 + 6 = 13
    // bytes, hence the 0d000000 length.
    const QByteArray hashesStream = "82"
                                    "01"
        + zero4 + "02" + zero4;
    QTest::newRow("empty hashes") << hexOf(encoded(PacketHashes())) << "0d000000" + hashesStream;
    // Eight chunks: five empty ones of 6 bytes each, then chunk 6 of size 0x11 = 17 (4-byte length
    // plus the 13-byte hashes stream), then chunks 7 and 8; 1 + 30 + 19 + 12 = 62 = 0x3e.
    const QByteArray identStream = "82"
                                   "01"
        + zero4 + "02" + zero4 + "03" + zero4 + "04" + zero4 + "05" + zero4
        + "06"
          "11"
          "0d000000"
        + hashesStream + "07" + zero4 + "08" + zero4;
    QTest::newRow("empty identification, all eight chunks")
        << hexOf(encoded(PacketIdentification())) << "3e000000" + identStream;
    // Type 2 (Warning) goes in chunk 1, text "ab" (count 2 plus 6100 6200) in chunk 2, and a
    // default date-time of 28 zero bytes in chunk 3 (size 0x1c); 1 + 6 + 10 + 30 = 47 = 0x2f.
    PacketMessage m(ZV_Server::Warning, "ab");
    QTest::newRow("message") << hexOf(encoded(m))
                             << QByteArray("2f000000"
                                           "82"
                                           "0104"
                                           "02000000"
                                           "0208"
                                           "020000006100"
                                           "6200"
                                           "031c")
            + QByteArray(56, '0');
    // A header is written as its bare int32, with no envelope or chunk stream.
    QTest::newRow("header is bare") << hexOf(encoded(PacketHeader(16))) << QByteArray("10000000");
}

void TestZVStructs::exactEncodings()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual, expected);
}

void TestZVStructs::nestedHashesInsideIdentification()
{
    PacketIdentification id;
    id.hashes.uiHash = PIByteArray{0xAA};
    PIByteArray b = encoded(id);
    // Drops the outer 4-byte length so the chunk stream can be parsed directly.
    b.consume(4);
    PIChunkStream cs(b);
    QVERIFY(cs.readAll());
    PIByteArray chunk6 = cs.content(6);
    int32_t nestedLength = 0;
    // After the int32 is taken, the rest of chunk 6 must be exactly that long and start with 0x82,
    // so the hashes are nested as a full envelope.
    chunk6 >> nestedLength;
    QCOMPARE(nestedLength, chunk6.size());
    QCOMPARE(chunk6.at(0), uint8_t(0x82));
}

void TestZVStructs::everyFieldPinnedToItsChunk()
{
    // Every field holds a value of its own, so a field written under another field's chunk id shows in
    // the bytes, and a field read from another's chunk shows in the record read back.
    PacketHashes hashes;
    hashes.uiHash = PIByteArray{0xA1};
    hashes.rccHash = PIByteArray{0xB2, 0xB3};
    // uiHash 0xA1 gives chunk 1 of size 5 (count 01000000 plus a1), and rccHash gives chunk 2 of
    // size 6; 1 + 7 + 8 = 16 = 0x10.
    const QByteArray hashesHex = "10000000"
                                 "82"
                                 "0105"
                                 "01000000a1"
                                 "0206"
                                 "02000000b2b3";
    QCOMPARE(hexOf(encoded(hashes)), hashesHex);
    PacketHashes hashesBack;
    PIByteArray b = PIByteArray::fromHex(hashesHex.constData());
    b >> hashesBack;
    QCOMPARE(hashesBack.uiHash, hashes.uiHash);
    QCOMPARE(hashesBack.rccHash, hashes.rccHash);

    PacketServerInfo server;
    server.syncVersion = 3;
    server.os = ZV_Server::OS_MacOS;
    server.role = ZV_Server::RoleAdmin;
    server.osVersion = "6.1";
    server.hostName = "hall";
    server.appVersion = "0.4.3";
    server.arch = "x86_64";
    server.hashes = hashes;
    server.address = "10.1";
    server.description = "Hall";
    // Chunk ids: 1 syncVersion 3, 2 os 6, 3 osVersion "6.1", 4 hostName, 5 role 4, 6 hashes (0x14
    // = 20 bytes, the whole hashes envelope), 7 appVersion, 8 arch; the total is 0x65 = 101 bytes.
    const QByteArray identificationHex = "65000000"
                                         "82"
                                         "0104"
                                         "03000000"
                                         "0204"
                                         "06000000"
                                         "030a"
                                         "03000000"
                                         "36002e003100"
                                         "040c"
                                         "04000000"
                                         "680061006c006c00"
                                         "0504"
                                         "04000000"
                                         "0614"
        + hashesHex
        + "070e"
          "05000000"
          "30002e0034002e003300"
          "0810"
          "06000000"
          "7800380036005f0036003400";
    // Casting to the base class writes only the identification envelope, which must match the
    // bytes nested in chunk 1 of the server record.
    QCOMPARE(hexOf(encoded(static_cast<const PacketIdentification&>(server))), identificationHex);
    // Chunk 1 wraps the 105-byte identification envelope (4 + 101 = 0x69), chunk 2 holds the
    // address and chunk 3 the description: 1 + 107 + 14 + 14 = 136 = 0x88.
    const QByteArray serverHex = "88000000"
                                 "82"
                                 "0169"
        + identificationHex
        + "020c"
          "04000000"
          "310030002e003100"
          "030c"
          "04000000"
          "480061006c006c00";
    QCOMPARE(hexOf(encoded(server)), serverHex);
    PacketServerInfo serverBack;
    b = PIByteArray::fromHex(serverHex.constData());
    b >> serverBack;
    QVERIFY(sameServer(serverBack, server));

    const PIDateTime when = PIDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535)));
    const PacketMessage message(ZV_Server::Warning, "ok", when);
    // The date-time is seven int32 values in chunk 3: year 0x7ea = 2026, month 3, day 14, hours
    // 15, minutes 9, seconds 26, milliseconds 0x217 = 535.
    const QByteArray messageHex = "2f000000"
                                  "82"
                                  "0104"
                                  "02000000"
                                  "0208"
                                  "02000000"
                                  "6f006b00"
                                  "031c"
                                  "ea070000"
                                  "03000000"
                                  "0e000000"
                                  "0f000000"
                                  "09000000"
                                  "1a000000"
                                  "17020000";
    QCOMPARE(hexOf(encoded(message)), messageHex);
    PacketMessage messageBack;
    b = PIByteArray::fromHex(messageHex.constData());
    b >> messageBack;
    QCOMPARE(messageBack.type, message.type);
    QCOMPARE(messageBack.text, message.text);
    QCOMPARE(messageBack.dateTime, message.dateTime);

    ServerDevice device(nullptr, PIStringList{"a", "bc"});
    device.fullPath = "ser://x";
    const QByteArray deviceHex = "29000000"
                                 "82"
                                 "0112"
                                 "02000000"
                                 "01000000"
                                 "6100"
                                 "02000000"
                                 "62006300"
                                 "0212"
                                 "07000000"
                                 "7300650072003a002f002f007800";
    QCOMPARE(hexOf(encoded(device)), deviceHex);
    ServerDevice deviceBack;
    b = PIByteArray::fromHex(deviceHex.constData());
    b >> deviceBack;
    QCOMPARE(deviceBack.strings, device.strings);
    QCOMPARE(deviceBack.fullPath, device.fullPath);
}

void TestZVStructs::roundTrips()
{
    const PacketServerInfo s = sampleServer();
    PIByteArray b = encoded(s);
    PacketServerInfo back;
    b >> back;
    // ReadOk with an empty buffer shows the read took exactly the envelope it was given.
    QCOMPARE(b.readStatus(), PIByteArray::ReadOk);
    QVERIFY(b.isEmpty());
    QVERIFY(sameServer(s, back));

    PIDateTime when = PIDateTime::fromQDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
    // Non-ASCII text checks that UTF-16 text survives a round trip.
    PacketMessage m(ZV_Server::Error, "Pumpe 3 gestört", when), m2;
    b = encoded(m);
    b >> m2;
    QCOMPARE(m2.type, int32_t(ZV_Server::Error));
    QCOMPARE(m2.text, m.text);
    QCOMPARE(m2.dateTime, when);

    SerialLike port;
    ServerDevice d(&port, PIStringList{"pump", "3"}), d2;
    QCOMPARE(d.fullPath, PIString("ser:///dev/ttyS0:115200"));
    // Without a device the full path stays empty.
    QVERIFY(ServerDevice(nullptr, {"x"}).fullPath.isEmpty());
    b = encoded(d);
    b >> d2;
    QCOMPARE(d2.strings, d.strings);
    QCOMPARE(d2.fullPath, d.fullPath);
}

void TestZVStructs::chunkOrderAndUnknownIdsDoNotMatter()
{
    const PacketServerInfo s = sampleServer();
    const QByteArray ident = hexOf(encoded(static_cast<const PacketIdentification&>(s)));
    const QByteArray addr = textHex("127.0.0.1"), desc = textHex("Hall A");
    // Chunks in reverse order, with an unknown id 9 in between, must still read back the same
    // record with ReadOk.
    PIByteArray shuffled =
        envelope({{3, desc.constData()}, {9, "deadbeef"}, {1, ident.constData()}, {2, addr.constData()}});
    PacketServerInfo back;
    shuffled >> back;
    QCOMPARE(shuffled.readStatus(), PIByteArray::ReadOk);
    QVERIFY(sameServer(s, back));
}

void TestZVStructs::missingOrEmptyChunksKeepFields()
{
    const PacketServerInfo s = sampleServer();
    const QByteArray ident = hexOf(encoded(static_cast<const PacketIdentification&>(s)));
    const QByteArray addr = textHex("127.0.0.1");
    // With no chunk 3 the description keeps its value, which is empty in a fresh record, and the
    // record is still valid.
    PIByteArray noDescription = envelope({{1, ident.constData()}, {2, addr.constData()}});
    PacketServerInfo back;
    noDescription >> back;
    QCOMPARE(noDescription.readStatus(), PIByteArray::ReadOk);
    QVERIFY(back.description.isEmpty());
    QCOMPARE(back.address, s.address);
    QCOMPARE(back.hostName, s.hostName);
    QVERIFY(back.isValid());

    PacketMessage m(ZV_Server::Info, "kept");
    // An empty chunk 2 leaves the text as it was, while chunk 1 still overwrites the type (Info
    // becomes Warning).
    PIByteArray emptyText = envelope({{1, "02000000"}, {2, ""}});
    emptyText >> m;
    QCOMPARE(m.type, int32_t(ZV_Server::Warning));
    QCOMPARE(m.text, PIString("kept"));
}

void TestZVStructs::shortSourcesKeepValues_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("leftOver");
    // Fewer than four bytes cannot hold the length, so nothing is taken.
    QTest::newRow("three bytes, nothing consumed") << QByteArray("82010a") << 3;
    // A complete 3-byte envelope whose chunk 1 promises 4 bytes but has none is consumed and
    // reported as short, leaving the trailing ff.
    QTest::newRow("envelope of 3 bytes is consumed") << QByteArray("03000000"
                                                                   "820104"
                                                                   "ff")
                                                     << 1;
    // A zero-length envelope is consumed but holds no stream, which also counts as short.
    QTest::newRow("empty envelope") << QByteArray("00000000") << 0;
}

void TestZVStructs::shortSourcesKeepValues()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, leftOver);
    PIByteArray b = PIByteArray::fromHex(hex.constData());
    PacketServerInfo s = sampleServer();
    b >> s;
    QCOMPARE(b.readStatus(), PIByteArray::ReadShort);
    QCOMPARE(b.size(), leftOver);
    // On ReadShort the record is left exactly as it was.
    QVERIFY(sameServer(s, sampleServer()));
}

void TestZVStructs::rejectedRecordsBecomeDefault_data()
{
    QTest::addColumn<QByteArray>("hex");
    const QByteArray okText = textHex("x");
    // feffffff is -2 as a little-endian int32.
    QTest::newRow("negative envelope length") << QByteArray("feffffff82");
    // The envelope declares 16 bytes, but only 8 follow.
    QTest::newRow("envelope longer than the bytes") << QByteArray("10000000"
                                                                  "8201040000000000");
    // The stream starts with 01 where the 0x82 mark is expected.
    QTest::newRow("stream without version mark") << hexOf(PIByteArray::fromHex("0500000001010000ff"));
    // Chunk 1 claims 9 bytes, but only 2 follow.
    QTest::newRow("chunk size past the stream") << QByteArray("05000000"
                                                              "820109ffff");
    QTest::newRow("int32 content of 2 bytes") << hexOf(envelope({{1, "0100"}}));
    QTest::newRow("text content of 3 bytes") << hexOf(envelope({{2, "010000"}}));
    // e8030000 is a count of 1000 characters, which needs 2000 bytes, but only 6 are left.
    QTest::newRow("text of 1000 characters in 10 bytes") << hexOf(envelope({{2, "e8030000610062006300"}}));
    QTest::newRow("text with negative count") << hexOf(envelope({{2, "ffffffff"}}));
    // A date-time needs 28 bytes (seven int32); 20 bytes are rejected even though chunk 1 was
    // fine.
    QTest::newRow("date-time of 20 bytes")
        << hexOf(envelope({{1, "01000000"}, {3, "0000000000000000000000000000000000000000"}}));
}

void TestZVStructs::rejectedRecordsBecomeDefault()
{
    QFETCH(QByteArray, hex);
    PIByteArray b = PIByteArray::fromHex(hex.constData());
    PacketMessage m(ZV_Server::Success, "before");
    b >> m;
    // On ReadCorrupt the record is reset to default rather than partly filled, so the earlier type
    // and text are gone.
    QCOMPARE(b.readStatus(), PIByteArray::ReadCorrupt);
    QVERIFY(!m.isValid());
    QVERIFY(m.text.isEmpty());
}

void TestZVStructs::otherFieldRejections_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("hex");
    // A byte array count of 5 with only 1 byte after it.
    QTest::newRow("byte array length past content") << "hashes" << hexOf(envelope({{1, "0500000001"}}));
    QTest::newRow("byte array negative length") << "hashes" << hexOf(envelope({{2, "ffffffff"}}));
    // Two bytes cannot hold the 4-byte count.
    QTest::newRow("byte array content of 2 bytes") << "hashes" << hexOf(envelope({{2, "0100"}}));
    QTest::newRow("text list negative count") << "device" << hexOf(envelope({{1, "ffffffff"}}));
    // The count is 2, but the first element, "a" with count 1, has only one of its two UTF-16
    // bytes.
    QTest::newRow("text list runs past content") << "device"
                                                 << hexOf(envelope({{1,
                                                                     "02000000"
                                                                     "0100000061"}}));
    // Chunk 6 holds a 5-byte envelope whose inner chunk has only 2 bytes; the failure inside the
    // nested hashes must reject the whole identification.
    QTest::newRow("nested hashes rejected") << "identification" << hexOf(envelope({{6, "05000000820102ffff"}}));
    const QByteArray badIdentification = hexOf(envelope({{2, "0100"}}));
    // Only the nested identification is bad (an os of 2 bytes); the good address chunk must not
    // survive the rejection.
    QTest::newRow("nested identification rejected")
        << "server" << hexOf(envelope({{1, badIdentification.constData()}, {2, textHex("addr").constData()}}));
}

void TestZVStructs::otherFieldRejections()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, hex);
    PIByteArray in = PIByteArray::fromHex(hex.constData());
    // Each record starts from non-default values, so the check can tell a reset from an untouched
    // field.
    if (record == "hashes") {
        PacketHashes h;
        h.uiHash = PIByteArray{7};
        in >> h;
        QVERIFY(h.uiHash.isEmpty());
    } else if (record == "device") {
        ServerDevice d(nullptr, {"keep"});
        in >> d;
        QVERIFY(d.strings.empty());
    } else if (record == "identification") {
        PacketIdentification id = sampleServer();
        in >> id;
        // sampleServer set os, hostName and uiHash, so zero and empty show that the whole
        // identification was reset.
        QVERIFY(id.os == 0 && id.hostName.isEmpty() && id.hashes.uiHash.isEmpty());
    } else {
        PacketServerInfo s = sampleServer();
        in >> s;
        QVERIFY(!s.isValid());
        QVERIFY(s.address.isEmpty());
    }
    QCOMPARE(in.readStatus(), PIByteArray::ReadCorrupt);
}

void TestZVStructs::bytesAfterRecordStay()
{
    PIByteArray b = encoded(sampleServer());
    // A trailing int32 after the record stands for more data in the same buffer.
    b << int32_t(0x1234);
    const PIByteArray received = b;
    PacketServerInfo s;
    b >> s;
    // Only the record's bytes are taken; the 4 trailing bytes remain.
    QCOMPARE(b.size(), 4);
    // Reading shared bytes leaves them shared: no copy of the packet that carried the record.
    QCOMPARE(b.constData(), received.constData() + received.size() - 4);
    int32_t tail = 0;
    b >> tail;
    QCOMPARE(tail, 0x1234);
}

void TestZVStructs::serverInfoHelpers()
{
    const PacketServerInfo s = sampleServer();
    // toByteArray and fromByteArray agree on the encoding, so a round trip keeps every field.
    QVERIFY(sameServer(PacketServerInfo::fromByteArray(s.toByteArray()), s));
    // Three bytes cannot hold the length, so the helper yields an invalid record.
    QVERIFY(!PacketServerInfo::fromByteArray(PIByteArray{1, 2, 3}).isValid());
    QVERIFY(!PacketServerInfo().isValid());
    QVERIFY(PacketServerInfo().address.isEmpty());
    // The type is known to Qt's meta-type system, so it survives a trip through QVariant.
    const QVariant v = QVariant::fromValue(s);
    QVERIFY(sameServer(v.value<PacketServerInfo>(), s));
    QVERIFY(!PacketMessage().isValid());
    // A message with an explicit type 0 is valid, unlike a default one.
    QVERIFY(PacketMessage(0).isValid());
}

void TestZVStructs::hostHelpers()
{
    // Expects the host running the tests to be Linux, OS number 1.
    QCOMPARE(thisOS(), int(ZV_Server::OS_Linux));
#if defined(__x86_64__)
    QCOMPARE(thisArch(), PIString("x86_64"));
    QCOMPARE(thisHostType(), PIString("1x86_64"));
#endif
    // The host type is the OS number followed by the architecture name, e.g. 6 and "arm_64" give
    // "6arm_64".
    QCOMPARE(hostType(6, "arm_64"), PIString("6arm_64"));
    QCOMPARE(hostType(1, "x86_64"), PIString("1x86_64"));
    // makeLocal fills role, syncVersion, version, OS, arch and host name for the running host, but
    // leaves both hashes empty.
    const PacketIdentification local = PacketIdentification::makeLocal(ZV_Server::RoleGui, ZVWire::syncVersion);
    QCOMPARE(local.role, int32_t(ZV_Server::RoleGui));
    QCOMPARE(local.syncVersion, ZVWire::syncVersion);
    QCOMPARE(local.appVersion, PIString(ZV_VERSION));
    QCOMPARE(local.os, 1);
    QCOMPARE(local.arch, thisArch());
    QVERIFY(!local.hostName.isEmpty());
    QVERIFY(local.hashes.uiHash.isEmpty() && local.hashes.rccHash.isEmpty());
}

void TestZVStructs::osByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("os");
    // Matching ignores case and surrounding white space, including a trailing line feed; Darwin
    // and MacOS both map to 6, and iPhone and iOS to 7.
    QTest::newRow("Linux with line feed") << "Linux\n" << 1;
    QTest::newRow("DARWIN") << "DARWIN" << 6;
    QTest::newRow("MacOS padded") << "  MacOS " << 6;
    QTest::newRow("windows") << "windows" << 2;
    QTest::newRow("iPhone") << "iPhone" << 7;
    QTest::newRow("ios") << "ios" << 7;
    QTest::newRow("qnx") << "QNX" << 3;
    QTest::newRow("freebsd") << "FreeBSD" << 4;
    QTest::newRow("android") << "Android" << 5;
    QTest::newRow("blackberry") << "BlackBerry" << 8;
    // Unknown or empty names give 0.
    QTest::newRow("unknown") << "Plan9" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestZVStructs::osByName()
{
    QFETCH(QString, name);
    QFETCH(int, os);
    QCOMPARE(OSByName(name), os);
}

void TestZVStructs::enumsHaveKeyNames()
{
    // The enums are registered with Qt's meta-object system, so keys and values can be looked up
    // by name.
    const QMetaEnum os = QMetaEnum::fromType<ZV_Server::OSType>();
    QCOMPARE(QByteArray(os.valueToKey(6)), QByteArray("OS_MacOS"));
    // Value 9 is the OS__Last_ entry, one past BlackBerry (8).
    QCOMPARE(QByteArray(os.valueToKey(9)), QByteArray("OS__Last_"));
    QCOMPARE(QMetaEnum::fromType<ZV_Server::ClientRole>().keyToValue("RoleGraphics"), 5);
    QCOMPARE(QMetaEnum::fromType<ZV_Server::LogEntryType>().keyToValue("Error"), 3);
}

// Appless main: these tests run without a QCoreApplication instance.
QTEST_APPLESS_MAIN(TestZVStructs)
#include "tst_zv_structs.moc"
