// voxel_shapes.cpp -- the sphere set-up and the box and pyramid fills of a voxel shape.
#include "intro/voxel_shapes.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int max_square_radius = 46340; // the largest radius whose square fits a signed 32-bit word

struct cell_range {
    std::int64_t lo[3], hi[3]; // half-open x, y, z ranges
};

// The cells of [lo, hi) that the shape can hold: inside its box, and no further along each axis than the
// cells' capacity reaches (cell_index gives -1 there). Fills loop over this range only, so a huge request
// takes no longer than the cells it can reach.
cell_range reachable_cells(const voxel_shape* shape, const std::int64_t lo[3], const std::int64_t hi[3])
{
    constexpr std::int64_t cap = voxel_cell_capacity;
    const std::int64_t box_lo[3] = {shape->x0, shape->y0, shape->z0};
    const std::int64_t w = std::int64_t{shape->x1} - shape->x0;
    const std::int64_t h = std::int64_t{shape->y1} - shape->y0;
    const std::int64_t d = std::int64_t{shape->z1} - shape->z0;
    cell_range r{};
    if (w <= 0 || h <= 0 || d <= 0) return r; // an empty box holds nothing
    const std::int64_t layer = w >= cap || h >= cap ? cap : w * h;
    const std::int64_t reach[3] = {std::min(w, cap), std::min(h, (cap + w - 1) / w),
                                   std::min(d, (cap + layer - 1) / layer)};
    for (int k = 0; k < 3; ++k) {
        r.lo[k] = std::max(lo[k], box_lo[k]);
        r.hi[k] = std::min(hi[k], box_lo[k] + reach[k]);
    }
    return r;
}

void set_cell(voxel_shape* shape, std::int64_t x, std::int64_t y, std::int64_t z, std::uint8_t value)
{
    const int i = cell_index(shape, static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
    if (i >= 0) shape->cells[i] = value;
}

std::uint8_t cell_value(int value)
{
    return value != 0 ? 1 : 0;
}

} // namespace

void init_sphere_shape(voxel_shape* shape, int cx, int cy, int cz, int radius, int invert)
{
    const int held = std::clamp(radius, -max_square_radius, max_square_radius);
    shape->centre_x = cx;
    shape->centre_y = cy;
    shape->centre_z = cz;
    shape->radius = held;
    shape->radius_sq = held * held;
    shape->invert = invert;
    shape->type = 1;
}

void fill_shape_box(voxel_shape* shape, const int box[6], int value)
{
    const std::int64_t lo[3] = {box[0], box[2], box[4]};
    const std::int64_t hi[3] = {box[1], box[3], box[5]};
    const cell_range r = reachable_cells(shape, lo, hi);
    for (std::int64_t z = r.lo[2]; z < r.hi[2]; ++z)
        for (std::int64_t y = r.lo[1]; y < r.hi[1]; ++y)
            for (std::int64_t x = r.lo[0]; x < r.hi[0]; ++x) set_cell(shape, x, y, z, cell_value(value));
}

void fill_shape_pyramid(voxel_shape* shape, int x, int y, int z, int n, int flip, int value)
{
    // Layer i sits at height h = i (or n - 1 - i); only heights, rows and columns the shape can hold are visited.
    const std::int64_t lo[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    const std::int64_t hi[3] = {std::int64_t{INT32_MAX} + 1, std::int64_t{INT32_MAX} + 1, std::int64_t{INT32_MAX} + 1};
    const cell_range r = reachable_cells(shape, lo, hi);
    const std::int64_t last = std::int64_t{n} - 1;
    std::int64_t first_layer = flip != 0 ? z + last - (r.hi[2] - 1) : r.lo[2] - z;
    std::int64_t last_layer = flip != 0 ? z + last - r.lo[2] : r.hi[2] - 1 - z;
    first_layer = std::max<std::int64_t>(first_layer, 0);
    last_layer = std::min(last_layer, last);
    for (std::int64_t i = first_layer; i <= last_layer; ++i) {
        const std::int64_t h = flip != 0 ? last - i : i;
        for (std::int64_t j = std::max(-i, r.lo[1] - y); j <= std::min(i, r.hi[1] - 1 - y); ++j) {
            const std::int64_t width = i - (j < 0 ? -j : j);
            for (std::int64_t k = std::max(-width, r.lo[0] - x); k <= std::min(width, r.hi[0] - 1 - x); ++k)
                set_cell(shape, x + k, y + j, z + h, cell_value(value));
        }
    }
}
