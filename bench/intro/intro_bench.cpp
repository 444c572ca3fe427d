// intro_bench.cpp -- times every frame of 60 seconds of the show at 62 ms and 16 ms steps; prints median and worst.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "intro/intro.h"
#include "intro/runtime.h"

namespace {

constexpr int show_length_ms = 60000;  // show time covered by one run
constexpr int runs = 5;                // each frame's time is its best over this many runs

struct frame_times {
    double median_ms;  // milliseconds of the median frame
    double worst_ms;   // milliseconds of the slowest frame
    int worst_at_ms;   // show time the slowest frame ends at
    int frames;        // frames per run
};

// Wall-clock milliseconds of each intro_frame call of one show from time 0 in steps of step_ms.
std::vector<double> time_show(int step_ms)
{
    static intro_options options{0, 0};
    static screen_buffer screen;
    static rgb_palette palette;
    intro_set_options(&options);
    reset_program_start_state();  // every run draws the same frames as the first
    intro_init();
    std::vector<double> times;
    for (int shown = 0; shown < show_length_ms; shown += step_ms) {
        const auto start = std::chrono::steady_clock::now();
        intro_frame(&screen, &palette, step_ms);
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return times;
}

// Every run draws the same frames; keeping each frame's best time removes what other processes cost it.
frame_times measure(int step_ms)
{
    std::vector<double> best = time_show(step_ms);
    for (int run = 1; run < runs; ++run) {
        const std::vector<double> times = time_show(step_ms);
        for (std::size_t i = 0; i < best.size(); ++i)
            best[i] = std::min(best[i], times[i]);
    }
    const auto worst = std::max_element(best.begin(), best.end());
    const int worst_at = static_cast<int>(worst - best.begin() + 1) * step_ms;
    const double worst_ms = *worst;
    std::nth_element(best.begin(), best.begin() + best.size() / 2, best.end());
    return {best[best.size() / 2], worst_ms, worst_at, static_cast<int>(best.size())};
}

} // namespace

int main()
{
    std::printf("intro_bench: %d ms of show time from 0, each frame's best of %d runs\n", show_length_ms, runs);
    for (const int step_ms : {62, 16}) {
        const frame_times t = measure(step_ms);
        std::printf("step %2d ms: %5d frames, median %.3f ms, worst %.3f ms (frame ending at %d ms)\n", step_ms,
                    t.frames, t.median_ms, t.worst_ms, t.worst_at_ms);
    }
    return 0;
}
