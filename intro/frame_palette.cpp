// frame_palette.cpp -- writes each frame's palette: the plain master palette or the beat flash.
#include "intro/palette.h"
#include "intro/runtime.h"

// The bar number modulo 8 picks the row of beat_patterns used for that bar.
const std::uint8_t beat_sequence[8] = {0, 0, 0, 1, 0, 0, 2, 2};
// One entry per 180 ms step: 0 keeps the plain palette, 1 fades from white, 2 fades from black.
const std::uint8_t beat_patterns[3][16] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1},
    {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
};

namespace {
constexpr std::int32_t bar_ms = 2880;  // 16 steps
constexpr std::int32_t step_ms = 180;
constexpr int fade_from_white = 1;
constexpr int fade_from_black = 2;

const std::uint8_t* master_bytes() { return &master_palette.rgb[0][0]; }
std::uint8_t* bytes_of(rgb_palette* p) { return &p->rgb[0][0]; }
} // namespace

void copy_palette(rgb_palette* dst)
{
    *dst = master_palette;
}

// At k = 255 the master palette comes back unchanged (times 256, shifted right by 8); at k = 0
// every byte becomes 0.
void darken_palette(rgb_palette* dst, std::uint8_t k)
{
    for (int i = 0; i < 768; ++i)
        bytes_of(dst)[i] = static_cast<std::uint8_t>((master_bytes()[i] * (k + 1)) >> 8);
}

// This mirrors darken_palette: k = 0 gives 255 in every byte, and k = 255 gives the master
// palette.
void whiten_palette(rgb_palette* dst, std::uint8_t k)
{
    for (int i = 0; i < 768; ++i)
        bytes_of(dst)[i] = static_cast<std::uint8_t>(255 - (((255 - master_bytes()[i]) * (k + 1)) >> 8));
}

void beat_palette(rgb_palette* dst)
{
    const std::int32_t t = show_time;
    if (t < 0) {  // the rhythm starts at time 0; before it the palette stays plain
        copy_palette(dst);
        return;
    }
    const std::int32_t bar = t / bar_ms;
    const std::int32_t within_bar = t % bar_ms;
    const std::int32_t step = within_bar / step_ms;
    const std::int32_t within_step = within_bar % step_ms;
    // For t = 3000 this gives bar 1, step 0 and within_step 120; bar 1 uses pattern 0, whose step
    // 0 is 1, so the palette is whitened with k = 170.
    const int type = beat_patterns[beat_sequence[bar % 8]][step];
    // k peaks at 253, since within_step stops at 179.
    const auto k = static_cast<std::uint8_t>(within_step * 255 / step_ms);
    if (type == fade_from_white)
        whiten_palette(dst, k);
    else if (type == fade_from_black)
        darken_palette(dst, k);
    else
        copy_palette(dst);
}
