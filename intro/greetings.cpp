// greetings.cpp -- the greeting overlay: two texts written letter by letter over each 30 seconds of show time.
#include "intro/greetings.h"

#include "intro/fixed_point.h"
#include "intro/glyph_canvas.h"
#include "intro/glyphs.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"

namespace {

constexpr std::int32_t brush_radius = 10;      // canvas pixels
constexpr std::int32_t wobble_divisor = 16384;  // 8.24 sine to glyph units: at most 1024 (16 canvas pixels)

} // namespace

// HAPPY NEW YEAR, then HELLO ALL PPL; a letter every 1000 ms from 1 ms into its half.
const greeting_letter greeting_letters[greeting_letter_count] = {
    {0, 0, 8, 10, 10, +1},      {0, 1000, 1, 40, 10, +1},    {0, 2000, 16, 110, 10, +1},
    {0, 3000, 16, 150, 10, -1}, {0, 4000, 25, 190, 10, -1},  {0, 5000, 14, 160, 80, -1},
    {0, 6000, 5, 200, 80, -1},  {0, 7000, 23, 240, 80, -1},  {0, 8000, 25, 1, 150, -1},
    {0, 9000, 5, 20, 150, -1},  {0, 10000, 1, 55, 150, -1},  {0, 11000, 18, 120, 150, -1},
    {1, 0, 8, 65, 10, -1},      {1, 1000, 5, 100, 10, -1},   {1, 2000, 12, 140, 10, -1},
    {1, 3000, 12, 180, 10, +1}, {1, 4000, 15, 230, 10, +1},  {1, 5000, 1, 0, 160, +1},
    {1, 6000, 12, 50, 160, +1}, {1, 7000, 12, 90, 160, -1},  {1, 8000, 16, 190, 160, -1},
    {1, 9000, 16, 230, 160, +1}, {1, 10000, 12, 260, 160, +1},
};

std::int32_t wobble_phase;

void greetings_init()
{
    wobble_phase = 0;
    make_brush(brush_radius);
    fill_coverage_table();
    overlay_callback = greetings_frame;
}

void greetings_frame()
{
    // 32-bit wrapping add: a step of 32,768 ms or more cannot overflow, and the loop stays short.
    wobble_phase = wrap_add(wobble_phase, wrap_shl(frame_ms, 16));
    if (wobble_phase > fx_two_pi)
        wobble_phase = (wobble_phase - 1) % fx_two_pi + 1;  // the same as subtracting 2 pi while above it
    const std::int32_t sway_x = fx_sin(wobble_phase) / wobble_divisor;
    const std::int32_t sway_y = fx_cos(wobble_phase) / wobble_divisor;

    const std::int32_t t = show_time % greeting_cycle_ms;
    const std::int32_t active_half = t >= greeting_half_ms ? 1 : 0;
    const std::int32_t into_half = t - active_half * greeting_half_ms;
    for (const greeting_letter& letter : greeting_letters) {
        if (letter.half != active_half || into_half <= letter.threshold)
            continue;
        wobble_x = letter.sign * sway_x;
        wobble_y = letter.sign * sway_y;
        draw_glyph(letter.code, letter.x, letter.y);
    }
}

void greetings_idle() {}
