/*
 * A stopwatch on steady_clock, so changes to the wall clock do not affect it. Construction or
 * reset() marks the start, and elapsed_s, elapsed_m and elapsed_u report seconds, milliseconds or
 * microseconds since then.
 */
#pragma once

#include <chrono>

// Monotonic stopwatch.
class PITimeMeasurer {
public:
    PITimeMeasurer() : started(Clock::now()) {}
    void reset() { started = Clock::now(); }
    double elapsed_s() const { return std::chrono::duration<double>(Clock::now() - started).count(); }
    double elapsed_m() const { return elapsed_s() * 1e3; }
    double elapsed_u() const { return elapsed_s() * 1e6; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point started;
};

void piUSleep(int microseconds);
void piMSleep(int milliseconds);
