#pragma once

#include <algorithm>
#include <vector>

// The median of a benchmark's rounds with the lowest and highest round, so that a ratio is read with
// the noise of the machine beside it.
struct BenchSpread {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;

    static BenchSpread of(std::vector<double> rounds)
    {
        BenchSpread s;
        if (rounds.empty())
            return s;
        std::sort(rounds.begin(), rounds.end());
        s.median = rounds[rounds.size() / 2];
        s.low = rounds.front();
        s.high = rounds.back();
        return s;
    }
};

// The value at fraction q (0.5 for the median, 0.99) of samples.
inline double benchPercentile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t i = std::min(samples.size() - 1, size_t(q * double(samples.size())));
    return samples[i];
}
