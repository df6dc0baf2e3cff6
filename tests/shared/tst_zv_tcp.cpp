/*
 * Tests ZVTCP's framing, counters and checks through two paths. Sends go to a MemoryDevice whose
 * bytes framesWritten splits and deciphers with the session key. Received frames are fed straight
 * to packetReceived, with a Recorder collecting each packetReceivedZV emission. frame() builds the
 * plain header of a 16-bit magic, a 32-bit sender and a 32-bit counter followed by the packet, the
 * same order the sending tests expect back. The tests cover the zero start state, counter raising
 * and wrap, header validation, the strict sender and counter check, and that the key comes from
 * the settings when the layer is built.
 */
#include "MemoryDevice.h"
#include "PICrypt.h"
#include "ZV_passphrases.h"
#include "ZV_tcp.h"
#include "ZV_wire.h"

#include <QSettings>
#include <QtTest>

#include <vector>

namespace {

// Collects every packet the layer raises through packetReceivedZV, in arrival order, so a test can
// count and compare them after calling packetReceived directly.
class Recorder : public PIObject {
public:
    explicit Recorder(ZVTCP& layer) { piConnectU(layer.packetReceivedZV, this, &Recorder::got); }
    void got(PIByteArray p) { packets.push_back(p); }
    std::vector<PIByteArray> packets;
};

// A received frame as the layer parses it: 2 bytes of magic, 4 of sender and 4 of counter, a
// 10-byte header, then the packet; with no packet the frame is the bare header.
PIByteArray frame(uint16_t magic, uint32_t sender, uint32_t counter, const PIByteArray& packet = PIByteArray())
{
    PIByteArray f;
    f << magic << sender << counter;
    f.append(packet);
    return f;
}

// The frames a layer wrote to the device, deciphered.
std::vector<PIByteArray> framesWritten(PIByteArray written)
{
    const PIByteArray key = PIEthUtilBase::createCryptKey(sessionPassPhrase());
    std::vector<PIByteArray> frames;
    // Each frame on the device is a 4-byte length followed by that many enciphered bytes; the
    // length is read off the front, the frame is deciphered, then consumed, so the loop ends once
    // the buffer is empty.
    while (!written.isEmpty()) {
        uint32_t n = 0;
        written >> n;
        frames.push_back(PICrypt::decrypt(written.left(int(n)), key));
        written.consume(int(n));
    }
    return frames;
}

} // namespace

class TestZVTCP : public QObject {
    Q_OBJECT
private slots:
    void fieldsStartAtZero();
    void firstFrameCarriesMagicSenderAndOne();
    void emptySendSendsNothingAndKeepsTheCounter();
    void counterWrapsToZero();
    void receivedFrames_data();
    void receivedFrames();
    void withoutStrictCheckAnyCounterIsAccepted();
    void strictCheckDropsForeignSenderAndGaps();
    void sessionKeyComesFromTheSetting();
};

void TestZVTCP::fieldsStartAtZero()
{
    ZVTCP layer;
    QCOMPARE(uint32_t(layer.id), 0u);
    QCOMPARE(layer.receiveCounter, 0u);
    QCOMPARE(layer.sendCounter, 0u);
    QCOMPARE(layer.lastSenderID, 0u);
    QCOMPARE(int(layer.strictCheck), 0);
    QCOMPARE(int(layer.checkFailed), 0);
}

void TestZVTCP::firstFrameCarriesMagicSenderAndOne()
{
    MemoryDevice device;
    ZVTCP layer(&device);
    layer.id = 0x11223344;
    QVERIFY(layer.send(PIByteArray{0x0D, 0, 0, 0}));
    const auto frames = framesWritten(device.written);
    QCOMPARE(int(frames.size()), 1);
    // The deciphered frame follows frame()'s order: magic, the id, a counter of 1 because the
    // counter starts at zero and is raised before the first frame, then the four packet bytes.
    QCOMPARE(frames[0].toHex(), QByteArray("d0fe44332211010000000d000000"));
}

void TestZVTCP::emptySendSendsNothingAndKeepsTheCounter()
{
    MemoryDevice device;
    ZVTCP layer(&device);
    layer.id = 7;
    layer.send(PIByteArray{1});
    // An empty packet is refused and must not use up a counter value, so the next frame after
    // counter 1 still carries 2.
    QVERIFY(!layer.send(PIByteArray()));
    QCOMPARE(layer.sendCounter, 1u);
    layer.send(PIByteArray{2});
    const auto frames = framesWritten(device.written);
    QCOMPARE(int(frames.size()), 2);
    QCOMPARE(frames[1].toHex(), QByteArray("d0fe070000000200000002"));
}

void TestZVTCP::counterWrapsToZero()
{
    MemoryDevice device;
    ZVTCP layer(&device);
    layer.sendCounter = 0xFFFFFFFF;
    layer.send(PIByteArray{1});
    QCOMPARE(layer.sendCounter, 0u);
    // Bytes 6 to 9 are the counter, after 2 bytes of magic and 4 of sender; raising 0xFFFFFFFF
    // wraps it to 0, and that is what the frame carries.
    QCOMPARE(framesWritten(device.written)[0].mid(6, 4).toHex(), QByteArray("00000000"));
}

void TestZVTCP::receivedFrames_data()
{
    QTest::addColumn<PIByteArray>("received");
    QTest::addColumn<bool>("raised");
    QTest::addColumn<PIByteArray>("packet");
    QTest::addColumn<uint>("lastSender");
    QTest::newRow("header only: an empty packet") << frame(ZVWire::frameMagic, 9, 1) << true << PIByteArray() << 9u;
    QTest::newRow("header and packet") << frame(ZVWire::frameMagic, 9, 1, PIByteArray{0, 0, 0, 0, 5}) << true
                                       << PIByteArray{0, 0, 0, 0, 5} << 9u;
    // Nine bytes is one short of the 10-byte header, so nothing is raised and no sender is taken,
    // leaving lastSenderID at 0.
    QTest::newRow("nine bytes") << frame(ZVWire::frameMagic, 9, 1).left(9) << false << PIByteArray() << 0u;
    // A wrong magic raises nothing, yet the row expects the sender 9 to have been recorded.
    QTest::newRow("datagram magic") << frame(ZVWire::datagramMagic, 9, 1, PIByteArray{1}) << false << PIByteArray()
                                    << 9u;
    QTest::newRow("nothing") << PIByteArray() << false << PIByteArray() << 0u;
}

void TestZVTCP::receivedFrames()
{
    QFETCH(PIByteArray, received);
    QFETCH(bool, raised);
    QFETCH(PIByteArray, packet);
    QFETCH(uint, lastSender);
    ZVTCP layer;
    Recorder recorder(layer);
    layer.packetReceived(received);
    QCOMPARE(recorder.packets.size(), size_t(raised ? 1 : 0));
    if (raised)
        QCOMPARE(recorder.packets[0], packet);
    QCOMPARE(layer.lastSenderID, uint32_t(lastSender));
}

void TestZVTCP::withoutStrictCheckAnyCounterIsAccepted()
{
    ZVTCP layer;
    Recorder recorder(layer);
    // Counters out of order (5, then 3, then 9) are each accepted and each becomes receiveCounter.
    for (uint32_t c : {5u, 3u, 9u}) {
        layer.packetReceived(frame(ZVWire::frameMagic, 1, c, PIByteArray{uint8_t(c)}));
        QCOMPARE(layer.receiveCounter, c);
    }
    QCOMPARE(int(recorder.packets.size()), 3);
    QCOMPARE(recorder.packets[1], (PIByteArray{3}));
    QCOMPARE(int(layer.checkFailed), 0);
}

void TestZVTCP::strictCheckDropsForeignSenderAndGaps()
{
    ZVTCP layer;
    Recorder recorder(layer);
    layer.id = 4;
    layer.strictCheck = 1;
    // With strictCheck on, the first frame from the layer's own id 4 with counter 1 is accepted.
    layer.packetReceived(frame(ZVWire::frameMagic, 4, 1, PIByteArray{1}));
    // A sender other than the id 4 counts as a failed check and is dropped, though lastSenderID
    // still takes 5.
    layer.packetReceived(frame(ZVWire::frameMagic, 5, 2, PIByteArray{2}));
    QCOMPARE(int(layer.checkFailed), 1);
    QCOMPARE(layer.lastSenderID, 5u);
    // Counter 3 after 1 skips a value, so the frame is dropped and receiveCounter stays 1.
    layer.packetReceived(frame(ZVWire::frameMagic, 4, 3, PIByteArray{3}));
    QCOMPARE(layer.receiveCounter, 1u);
    // Counter 2 follows 1 and is accepted, making {4} the second raised packet.
    layer.packetReceived(frame(ZVWire::frameMagic, 4, 2, PIByteArray{4}));
    QCOMPARE(int(recorder.packets.size()), 2);
    QCOMPARE(recorder.packets[1], (PIByteArray{4}));
    QCOMPARE(layer.receiveCounter, 2u);
}

void TestZVTCP::sessionKeyComesFromTheSetting()
{
    // The setting is written before the layer is built and removed before it sends, so the layer
    // must take its key at construction.
    QSettings("ZVK", "TolvRemote").setValue("crypt/session", "another phrase");
    MemoryDevice device;
    ZVTCP layer(&device);
    QSettings("ZVK", "TolvRemote").remove("crypt/session");
    layer.send(PIByteArray{1});
    PIByteArray written = device.written;
    // Drops the 4-byte length so only the enciphered frame is deciphered.
    written.consume(4);
    bool ok = false;
    PICrypt::decrypt(written, PIEthUtilBase::createCryptKey("another phrase"), &ok);
    QVERIFY(ok);
    // A different passphrase must fail to decipher the frame, showing the setting's phrase was the
    // one used.
    PICrypt::decrypt(written, PIEthUtilBase::createCryptKey("PLW_rno"), &ok);
    QVERIFY(!ok);
}

QTEST_APPLESS_MAIN(TestZVTCP)
#include "tst_zv_tcp.moc"
