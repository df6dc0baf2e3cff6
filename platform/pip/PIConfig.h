#pragma once

#include "PIByteArray.h"
#include "PIIODevice.h"
#include "PIString.h"

#include <vector>

class QIODevice;

// Configuration file of UTF-8 "name = value" lines: '#' starts a comment line, "[section]" prefixes the
// names that follow with "section.", names and values are trimmed. Leaves are kept in file order.
class PIConfig {
public:
    struct Entry {
        PIString name;
        PIString value;
    };

    // Only reading is supported: a mode without reading, or a missing or unreadable file, gives no leaves.
    explicit PIConfig(const PIString& path, PIIODevice::DeviceMode mode = PIIODevice::ReadOnly);
    // The leaves of configuration text already in memory.
    static PIConfig fromText(const PIByteArray& text);

    bool isOpen() const { return opened; }
    const std::vector<Entry>& allLeaves() const { return leaves; }
    // The value of the first leaf with that full name, or fallback.
    PIString getValue(const PIString& name, const PIString& fallback = PIString()) const;

private:
    PIConfig() = default;
    void read(QIODevice& device);

    std::vector<Entry> leaves;
    bool opened = false;
};
