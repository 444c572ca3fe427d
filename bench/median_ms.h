// median_ms.h -- the median time of a step run many times over, for the benchmarks that print one figure a step.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Median milliseconds of one call of step, over runs calls (runs >= 1).
template <typename Step>
double median_ms(int runs, Step step)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}
