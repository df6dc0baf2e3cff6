// Runs in its own namespace and adds a test host interface there (192.168.1.37/24 with the broadcast
// address 192.168.1.255, on a veth pair, which needs no kernel module); nothing of it exists outside the
// namespace. The last test takes the broadcast address away.
#include "DatagramProbe.h"
#include "PIBroadcast.h"
#include "ZV_client_channel.h"
#include "ZV_wire.h"

#include <QProcess>
#include <QtTest>

#include <atomic>

namespace {

// Runs the ip command synchronously and reports success only on exit status 0, so a command that
// fails or cannot be started fails the QVERIFY around it.
bool ip(const QStringList& args)
{
    return QProcess::execute("ip", args) == 0;
}

class PlainReceiver : public PIBroadcast {
public:
    // The group, the ports and the crypt key all match between receivers and senders of this type.
    // Each test then moves one of the sender's ports away, so that only a single kind of copy can
    // arrive.
    PlainReceiver() : PIBroadcast(false)
    {
        setMulticastGroup(ZVWire::multicastGroup);
        setMulticastPort(ZVWire::multicastPort);
        setBroadcastPort(ZVWire::broadcastPort);
        setLoopbackPort(ZVWire::loopbackPort);
        setLoopbackPortsCount(ZVWire::loopbackPortsCount);
        setCryptKey(createCryptKey("interfaces test"));
    }
    ~PlainReceiver() override
    {
        PIThread::stop(true);
        stopRead();
    }
    void received(PIByteArray data) override
    {
        // Only a datagram that is exactly the single byte 0x42 counts, so other traffic on these
        // ports leaves hits unchanged. hits is atomic because the test thread polls it while the
        // receiver counts.
        if (data == PIByteArray{0x42})
            ++hits;
    }
    std::atomic<int> hits{0};
};

// The returned pointer points into list, so it is valid only while that list lives; it is null
// when no interface has that name.
const PIEthernet::Interface* interfaceNamed(const PIEthernet::InterfaceList& list, const char* name)
{
    for (const auto& i : list)
        if (i.name == name)
            return &i;
    return nullptr;
}

} // namespace

class TestChannelInterfaces : public QObject {
    Q_OBJECT
private slots:
    void addressesChangeWhenAnInterfaceAppears();
    void requestCarriesTheMaskedNetworkAddress();
    void groupAloneReachesReceivers();
    void broadcastAloneReachesReceivers();
    void noBroadcastCopyWithoutABroadcastAddress();
};

// The tests run in order and share one namespace: this test creates veth0 and its address, and the
// later tests expect them to exist.
void TestChannelInterfaces::addressesChangeWhenAnInterfaceAppears()
{
    ZVClientChannel channel(true);
    QVERIFY(channel.localAddresses().empty());
    std::atomic<int> changes{0};
    PIObject owner;
    piConnectU(channel.addressesChangedEvent, &owner, [&changes]() { ++changes; });
    QVERIFY(ip({"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}));
    QVERIFY(ip({"addr", "add", "192.168.1.37/24", "broadcast", "192.168.1.255", "dev", "veth0"}));
    QVERIFY(ip({"link", "set", "veth0", "up"}));
    QVERIFY(ip({"link", "set", "veth1", "up"}));
    QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(channel.localAddresses(), (PIStringList{"192.168.1.0"}), 10000);
}

void TestChannelInterfaces::requestCarriesTheMaskedNetworkAddress()
{
    DatagramProbe probe;
    ZVClientChannel channel(true);
    channel.setID(0x01020304);
    QCOMPARE(channel.localAddresses(), (PIStringList{"192.168.1.0"}));
    // Waits for the first datagram whose first six bytes match the given prefix; the rest is then
    // compared byte for byte, and 6 + 34 is its full length.
    const PIByteArray d = probe.waitFor([](const PIByteArray& x) { return x.left(6).toHex() == "d1fe04030201"; });
    QCOMPARE(d.mid(6).toHex(),
             QByteArray("01000000010000000b00000031003900320"
                        "02e003100360038002e0031002e003000"));
    QCOMPARE(d.size(), 6 + 34);
}

void TestChannelInterfaces::groupAloneReachesReceivers()
{
    PlainReceiver receiver;
    receiver.startRead();
    PlainReceiver sender;
    // Moving the sender's broadcast port away from the receiver's and setting zero loopback ports
    // leaves the multicast group copy as the only one that can arrive.
    sender.setBroadcastPort(13399);
    sender.setLoopbackPortsCount(0);
    sender.send(PIByteArray{0x42});
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hits > 0, 10000);
}

void TestChannelInterfaces::broadcastAloneReachesReceivers()
{
    PlainReceiver receiver;
    receiver.startRead();
    PlainReceiver sender;
    // Here the multicast port is moved instead, which leaves only the broadcast copy.
    sender.setMulticastPort(13398);
    sender.setLoopbackPortsCount(0);
    sender.send(PIByteArray{0x42});
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hits > 0, 10000);
}

void TestChannelInterfaces::noBroadcastCopyWithoutABroadcastAddress()
{
    const auto before = PIEthernet::interfaces();
    QVERIFY(interfaceNamed(before, "veth0"));
    QCOMPARE(interfaceNamed(before, "veth0")->broadcast.toQString(), QString("192.168.1.255"));
    // Flushing and re-adding the address without a broadcast argument keeps the interface's
    // broadcast flag but leaves its broadcast address empty, as the next checks confirm.
    QVERIFY(ip({"addr", "flush", "dev", "veth0"}));
    QVERIFY(ip({"addr", "add", "192.168.1.37/24", "dev", "veth0"}));
    const auto after = PIEthernet::interfaces();
    const PIEthernet::Interface* veth0 = interfaceNamed(after, "veth0");
    QVERIFY(veth0);
    QVERIFY(veth0->flags & PIEthernet::ifBroadcast);
    QVERIFY(veth0->broadcast.isEmpty());

    PlainReceiver receiver;
    receiver.startRead();
    // Only the broadcast copy could reach the receiver, and there is no address to send it to.
    PlainReceiver broadcastOnly;
    broadcastOnly.setMulticastPort(13398);
    broadcastOnly.setLoopbackPortsCount(0);
    broadcastOnly.send(PIByteArray{0x42});
    // An absence can only be checked over a fixed wait, so 500 ms without a hit is taken to mean
    // that no copy was sent.
    QTest::qWait(500);
    QCOMPARE(receiver.hits.load(), 0);
    // The group copy still goes out of that interface.
    PlainReceiver groupOnly;
    groupOnly.setBroadcastPort(13399);
    groupOnly.setLoopbackPortsCount(0);
    groupOnly.send(PIByteArray{0x42});
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hits > 0, 10000);
}

QTEST_GUILESS_MAIN(TestChannelInterfaces)
#include "tst_channel_interfaces.moc"
