/*
 * Tests a packer that sends each packet on a byte stream as a 4-byte length followed by the packet
 * enciphered with a key, and that rebuilds, deciphers and hands on packets read back from its
 * device. The helper packers and devices here record what arrives, feed bytes in pieces of any
 * size, and hold or release buffers. Each test uses them to check one of these: the frame layout,
 * the 1 GiB length limit, dropping of packets that fail to decipher, receive progress, device
 * switching, or buffer reuse. Frames made here with the plain cipher under the same phrase as the
 * packers must open in the packer, and the other way round.
 */
#include "MemoryDevice.h"
#include "PICrypt.h"
#include "PISecretBox.h"
#include "PIStreamPacker.h"

#include <QtTest>

#include <vector>

namespace {

// Packer with the test key that keeps every received packet in arrival order, so tests can compare
// them one by one with what was sent.
class CollectingPacker : public PIStreamPacker {
public:
    explicit CollectingPacker(PIIODevice* device) : PIStreamPacker(device)
    {
        // Same phrase as key(), so frames built by frameOf open here and what this packer sends
        // opens with PICrypt::decrypt.
        setCryptKey(createCryptKey("test phrase"));
    }
    std::vector<PIByteArray> packets;

protected:
    // Keeping each packet is the kept-by-the-receiver case of the buffer test: a later packet must
    // not be deciphered over it.
    void packetReceived(PIByteArray data) override { packets.push_back(data); }
};

// Holds what is written as given, the way a write queue holds packets on their way out, until let go.
class HoldingDevice : public PIIODevice {
public:
    // Reports the whole array as written and keeps it; erasing an entry from held is how a test
    // lets go of a packet the packer sent.
    int write(const PIByteArray& data) override
    {
        held.push_back(data);
        return data.size();
    }
    std::vector<PIByteArray> held;

protected:
    PIString fullPathPrefix() const override { return "holding"; }
    // Opening and closing succeed and do nothing, so the packer can write at once.
    bool openDevice() override { return true; }
    bool closeDevice() override { return true; }
};

// Notes where each packet's bytes lie and lets go of the packet at once.
class ForgettingPacker : public PIStreamPacker {
public:
    explicit ForgettingPacker(PIIODevice* device) : PIStreamPacker(device)
    {
        setCryptKey(createCryptKey("test phrase"));
    }
    PIByteArray expected;
    std::vector<const uint8_t*> places;
    int authentic = 0; // packets equal to expected

protected:
    // The data argument is dropped when this returns, so the packer may decipher the next packet
    // into the same buffer; places records each address to check that.
    void packetReceived(PIByteArray data) override
    {
        places.push_back(data.constData());
        authentic += data == expected ? 1 : 0;
    }
};

// Streams n into the 4-byte length field that opens every frame; tests also use it alone to
// announce lengths with no real cipher behind them.
PIByteArray lengthField(uint32_t n)
{
    PIByteArray b;
    b << n;
    return b;
}

// One packet as it travels, enciphered with key.
PIByteArray frameOf(const PIByteArray& packet, const PIByteArray& key)
{
    // The plain cipher adds 40 bytes, so a 3-byte packet gives a length field of 43 and a 47-byte
    // frame.
    const PIByteArray cipher = PICrypt::crypt(packet, key);
    PIByteArray b = lengthField(uint32_t(cipher.size()));
    b.append(cipher);
    return b;
}

PIByteArray key()
{
    // The key every packer here derives in its constructor.
    return PIEthUtilBase::createCryptKey("test phrase");
}

void feedInPieces(MemoryDevice& device, const PIByteArray& bytes, int piece)
{
    // The last piece is shorter when the size is not a multiple of piece; for example, 100 bytes
    // in pieces of 47 are fed as 47, 47 and 6.
    for (int i = 0; i < bytes.size(); i += piece)
        device.feed(bytes.mid(i, piece));
}

} // namespace

class TestPIStreamPacker : public QObject {
    Q_OBJECT
private slots:
    void sendWritesLengthThenCipher();
    void headIsSentInFrontOfTheData();
    void sendWithoutDeviceOrKeyFails();
    void packetsSurviveAnyCutting_data();
    void packetsSurviveAnyCutting();
    void lengthAboveLimitClosesTheDevice_data();
    void lengthAboveLimitClosesTheDevice();
    void packetUnderAnotherKeyIsDroppedAndReadingGoesOn();
    void cipherTooShortIsDropped();
    void progressFollowsAHalfReceivedPacket();
    void openingOrClosingTheDeviceForgetsAHalfReceivedPacket_data();
    void openingOrClosingTheDeviceForgetsAHalfReceivedPacket();
    void assigningAnotherDeviceStopsReadingTheFirst();
    void largePacketsAreTheSameCipherBothWays_data();
    void largePacketsAreTheSameCipherBothWays();
    void tamperedLargePacketIsDropped();
    void sentPacketsReuseOnlyBuffersTheDeviceLetGo();
    void receivedPacketsReuseOnlyBuffersTheReceiverLetGo();
};

void TestPIStreamPacker::sendWritesLengthThenCipher()
{
    MemoryDevice device;
    CollectingPacker packer(&device);
    QVERIFY(packer.send(PIByteArray{0xAA, 0xBB, 0xCC}));
    // Length and cipher text in one write, so that a packet is one segment on the wire.
    QCOMPARE(device.writes, 1);
    PIByteArray written = device.written;
    // 4 length bytes, a 24-byte nonce, 16 more bytes added by the cipher, and 3 bytes of cipher
    // text.
    QCOMPARE(written.size(), 4 + 24 + 16 + 3);
    uint32_t n = 0;
    // Reading n consumes the length field, leaving written as the cipher alone for decrypt.
    written >> n;
    QCOMPARE(n, uint32_t(43));
    bool ok = false;
    QCOMPARE(PICrypt::decrypt(written, key(), &ok), (PIByteArray{0xAA, 0xBB, 0xCC}));
    QVERIFY(ok);
    // A fresh nonce every time: the same packet never looks the same twice. The nonces of one packer
    // keep its random prefix and count up after it, with no call to the random source per packet.
    device.written.clear();
    packer.send(PIByteArray{0xAA, 0xBB, 0xCC});
    QVERIFY(device.written != frameOf(PIByteArray{0xAA, 0xBB, 0xCC}, key()));
    QVERIFY(device.written.mid(4) != written);
    // The first 16 nonce bytes are the packer's fixed random prefix.
    QCOMPARE(device.written.mid(4, 16), written.left(16));
    // The 8 bytes after the prefix count the packets sent, here 1 for the second one.
    QCOMPARE(device.written.mid(20, 8), (PIByteArray{1, 0, 0, 0, 0, 0, 0, 0}));
    MemoryDevice otherDevice;
    CollectingPacker other(&otherDevice);
    other.send(PIByteArray{0xAA, 0xBB, 0xCC});
    // A second packer draws its own prefix, so the prefixes of two packers differ.
    QVERIFY(otherDevice.written.mid(4, 16) != written.left(16));
}

void TestPIStreamPacker::headIsSentInFrontOfTheData()
{
    MemoryDevice device;
    CollectingPacker packer(&device);
    const uint8_t head[3] = {0xD0, 0xFE, 0x07};
    QVERIFY(packer.send(head, 3, PIByteArray{1, 2}));
    QCOMPARE(device.writes, 1);
    PIByteArray written = device.written;
    uint32_t n = 0;
    written >> n;
    // 3 bytes of head plus 2 of data, plus the 40 bytes of overhead.
    QCOMPARE(int(n), 40 + 5);
    QCOMPARE(PICrypt::decrypt(written, key()), (PIByteArray{0xD0, 0xFE, 0x07, 1, 2}));
    // The receiving end sees one packet.
    device.feed(device.written);
    QCOMPARE(int(packer.packets.size()), 1);
    QCOMPARE(packer.packets[0], (PIByteArray{0xD0, 0xFE, 0x07, 1, 2}));
}

void TestPIStreamPacker::sendWithoutDeviceOrKeyFails()
{
    // With no device there is nowhere to write, and with no key nothing to encipher with; both
    // sends fail, and nothing is written.
    CollectingPacker detached(nullptr);
    QVERIFY(!detached.send(PIByteArray{1}));
    MemoryDevice device;
    PIStreamPacker keyless(&device);
    QVERIFY(!keyless.send(PIByteArray{1}));
    QVERIFY(device.written.isEmpty());
}

void TestPIStreamPacker::packetsSurviveAnyCutting_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("three bytes, splitting every length field") << 3;
    QTest::newRow("length-sized pieces") << 4;
    QTest::newRow("odd pieces") << 47;
    // 1 MiB is more than the whole stream of four frames (45 + 44 + 1044 + 47 = 1180 bytes), so it
    // arrives in one feed.
    QTest::newRow("everything at once") << (1 << 20);
}

void TestPIStreamPacker::packetsSurviveAnyCutting()
{
    QFETCH(int, piece);
    // The empty packet still has a frame: the length field and 40 bytes of overhead. It must come
    // out as an empty packet, not be skipped.
    const std::vector<PIByteArray> sent = {PIByteArray{1}, PIByteArray(), PIByteArray(1000, 7), PIByteArray{4, 5, 6}};
    PIByteArray stream;
    for (const auto& p : sent)
        stream.append(frameOf(p, key()));
    MemoryDevice device;
    CollectingPacker packer(&device);
    feedInPieces(device, stream, piece);
    QCOMPARE(int(packer.packets.size()), int(sent.size()));
    for (size_t i = 0; i < sent.size(); ++i)
        QCOMPARE(packer.packets[i], sent[i]);
    // A well-formed stream never makes the packer close the device, and nothing is left half
    // received at the end.
    QCOMPARE(device.closes, 0);
    QVERIFY(!packer.progressReceive().active);
}

void TestPIStreamPacker::lengthAboveLimitClosesTheDevice_data()
{
    QTest::addColumn<uint>("length");
    QTest::addColumn<bool>("closes");
    // 1 << 30 is the largest length accepted; one more, or any larger value up to 0xFFFFFFFF,
    // closes the device.
    QTest::newRow("1 GiB is allowed") << uint(1u << 30) << false;
    QTest::newRow("1 GiB and one byte") << uint((1u << 30) + 1) << true;
    QTest::newRow("4 GiB less one") << uint(0xFFFFFFFFu) << true;
}

void TestPIStreamPacker::lengthAboveLimitClosesTheDevice()
{
    QFETCH(uint, length);
    QFETCH(bool, closes);
    MemoryDevice device;
    CollectingPacker packer(&device);
    PIByteArray bytes = lengthField(length);
    // 64 KiB of body after the length is far short of any length announced here, so no packet
    // completes either way.
    bytes.append(PIByteArray(64 * 1024, 0x55));
    device.feed(bytes);
    QCOMPARE(device.closes, closes ? 1 : 0);
    QVERIFY(packer.packets.empty());
    // Only what arrived is held, whatever the length announced.
    const auto progress = packer.progressReceive();
    QCOMPARE(progress.active, !closes);
    // When the device is closed, the half packet is forgotten, so received falls back to 0.
    QCOMPARE(progress.received, closes ? 0LL : 64LL * 1024);
}

void TestPIStreamPacker::packetUnderAnotherKeyIsDroppedAndReadingGoesOn()
{
    MemoryDevice device;
    CollectingPacker packer(&device);
    // Deciphering under the wrong key fails, so that packet is dropped, the device stays open and
    // the next frame is read as usual.
    PIByteArray stream = frameOf(PIByteArray{1, 1}, PIEthUtilBase::createCryptKey("other phrase"));
    stream.append(frameOf(PIByteArray{2, 2}, key()));
    device.feed(stream);
    QCOMPARE(int(packer.packets.size()), 1);
    QCOMPARE(packer.packets[0], (PIByteArray{2, 2}));
    QCOMPARE(device.closes, 0);
}

void TestPIStreamPacker::cipherTooShortIsDropped()
{
    MemoryDevice device;
    CollectingPacker packer(&device);
    // Lengths 0 and 5 are below the 40 bytes of overhead, so both frames are dropped. Reading
    // still moves past them by their lengths, and the packer stays in step for the frame after
    // them.
    PIByteArray stream = lengthField(0);
    stream.append(lengthField(5));
    stream.append(PIByteArray{1, 2, 3, 4, 5});
    stream.append(frameOf(PIByteArray{9}, key()));
    device.feed(stream);
    QCOMPARE(int(packer.packets.size()), 1);
    QCOMPARE(packer.packets[0], (PIByteArray{9}));
}

void TestPIStreamPacker::progressFollowsAHalfReceivedPacket()
{
    MemoryDevice device;
    CollectingPacker packer(&device);
    // 100 bytes give a 140-byte cipher and a 144-byte frame.
    const PIByteArray frame = frameOf(PIByteArray(100, 3), key());
    QVERIFY(!packer.progressReceive().active);
    // Two bytes are not yet a whole length field, so no packet counts as started.
    device.feed(frame.left(2));
    QVERIFY(!packer.progressReceive().active);
    // Now 54 bytes are in: 4 of length and 50 of the 140 cipher bytes, which is what progress
    // reports.
    device.feed(frame.mid(2, 52));
    auto p = packer.progressReceive();
    QVERIFY(p.active);
    QCOMPARE(p.total, 140LL);
    QCOMPARE(p.received, 50LL);
    device.feed(frame.mid(54));
    QVERIFY(!packer.progressReceive().active);
    QCOMPARE(int(packer.packets.size()), 1);
}

void TestPIStreamPacker::openingOrClosingTheDeviceForgetsAHalfReceivedPacket_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("opened again") << false;
    QTest::newRow("closed") << true;
}

void TestPIStreamPacker::openingOrClosingTheDeviceForgetsAHalfReceivedPacket()
{
    QFETCH(bool, close);
    MemoryDevice device;
    CollectingPacker packer(&device);
    // 30 of this frame's 45 bytes: the length and part of the cipher.
    device.feed(frameOf(PIByteArray{1}, key()).left(30));
    QVERIFY(packer.progressReceive().active);
    // Either a close or a fresh open drops the partial packet, so the next frame is read from its
    // own length field, not appended to the old bytes.
    if (close)
        device.close();
    else
        device.reopen();
    const auto progress = packer.progressReceive();
    QVERIFY(!progress.active);
    QCOMPARE(progress.total, 0LL);
    QCOMPARE(progress.received, 0LL);
    device.feed(frameOf(PIByteArray{2}, key()));
    QCOMPARE(int(packer.packets.size()), 1);
    QCOMPARE(packer.packets[0], (PIByteArray{2}));
}

void TestPIStreamPacker::assigningAnotherDeviceStopsReadingTheFirst()
{
    MemoryDevice first;
    MemoryDevice second;
    CollectingPacker packer(&first);
    // After the switch, bytes arriving on first are ignored and sends go only to second.
    packer.assignDevice(&second);
    first.feed(frameOf(PIByteArray{1}, key()));
    QVERIFY(packer.packets.empty());
    second.feed(frameOf(PIByteArray{2}, key()));
    QCOMPARE(int(packer.packets.size()), 1);
    QVERIFY(packer.send(PIByteArray{3}));
    QVERIFY(first.written.isEmpty());
    QVERIFY(!second.written.isEmpty());
}

void TestPIStreamPacker::largePacketsAreTheSameCipherBothWays_data()
{
    QTest::addColumn<int>("size");
    // Sizes on both sides of PISecretBox::parallelThreshold, the size the row names give for
    // spreading encipherment over several cores; the result must match the plain cipher either
    // way.
    const int parallel = PISecretBox::parallelThreshold;
    QTest::newRow("just below the size enciphered on several cores") << parallel - 1;
    QTest::newRow("exactly that size") << parallel;
    QTest::newRow("one byte more") << parallel + 1;
    QTest::newRow("odd size over several slices") << 2 * parallel + 33;
}

void TestPIStreamPacker::largePacketsAreTheSameCipherBothWays()
{
    QFETCH(int, size);
    PIByteArray data(size);
    for (int i = 0; i < size; ++i)
        data.data()[i] = uint8_t(i * 7 + (i >> 9));
    // What the packer sends opens with the plain cipher...
    MemoryDevice device;
    CollectingPacker packer(&device);
    QVERIFY(packer.send(data));
    PIByteArray written = device.written;
    uint32_t n = 0;
    written >> n;
    // size + 40: large packets carry the same overhead as small ones.
    QCOMPARE(int(n), size + 40);
    bool ok = false;
    QVERIFY(PICrypt::decrypt(written, key(), &ok) == data);
    QVERIFY(ok);
    // ...and what the plain cipher makes, the packer opens, also when it arrives in pieces.
    feedInPieces(device, frameOf(data, key()), 100000);
    feedInPieces(device, device.written, 65536);
    QCOMPARE(int(packer.packets.size()), 2);
    QVERIFY(packer.packets[0] == data);
    QVERIFY(packer.packets[1] == data);
}

void TestPIStreamPacker::tamperedLargePacketIsDropped()
{
    const PIByteArray data(6 * 1024 * 1024, 0x11);
    PIByteArray frame = frameOf(data, key());
    // Flips one bit about five million bytes into the enciphered part of a 6 MiB packet, so the
    // whole packet must fail to decipher and be dropped; the small packet after it still arrives.
    frame.data()[4 + 40 + 5000000] ^= 0x01;
    frame.append(frameOf(PIByteArray{1}, key()));
    MemoryDevice device;
    CollectingPacker packer(&device);
    device.feed(frame);
    QCOMPARE(int(packer.packets.size()), 1);
    QCOMPARE(packer.packets[0], (PIByteArray{1}));
}

void TestPIStreamPacker::sentPacketsReuseOnlyBuffersTheDeviceLetGo()
{
    HoldingDevice device;
    CollectingPacker packer(&device);
    const PIByteArray data(1024 * 1024, 0x42);
    QVERIFY(packer.send(data));
    QVERIFY(packer.send(data));
    // The first packet is still held, so the second had to go into a new buffer.
    QVERIFY(device.held[1].constData() != device.held[0].constData());
    // The device wrote the first packet out and let go of it: the third goes into its buffer, and the
    // second, still held, is not touched.
    const uint8_t* firstBytes = device.held[0].constData();
    // A byte copy taken now, to show later that sending the third packet left the second as it
    // was.
    const PIByteArray secondAsWritten(device.held[1].constData(), device.held[1].size());
    device.held.erase(device.held.begin());
    // Takes any memory that was given back, so that only a kept buffer can give the same address.
    const PIByteArray elsewhere(secondAsWritten.size());
    QVERIFY(packer.send(data));
    QCOMPARE(device.held[1].constData(), firstBytes);
    QVERIFY(device.held[0] == secondAsWritten);
    // frame is a copy, so consume strips the length field without touching held; every held frame
    // must still open to the data.
    for (PIByteArray frame : device.held) {
        frame.consume(PIStreamPacker::lengthSize);
        QVERIFY(PICrypt::decrypt(frame, key()) == data);
    }
}

void TestPIStreamPacker::receivedPacketsReuseOnlyBuffersTheReceiverLetGo()
{
    const PIByteArray one(1024 * 1024, 0x01);
    const PIByteArray two(1024 * 1024, 0x02);
    // Kept by the receiver: the next packet is deciphered elsewhere and the kept one stays as it was.
    MemoryDevice device;
    CollectingPacker keeping(&device);
    // Both packets are kept by the receiver, so the second must be deciphered into other memory.
    device.feed(frameOf(one, key()));
    device.feed(frameOf(two, key()));
    QCOMPARE(int(keeping.packets.size()), 2);
    QVERIFY(keeping.packets[0] == one);
    QVERIFY(keeping.packets[1] == two);
    // Let go of at once: the next packet is deciphered into the same buffer.
    MemoryDevice other;
    ForgettingPacker forgetting(&other);
    // Set before feeding, as authentic counts only packets equal to it.
    forgetting.expected = one;
    const PIByteArray frame = frameOf(one, key());
    other.feed(frame);
    // Takes any memory that was given back, so that only a kept buffer can give the same address.
    const PIByteArray elsewhere(one.size());
    // The very same frame fed again is accepted as a second packet, as authentic reaching 2 shows.
    other.feed(frame);
    QCOMPARE(forgetting.authentic, 2);
    // Same address: the second packet went into the buffer the first was deciphered into.
    QCOMPARE(forgetting.places[1], forgetting.places[0]);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestPIStreamPacker)
#include "tst_pistreampacker.moc"
