/*
 * Writes each finished debug line to stderr when the object is destroyed, one whole line at a time
 * across threads.
 */
#include "PICout.h"

#include <cstdio>
#include <mutex>

std::atomic<bool> piDebug{true};

PICout::~PICout()
{
    if (!enabled)
        return;
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> guard(outputMutex);
    const std::string text = line.str();
    std::fprintf(stderr, "%s\n", text.c_str());
}
