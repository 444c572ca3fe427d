// d3d11_draw_plan.h -- the samples of a textured triangle, kept so that drawing it again skips the rasteriser.
#pragma once

#include "platform/framework/d3d11_shading.h"

#include <array>
#include <cstdint>
#include <vector>

// Everything a triangle's coverage and texture coordinates depend on, byte for byte: its vertices, the
// viewport, the target's and the texture's sizes, the address modes and depth clipping.
constexpr std::size_t plan_key_size = 3 * 48 + 4 * 4 + 2 * 4 + 2 * 4 + 2 * 4 + 1;
using plan_key = std::array<std::uint8_t, plan_key_size>;

// One row of covered pixels and the texels it samples.
struct plan_row {
    std::int32_t y;               // target row
    std::int32_t x_begin, x_end;  // covered target columns
    axis_sample texels;           // texture rows and weight
};

// What the general rasteriser found when it last drew the triangle of the key: the covered pixels row by row,
// each with one colour and texture samples that depend on the column alone (texels) and the row alone.
// Anything else is not separable, and such a triangle is drawn by the general rasteriser every time.
struct sampling_plan {
    plan_key key{};
    bool separable = true;
    colour4 colour{};                  // the interpolated vertex colour of every covered pixel
    std::int32_t first_column = 0;     // target column of columns[0]
    std::vector<axis_sample> columns;  // texture columns and weight per target column (weight -1: not covered)
    std::vector<plan_row> rows;        // top to bottom
};
