// voxel_shapes_test.cpp -- the sphere set-up and the box and pyramid fills, on small grids and past their edges.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "intro/voxel_shapes.h"
#include "tests/intro/surface_walker/face_fixtures.h"

namespace {

// Solid cells of the shape per z layer, for z in z0..z1.
std::vector<int> layer_counts(const voxel_shape& shape)
{
    std::vector<int> counts;
    for (int z = shape.z0; z < shape.z1; ++z) {
        int n = 0;
        for (int y = shape.y0; y < shape.y1; ++y)
            for (int x = shape.x0; x < shape.x1; ++x) n += is_solid(&shape, x, y, z);
        counts.push_back(n);
    }
    return counts;
}

std::unique_ptr<voxel_shape> empty_grid(const std::int32_t (&box)[6])
{
    auto shape = std::make_unique<voxel_shape>();
    init_grid_shape(shape.get(), box);
    std::memset(shape->cells, 0, sizeof shape->cells);
    shape->face_count = 12345; // right after the cells: a fill that overran would change it
    return shape;
}

TEST(ShapeBuilders, PyramidLayersAreGrowingDiamonds)
{
    const std::int32_t box[6] = {-4, 5, -4, 5, 0, 4};
    auto up = empty_grid(box);
    fill_shape_pyramid(up.get(), 0, 0, 0, 3, 0, 1);
    EXPECT_EQ(layer_counts(*up), (std::vector<int>{1, 5, 13, 0}));
    EXPECT_EQ(is_solid(up.get(), 2, 0, 2), 1);
    EXPECT_EQ(is_solid(up.get(), 2, 1, 2), 0);

    auto down = empty_grid(box);
    fill_shape_pyramid(down.get(), 0, 0, 1, 3, 7, 1); // any non-zero flip puts the apex on top
    EXPECT_EQ(layer_counts(*down), (std::vector<int>{0, 13, 5, 1}));
    fill_shape_pyramid(down.get(), 0, 0, 2, 2, 1, 0); // value 0 clears: the two top layers go
    EXPECT_EQ(layer_counts(*down), (std::vector<int>{0, 13, 0, 0}));
    EXPECT_EQ(down->face_count, 12345);
}

TEST(ShapeBuilders, FillsSkipCellsOutsideTheBoxAndPastTheCapacity)
{
    const std::int32_t box[6] = {0, 4, 0, 3, 0, 2}; // 24 cells
    auto shape = empty_grid(box);
    const int partly_outside[6] = {-5, 2, 1, 9, -1, 1};
    fill_shape_box(shape.get(), partly_outside, 9);
    EXPECT_EQ(layer_counts(*shape), (std::vector<int>{4, 0}));
    EXPECT_EQ(shape->cells[cell_index(shape.get(), 1, 2, 0)], 1) << "non-zero values store 1";

    // A box far beyond the cells: only the reachable cells are visited, so this returns at once.
    const int everything[6] = {INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX};
    fill_shape_box(shape.get(), everything, 1);
    EXPECT_EQ(layer_counts(*shape), (std::vector<int>{12, 12}));
    fill_shape_pyramid(shape.get(), 1, 1, 0, INT_MAX, 0, 0);
    EXPECT_EQ(layer_counts(*shape), (std::vector<int>{11, 7}));
    fill_shape_pyramid(shape.get(), INT_MAX, INT_MIN, INT_MAX, INT_MAX, 1, 1); // wraps nowhere
    EXPECT_EQ(layer_counts(*shape), (std::vector<int>{11, 7}));
    EXPECT_EQ(shape->face_count, 12345);

    // A box with more cells than the array holds: every cell of the array, and nothing after it.
    const std::int32_t wide[6] = {0, 30, 0, 30, 0, 30};
    auto large = empty_grid(wide);
    fill_shape_box(large.get(), everything, 1);
    fill_shape_pyramid(large.get(), 15, 15, 0, 40, 0, 1);
    int set = 0;
    for (const std::uint8_t c : large->cells) set += c;
    EXPECT_EQ(set, voxel_cell_capacity);
    EXPECT_EQ(large->face_count, 12345);

    const std::int32_t inverted[6] = {3, 0, 0, 3, 0, 2}; // x1 < x0: no cells at all
    auto none = empty_grid(inverted);
    fill_shape_box(none.get(), everything, 1);
    fill_shape_pyramid(none.get(), 1, 1, 0, 3, 0, 1);
    for (const std::uint8_t c : none->cells) ASSERT_EQ(c, 0);
}

TEST(ShapeBuilders, SphereRadiusSquaresWithoutOverflow)
{
    struct row {
        int radius, held, square;
    };
    const row rows[] = {
        {3, 3, 9}, {-3, -3, 9}, {0, 0, 0}, {46340, 46340, 2147395600}, {46341, 46340, 2147395600},
        {INT_MAX, 46340, 2147395600}, {INT_MIN, -46340, 2147395600},
    };
    for (const row& r : rows) {
        voxel_shape shape{};
        init_sphere_shape(&shape, 1, -2, 3, r.radius, 1);
        EXPECT_EQ(shape.radius, r.held) << r.radius;
        EXPECT_EQ(shape.radius_sq, r.square) << r.radius;
        EXPECT_EQ(shape.type, 1);
        EXPECT_EQ(shape.invert, 1);
        EXPECT_EQ(shape.centre_x, 1);
        EXPECT_EQ(shape.centre_y, -2);
        EXPECT_EQ(shape.centre_z, 3);
    }
    face_set ball;
    init_sphere_shape(ball.shape.get(), 0, 0, 0, 1, 0);
    ball.extract();
    EXPECT_EQ(ball.count(), 6) << "radius 1 is the one cell at the centre";
}

} // namespace
