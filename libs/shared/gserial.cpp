#include "gserial.h"

#include "PICollection.h"
#include "PIGPIO.h"
#include "PIStringList.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr double writeIntervalMs = 50.0;
// The longest single wait on the line; longer wire times are waited for in such slices.
constexpr int64_t waitSliceUs = 1000000;

// The unit's own registration of the device. The library's start-up registers one as well; the collection
// keeps the first and this adder deletes a refused one.
const PICollection::CollectionAdder registration(PIIODevice::registryGroup, new PIGSerial(),
                                                 PIIODevice::registeredName("PIGSerial"));

} // namespace

PIGSerial::PIGSerial()
{
    piConnectU(timer.tickEvent, this, [this](void*, int) { tickWrite(); });
}

PIGSerial::~PIGSerial()
{
    // Here, while closeDevice() is still this class's: a block on the line ends with the port.
    close();
    timer.stop();
}

int64_t PIGSerial::transmitTime(int bytes, int speed, bool twoStopBits)
{
    if (speed <= 0)
        return -1;
    if (bytes <= 0)
        return 0;
    const int64_t bits = twoStopBits ? 11 : 10;
    return bits * bytes * 1000000 / speed;
}

bool PIGSerial::openDevice()
{
    {
        std::lock_guard<std::mutex> guard(lineMutex);
        closing = false;
    }
    // The port first: a tick must never find it closed and drop a block.
    if (!PISerial::openDevice())
        return false;
    if (!timer.isRunning())
        timer.start(writeIntervalMs);
    return true;
}

bool PIGSerial::closeDevice()
{
    {
        std::lock_guard<std::mutex> guard(lineMutex);
        closing = true;
    }
    lineWait.notify_all();
    // The port first: closing it ends a write that waits for room on the line, so that the tick under way
    // returns and the timer can stop. Its wait on the line ends at once, the pin goes back to receive.
    const bool wasOpen = PISerial::closeDevice();
    if (timer.isRunning())
        timer.stop();
    return wasOpen;
}

int PIGSerial::writeDevice(const void* data, int size)
{
    if (size < 0)
        return -1;
    PIByteArray block(data, size);
    mutex.lock();
    queue.enqueue(std::move(block));
    mutex.unlock();
    return size;
}

void PIGSerial::tickWrite()
{
    std::unique_lock<std::mutex> line(lineMutex);
    if (closing)
        return;
    mutex.lock();
    if (cutBlock.isEmpty() && queue.isEmpty()) {
        mutex.unlock();
        return;
    }
    PIByteArray block;
    if (!cutBlock.isEmpty())
        std::swap(block, cutBlock);
    else
        block = queue.dequeue();
    mutex.unlock();
    line.unlock();
    _write(block);
}

void PIGSerial::_write(const PIByteArray& block)
{
    const int64_t wireTime = transmitTime(block.size(), property("outSpeed").toInt(), isParameterSet(TwoStopBits));
    // One reading, so that a pin changed meanwhile does not leave this one at the transmit level.
    const int switchedPin = pin;
    if (switchedPin > 0)
        PIGPIO::instance()->pinSet(switchedPin, txLevel != 0);
    const int written = PISerial::writeDevice(block.data(), block.size());
    if (written < block.size())
        keepCutPart(block, std::max(written, 0));
    waitOnLine(wireTime);
    if (switchedPin > 0)
        PIGPIO::instance()->pinSet(switchedPin, rxLevel != 0);
}

void PIGSerial::keepCutPart(const PIByteArray& block, int written)
{
    {
        std::lock_guard<std::mutex> line(lineMutex);
        // A port that failed by itself has already said so; its block is not tried again.
        if (!closing)
            return;
    }
    PIMutexLocker guard(mutex);
    cutBlock = block.mid(written);
}

void PIGSerial::waitOnLine(int64_t microseconds)
{
    using namespace std::chrono;
    std::unique_lock<std::mutex> line(lineMutex);
    if (microseconds < 0) {
        while (!closing && bytesToSend() > 0)
            lineWait.wait_for(line, milliseconds(1));
        return;
    }
    const auto started = steady_clock::now();
    for (;;) {
        const int64_t left =
            microseconds - duration_cast<std::chrono::microseconds>(steady_clock::now() - started).count();
        if (closing || left <= 0)
            return;
        lineWait.wait_for(line, std::chrono::microseconds(std::min(left, waitSliceUs)));
    }
}

PIString PIGSerial::constructFullPathDevice() const
{
    const int p = parameters();
    const PIString parity = !(p & ParityControl) ? "N" : (p & ParityOdd) ? "O" : "E";
    PIStringList fields;
    fields << PIString::fromNumber(pin.load()) << PIString::fromNumber(rxLevel.load())
           << PIString::fromNumber(txLevel.load()) << path() << PIString::fromNumber(inSpeed())
           << PIString::fromNumber(dataBitsCount()) << parity << PIString((p & TwoStopBits) ? "2" : "1");
    return fields.join(":");
}

void PIGSerial::configureFromFullPathDevice(const PIString& fields)
{
    const PIStringList pieces = fields.split(":");
    const int n = std::min(int(pieces.size()), 8);
    if (n > 0)
        pin = pieces[0].toInt();
    if (n > 1)
        rxLevel = pieces[1].toInt();
    if (n > 2)
        txLevel = pieces[2].toInt();
    if (n > 3)
        setPath(pieces[3]);
    if (n > 4)
        setSpeed(pieces[4].toInt());
    if (n > 5)
        setDataBitsCount(pieces[5].toInt());
    if (n > 6) {
        // A given letter states the whole parity, so a device configured again follows its new path.
        const PIString parity = pieces[6].toLowerCase();
        setParameter(ParityControl, parity != "n");
        setParameter(ParityOdd, parity == "o");
    }
    if (n > 7)
        setParameter(TwoStopBits, pieces[7].toInt() == 2);
    // After every piece, so that an open port takes parity and stop bits with speed and data bits.
    if (n > 4)
        applySettings();
    if (pin > 0) {
        PIGPIO::instance()->initPin(pin, PIGPIO::Out);
        PIGPIO::instance()->pinSet(pin, rxLevel != 0);
    }
}
