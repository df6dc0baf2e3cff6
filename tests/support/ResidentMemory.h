#pragma once

// Sizes of a process's memory from the kernel's files, read with the C++ library rather than Qt's file
// engines: the panel's file guard hides /proc from those while a server's form is shown.

#include <cstring>
#include <fstream>
#include <string>

// A size in KiB from the kernel's status of a process (this one unless pid is given); -1 when it cannot be
// read.
inline long long processStatusKiB(const char* field, long long pid = 0)
{
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    }
    return -1;
}

// The resident set now.
inline long long residentKiB(long long pid = 0)
{
    return processStatusKiB("VmRSS:", pid);
}

// The highest resident set of this process since the last resetPeakResident().
inline long long peakResidentKiB()
{
    return processStatusKiB("VmHWM:");
}

// Starts the peak anew from the present resident set.
inline bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    return bool(clear << "5" << std::flush);
}
