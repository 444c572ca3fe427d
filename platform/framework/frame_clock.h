// frame_clock.h -- the framework's frame timer: elapsed seconds per frame from a high-resolution counter.
#pragma once

#include <cstdint>
#include <optional>

class frame_clock {
public:
    // Starts measuring at the counter value now.
    void reset(std::uint64_t now);

    // Seconds since the previous frame (or the reset): never negative, 0 while stopped; with a constant
    // frame time, that constant while running. Advances time().
    float next_elapsed(std::uint64_t now, std::uint64_t ticks_per_second, std::optional<float> constant);

    // Stops a running clock, or starts a stopped one again without counting the stopped time.
    void toggle_stopped(std::uint64_t now);

    bool stopped() const { return stopped_; }
    double time() const { return time_; }  // seconds counted so far

private:
    std::uint64_t last_ = 0;  // counter value of the previous frame
    double time_ = 0.0;       // seconds
    bool stopped_ = false;
};
