#pragma once

#include "PIIODevice.h"

#include <memory>

class QFile;

// A file on disk as a device.
class PIFile : public PIIODevice {
public:
    // What a directory listing says about one entry.
    struct FileInfo {
        enum Flag { File = 0x01, Dir = 0x02, SymbolicLink = 0x04, Hidden = 0x08 };

        PIString path; // full path
        long long size = 0;
        int flags = 0;

        bool isFile() const { return flags & File; }
        bool isDir() const { return flags & Dir; }
        // The last component of the path.
        PIString name() const;
        // What follows the last dot of the name; empty when the name has no dot but a leading one.
        PIString extension() const;
    };

    PIFile() = default;
    explicit PIFile(const PIString& path, DeviceMode mode = ReadOnly);
    ~PIFile() override;
    const char* className() const override { return "PIFile"; }
    const char* parentClassName() const override { return "PIIODevice"; }

    static FileInfo fileInfo(const PIString& path);

    // The rest of the file from the current position.
    PIByteArray readAll();
    int write(const PIByteArray& data) override;

protected:
    PIString fullPathPrefix() const override { return "file"; }
    bool openDevice() override;
    bool closeDevice() override;

private:
    std::unique_ptr<QFile> file;
};
