/*
 * Checks PIGPIO, one process-wide instance, on a host without a GPIO chip and with a GPIOWatch in
 * scope. While a GPIOWatch lives, it takes the pin calls in place of the chip's driver and records
 * pin claims, timed level changes and a call count. Nested watches each see only their own calls,
 * and leaving scope gives the calls back.
 */
#include "GPIOWatch.h"
#include "PIGPIO.h"

#include <QtTest>

#include <sys/stat.h>

class TestPIGPIO : public QObject {
    Q_OBJECT
private slots:
    void hostWithoutChip();
    void driverTakesEveryCall();
};

void TestPIGPIO::hostWithoutChip()
{
    struct stat st;
    // Skipped on a host that has a GPIO chip, so that real pins are never driven.
    if (stat("/dev/gpiochip0", &st) == 0)
        QSKIP("this host has a GPIO chip; its pins are not the test's to drive");
    PIGPIO* gpio = PIGPIO::instance();
    QVERIFY(!gpio->initPin(17, PIGPIO::Out));
    QVERIFY(!gpio->initPin(-1, PIGPIO::Out));
    gpio->pinSet(17, true);
    QVERIFY(!gpio->pinGet(17));
}

void TestPIGPIO::driverTakesEveryCall()
{
    PIGPIO* gpio = PIGPIO::instance();
    {
        GPIOWatch watch;
        QVERIFY(gpio->initPin(4, PIGPIO::Out));
        gpio->pinSet(4, true);
        QVERIFY(gpio->pinGet(4));
        gpio->pinSet(4, false);
        QVERIFY(!gpio->pinGet(4));
        QCOMPARE(watch.claims().size(), size_t(1));
        QCOMPARE(watch.claims().front().pin, 4);
        QCOMPARE(watch.claims().front().direction, PIGPIO::Out);
        const auto levels = watch.levels();
        QCOMPARE(levels.size(), size_t(2));
        QVERIFY(levels[0].value && !levels[1].value);
        QVERIFY(levels[0].at <= levels[1].at);
        // Five calls: one initPin, two pinSet and two pinGet.
        QCOMPARE(watch.calls(), 5);

        // A watch inside a watch sees only its own calls and hands the outer one back.
        {
            GPIOWatch inner;
            gpio->pinSet(4, true);
            QCOMPARE(inner.levels().size(), size_t(1));
        }
        gpio->pinSet(4, true);
        QCOMPARE(watch.levels().size(), size_t(3));
    }
    // The chip's driver is back: a pin the watch claimed is unknown to it.
    QVERIFY(!gpio->pinGet(4));
}

QTEST_GUILESS_MAIN(TestPIGPIO)
#include "tst_pigpio.moc"
