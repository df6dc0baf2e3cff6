#include "PITimeMeasurer.h"

#include <thread>

// Block the calling thread for the given number of microseconds or milliseconds.
void piUSleep(int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void piMSleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
