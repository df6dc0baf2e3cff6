#pragma once

#include "PIByteArray.h"
#include "PIMutex.h"
#include "PIQueue.h"
#include "PISerial.h"
#include "PITimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A serial port whose line driver a GPIO pin switches: the pin sits at the transmit level while a block
// is on the wire and at the receive level otherwise. Writes are queued and go out one block per 50 ms
// tick; the pin returns to the receive level once the block's wire time has passed. Full path
// "gser://pin:rxLevel:txLevel:port:speed:dataBits:parity(N/O/E):stopBits(1/2)".
class PIGSerial : public PISerial {
public:
    PIGSerial();
    ~PIGSerial() override;

    const char* className() const override { return "PIGSerial"; }
    const char* parentClassName() const override { return "PIIODevice"; }
    PIString fullPathPrefix() const override { return "gser"; }
    PIIODevice* copy() const override { return new PIGSerial(); }

    // Microseconds that bytes take on the wire (start bit, 8 bits, one or two stop bits each); -1 for a
    // speed of 0 or less, which has no wire time.
    static int64_t transmitTime(int bytes, int speed, bool twoStopBits);

    // Timer tick: sends the oldest queued block.
    void tickWrite();

protected:
    bool openDevice() override;
    // Ends a block's write and its wait on the line at once; what the port did not take yet is sent after
    // the next open, before the blocks still queued.
    bool closeDevice() override;
    // Queues a copy of the bytes, open or closed, and returns at once.
    int writeDevice(const void* data, int size) override;
    PIString constructFullPathDevice() const override;
    void configureFromFullPathDevice(const PIString& fields) override;

private:
    void _write(const PIByteArray& block);
    // Keeps what the port did not take of a block when a close cut its write short.
    void keepCutPart(const PIByteArray& block, int written);
    // Holds the line for the wire time, or until the port has sent everything when the time is unknown;
    // a close ends the wait.
    void waitOnLine(int64_t microseconds);

    PITimer timer;
    PIQueue<PIByteArray> queue;
    PIMutex mutex;
    // The rest of a block whose write a close cut short; it goes out first after the next open. Under mutex.
    PIByteArray cutBlock;
    std::atomic<int32_t> pin{0};
    std::atomic<int32_t> rxLevel{0};
    std::atomic<int32_t> txLevel{0};
    std::mutex lineMutex;
    std::condition_variable lineWait;
    bool closing = false;
};
