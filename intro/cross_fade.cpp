// cross_fade.cpp -- the dormant cross-fade that mixes new frames over a snapshot for one second.
#include <cstring>

#include "intro/palette.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"

std::int32_t fade_start = 0;                                   // show time of the fade's first frame; 0 = off
std::uint8_t fade_snapshot[screen_width * screen_height] = {};  // the screen at the fade's first frame

namespace {
constexpr std::int32_t fade_length_ms = 1000;
constexpr std::int32_t ms_per_level = 64;  // 16 blend levels over the fade
}

void start_cross_fade()
{
    fade_start = show_time;
}

void cross_fade(screen_buffer* screen, std::int32_t now)
{
    if (now == fade_start) {
        std::memcpy(fade_snapshot, screen->pixel, sizeof fade_snapshot);
        return;
    }
    const std::int32_t elapsed = wrap_sub(now, fade_start);
    // A clock that ran backwards past the start ends the fade too: no level below 0 exists.
    if (elapsed >= fade_length_ms || elapsed < 0) {
        fade_start = 0;
        return;
    }
    const std::uint8_t* level_table = blend_table + (elapsed / ms_per_level) * 65536;
    for (std::size_t i = 0; i < sizeof fade_snapshot; ++i)
        screen->pixel[i] = level_table[screen->pixel[i] * 256 + fade_snapshot[i]];
}
