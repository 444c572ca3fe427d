// glyph_canvas.cpp -- the quarter-pixel ink canvas: the disc brush that stamps into it and its fold into the screen.
#include "intro/glyph_canvas.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "intro/palette.h"
#include "intro/runtime.h"

std::uint8_t glyph_canvas[glyph_canvas_size * glyph_canvas_size];
std::uint8_t glyph_brush[glyph_brush_size * glyph_brush_size];
std::uint8_t coverage_table[coverage_levels * 256];
canvas_box glyph_ink_box;
canvas_box brush_ink_box;

namespace {

constexpr int block = 4;  // canvas pixels per screen pixel in each direction
constexpr std::int32_t no_stamp = INT32_MIN;  // no corner: the canvas or brush changed since the last stamp
std::int32_t last_stamp_x = no_stamp;  // canvas column of the last stamp's corner
std::int32_t last_stamp_y = no_stamp;  // canvas row of the last stamp's corner

void forget_last_stamp()
{
    last_stamp_x = last_stamp_y = no_stamp;
}

// Number of ink bytes in the 4 x 4 canvas block whose top-left canvas pixel is at `at`: the four rows'
// 32-bit words add lane by lane (at most 4 per lane), then the multiply folds the lanes into the top byte.
std::uint32_t block_ink(const std::uint8_t* at)
{
    std::uint32_t lanes = 0;
    for (int r = 0; r < block; ++r) {
        std::uint32_t word;
        std::memcpy(&word, at + r * glyph_canvas_size, sizeof word);
        lanes += word;
    }
    return (lanes * 0x01010101u) >> 24;
}

// Folds blocks gx0..gx1 - 1 of block rows gy0..gy1 - 1 into the screen with block (0, 0) at (x, y);
// the caller has clipped all of them to the canvas and the screen.
void fold_blocks(std::int32_t x, std::int32_t y, int gx0, int gx1, int gy0, int gy1)
{
    for (int i = gy0; i < gy1; ++i) {
        const std::uint8_t* canvas_row = &glyph_canvas[i * block * glyph_canvas_size];
        std::uint8_t* screen_row = &target_screen->pixel[(y + i) * screen_width];
        for (int g = gx0; g < gx1; ++g) {
            const std::uint32_t count = block_ink(canvas_row + g * block);
            if (count != 0)
                screen_row[x + g] = coverage_table[count * 256 + screen_row[x + g]];
        }
    }
}

// Clips the block range [gx0, gx1) x [gy0, gy1) to the canvas and to the screen at (x, y), then folds it.
void fold_clipped(std::int32_t x, std::int32_t y, std::int64_t gx0, std::int64_t gx1, std::int64_t gy0,
                  std::int64_t gy1)
{
    constexpr std::int64_t canvas_blocks = glyph_canvas_size / block;
    gx0 = std::max({gx0, std::int64_t{0}, -std::int64_t{x}});
    gx1 = std::min({gx1, canvas_blocks, std::int64_t{screen_width} - x});
    gy0 = std::max({gy0, std::int64_t{0}, -std::int64_t{y}});
    gy1 = std::min({gy1, canvas_blocks, std::int64_t{screen_height} - y});
    if (gx0 < gx1 && gy0 < gy1)
        fold_blocks(x, y, static_cast<int>(gx0), static_cast<int>(gx1), static_cast<int>(gy0),
                    static_cast<int>(gy1));
}

// ORs one 32-byte brush row into the canvas, eight bytes at a time. Canvas and brush bytes are 0 or 1, so
// the OR copies ink and leaves every other canvas byte alone.
void or_brush_row(std::uint8_t* canvas, const std::uint8_t* brush)
{
    for (int i = 0; i < glyph_brush_size; i += 8) {
        std::uint64_t ink, under;
        std::memcpy(&ink, brush + i, sizeof ink);
        std::memcpy(&under, canvas + i, sizeof under);
        under |= ink;
        std::memcpy(canvas + i, &under, sizeof under);
    }
}

} // namespace

void make_brush(std::int32_t r)
{
    forget_last_stamp();
    brush_ink_box = {glyph_brush_size, glyph_brush_size, 0, 0};
    for (int j = 0; j < glyph_brush_size; ++j) {
        for (int i = 0; i < glyph_brush_size; ++i) {
            // isqrt(d2) < r, compared as d2 < r * r in 64 bits so that no radius can overflow
            const std::int64_t di = i - std::int64_t{r}, dj = j - std::int64_t{r};
            const bool ink = r > 0 && di * di + dj * dj < std::int64_t{r} * r;
            glyph_brush[j * glyph_brush_size + i] = ink ? 1 : 0;
            if (ink) {
                brush_ink_box.x0 = std::min(brush_ink_box.x0, i);
                brush_ink_box.y0 = std::min(brush_ink_box.y0, j);
                brush_ink_box.x1 = std::max(brush_ink_box.x1, i + 1);
                brush_ink_box.y1 = std::max(brush_ink_box.y1, j + 1);
            }
        }
    }
}

void stamp_brush(std::int32_t x, std::int32_t y)
{
    const std::int32_t corner_x = x >> 8, corner_y = y >> 8;
    // Stamping is idempotent: the same corner again (a third of all stamps) cannot add ink.
    if (corner_x == last_stamp_x && corner_y == last_stamp_y)
        return;
    last_stamp_x = corner_x;
    last_stamp_y = corner_y;
    // Brush rows and columns with ink, cut to what lands on the canvas (64-bit: no corner can overflow).
    const std::int64_t i0 = std::max<std::int64_t>(brush_ink_box.x0, -std::int64_t{corner_x});
    const std::int64_t i1 = std::min<std::int64_t>(brush_ink_box.x1, std::int64_t{glyph_canvas_size} - corner_x);
    const std::int64_t j0 = std::max<std::int64_t>(brush_ink_box.y0, -std::int64_t{corner_y});
    const std::int64_t j1 = std::min<std::int64_t>(brush_ink_box.y1, std::int64_t{glyph_canvas_size} - corner_y);
    if (i0 >= i1 || j0 >= j1)
        return;
    const bool whole_rows = corner_x >= 0 && corner_x <= glyph_canvas_size - glyph_brush_size;
    for (std::int64_t j = j0; j < j1; ++j) {
        const std::uint8_t* brush_row = &glyph_brush[j * glyph_brush_size];
        std::uint8_t* canvas_row = &glyph_canvas[(corner_y + j) * glyph_canvas_size];
        if (whole_rows)
            or_brush_row(canvas_row + corner_x, brush_row);
        else
            for (std::int64_t i = i0; i < i1; ++i)
                canvas_row[corner_x + i] |= brush_row[i];
    }
    glyph_ink_box.x0 = std::min(glyph_ink_box.x0, static_cast<std::int32_t>(corner_x + i0));
    glyph_ink_box.y0 = std::min(glyph_ink_box.y0, static_cast<std::int32_t>(corner_y + j0));
    glyph_ink_box.x1 = std::max(glyph_ink_box.x1, static_cast<std::int32_t>(corner_x + i1));
    glyph_ink_box.y1 = std::max(glyph_ink_box.y1, static_cast<std::int32_t>(corner_y + j1));
}

void clear_glyph_canvas()
{
    const canvas_box& box = glyph_ink_box;
    for (std::int32_t row = box.y0; row < box.y1; ++row)
        std::memset(&glyph_canvas[row * glyph_canvas_size + box.x0], 0, static_cast<std::size_t>(box.x1 - box.x0));
    glyph_ink_box = {glyph_canvas_size, glyph_canvas_size, 0, 0};
    forget_last_stamp();
}

void fill_coverage_table()
{
    for (int old = 0; old < 256; ++old)
        coverage_table[old] = static_cast<std::uint8_t>(old);
    for (int k = 1; k < coverage_levels; ++k)
        std::memcpy(&coverage_table[k * 256], &blend_table[(k - 1) * 65536 + palette_white * 256], 256);
}

void blend_canvas(std::int32_t x, std::int32_t y, std::int32_t columns, std::int32_t rows)
{
    fold_clipped(x, y, 0, columns, 0, rows);
}

void blend_canvas_ink(std::int32_t x, std::int32_t y, std::int32_t columns, std::int32_t rows)
{
    const canvas_box& box = glyph_ink_box;
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return;
    fold_clipped(x, y, std::max(0, box.x0 / block), std::min(columns, (box.x1 + block - 1) / block),
                 std::max(0, box.y0 / block), std::min(rows, (box.y1 + block - 1) / block));
}
