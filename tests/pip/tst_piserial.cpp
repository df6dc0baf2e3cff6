#include "PISerial.h"
#include "PtyPair.h"

#include <termios.h>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// The terminal settings the device's end of the line has now.
termios lineSettingsOf(const PtyPair& pty)
{
    termios t;
    tcgetattr(pty.slaveFd(), &t);
    return t;
}

} // namespace

class TestPISerial : public QObject {
    Q_OBJECT
private slots:
    void lineSettings_data();
    void lineSettings();
    void portTakesSettings();
    void bytesBothWays();
    void closedOrMissingPort();
    void closeEndsBlockedWrite();
    void properties();
};

void TestPISerial::lineSettings_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("speedCode");
    QTest::addColumn<int>("sizeFlag");
    QTest::addColumn<int>("frameFlags");

    QTest::newRow("9600 8N1") << 9600 << 8 << 0 << true << int(B9600) << int(CS8) << 0;
    QTest::newRow("115200 7E1") << 115200 << 7 << int(PISerial::ParityControl) << true << int(B115200) << int(CS7)
                                << int(PARENB);
    QTest::newRow("50 5O2") << 50 << 5 << int(PISerial::ParityControl | PISerial::ParityOdd | PISerial::TwoStopBits)
                            << true << int(B50) << int(CS5) << int(PARENB | PARODD | CSTOPB);
    QTest::newRow("4000000 6N2") << 4000000 << 6 << int(PISerial::TwoStopBits) << true << int(B4000000) << int(CS6)
                                 << int(CSTOPB);
    // Odd without parity control has no meaning on the line.
    QTest::newRow("odd flag alone") << 1200 << 8 << int(PISerial::ParityOdd) << true << int(B1200) << int(CS8) << 0;
    // Speed 0 would hang the line up; it and speeds without a code keep the port's speed.
    QTest::newRow("speed 0") << 0 << 8 << 0 << false << int(B2400) << int(CS8) << 0;
    QTest::newRow("negative speed") << -9600 << 8 << 0 << false << int(B2400) << int(CS8) << 0;
    QTest::newRow("speed without a code") << 12345 << 8 << 0 << false << int(B2400) << int(CS8) << 0;
    QTest::newRow("9 data bits") << 9600 << 9 << 0 << false << int(B9600) << int(CS7) << 0;
    QTest::newRow("0 data bits") << 9600 << 0 << 0 << false << int(B9600) << int(CS7) << 0;
}

void TestPISerial::lineSettings()
{
    QFETCH(int, speed);
    QFETCH(int, bits);
    QFETCH(int, parameters);
    QFETCH(bool, ok);
    QFETCH(int, speedCode);
    QFETCH(int, sizeFlag);
    QFETCH(int, frameFlags);

    // The port had 2400 baud, 7 data bits, parity, two stop bits, flow control and cooked input.
    termios t = {};
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    t.c_lflag = ECHO | ICANON | ISIG;
    t.c_oflag = OPOST | ONLCR;
    t.c_iflag = ICRNL | IXON;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);

    PISerial serial("/dev/ttyS0", speed, parameters);
    serial.setDataBitsCount(bits);
    QCOMPARE(serial.lineSettings(t), ok);
    QCOMPARE(int(cfgetospeed(&t)), speedCode);
    QCOMPARE(int(cfgetispeed(&t)), speedCode);
    QCOMPARE(int(t.c_cflag & CSIZE), sizeFlag);
    QCOMPARE(int(t.c_cflag & (PARENB | PARODD | CSTOPB)), frameFlags);
    QCOMPARE(bool(t.c_iflag & INPCK), bool(frameFlags & PARENB));
    QCOMPARE(int(t.c_cflag & (CLOCAL | CREAD | CRTSCTS)), int(CLOCAL | CREAD));
    // Raw bytes: no echo, no line editing, no translation either way.
    QCOMPARE(int(t.c_lflag & (ECHO | ICANON | ISIG)), 0);
    QCOMPARE(int(t.c_oflag & OPOST), 0);
    QCOMPARE(int(t.c_iflag & (ICRNL | IXON)), 0);
}

void TestPISerial::portTakesSettings()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    // A pseudo terminal keeps speed and stop bits (it always has 8 data bits and no parity).
    PISerial serial(pty.slavePath(), 50, PISerial::TwoStopBits);
    QVERIFY(serial.open());
    termios t = lineSettingsOf(pty);
    QCOMPARE(int(cfgetospeed(&t)), int(B50));
    QCOMPARE(int(cfgetispeed(&t)), int(B50));
    QVERIFY(t.c_cflag & CSTOPB);
    QCOMPARE(int(t.c_lflag & (ECHO | ICANON)), 0);

    // Changed settings reach the open port.
    serial.setSpeed(19200);
    serial.setParameters(0);
    QVERIFY(serial.applySettings());
    t = lineSettingsOf(pty);
    QCOMPARE(int(cfgetospeed(&t)), int(B19200));
    QVERIFY(!(t.c_cflag & CSTOPB));

    // A refused speed leaves the port's as it was; the device still reports what it was given and
    // opens again with it.
    serial.setSpeed(0);
    QVERIFY(!serial.applySettings());
    t = lineSettingsOf(pty);
    QCOMPARE(int(cfgetospeed(&t)), int(B19200));
    QCOMPARE(serial.outSpeed(), 0);
    QVERIFY(serial.close());
    QVERIFY(serial.open());
    t = lineSettingsOf(pty);
    QCOMPARE(int(cfgetospeed(&t)), int(B19200));
}

void TestPISerial::bytesBothWays()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    PISerial serial(pty.slavePath(), 115200);
    std::mutex mutex;
    QByteArray received;
    PIObject receiver;
    piConnectU(serial.threadedReadEvent, &receiver, [&](const uint8_t* data, int size) {
        std::lock_guard<std::mutex> guard(mutex);
        received.append(reinterpret_cast<const char*>(data), size);
    });
    QVERIFY(serial.open());
    QVERIFY(serial.start());

    // Every byte value, newlines and carriage returns included, goes through untouched.
    PIByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(uint8_t(i));
    QCOMPARE(serial.write(all), 256);
    QCOMPARE(pty.readMaster(256, 5000), all.toQByteArray());

    const QByteArray answer("\x01\x02\r\n\x00\xff answer", 13);
    QVERIFY(pty.writeMaster(answer));
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> guard(mutex);
            return received;
        }(),
        answer, 5000);

    // Closing while the thread reads ends nothing but the port; it reads again after the next open.
    QVERIFY(serial.close());
    QVERIFY(serial.isRunning());
    QVERIFY(serial.open());
    QVERIFY(pty.writeMaster("again"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> guard(mutex);
            return received.endsWith("again");
        }(),
        5000);
    serial.stopThreadedRead();
    QVERIFY(serial.waitForFinish(5000));
}

void TestPISerial::closedOrMissingPort()
{
    PISerial missing("/nonexistent/ttyX");
    QVERIFY(!missing.open());
    QCOMPARE(missing.write(PIByteArray({1, 2, 3})), -1);
    QCOMPARE(missing.bytesToSend(), -1);

    // A device file that is no terminal has no line settings to take.
    PISerial notATerminal("/dev/null");
    QVERIFY(!notATerminal.open());
    QVERIFY(!notATerminal.isOpened());
}

void TestPISerial::closeEndsBlockedWrite()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    PISerial serial(pty.slavePath());
    QVERIFY(serial.open());

    // Nobody reads the master, so the line fills up and the write waits for room.
    const PIByteArray big(4 * 1024 * 1024, 'x');
    std::atomic<int> written{-2};
    std::thread writer([&] { written = serial.write(big); });
    QTest::qWait(200);
    QCOMPARE(written.load(), -2);

    const auto started = std::chrono::steady_clock::now();
    QVERIFY(serial.close());
    writer.join();
    const auto took = std::chrono::steady_clock::now() - started;
    QVERIFY(took < std::chrono::seconds(5));
    QVERIFY(written > 0);
    QVERIFY(written < big.size());
}

void TestPISerial::properties()
{
    PISerial serial;
    QCOMPARE(serial.className(), "PISerial");
    QCOMPARE(serial.parentClassName(), "PIIODevice");
    QCOMPARE(serial.property("inSpeed").toInt(), 115200);
    QCOMPARE(serial.property("outSpeed").toInt(), 115200);
    QCOMPARE(serial.property("dataBitsCount").toInt(), 8);
    QCOMPARE(serial.property("parameters").toInt(), 0);

    serial.setParameter(PISerial::ParityControl);
    serial.setParameter(PISerial::TwoStopBits);
    serial.setParameter(PISerial::ParityControl, false);
    QCOMPARE(serial.property("parameters").toInt(), int(PISerial::TwoStopBits));
    serial.setPath("/dev/ttyS3");
    QCOMPARE(serial.property("path").toString(), QString("/dev/ttyS3"));
    QCOMPARE(serial.constructFullPath(), PIString("ser:///dev/ttyS3"));
}

QTEST_GUILESS_MAIN(TestPISerial)
#include "tst_piserial.moc"
