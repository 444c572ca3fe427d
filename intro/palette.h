// palette.h -- the master palette, its luma index, the shade and blend tables and the frame palette writers.
#pragma once

#include <cstdint>

#include "intro/intro.h"

// Fixed indices: 0 is white, 1..12 the base colours, 13 black (fog and horizon), 14..75 greys 250..4,
// 76 + 15(k-1) .. 90 + 15(k-1) the 15 darker shades of base colour k.
constexpr int palette_white = 0;
constexpr int palette_black = 13;

extern rgb_palette master_palette;  // 256 distinct colours, built once by build_palette
extern std::int32_t palette_fill;    // bytes of master_palette filled during the build (0..768)
extern const std::uint32_t base_colours[14];  // 0x00BBGGRR words, ended by the zero word (black)
extern const std::int32_t luma_weights[3];    // 76 red, 149 green, 29 blue (sum 254)

// The brightness index that confines nearest_colour's search.
struct luma_index_table {
    std::uint8_t luma[256];       // by palette index: (76 r + 149 g + 29 b) >> 8, 0..253
    std::uint8_t by_luma[256];    // palette indices by ascending luma, ties by ascending index
    std::uint8_t window_lo[256];  // by luma: first by_luma position to search
    std::uint8_t window_hi[256];  // by luma: last by_luma position to search (inclusive)
};
extern luma_index_table luma_index;

constexpr int shade_levels = 64;    // intensities per material (0 dark .. 63 full)
constexpr int shade_materials = 16;
extern std::uint8_t shade_table[shade_materials * shade_levels];  // [material * 64 + level] = palette index
constexpr int blend_levels = 16;
extern std::uint8_t blend_table[blend_levels * 65536];  // [level * 65536 + new * 256 + old] = palette index

extern const std::uint8_t beat_sequence[8];       // beat_patterns row for each bar of the 8-bar cycle
extern const std::uint8_t beat_patterns[3][16];   // per 180 ms step: 0 plain, 1 from white, 2 from black

void build_palette();      // fills master_palette and luma_index
void build_shade_table();  // needs build_palette
void build_blend_table();  // needs build_palette
int nearest_colour(const std::uint8_t* rgb);  // palette index nearest to red, green, blue at rgb

void append_base_colours(const std::uint32_t* list);  // appends a zero-terminated list, black included
int find_colour(const std::uint8_t* rgb);            // byte offset of an equal colour already present, or -1
int append_gradient(int base, int count, int steps); // appends darker steps of the colour at byte offset base

void copy_palette(rgb_palette* dst);                 // dst = master_palette
void darken_palette(rgb_palette* dst, std::uint8_t k);  // black at k = 0 .. plain at 255
void whiten_palette(rgb_palette* dst, std::uint8_t k);  // white at k = 0 .. plain at 255
void beat_palette(rgb_palette* dst);                 // the beat flash for show_time (plain before time 0)
