// glyph_canvas.h -- the quarter-pixel ink canvas: the disc brush that stamps into it and its fold into the screen.
#pragma once

#include <cstdint>

constexpr int glyph_canvas_size = 512;  // canvas pixels per side; four per screen pixel in each direction
constexpr int glyph_brush_size = 32;    // brush pixels per side
constexpr int coverage_levels = 17;     // 0..16 inked canvas pixels under one screen pixel

extern std::uint8_t glyph_canvas[glyph_canvas_size * glyph_canvas_size];  // row-major, 0 empty or 1 ink
extern std::uint8_t glyph_brush[glyph_brush_size * glyph_brush_size];     // row-major, 1 inside the disc
// [k * 256 + old] = the palette index that replaces colour old when k of its 16 canvas pixels are inked
extern std::uint8_t coverage_table[coverage_levels * 256];

// A half-open rectangle of canvas pixels: columns x0..x1 - 1, rows y0..y1 - 1.
struct canvas_box {
    std::int32_t x0, y0, x1, y1;  // canvas pixels
};
// Every ink byte of glyph_canvas lies inside this box (it may be larger than the ink). stamp_brush grows
// it and clear_glyph_canvas empties it; whoever writes glyph_canvas directly must widen it to match.
extern canvas_box glyph_ink_box;
// The rows and columns of glyph_brush that hold ink, set by make_brush.
extern canvas_box brush_ink_box;

void make_brush(std::int32_t r);  // disc of radius r canvas pixels centred at (r, r)
// Copies the brush's ink with its top-left corner at 8.8 canvas coordinates (x, y); clipped to the canvas.
// A stamp at the same canvas corner as the one before adds nothing and is skipped; clear_glyph_canvas and
// make_brush forget the last corner.
void stamp_brush(std::int32_t x, std::int32_t y);
void clear_glyph_canvas();  // zeroes the canvas (only where ink can be), empties glyph_ink_box
void fill_coverage_table();       // row 0 identity, row k white over old at blend level k - 1

// Folds 4 x 4 canvas blocks into target_screen at screen column x, row y: `columns` blocks per row,
// `rows` screen rows; a pixel with k inked canvas pixels over it becomes coverage_table[k * 256 + old].
// Blocks outside the canvas and pixels outside the screen are skipped.
void blend_canvas(std::int32_t x, std::int32_t y, std::int32_t columns, std::int32_t rows);
// The same fold, limited to the blocks that glyph_ink_box touches; the screen ends up the same.
void blend_canvas_ink(std::int32_t x, std::int32_t y, std::int32_t columns, std::int32_t rows);
