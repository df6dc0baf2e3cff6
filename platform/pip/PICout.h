#pragma once

#include "PIString.h"

#include <atomic>
#include <sstream>

// Switch of the base layer's debug output.
extern std::atomic<bool> piDebug;

// One debug line on stderr: items separated by blanks, written when the object goes, only while on.
class PICout {
public:
    explicit PICout(bool on) : enabled(on) {}
    ~PICout();
    PICout(const PICout&) = delete;

    template <typename T>
    PICout& operator<<(const T& v)
    {
        if (enabled) {
            if (!first)
                line << ' ';
            line << v;
            first = false;
        }
        return *this;
    }

private:
    bool enabled;
    bool first = true;
    std::ostringstream line;
};

#define piCout PICout(piDebug)
