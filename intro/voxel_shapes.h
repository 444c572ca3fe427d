// voxel_shapes.h -- shape builders beside the grid of voxel_mesh.h: a sphere set-up, and box and pyramid fills.
#pragma once

#include "intro/voxel_mesh.h"

// A sphere (type 1) at cx, cy, cz with the given radius and invert. A radius whose square does not fit 32 bits
// is held at the largest that does (46,340, keeping its sign), so radius_sq is always radius squared.
void init_sphere_shape(voxel_shape* shape, int cx, int cy, int cz, int radius, int invert);
// Sets the cells of the half-open box x0, x1, y0, y1, z0, z1 to 1 (value non-zero) or 0; cells outside the
// shape's box or past the cells' capacity are skipped.
void fill_shape_box(voxel_shape* shape, const int box[6], int value);
// Sets a stepped pyramid of n diamond layers |j| + |k| <= i at (x + k, y + j, z + i), or z + n - 1 - i when flip
// is non-zero, to 1 (value non-zero) or 0; cells outside the shape's box or past the capacity are skipped.
void fill_shape_pyramid(voxel_shape* shape, int x, int y, int z, int n, int flip, int value);
