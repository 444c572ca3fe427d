// object_pipeline_test.cpp -- projection, culling, winding, headlight, fog and the draw-list bounds of emit_object.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "intro/object_pipeline.h"
#include "intro/palette.h"
#include "intro/runtime.h"

namespace {

// A point on the screen with the depth its vertex should project at.
struct screen_point {
    std::int32_t x, y; // centred column and row
};

constexpr std::int32_t unit_depth = 0x10000; // view depth of a vertex at z = 0 under an identity matrix

// A mesh vertex that the identity matrix (translation 0) projects exactly onto the point: column = x / 65536.
mesh_vertex at_screen(screen_point p, std::int32_t z = 0)
{
    return mesh_vertex{p.x * 65536, p.y * 65536, z, 0};
}

fx_matrix identity()
{
    return fx_matrix{{fx_one, 0, 0, 0, 0, fx_one, 0, 0, 0, 0, fx_one, 0}};
}

// Owns the arrays behind a mesh_object made by hand.
struct test_object {
    std::vector<mesh_vertex> vertices;
    std::vector<mesh_face> faces;
    mesh_object object{};

    test_object(std::vector<mesh_vertex> v, std::vector<mesh_face> f) : vertices(std::move(v)), faces(std::move(f))
    {
        object.vertex_count = static_cast<std::int32_t>(vertices.size());
        object.face_count = static_cast<std::int32_t>(faces.size());
        object.vertices = vertices.data();
        object.faces = faces.data();
        object.matrix = identity();
        object.enabled = 1;
    }
};

// A triangle from three screen points, with a face word.
test_object triangle(screen_point a, screen_point b, screen_point c, std::uint16_t word = 0x000F)
{
    return test_object({at_screen(a), at_screen(b), at_screen(c)}, {mesh_face{0, 1, 2, word}});
}

class ObjectPipeline : public testing::Test {
protected:
    void SetUp() override
    {
        std::copy(std::begin(shade_table), std::end(shade_table), saved_shades.begin());
        // Entry i holds i & 255: material 0 reads back its intensity, material 15 reads 192 + intensity.
        for (int i = 0; i < shade_materials * shade_levels; ++i) shade_table[i] = static_cast<std::uint8_t>(i);
        arena_top = arena;
        reset_draw_list();
    }
    void TearDown() override
    {
        std::copy(saved_shades.begin(), saved_shades.end(), std::begin(shade_table));
        reset_draw_list();
    }

    static int emitted_polys() { return static_cast<int>(poly_list_write - poly_list); }
    static int pooled_vertices() { return static_cast<int>(vertex_pool_write - vertex_pool); }

    std::array<std::uint8_t, shade_materials * shade_levels> saved_shades{};
};

TEST_F(ObjectPipeline, DisabledObjectLeavesBothWritePositions)
{
    test_object t = triangle({0, 0}, {10, 0}, {0, 10});
    t.object.enabled = 0;
    emit_object(&t.object, 0);
    EXPECT_EQ(pooled_vertices(), 0);
    EXPECT_EQ(emitted_polys(), 0);
}

TEST_F(ObjectPipeline, TransformProjectsWithFocalLength256AndRaisesDepthToOne)
{
    fx_matrix m = identity();
    const std::vector<mesh_vertex> v = {
        {100 << 8, -50 << 8, 0, 0x1234}, // integer (100, -50) at depth 65536: 100*256/65536 truncates to 0
        {1000 << 16, -3 << 16, 0, 0},    // integer (256000, -768) at depth 65536: (1000, -3)
    };
    std::vector<proj_vertex> out(3);
    EXPECT_EQ(transform_vertices(v.data(), &m, 2, 0x40000000u, out.data()), out.data() + 2);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[0].z, unit_depth | 0x40000000);
    EXPECT_EQ(out[0].attr, 0x1234u);
    EXPECT_EQ(out[1].x, 1000);
    EXPECT_EQ(out[1].y, -3);

    m.m[11] = -unit_depth; // depth sum 0: the vertex is not clipped, its depth becomes 1
    transform_vertices(v.data(), &m, 1, 0, out.data());
    EXPECT_EQ(out[0].z, 1);
    EXPECT_EQ(out[0].x, 100 * 256);
    EXPECT_EQ(out[0].y, -50 * 256);
}

TEST_F(ObjectPipeline, RowSumsAndTheShiftWrapAt32Bits)
{
    fx_matrix m = identity();
    m.m[3] = 0x7FFFFFFF; // the translation alone is at the top of the range: adding x wraps
    const mesh_vertex v = {1 << 8, 0, 0, 0};
    proj_vertex out{};
    transform_vertices(&v, &m, 1, 0, &out);
    // (0x7FFFFFFF + 1) wraps to 0x80000000; shifted by 8 it wraps to 0.
    EXPECT_EQ(out.x, 0);
}

TEST_F(ObjectPipeline, ScreenBoxRejectsOnlyFacesWhollyOffOneSide)
{
    struct row {
        screen_point a, b, c;
        bool kept;
    };
    const row rows[] = {
        {{-200, 0}, {-170, 0}, {-161, 10}, false}, // every column below -160
        {{-200, 0}, {-170, 0}, {-160, 10}, true},  // one column on the screen
        {{160, 0}, {200, 0}, {160, 10}, false},    // every column 160 or more
        {{150, 0}, {200, 0}, {160, 10}, true},
        {{0, -200}, {10, -200}, {0, -121}, false}, // every row above the screen
        {{0, -200}, {10, -200}, {0, -120}, true},
        {{0, 120}, {10, 120}, {0, 130}, false}, // every row 120 or more
        {{0, 119}, {10, 120}, {0, 130}, true},
    };
    for (const row& r : rows) {
        reset_draw_list();
        test_object t = triangle(r.a, r.b, r.c);
        emit_object(&t.object, 0);
        EXPECT_EQ(emitted_polys(), r.kept ? 1 : 0) << "a.x " << r.a.x << " c.x " << r.c.x << " c.y " << r.c.y;
        EXPECT_EQ(pooled_vertices(), 3) << "the vertices are projected whatever the faces do";
    }
}

TEST_F(ObjectPipeline, OnlyClockwiseFacesAreKeptWithTheirTopVertexFirst)
{
    // P, Q, R run clockwise with P on top; each rotation of the face's corners must come out as P, Q, R.
    const screen_point p{0, 0}, q{10, 5}, r{0, 10};
    struct row {
        std::uint16_t ia, ib, ic;
    };
    const row rotations[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const row& rot : rotations) {
        reset_draw_list();
        test_object t({at_screen(p), at_screen(q), at_screen(r)}, {mesh_face{rot.ia, rot.ib, rot.ic, 0x000F}});
        emit_object(&t.object, 0);
        ASSERT_EQ(emitted_polys(), 1);
        EXPECT_EQ(poly_list[0].i0, 0);
        EXPECT_EQ(poly_list[0].i1, 1);
        EXPECT_EQ(poly_list[0].i2, 2);
        EXPECT_EQ(poly_list[0].depth, 3 * unit_depth);
    }

    // a = (0, 0), b = (10, 0), c = (0, 10) gives +100 and ties on the top row go to b: written b, c, a.
    reset_draw_list();
    test_object tie = triangle({0, 0}, {10, 0}, {0, 10});
    emit_object(&tie.object, 0);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].i0, 1);
    EXPECT_EQ(poly_list[0].i1, 2);
    EXPECT_EQ(poly_list[0].i2, 0);

    // The same face wound a, c, b turns away; a face with no area is dropped too.
    reset_draw_list();
    test_object away = triangle({0, 0}, {0, 10}, {10, 0});
    emit_object(&away.object, 0);
    test_object flat = triangle({0, 0}, {5, 5}, {10, 10});
    emit_object(&flat.object, 0);
    EXPECT_EQ(emitted_polys(), 0);
}

TEST_F(ObjectPipeline, AreaAndHeadlightSumsWrapAt32Bits)
{
    // Depth 1 everywhere: columns and rows are the 24.8 coordinates themselves. The area 65536 x 65536 is
    // 2^32, which wraps to 0, so the face is dropped as having no area.
    test_object wide({{0, 0, 0, 0}, {0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}}, {mesh_face{0, 1, 2, 0x000F}});
    wide.object.matrix.m[11] = 1 - unit_depth;
    emit_object(&wide.object, 0);
    EXPECT_EQ(pooled_vertices(), 3);
    EXPECT_EQ(vertex_pool[1].x, 0x10000);
    EXPECT_EQ(emitted_polys(), 0);

    // The depth row at its most negative and a normal of (-16, -16, 0): two products of 2^30 sum to 2^31,
    // which wraps negative and shades at intensity 0.
    test_object lit({{0, 0, 0, 0}, {5120, 0, 0, 0}, {0, 5120, 0, 0}}, {mesh_face{0, 1, 2, 0x4200}});
    lit.object.matrix = fx_matrix{{INT32_MAX, 0, 0, 0, 0, INT32_MAX, 0, 0, INT32_MIN, INT32_MIN, 0, 0}};
    emit_object(&lit.object, 0);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].colour, 0);
}

TEST_F(ObjectPipeline, SecondObjectIndexesPastTheFirstObjectsVertices)
{
    test_object first = triangle({0, 0}, {10, 0}, {0, 10});
    test_object second = triangle({20, 20}, {30, 20}, {20, 30});
    emit_object(&first.object, 0);
    emit_object(&second.object, 0);
    ASSERT_EQ(emitted_polys(), 2);
    EXPECT_EQ(pooled_vertices(), 6);
    EXPECT_EQ(poly_list[1].i0, 4);
    EXPECT_EQ(poly_list[1].i1, 5);
    EXPECT_EQ(poly_list[1].i2, 3);
    EXPECT_EQ(vertex_pool[3].x, 20);
}

TEST_F(ObjectPipeline, HeadlightShadesByTheDepthRow)
{
    struct row {
        std::int32_t m10;      // the depth row is (0, 0, m10)
        std::uint16_t word;    // packed normal
        std::int32_t material; // object material
        int colour;            // shade_table entry i & 255 read back
    };
    const row rows[] = {
        {fx_one, 0x000F, 0, 43},        // z field 15: 30 + 13
        {fx_one, 0x0010, 0, 0},         // z field -16: -32 + 13 clamps to 0
        {-fx_one, 0x0010, 0, 45},       // facing the eye: 32 + 13, the highest a packed normal reaches
        {fx_one, 0x3C00, 0, 13},        // normal along x, at right angles to the depth row
        {fx_one, 0x000F, 2, 128 + 43},  // material 2 reads its own row
        {fx_one, 0x000F, 99, 192 + 43}, // a material past 15 stays in the last row
        {fx_one, 0x000F, -4, 43},       // a negative material stays in the first row
        {fx_one, 0x8123, 0, 0x8123},    // bit 15: the word is the colour, whatever the shading
    };
    for (const row& r : rows) {
        reset_draw_list();
        test_object t = triangle({0, 0}, {10, 0}, {0, 10}, r.word);
        t.object.matrix.m[10] = r.m10;
        t.object.material = r.material;
        emit_object(&t.object, 0);
        ASSERT_EQ(emitted_polys(), 1);
        EXPECT_EQ(poly_list[0].colour, r.colour) << "m10 " << r.m10 << " word " << r.word << " mat " << r.material;
    }
}

TEST_F(ObjectPipeline, FaceMaterialsAreReadPerFacePair)
{
    test_object t({at_screen({0, 0}), at_screen({10, 0}), at_screen({0, 10})},
                  {mesh_face{0, 1, 2, 0x000F}, mesh_face{0, 1, 2, 0x000F}, mesh_face{0, 1, 2, 0x000F}});
    std::int32_t first_pair = 1, second_pair = 3;
    std::int32_t* table[2] = {&first_pair, &second_pair};
    t.object.face_materials = table;
    emit_object(&t.object, 0);
    ASSERT_EQ(emitted_polys(), 3);
    EXPECT_EQ(poly_list[0].colour, 64 + 43);
    EXPECT_EQ(poly_list[1].colour, 64 + 43);
    EXPECT_EQ(poly_list[2].colour, 192 + 43);
}

TEST_F(ObjectPipeline, FogCutsPastItsDepthAndDarkensByDepth)
{
    // Three vertices at depth 1,048,576 sum to exactly the fog cut.
    const std::int32_t d = 0x100000;
    auto fogged_triangle = [&](std::int32_t extra_z) {
        test_object t({{0, 0, 0, 0}, {10 * 4096 * 256, 0, 0, 0}, {0, 10 * 4096 * 256, extra_z, 0}},
                      {mesh_face{0, 1, 2, 0x0010}});
        t.object.matrix.m[10] = -fx_one; // facing the eye: intensity 45 before fog
        t.object.matrix.m[11] = d - unit_depth;
        return t;
    };
    test_object at_cut = fogged_triangle(0);
    emit_object(&at_cut.object, 1);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].depth, 3 * d);
    EXPECT_EQ(poly_list[0].colour, 0) << "at the cut the factor is 0";

    reset_draw_list();
    test_object past_cut = fogged_triangle(-1 << 8); // one unit deeper: -fx_one x -1 adds 1
    emit_object(&past_cut.object, 1);
    EXPECT_EQ(emitted_polys(), 0);
    emit_object(&past_cut.object, 0);
    EXPECT_EQ(emitted_polys(), 1) << "without fog nothing is cut";

    // Near faces: 45 x 47 >> 5 would be 66, past the material's row; it stays at 63.
    reset_draw_list();
    test_object near = fogged_triangle(0);
    near.object.matrix.m[11] = 1000 - unit_depth;
    emit_object(&near.object, 1);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].colour, 63);

    // At depth 1,048,576 a face (sum 3 x 349,525 here) keeps about its intensity: factor 32.
    reset_draw_list();
    test_object middle = fogged_triangle(0);
    middle.object.matrix.m[11] = 349525 - unit_depth;
    emit_object(&middle.object, 1);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].colour, 45 * ((0x300000 - 3 * 349525) >> 16) >> 5);

    // z flags with the top bit set make the depth sum negative: the face passes the fog cut and its
    // fogged intensity, far past 63, stays in the material's row.
    reset_draw_list();
    test_object flagged = fogged_triangle(0);
    flagged.object.z_flags = 0x80000000u;
    emit_object(&flagged.object, 1);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_LT(poly_list[0].depth, 0);
    EXPECT_EQ(poly_list[0].colour, 63);
}

TEST_F(ObjectPipeline, FullPoolOrListDropsRatherThanOverruns)
{
    test_object t = triangle({0, 0}, {10, 0}, {0, 10});
    vertex_pool_write = vertex_pool_limit - 2; // room for two vertices, the object has three
    emit_object(&t.object, 0);
    EXPECT_EQ(vertex_pool_write, vertex_pool_limit - 2);
    EXPECT_EQ(emitted_polys(), 0);

    reset_draw_list();
    poly_list_limit = poly_list_write; // no room for a record
    emit_object(&t.object, 0);
    EXPECT_EQ(pooled_vertices(), 3);
    EXPECT_EQ(emitted_polys(), 0);
}

TEST_F(ObjectPipeline, FacesIndexingPastTheVerticesAreSkipped)
{
    test_object t({at_screen({0, 0}), at_screen({10, 0}), at_screen({0, 10})},
                  {mesh_face{0, 1, 3, 0x000F}, mesh_face{0, 1, 2, 0x000F}});
    emit_object(&t.object, 0);
    ASSERT_EQ(emitted_polys(), 1);
    EXPECT_EQ(poly_list[0].i0, 1);
}

TEST_F(ObjectPipeline, ViewMatrixPlacesTheObjectBeforeTheCamera)
{
    // Eye on the -y side above the target: a point at the target projects to the screen centre, and a point
    // moved by +x in the world appears to the right of it.
    mesh_object object{};
    const std::int32_t eye[3] = {0, -250000, 200000};
    object_view_matrix(&object, eye, 0, 0, 10000);
    const std::vector<mesh_vertex> v = {{0, 0, 10000 << 8, 0}, {16384 << 8, 0, 10000 << 8, 0}};
    std::vector<proj_vertex> out(2);
    transform_vertices(v.data(), &object.matrix, 2, 0, out.data());
    EXPECT_EQ(out[0].x, 0);
    EXPECT_NEAR(out[0].y, 0, 1);
    EXPECT_GT(out[1].x, 0);
    EXPECT_EQ(out[1].y, out[0].y);

    // position moves the object: the same point placed 16384 to the right projects like the second vertex.
    object.position[0] = 16384;
    object_view_matrix(&object, eye, 0, 0, 10000);
    proj_vertex moved{};
    transform_vertices(v.data(), &object.matrix, 1, 0, &moved);
    EXPECT_NEAR(moved.x, out[1].x, 1);
    EXPECT_NEAR(moved.z, out[1].z, 1);
}

} // namespace
