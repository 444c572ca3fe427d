// glyphs.cpp -- letters as cubic Bezier strokes, traced with the brush into the canvas and folded into the screen.
#include "intro/glyphs.h"

#include "intro/fixed_point.h"
#include "intro/glyph_canvas.h"
#include "intro/wrap32.h"

const std::uint16_t glyph_strokes[glyph_strokes_words] = {
    1,  // A
    7045, 13211, 7119, 10646, 9767, 2784, 12433, 2378,
    15511, 13550, 14495, 5083, 13892, 2829, 12125, 2374,
    8343, 8402, 10603, 9348, 12201, 9577, 14494, 8808,
    8,  // H
    3104, 2257, 2398, 12841, 2963, 13123, 2963, 13123,
    10761, 2486, 10056, 13070, 10620, 13352, 10620, 13352,
    10141, 7731, 4779, 6744, 3029, 8408, 3029, 8408,
    16,  // P
    3104, 2257, 2398, 12841, 2963, 13123, 2963, 13123,
    2690, 9424, 14882, 6715, 2690, 2651, 2690, 2651,
    25,  // Y
    8134, 2451, 2715, 6515, 2963, 13123, 2963, 13123,
    4070, 7869, 2715, 5160, 1361, 7869, 1361, 2451,
    14,  // N
    3104, 2257, 2398, 12841, 2963, 13123, 2963, 13123,
    10761, 2486, 10056, 13070, 10498, 12869, 10498, 12869,
    10498, 12869, 7789, 12530, 6792, 5016, 3386, 3048,
    5,  // E
    6425, 12552, 6425, 9843, 5013, 11857, 6368, 7793,
    6386, 8251, 6386, 5542, 4732, 7473, 6087, 3409,
    6367, 12534, 8399, 12534, 10431, 12534, 12463, 12534,
    6086, 3408, 8118, 3408, 10150, 3408, 12182, 3408,
    6367, 7792, 8627, 8738, 8795, 7810, 10827, 8149,
    23,  // W
    6858, 2274, 7535, 5660, 6858, 9047, 9567, 12433,
    15663, 2274, 15663, 5661, 14986, 9048, 13631, 11757,
    13631, 11757, 10922, 8370, 10583, 5322, 9229, 12096,
    18,  // R
    3104, 2257, 2398, 12841, 2963, 13123, 2963, 13123,
    3054, 8885, 7391, 7818, 10392, 5113, 3054, 2451,
    3054, 8885, 6779, 8547, 5425, 11595, 9489, 12949,
    12,  // L
    6425, 12552, 6425, 9843, 5709, 6558, 7063, 2494,
    6367, 12534, 8399, 12534, 10431, 12534, 12463, 12534,
    15,  // O
    5475, 1919, 57, 1919, 734, 12078, 5475, 12417,
    5136, 12417, 11232, 11401, 9200, 2257, 5474, 1919,
    0,  // end of the table
};

std::int32_t wobble_x;
std::int32_t wobble_y;

namespace {

constexpr std::uint16_t first_stroke_word = 64;  // stroke words are at least this; headers are below it
constexpr int stroke_words = 8;
constexpr int glyph_fold_columns = 128;  // the whole canvas width in 4-pixel blocks
constexpr int glyph_fold_rows = 100;     // the upper 400 canvas rows

// Glyph units to the control-point scale of draw_bezier.
std::int32_t control(std::int32_t glyph_units)
{
    return wrap_shl(glyph_units, 10);
}

// True when (x, y) lies from one pixel before to two pixels after (ex, ey), in 8.8 canvas pixels.
bool near_point(std::int32_t x, std::int32_t y, std::int32_t ex, std::int32_t ey)
{
    const std::int32_t dx = wrap_sub(x, ex), dy = wrap_sub(y, ey);
    return dx >= -256 && dx < 512 && dy >= -256 && dy < 512;
}

// One coordinate of the curve at tm: Bernstein weights (summing to 2^24) times the four controls, high words.
std::int32_t bezier_at(const std::int32_t* points, std::int32_t tm)
{
    // Unsigned so that a parameter outside 0..256 wraps instead of overflowing.
    const std::uint32_t t = static_cast<std::uint32_t>(tm), s = 256u - t;
    const std::uint32_t weight[4] = {s * s * s, 3u * s * s * t, 3u * s * t * t, t * t * t};
    std::uint32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<std::uint32_t>(mul_hi(static_cast<std::int32_t>(weight[i]), points[2 * i]));
    return static_cast<std::int32_t>(sum);
}

} // namespace

void draw_bezier(const std::int32_t* points, std::int32_t t0, std::int32_t t1, std::int32_t xa, std::int32_t xb,
                 std::int32_t ya, std::int32_t yb)
{
    // An interval of one step cannot be halved (the midpoint would be t0): its start is stamped. An empty or
    // reversed interval is treated the same, so no input recurses for ever.
    if (std::int64_t{t1} - t0 <= 1) {
        stamp_brush(xa, ya);
        return;
    }
    const std::int32_t tm = static_cast<std::int32_t>((std::int64_t{t0} + t1) >> 1);
    const std::int32_t x = bezier_at(points, tm);
    const std::int32_t y = bezier_at(points + 1, tm);
    if (near_point(x, y, xa, ya))
        stamp_brush(x, y);
    else
        draw_bezier(points, t0, tm, xa, x, ya, y);
    if (near_point(x, y, xb, yb))
        stamp_brush(x, y);
    else
        draw_bezier(points, tm, t1, x, xb, y, yb);
}

void draw_stroke(const std::uint16_t* stroke)
{
    std::int32_t w[stroke_words];
    for (int i = 0; i < stroke_words; ++i)
        w[i] = static_cast<std::int16_t>(stroke[i]);
    // The end points stay put; the two inner points sway in opposite directions.
    const std::int32_t points[stroke_words] = {
        control(w[0]),            control(w[1]),
        control(wrap_add(w[2], wobble_x)), control(wrap_sub(w[3], wobble_y)),
        control(wrap_sub(w[4], wobble_x)), control(wrap_add(w[5], wobble_y)),
        control(w[6]),            control(w[7]),
    };
    draw_bezier(points, 0, 256, w[0] * 4, w[6] * 4, w[1] * 4, w[7] * 4);
}

void draw_glyph(std::int32_t code, std::int32_t x, std::int32_t y)
{
    clear_glyph_canvas();
    const std::uint16_t* word = glyph_strokes;
    // Find the header; a table without it leaves the word on the end mark, so no stroke follows.
    while (*word != 0) {
        const bool found = *word == code;
        ++word;
        if (found)
            break;
        while (*word >= first_stroke_word)
            word += stroke_words;
    }
    for (; *word >= first_stroke_word; word += stroke_words)
        draw_stroke(word);
    blend_canvas_ink(x, y, glyph_fold_columns, glyph_fold_rows);
}
