// glyphs.h -- letters as cubic Bezier strokes, traced with the brush into the canvas and folded into the screen.
#pragma once

#include <cstdint>

// Glyph table: a header word (letter code 1..26 for A..Z), then strokes of eight words x0 y0 x1 y1 x2 y2 x3 y3
// (the control points in glyph units, 64 to a canvas pixel, y downwards). A word of 64 or more where a header
// could stand starts another stroke; a word below 64 is the next header; the word 0 ends the table.
constexpr int glyph_strokes_words = 235;
extern const std::uint16_t glyph_strokes[glyph_strokes_words];

extern std::int32_t wobble_x;  // glyph units added to x of each stroke's second control point, taken from the third
extern std::int32_t wobble_y;  // glyph units taken from y of each stroke's second control point, added to the third

// Clears the canvas, traces the strokes of letter `code` (none when the table lacks it) and folds the
// canvas into target_screen with its top-left corner at screen column x, row y (128 x 100 screen pixels).
void draw_glyph(std::int32_t code, std::int32_t x, std::int32_t y);
void draw_stroke(const std::uint16_t* stroke);  // the eight words of one stroke, with the wobble applied
// Stamps the curve between parameters t0 < t1 (1/256 units) whose end points are (xa, ya) and (xb, yb) in 8.8
// canvas pixels; points holds x0 y0 .. x3 y3 as glyph units shifted left by 10.
void draw_bezier(const std::int32_t* points, std::int32_t t0, std::int32_t t1, std::int32_t xa, std::int32_t xb,
                 std::int32_t ya, std::int32_t yb);
