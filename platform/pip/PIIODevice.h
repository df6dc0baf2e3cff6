#pragma once

#include "PIThread.h"
#include "PIString.h"

// Base of the base layer's devices: a path and a full path "prefix://path" that names the device
// with its settings.
class PIIODevice : public PIThread {
public:
    PIIODevice() = default;
    explicit PIIODevice(const PIString& path) : devicePath(path) {}

    const PIString& path() const { return devicePath; }
    void setPath(const PIString& path) { devicePath = path; }
    PIString constructFullPath() const { return fullPathPrefix() + "://" + constructFullPathDevice(); }

protected:
    virtual PIString fullPathPrefix() const = 0;
    // The part after "://"; the path alone unless a device adds its settings.
    virtual PIString constructFullPathDevice() const { return devicePath; }

private:
    PIString devicePath;
};
