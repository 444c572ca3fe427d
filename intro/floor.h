// floor.h -- the fogged perspective floor over a plasma texture that repaints the whole screen each frame.
#pragma once

#include <cstdint>

#include "intro/scene_actions.h"  // make_floor_texture (1 ms) and start_floor (90 ms)

constexpr int floor_texture_size = 64;      // texels per side of one floor texture
constexpr int floor_texture_bytes = 4096;   // one texture, in vertical strips of four rows
constexpr int floor_texture_count = 16;     // texture 0 plain, texture j fogged by blend level j - 1
constexpr int floor_fog_limit = 63000;      // a row whose depth step reaches this is all fog colour
constexpr std::int32_t floor_target_z = 140000;  // the camera looks at (0, 0, floor_target_z)

// While make_floor_texture runs: the 256 x 256 plasma map; afterwards the 16 floor textures, where
// texel (column c, row r) of texture t lies at byte t * 4096 + (r >> 2) * 256 + c * 4 + (r & 3).
extern std::uint8_t floor_textures[floor_texture_count * floor_texture_bytes];

// Byte offset of texel (column, row), both 0..63, inside one floor texture.
constexpr int floor_texel_offset(int column, int row)
{
    return (row >> 2) * 256 + column * 4 + (row & 3);
}

void draw_floor();  // frame callback: writes all 76,800 pixels of target_screen as seen from camera_pos
// Writes the 320 pixels of one screen row from one floor texture, starting at the 16.16 texel coordinates
// (u, v) and stepping by (du, dv) per pixel; coordinates wrap modulo 64 texels, negative ones included.
void draw_floor_row(std::uint8_t* row, const std::uint8_t* texture, std::uint32_t u, std::uint32_t v,
                    std::uint32_t du, std::uint32_t dv);
