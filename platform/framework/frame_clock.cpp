// frame_clock.cpp -- elapsed time per frame, stopped by the framework's Pause key.
#include "platform/framework/frame_clock.h"

void frame_clock::reset(std::uint64_t now)
{
    last_ = now;
    time_ = 0.0;
}

float frame_clock::next_elapsed(std::uint64_t now, std::uint64_t ticks_per_second, std::optional<float> constant)
{
    // A counter that went backwards counts as no time at all.
    const std::uint64_t ticks = now > last_ ? now - last_ : 0;
    last_ = now;
    if (stopped_)
        return 0.0f;
    const double seconds = constant ? double(*constant) : ticks_per_second == 0 ? 0.0 : double(ticks) / double(ticks_per_second);
    time_ += seconds;
    return static_cast<float>(seconds);
}

void frame_clock::toggle_stopped(std::uint64_t now)
{
    stopped_ = !stopped_;
    last_ = now;
}
