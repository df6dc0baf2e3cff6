#pragma once

#include "PIByteArray.h"
#include "PIString.h"
#include "PIThread.h"

#include <atomic>
#include <cstdint>

// Base of the base layer's devices: a path, a full path "prefix://path" that names the device with its
// settings, opening and closing, writing, and a thread that reads and raises what arrives.
class PIIODevice : public PIThread {
public:
    enum DeviceMode { ReadOnly = 0x01, WriteOnly = 0x02, ReadWrite = 0x03 };

    PIIODevice() = default;
    explicit PIIODevice(const PIString& path, DeviceMode mode = ReadWrite) : devicePath(path), deviceMode(mode) {}

    // Each block read by the device's thread. The bytes live only during the call: subscribe without a
    // performer and copy what must be kept.
    PIEvent<const uint8_t*, int> threadedReadEvent;
    // Raised when the device starts carrying data (opened, or a connection established).
    PIEvent<> opened;
    // Raised when the device stops carrying data: close() closed something, or a connection ended by
    // itself; on the thread that ended it.
    PIEvent<> closed;

    const PIString& path() const { return devicePath; }
    void setPath(const PIString& path) { devicePath = path; }
    DeviceMode mode() const { return deviceMode; }
    void setMode(DeviceMode mode) { deviceMode = mode; }
    PIString constructFullPath() const { return fullPathPrefix() + "://" + constructFullPathDevice(); }

    bool open();
    bool open(const PIString& path, DeviceMode mode);
    bool close();
    bool isOpened() const { return openedFlag; }

    // Bytes accepted for writing, or -1; a device that cannot write refuses.
    virtual int write(const PIByteArray& data);

    // Ends the reading thread promptly; it may be started again.
    void stopThreadedRead();

protected:
    virtual PIString fullPathPrefix() const = 0;
    // The part after "://"; the path alone unless a device adds its settings.
    virtual PIString constructFullPathDevice() const { return devicePath; }
    virtual bool openDevice() { return false; }
    // True when something was open.
    virtual bool closeDevice() { return false; }
    // Interrupts a wait of the device's thread so that it notices a stop or new work at once.
    virtual void interrupt() {}
    void setOpened(bool on) { openedFlag = on; }

private:
    PIString devicePath;
    DeviceMode deviceMode = ReadWrite;
    std::atomic<bool> openedFlag{false};
};
