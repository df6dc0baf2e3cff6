#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

// What the channel benchmarks read of the machine: the process's CPU time and page faults, one
// thread's CPU time, and the CPU's features.
struct ProcessUsage {
    double cpuSeconds = 0.0; // user and system, every thread
    long long pageFaults = 0; // minor and major

    static ProcessUsage now()
    {
        rusage u;
        getrusage(RUSAGE_SELF, &u);
        ProcessUsage p;
        p.cpuSeconds =
            double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        p.pageFaults = u.ru_minflt + u.ru_majflt;
        return p;
    }
    ProcessUsage since(const ProcessUsage& before) const
    {
        ProcessUsage d;
        d.cpuSeconds = cpuSeconds - before.cpuSeconds;
        d.pageFaults = pageFaults - before.pageFaults;
        return d;
    }
};

// CPU seconds of the calling thread so far.
inline double threadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU's feature flags as the kernel lists them ("flags" on x86, "Features" on ARM), and whether
// OpenSSL is told to leave some of them alone.
inline std::string cpuFeatures()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    std::string features = "unknown";
    while (std::getline(info, line))
        if (line.rfind("flags", 0) == 0 || line.rfind("Features", 0) == 0) {
            features = line.substr(line.find(':') + 1);
            break;
        }
    const char* mask = std::getenv("OPENSSL_ia32cap");
    return features + "\nOPENSSL_ia32cap: " + (mask ? mask : "unset, OpenSSL uses every instruction set it finds");
}
