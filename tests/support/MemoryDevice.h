#pragma once

#include "PIIODevice.h"

// A device in memory: keeps what is written, and raises as read what a test feeds it.
class MemoryDevice : public PIIODevice {
public:
    int write(const PIByteArray& data) override
    {
        written.append(data);
        ++writes;
        return data.size();
    }
    void feed(const PIByteArray& bytes) { threadedReadEvent(bytes.data(), bytes.size()); }
    // Raised as the device's opening would.
    void reopen() { opened(); }

    PIByteArray written;
    int writes = 0;
    int closes = 0;

protected:
    PIString fullPathPrefix() const override { return "memory"; }
    bool openDevice() override { return true; }
    bool closeDevice() override
    {
        ++closes;
        return true;
    }
};
