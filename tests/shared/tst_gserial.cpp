#include "GPIOWatch.h"
#include "PICollection.h"
#include "PtyPair.h"
#include "gserial.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The pin used by every test path, and the only pin that holds accepts.
constexpr int switchedPin = 5;
// Ticks come late on a loaded machine, never early; a late pin is the scheduler's, so the bound over the
// wire time is loose.
constexpr auto lateness = milliseconds(500);

QString fullPath(const PtyPair& pty, int speed, int stopBits = 1, int pin = switchedPin)
{
    return QString("gser://%1:0:1:%2:%3:8:N:%4").arg(pin).arg(pty.slavePath()).arg(speed).arg(stopBits);
}

// Block i of a writer: its writer, its number, its length, then a pattern that shows any cut or mix.
PIByteArray block(int writer, int number)
{
    // The pattern length stays within 8..47, so it fits the byte that stores it: writer 1, block 2
    // gives 8 + (14 + 3) % 40 = 25 pattern bytes, or 28 bytes with the header. Pattern bytes wrap
    // modulo 256 through the uint8_t cast.
    const int length = 8 + (number * 7 + writer * 3) % 40;
    PIByteArray b;
    b.append(uint8_t(writer));
    b.append(uint8_t(number));
    b.append(uint8_t(length));
    for (int i = 0; i < length; ++i)
        b.append(uint8_t(writer * 31 + number * 5 + i));
    return b;
}

// The transmit and receive levels set for pin, paired up; empty when they do not alternate from transmit.
std::vector<std::pair<GPIOWatch::Level, GPIOWatch::Level>> holds(const std::vector<GPIOWatch::Level>& levels)
{
    // An odd count, another pin, or a pair not ordered transmit-high then receive-low yields an
    // empty result, so callers detect a wrong sequence by its size.
    std::vector<std::pair<GPIOWatch::Level, GPIOWatch::Level>> r;
    if (levels.size() % 2 != 0)
        return {};
    for (size_t i = 0; i < levels.size(); i += 2) {
        if (levels[i].pin != switchedPin || levels[i + 1].pin != switchedPin || !levels[i].value || levels[i + 1].value)
            return {};
        r.push_back({levels[i], levels[i + 1]});
    }
    return r;
}

} // namespace

class TestPIGSerial : public QObject {
    Q_OBJECT
private slots:
    void identity();
    void fullPathTable_data();
    void fullPathTable();
    void configuringAgainFollowsThePath();
    void createdByFullPath();
    void pinAtConfiguration_data();
    void pinAtConfiguration();
    void transmitTimeTable_data();
    void transmitTimeTable();
    void blocksFromThreadsOnePerTick();
    void pinHeldForWireTime_data();
    void pinHeldForWireTime();
    void queuedWhileClosedGoOutAfterOpen();
    void failedOpenKeepsTheQueue();
    void noPinNoGPIO();
    void speedWithoutWireTime_data();
    void speedWithoutWireTime();
    void wireTimePast32Bits();
    void closeEndsABlockStuckOnTheLine_data();
    void closeEndsABlockStuckOnTheLine();
};

void TestPIGSerial::identity()
{
    PIGSerial serial;
    QCOMPARE(serial.className(), "PIGSerial");
    QCOMPARE(serial.parentClassName(), "PIIODevice");
    QCOMPARE(serial.classNameID(), PIString("PIGSerial").hash());
    QCOMPARE(serial.fullPathPrefix(), PIString("gser"));
    QVERIFY(!serial.isOpened());

    // The device is configured first, so the default path of the copy below proves that no
    // settings were carried over.
    serial.configureFromFullPath("gser://0:1:1:/dev/ttyS4:9600:7:E:2");
    std::unique_ptr<PIIODevice> copy(serial.copy());
    QVERIFY(dynamic_cast<PIGSerial*>(copy.get()));
    // A copy is a new default device, not a clone of the settings.
    QCOMPARE(copy->constructFullPath(), PIString("gser://0:0:0::115200:8:N:1"));
}

void TestPIGSerial::fullPathTable_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<QString>("constructed");

    // Parity and stop bits map to flag bits: E sets ParityControl, O also sets ParityOdd, and 2
    // stop bits set TwoStopBits; N, and any stop count other than 2, set nothing.
    const int control = PISerial::ParityControl, odd = PISerial::ParityOdd, two = PISerial::TwoStopBits;
    QTest::newRow("pin 17 high while sending, 9600 8N1")
        << "17:0:1:/dev/ttyS1:9600:8:N:1"
        << "/dev/ttyS1" << 9600 << 8 << 0 << "17:0:1:/dev/ttyS1:9600:8:N:1";
    QTest::newRow("E: parity control only")
        << "3:1:0:/dev/ttyUSB0:19200:7:E:1"
        << "/dev/ttyUSB0" << 19200 << 7 << control << "3:1:0:/dev/ttyUSB0:19200:7:E:1";
    QTest::newRow("e in lower case") << "3:1:0:/dev/ttyUSB0:19200:7:e:1"
                                     << "/dev/ttyUSB0" << 19200 << 7 << control << "3:1:0:/dev/ttyUSB0:19200:7:E:1";
    QTest::newRow("O: parity control and odd")
        << "3:1:0:/dev/ttyUSB0:4800:8:O:1"
        << "/dev/ttyUSB0" << 4800 << 8 << (control | odd) << "3:1:0:/dev/ttyUSB0:4800:8:O:1";
    QTest::newRow("o in lower case") << "3:1:0:/dev/ttyUSB0:4800:8:o:1"
                                     << "/dev/ttyUSB0" << 4800 << 8 << (control | odd)
                                     << "3:1:0:/dev/ttyUSB0:4800:8:O:1";
    QTest::newRow("n in lower case") << "3:1:0:/dev/ttyUSB0:4800:8:n:1"
                                     << "/dev/ttyUSB0" << 4800 << 8 << 0 << "3:1:0:/dev/ttyUSB0:4800:8:N:1";
    // Any parity letter other than N or O, in either case, is read as even and written back as E.
    QTest::newRow("any other letter: even")
        << "3:1:0:/dev/ttyUSB0:4800:8:X:1"
        << "/dev/ttyUSB0" << 4800 << 8 << control << "3:1:0:/dev/ttyUSB0:4800:8:E:1";
    QTest::newRow("two stop bits") << "4:0:1:/dev/ttyS0:2400:8:N:2"
                                   << "/dev/ttyS0" << 2400 << 8 << two << "4:0:1:/dev/ttyS0:2400:8:N:2";
    QTest::newRow("odd with two stop bits")
        << "4:0:1:/dev/ttyS0:2400:8:O:2"
        << "/dev/ttyS0" << 2400 << 8 << (control | odd | two) << "4:0:1:/dev/ttyS0:2400:8:O:2";
    QTest::newRow("stop bits other than 2: one") << "4:0:1:/dev/ttyS0:2400:8:N:3"
                                                 << "/dev/ttyS0" << 2400 << 8 << 0 << "4:0:1:/dev/ttyS0:2400:8:N:1";
    // Missing trailing fields keep the defaults of 115200, 8 bits and no flags, and
    // constructFullPath then writes all of them out.
    QTest::newRow("four fields only: speed, bits and flags stay")
        << "22:1:0:/dev/ttyAMA0"
        << "/dev/ttyAMA0" << 115200 << 8 << 0 << "22:1:0:/dev/ttyAMA0:115200:8:N:1";
    QTest::newRow("fields past the eighth are ignored")
        << "1:0:1:/dev/ttyS0:2400:8:E:2:9:x"
        << "/dev/ttyS0" << 2400 << 8 << (control | two) << "1:0:1:/dev/ttyS0:2400:8:E:2";
    // Fields that do not parse as numbers read as 0, whether pin, levels, speed or data bits.
    QTest::newRow("pieces that are no numbers read 0") << "x:y:z:/dev/ttyS0:fast:eight:N:1"
                                                       << "/dev/ttyS0" << 0 << 0 << 0 << "0:0:0:/dev/ttyS0:0:0:N:1";
}

void TestPIGSerial::fullPathTable()
{
    QFETCH(QString, fields);
    QFETCH(QString, path);
    QFETCH(int, speed);
    QFETCH(int, bits);
    QFETCH(int, parameters);
    QFETCH(QString, constructed);
    GPIOWatch watch;

    PIGSerial serial;
    serial.configureFromFullPath("gser://" + fields);
    QCOMPARE(serial.path(), PIString(path));
    // The single speed field sets both inSpeed and outSpeed, which are checked through the
    // property interface along with path.
    QCOMPARE(serial.property("path").toString(), path);
    QCOMPARE(serial.property("inSpeed").toInt(), speed);
    QCOMPARE(serial.property("outSpeed").toInt(), speed);
    QCOMPARE(serial.property("dataBitsCount").toInt(), bits);
    QCOMPARE(serial.property("parameters").toInt(), parameters);
    // The constructed path has all eight fields, with lower-case parity letters and other stop
    // counts normalised.
    QCOMPARE(serial.constructFullPath(), PIString("gser://" + constructed));

    // What the device writes, it reads back to the same device.
    PIGSerial again;
    again.configureFromFullPath(serial.constructFullPath());
    QCOMPARE(again.constructFullPath(), serial.constructFullPath());
}

void TestPIGSerial::configuringAgainFollowsThePath()
{
    GPIOWatch watch;
    PIGSerial serial;
    serial.configureFromFullPath("1:0:1:/dev/ttyS0:2400:7:O:2");
    // Parity and stop bits given again replace the earlier ones instead of piling up.
    serial.configureFromFullPath("1:0:1:/dev/ttyS0:2400:7:N:1");
    QCOMPARE(serial.constructFullPath(), PIString("gser://1:0:1:/dev/ttyS0:2400:7:N:1"));
    serial.configureFromFullPath("1:0:1:/dev/ttyS0:2400:7:o:2");
    serial.configureFromFullPath("1:0:1:/dev/ttyS0:2400:7:E:1");
    // After O and then E, only ParityControl remains, so ParityOdd is cleared rather than kept.
    QCOMPARE(serial.property("parameters").toInt(), int(PISerial::ParityControl));
    // Pieces left out keep what an earlier configuration gave.
    serial.configureFromFullPath("2:1:0:/dev/ttyS9");
    QCOMPARE(serial.constructFullPath(), PIString("gser://2:1:0:/dev/ttyS9:2400:7:E:1"));
}

void TestPIGSerial::createdByFullPath()
{
    GPIOWatch watch;
    // The gser prefix selects PIGSerial, and the result is a new, unopened device configured from
    // the path, owned here by the unique_ptr.
    std::unique_ptr<PIIODevice> device(PIIODevice::createFromFullPath("gser://17:0:1:/dev/ttyS1:9600:8:N:1"));
    QVERIFY(device);
    QCOMPARE(device->className(), "PIGSerial");
    QCOMPARE(device->constructFullPath(), PIString("gser://17:0:1:/dev/ttyS1:9600:8:N:1"));
    QVERIFY(!device->isOpened());
    // The prototype in the registry is left as it was.
    for (const PIObject* element : PICollection::groupElements(PIIODevice::registryGroup))
        if (auto* prototype = dynamic_cast<const PIGSerial*>(element))
            QCOMPARE(prototype->constructFullPath(), PIString("gser://0:0:0::115200:8:N:1"));
}

void TestPIGSerial::pinAtConfiguration_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<bool>("receiveLevel");

    QTest::newRow("pin 17, receive low") << "17:0:1:/dev/ttyS1:9600:8:N:1" << true << false;
    QTest::newRow("pin 17, receive high") << "17:1:0:/dev/ttyS1:9600:8:N:1" << true << true;
    QTest::newRow("any non-zero level is high") << "17:-4:0:/dev/ttyS1" << true << true;
    // Pins of 0 or below mean no pin, and configuring then makes no GPIO call at all.
    QTest::newRow("pin 0: no pin") << "0:1:0:/dev/ttyS1:9600:8:N:1" << false << false;
    QTest::newRow("negative pin: no pin") << "-3:1:0:/dev/ttyS1:9600:8:N:1" << false << false;
}

void TestPIGSerial::pinAtConfiguration()
{
    QFETCH(QString, fields);
    QFETCH(bool, claimed);
    QFETCH(bool, receiveLevel);
    GPIOWatch watch;

    PIGSerial serial;
    QCOMPARE(watch.calls(), 0);
    serial.configureFromFullPath(fields);
    if (!claimed) {
        QCOMPARE(watch.calls(), 0);
        return;
    }
    // With a pin, configuring claims it once as an output and sets it once to the receive level,
    // all before any open.
    QCOMPARE(watch.claims().size(), size_t(1));
    QCOMPARE(watch.claims().front().pin, 17);
    QCOMPARE(watch.claims().front().direction, PIGPIO::Out);
    QCOMPARE(watch.levels().size(), size_t(1));
    QCOMPARE(watch.levels().front().pin, 17);
    QCOMPARE(watch.levels().front().value, receiveLevel);
}

void TestPIGSerial::transmitTimeTable_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("twoStopBits");
    QTest::addColumn<qint64>("microseconds");

    // Wire time is bytes × bits per byte × 10^6 / speed, truncated, with 10 bits per byte for one
    // stop bit and 11 for two: 100 × 10 × 10^6 / 9600 = 104166.6, giving 104166, and with 11 bits
    // it gives 114583.
    QTest::newRow("100 bytes at 9600, one stop bit") << 100 << 9600 << false << qint64(104166);
    QTest::newRow("100 bytes at 9600, two stop bits") << 100 << 9600 << true << qint64(114583);
    QTest::newRow("one byte at 115200") << 1 << 115200 << false << qint64(86);
    QTest::newRow("empty block") << 0 << 9600 << false << qint64(0);
    // Speeds of 0 or below give -1, meaning no wire time.
    QTest::newRow("speed 0: no wire time") << 100 << 0 << false << qint64(-1);
    QTest::newRow("negative speed: no wire time") << 100 << -9600 << true << qint64(-1);
    // 21475 × 10 × 10^6 / 50 = 4295000000, which exceeds 2^32, and INT_MAX × 11 × 10^6 at 1 baud,
    // about 2.4 × 10^16, still fits in 64 bits.
    QTest::newRow("past 32 bits of microseconds") << 21475 << 50 << false << qint64(4295000000);
    QTest::newRow("largest block at 1 baud") << INT_MAX << 1 << true << qint64(23622320117000000);
}

void TestPIGSerial::transmitTimeTable()
{
    QFETCH(int, bytes);
    QFETCH(int, speed);
    QFETCH(bool, twoStopBits);
    QFETCH(qint64, microseconds);
    QCOMPARE(qint64(PIGSerial::transmitTime(bytes, speed, twoStopBits)), microseconds);
}

void TestPIGSerial::blocksFromThreadsOnePerTick()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    serial.configureFromFullPath(fullPath(pty, 115200));
    // Configuring has already set the receive level once; clearing drops that level so holds sees
    // only transmit/receive pairs.
    watch.clear();

    const int writers = 4, blocksEach = 5, blocks = writers * blocksEach;
    // The total is computed up front so that readMaster waits for exactly every byte of the 20
    // blocks.
    int total = 0;
    for (int w = 0; w < writers; ++w)
        for (int n = 0; n < blocksEach; ++n)
            total += block(w, n).size();

    const auto opened = Clock::now();
    QVERIFY(serial.open());
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&serial, w] {
            for (int n = 0; n < blocksEach; ++n) {
                const PIByteArray b = block(w, n);
                // write returns the whole block size at once, even though the block goes out on a
                // later tick.
                QCOMPARE(serial.write(b), b.size());
            }
        });
    for (std::thread& t : threads)
        t.join();

    // Waits up to 20 seconds for total bytes from the master end.
    const QByteArray line = pty.readMaster(total, 20000);
    QCOMPARE(line.size(), total);
    // Every block whole, each writer's blocks in the order written.
    std::map<int, int> next;
    int at = 0;
    while (at < line.size()) {
        // Every block starts with its writer and number bytes, so the line is walked block by
        // block using the expected block's length; a cut or interleaved block fails the
        // comparison.
        const int w = uint8_t(line[at]), n = uint8_t(line[at + 1]);
        QVERIFY(w < writers);
        // next[w] starts at 0 on first access, so each writer's numbers must arrive as 0, 1, 2 and
        // so on.
        QCOMPARE(n, next[w]++);
        const QByteArray expected = block(w, n).toQByteArray();
        QCOMPARE(line.mid(at, expected.size()), expected);
        at += expected.size();
    }
    for (int w = 0; w < writers; ++w)
        QCOMPARE(next[w], blocksEach);

    // One block a tick: the tick that sends block i comes no sooner than i + 1 intervals after the open,
    // and the line is back at receive before the next block goes.
    QVERIFY(watch.waitForLevels(2 * blocks, 5000));
    const auto pinHolds = holds(watch.levels());
    QCOMPARE(int(pinHolds.size()), blocks);
    for (int i = 0; i < blocks; ++i) {
        // Block i's transmit level may come no earlier than (i + 1) × 50 ms after the open: 50 ms
        // for block 0 and 1000 ms for block 19.
        QVERIFY2(pinHolds[size_t(i)].first.at - opened >= milliseconds(50 * (i + 1)), qPrintable(QString::number(i)));
        if (i > 0)
            QVERIFY(pinHolds[size_t(i)].first.at >= pinHolds[size_t(i - 1)].second.at);
    }
    QVERIFY(serial.close());
}

void TestPIGSerial::pinHeldForWireTime_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("stopBits");

    QTest::newRow("100 bytes at 9600, one stop bit") << 100 << 9600 << 1;
    QTest::newRow("100 bytes at 9600, two stop bits") << 100 << 9600 << 2;
    QTest::newRow("120 bytes at 1200") << 120 << 1200 << 1;
}

void TestPIGSerial::pinHeldForWireTime()
{
    QFETCH(int, bytes);
    QFETCH(int, speed);
    QFETCH(int, stopBits);
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    serial.configureFromFullPath(fullPath(pty, speed, stopBits));
    watch.clear();
    QVERIFY(serial.open());

    PIByteArray data;
    for (int i = 0; i < bytes; ++i)
        data.append(uint8_t(i));
    serial.write(data);
    QCOMPARE(pty.readMaster(bytes, 10000), data.toQByteArray());
    QVERIFY(watch.waitForLevels(2, 10000));
    const auto pinHolds = holds(watch.levels());
    QCOMPARE(pinHolds.size(), size_t(1));

    const microseconds wireTime(PIGSerial::transmitTime(bytes, speed, stopBits == 2));
    // The hold is the time from the transmit level to the receive level; for 100 bytes at 9600
    // with one stop bit it must fall between 104166 us and 104166 us plus 500 ms.
    const auto held = pinHolds.front().second.at - pinHolds.front().first.at;
    const QString heldFor = QString("held %1 us").arg(std::chrono::duration_cast<microseconds>(held).count());
    QVERIFY2(held >= wireTime, qPrintable(heldFor));
    QVERIFY2(held < wireTime + lateness, qPrintable(heldFor));
    QVERIFY(serial.close());
}

void TestPIGSerial::queuedWhileClosedGoOutAfterOpen()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    serial.configureFromFullPath(fullPath(pty, 115200));
    watch.clear();

    // Never opened, and then closed again: both keep what is written until the next open.
    for (int round = 0; round < 2; ++round) {
        // Each round uses its own writer number, so the blocks differ between rounds.
        const PIByteArray first = block(round, 0), second = block(round, 1), third = block(round, 2);
        QCOMPARE(serial.write(first), first.size());
        QCOMPARE(serial.write(second), second.size());
        QCOMPARE(serial.write(third), third.size());
        // While the device is closed, nothing appears on the line within 200 ms and the pin is not
        // touched.
        QVERIFY(pty.readMaster(1, 200).isEmpty());
        QCOMPARE(watch.calls(), 0);

        const auto opened = Clock::now();
        QVERIFY(serial.open());
        const QByteArray expected = (PIByteArray(first).append(second).append(third)).toQByteArray();
        QCOMPARE(pty.readMaster(expected.size(), 10000), expected);
        QVERIFY(watch.waitForLevels(6, 5000));
        const auto pinHolds = holds(watch.levels());
        QCOMPARE(pinHolds.size(), size_t(3));
        for (int i = 0; i < 3; ++i)
            QVERIFY(pinHolds[size_t(i)].first.at - opened >= milliseconds(50 * (i + 1)));
        QVERIFY(serial.close());
        // Clearing after the close drops this round's levels, so the next round counts only its
        // own.
        watch.clear();
    }
}

void TestPIGSerial::failedOpenKeepsTheQueue()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    serial.configureFromFullPath(QString("gser://%1:0:1:/nonexistent/tty:115200:8:N:1").arg(switchedPin));
    watch.clear();

    const PIByteArray data = block(1, 1);
    serial.write(data);
    // The open fails because the port path is missing, but the block written before it stays
    // queued.
    QVERIFY(!serial.open());
    // No ticks run for a port that did not open, so the block waits instead of being lost.
    QTest::qWait(200);
    QCOMPARE(watch.calls(), 0);

    // After reconfiguring to the pty, the open sends the block that has waited since before the
    // failed open.
    serial.configureFromFullPath(fullPath(pty, 115200));
    watch.clear();
    QVERIFY(serial.open());
    QCOMPARE(pty.readMaster(data.size(), 10000), data.toQByteArray());
}

void TestPIGSerial::noPinNoGPIO()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    // With pin 0 the data still goes out, and the watch sees no call at all, not even at
    // configuration.
    serial.configureFromFullPath(fullPath(pty, 115200, 1, 0));
    QVERIFY(serial.open());
    const PIByteArray data = block(2, 3);
    serial.write(data);
    QCOMPARE(pty.readMaster(data.size(), 10000), data.toQByteArray());
    QVERIFY(serial.close());
    QCOMPARE(watch.calls(), 0);
}

void TestPIGSerial::speedWithoutWireTime_data()
{
    QTest::addColumn<QString>("speed");
    QTest::newRow("0") << "0";
    QTest::newRow("negative") << "-9600";
    QTest::newRow("no number") << "fast";
}

void TestPIGSerial::speedWithoutWireTime()
{
    QFETCH(QString, speed);
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    PIGSerial serial;
    // The two-argument arg fills %2 with the slave path and %3 with the speed; every speed here
    // gives no wire time, 0 and negative directly and "fast" because it reads as 0.
    serial.configureFromFullPath(QString("gser://%1:0:1:%2:%3:8:N:1").arg(switchedPin).arg(pty.slavePath(), speed));
    watch.clear();
    // The port keeps a speed it can run at; the block goes out and the pin comes back once the port has
    // sent it.
    QVERIFY(serial.open());
    const PIByteArray data = block(3, 4);
    serial.write(data);
    QCOMPARE(pty.readMaster(data.size(), 10000), data.toQByteArray());
    QVERIFY(watch.waitForLevels(2, 10000));
    // Exactly one transmit/receive pair shows that the pin was released even without a wire time.
    QCOMPARE(holds(watch.levels()).size(), size_t(1));
    QVERIFY(serial.close());
}

void TestPIGSerial::wireTimePast32Bits()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    auto serial = std::make_unique<PIGSerial>();
    serial->configureFromFullPath(fullPath(pty, 50));
    watch.clear();
    QVERIFY(serial->open());

    // 21475 bytes at 50 baud take 4295000000 us; cut to 32 bits that would be 32704 us.
    const PIByteArray data(21475, 'w');
    serial->write(data);
    QCOMPARE(pty.readMaster(data.size(), 20000).size(), data.size());
    QVERIFY(watch.waitForLevels(1, 5000));
    // After the whole block has crossed the line, the pin stays at transmit for another second,
    // because its wire time of about 4295 s has not run out; only one level has been set.
    QTest::qWait(1000);
    QCOMPARE(watch.levels().size(), size_t(1));
    QCOMPARE(watch.levels().front().value, true);

    // Closing ends the wait at once and gives the line back to receiving.
    auto started = Clock::now();
    QVERIFY(serial->close());
    // close must return within 5 s instead of waiting out the remaining wire time, and its receive
    // level completes one pair.
    QVERIFY(Clock::now() - started < std::chrono::seconds(5));
    QCOMPARE(holds(watch.levels()).size(), size_t(1));

    // So does destroying the device in the middle of such a wait.
    watch.clear();
    QVERIFY(serial->open());
    serial->write(data);
    QCOMPARE(pty.readMaster(data.size(), 20000).size(), data.size());
    QVERIFY(watch.waitForLevels(1, 5000));
    started = Clock::now();
    // reset destroys the device during the same kind of wait; destruction must also end within 5 s
    // and set the receive level.
    serial.reset();
    QVERIFY(Clock::now() - started < std::chrono::seconds(5));
    QCOMPARE(holds(watch.levels()).size(), size_t(1));
}

void TestPIGSerial::closeEndsABlockStuckOnTheLine_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("close") << false;
    QTest::newRow("destroy") << true;
}

void TestPIGSerial::closeEndsABlockStuckOnTheLine()
{
    QFETCH(bool, destroy);
    PtyPair pty;
    QVERIFY(pty.isValid());
    GPIOWatch watch;
    auto serial = std::make_unique<PIGSerial>();
    serial->configureFromFullPath(fullPath(pty, 9600));
    watch.clear();
    QVERIFY(serial->open());

    // Nobody reads the far end: the line takes a few kilobytes and the port's write waits for room.
    PIByteArray data;
    // 1 MiB of data, far more than the line holds; i * 7 % 251 is below 251 and so fits a byte.
    for (int i = 0; i < 1024 * 1024; ++i)
        data.append(uint8_t(i * 7 % 251));
    serial->write(data);
    // The transmit level shows that the block has started, and the extra 300 ms lets the port's
    // write fill the line and block.
    QVERIFY(watch.waitForLevels(1, 5000));
    QTest::qWait(300);

    std::promise<void> done;
    std::future<void> closed = done.get_future();
    // Closing or destroying runs on its own thread, so the test thread can time it through the
    // future and drain the line if it hangs.
    std::thread closer([&] {
        if (destroy)
            serial.reset();
        else
            serial->close();
        done.set_value();
    });
    // inTime records whether closing finished within 5 s; the assertion waits until after the join
    // so the thread is never left running.
    const bool inTime = closed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // A close that hangs is let go by reading the line, so that the test ends and says so.
    while (closed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        pty.readMaster(1024 * 1024, 10);
    closer.join();
    QVERIFY2(inTime, "the close waited for the line");
    // Even a close that ends a blocked write sets the receive level and completes one pair.
    QCOMPARE(holds(watch.levels()).size(), size_t(1));
    if (destroy)
        return;

    // What the port had not taken goes out after the next open, and the block arrives whole and in order.
    QByteArray line = pty.readMaster(data.size(), 200);
    // Before reopening, only part of the megabyte has arrived, so the rest must come from the
    // queue after the open.
    QVERIFY(line.size() < data.size());
    QVERIFY(serial->open());
    line += pty.readMaster(data.size() - line.size(), 20000);
    QCOMPARE(line.size(), data.size());
    // The whole content is compared, so any byte resent or dropped where the two reads meet fails
    // the test.
    QVERIFY(line == data.toQByteArray());
    QVERIFY(serial->close());
}

QTEST_GUILESS_MAIN(TestPIGSerial)
#include "tst_gserial.moc"
