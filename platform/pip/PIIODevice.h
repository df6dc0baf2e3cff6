#pragma once

#include "PIByteArray.h"
#include "PIMap.h"
#include "PIString.h"
#include "PIThread.h"

#include <QVariant>

#include <atomic>
#include <cstdint>
#include <mutex>

// Base of the base layer's devices: a path, a full path "prefix://path" that names the device with its
// settings, opening and closing, writing, and a thread that reads and raises what arrives.
class PIIODevice : public PIThread {
public:
    enum DeviceMode { ReadOnly = 0x01, WriteOnly = 0x02, ReadWrite = 0x03 };

    // The collection group of the device prototypes that createFromFullPath() copies.
    static constexpr const char* registryGroup = "__PIIODevices__";

    PIIODevice() = default;
    explicit PIIODevice(const PIString& path, DeviceMode mode = ReadWrite);

    const char* className() const override { return "PIIODevice"; }
    const char* parentClassName() const override { return "PIThread"; }

    // Each block read by the device's thread. The bytes live only during the call: subscribe without a
    // performer and copy what must be kept.
    PIEvent<const uint8_t*, int> threadedReadEvent;
    // Raised when the device starts carrying data (opened, or a connection established).
    PIEvent<> opened;
    // Raised when the device stops carrying data: close() closed something, or a connection ended by
    // itself; on the thread that ended it.
    PIEvent<> closed;

    // The name under which a device class registers its prototype: "__S__collection_<class>__".
    static PIString registeredName(const PIString& className);
    // A new device, owned by the caller, copied from the registered prototype whose prefix the full path
    // names and configured from the rest; nullptr when no prototype has that prefix.
    static PIIODevice* createFromFullPath(const PIString& fullPath);

    // Named settings; "path" is one of them, and derived devices keep theirs here too.
    QVariant property(const PIString& name) const;
    void setProperty(const PIString& name, const QVariant& value);

    PIString path() const { return property("path").toString(); }
    void setPath(const PIString& path) { setProperty("path", path.toQString()); }
    DeviceMode mode() const { return deviceMode; }
    void setMode(DeviceMode mode) { deviceMode = mode; }
    virtual PIString fullPathPrefix() const = 0;
    PIString constructFullPath() const { return fullPathPrefix() + "://" + constructFullPathDevice(); }
    // Takes the settings from a full path; the device's own "prefix://" in front is optional.
    void configureFromFullPath(const PIString& fullPath);
    // A new default-constructed device of the same class, or nullptr for a class that cannot be created
    // by full path.
    virtual PIIODevice* copy() const { return nullptr; }

    bool open();
    bool open(const PIString& path, DeviceMode mode);
    bool close();
    bool isOpened() const { return openedFlag; }

    // Bytes accepted for writing, or -1; a device that cannot write refuses. Passes the bytes to
    // writeDevice() unless a device overrides it.
    virtual int write(const PIByteArray& data);

    // Ends the reading thread promptly; it may be started again.
    void stopThreadedRead();

protected:
    // The part after "://"; the path alone unless a device adds its settings.
    virtual PIString constructFullPathDevice() const { return path(); }
    // Reads what constructFullPathDevice() writes.
    virtual void configureFromFullPathDevice(const PIString& fields) { setPath(fields); }
    virtual bool openDevice() { return false; }
    // True when something was open.
    virtual bool closeDevice() { return false; }
    virtual int writeDevice(const void*, int) { return -1; }
    // Interrupts a wait of the device's thread so that it notices a stop or new work at once.
    virtual void interrupt() {}
    void setOpened(bool on) { openedFlag = on; }

private:
    mutable std::mutex propertiesMutex;
    PIMap<PIString, QVariant> properties;
    DeviceMode deviceMode = ReadWrite;
    std::atomic<bool> openedFlag{false};
};
