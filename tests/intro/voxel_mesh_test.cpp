// voxel_mesh_test.cpp -- cell indexing and solidity, boundary-face order, and the shared-corner face mesh.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "intro/fixed_point.h"
#include "intro/runtime.h"
#include "intro/voxel_mesh.h"

namespace {

constexpr std::int32_t cell_units = 1 << 22; // one cell edge in 24.8 mesh coordinates

// A grid shape over the box with the listed cells set; voxel_shape is large, so it lives on the heap.
std::unique_ptr<voxel_shape> grid_shape(const std::int32_t (&box)[6], int radius,
                                        const std::vector<std::array<int, 3>>& solid)
{
    auto shape = std::make_unique<voxel_shape>();
    init_grid_shape(shape.get(), box);
    shape->radius = radius;
    for (const auto& c : solid) {
        const int i = cell_index(shape.get(), c[0], c[1], c[2]);
        if (i >= 0) shape->cells[i] = 1;
    }
    return shape;
}

struct face_key {
    int axis, side, plane, u, v;
    bool operator==(const face_key&) const = default;
};

face_key key(const voxel_face& f)
{
    return {f.axis, f.side, f.plane, f.u, f.v};
}

class VoxelMesh : public testing::Test {
protected:
    void SetUp() override { arena_top = arena; }
    void TearDown() override { arena_top = arena; }
};

TEST_F(VoxelMesh, CellIndexRunsXFastestAndRejectsOutsideTheBox)
{
    const std::int32_t box[6] = {-2, 3, 1, 4, 0, 2}; // 5 x 3 x 2 cells
    auto shape = grid_shape(box, 4, {});
    struct row {
        int x, y, z, index;
    };
    const row rows[] = {
        {-2, 1, 0, 0},  {-1, 1, 0, 1}, {-2, 2, 0, 5},  {-2, 1, 1, 15}, {2, 3, 1, 29}, // corners and steps
        {-3, 1, 0, -1}, {3, 1, 0, -1}, {-2, 0, 0, -1}, {-2, 4, 0, -1}, {-2, 1, -1, -1}, {-2, 1, 2, -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(cell_index(shape.get(), r.x, r.y, r.z), r.index) << r.x << "," << r.y << "," << r.z;
}

TEST_F(VoxelMesh, CellsPastTheArrayCountAsOutsideABoxTooLarge)
{
    const std::int32_t box[6] = {0, 30, 0, 30, 0, 30}; // 27,000 cells, more than the 10,648 the array holds
    auto shape = grid_shape(box, 4, {});
    EXPECT_EQ(cell_index(shape.get(), 29, 23, 11), 10619); // 11 x 900 + 23 x 30 + 29
    EXPECT_EQ(cell_index(shape.get(), 27, 24, 11), voxel_cell_capacity - 1);
    EXPECT_EQ(cell_index(shape.get(), 28, 24, 11), -1);
    EXPECT_EQ(cell_index(shape.get(), 29, 29, 29), -1);
    EXPECT_EQ(is_solid(shape.get(), 29, 29, 29), 0);

    // The widest box there is: index arithmetic that would overflow even 64 bits counts as outside too.
    const std::int32_t widest[6] = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    auto huge = grid_shape(widest, 4, {});
    EXPECT_EQ(cell_index(huge.get(), INT32_MIN + 5, INT32_MIN, INT32_MIN), 5);
    EXPECT_EQ(cell_index(huge.get(), INT32_MIN, INT32_MIN + 1, INT32_MIN), -1);
    EXPECT_EQ(cell_index(huge.get(), INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 1), -1);
    EXPECT_EQ(is_solid(huge.get(), 0, 0, 0), 0);
}

TEST_F(VoxelMesh, SolidityOfGridsAndSpheres)
{
    const std::int32_t box[6] = {0, 2, 0, 2, 0, 2};
    auto grid = grid_shape(box, 2, {{1, 1, 1}});
    auto sphere = std::make_unique<voxel_shape>();
    sphere->type = 1;
    sphere->radius = 1;
    sphere->radius_sq = 1;

    struct row {
        voxel_shape* shape;
        int invert, x, y, z, solid;
    };
    const row rows[] = {
        {grid.get(), 0, 1, 1, 1, 1},   {grid.get(), 0, 0, 1, 1, 0},    {grid.get(), 0, 5, 5, 5, 0},
        {grid.get(), 1, 1, 1, 1, 0},   {grid.get(), 1, 0, 1, 1, 1},    {grid.get(), 1, 5, 5, 5, 1}, // inside out
        {sphere.get(), 0, 0, 0, 0, 1}, {sphere.get(), 0, 1, 0, 0, 0},                               // d < 1 only
        {sphere.get(), 1, 0, 0, 0, 0}, {sphere.get(), 1, 0, -1, 0, 0}, {sphere.get(), 1, 1, 1, 0, 1},
    };
    for (const row& r : rows) {
        r.shape->invert = r.invert;
        EXPECT_EQ(is_solid(r.shape, r.x, r.y, r.z), r.solid)
            << "type " << r.shape->type << " invert " << r.invert << " at " << r.x << "," << r.y << "," << r.z;
    }
}

TEST_F(VoxelMesh, OneCellGivesSixFacesInScanOrder)
{
    const std::int32_t box[6] = {-2, 3, -2, 3, -2, 3};
    auto shape = grid_shape(box, 3, {{1, -1, 0}});
    std::vector<voxel_face> faces(16);
    faces[0].material = 9;
    extract_faces(shape.get(), faces.data(), 16);
    ASSERT_EQ(shape->face_count, 6);
    const face_key expected[6] = {
        {2, 1, 0, 1, -1}, {1, 1, -1, 0, 1}, {0, 1, 1, -1, 0}, // at the cell itself: z, y, x
        {0, 0, 2, -1, 0},                                     // at (x + 1, y, z)
        {1, 0, 0, 0, 1},                                      // at (x, y + 1, z)
        {2, 0, 1, 1, -1},                                     // at (x, y, z + 1)
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(key(faces[i]), expected[i]) << "face " << i;
        EXPECT_EQ(faces[i].done, 0);
        EXPECT_EQ(faces[i].occupied, 0);
    }
    EXPECT_EQ(faces[0].material, 9) << "the material is left to the caller";

    // The same hole in an inside-out grid is surrounded by the same faces, looking the other way.
    auto hollow = grid_shape(box, 2, {{1, -1, 0}});
    hollow->invert = 1;
    extract_faces(hollow.get(), faces.data(), 16);
    ASSERT_EQ(hollow->face_count, 6);
    for (int i = 0; i < 6; ++i) {
        face_key flipped = expected[i];
        flipped.side = 1 - flipped.side;
        EXPECT_EQ(key(faces[i]), flipped) << "face " << i;
    }
}

TEST_F(VoxelMesh, ScanStopsAtRadiusAndAtTheCallersCapacity)
{
    const std::int32_t box[6] = {-3, 3, -3, 3, -3, 3};
    auto edge = grid_shape(box, 2, {{2, 0, 0}}); // on the scan's + boundary: no face on its + x side
    std::vector<voxel_face> faces(8);
    extract_faces(edge.get(), faces.data(), 8);
    ASSERT_EQ(edge->face_count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(faces[i].axis == 0 && faces[i].side == 0) << "face " << i;

    auto pair = grid_shape(box, 3, {{0, 0, 0}, {1, 0, 0}}); // 10 faces, room for 4
    std::vector<voxel_face> room(5);
    room[4].axis = 77;
    extract_faces(pair.get(), room.data(), 4);
    EXPECT_EQ(pair->face_count, 4);
    EXPECT_EQ(room[4].axis, 77);

    pair->radius = INT32_MIN; // a negative radius scans nothing
    extract_faces(pair.get(), room.data(), 4);
    EXPECT_EQ(pair->face_count, 0);
}

// The right-hand normal (b - a) x (c - a) of each triangle, in cells, dotted with the way to the solid cell.
std::int64_t into_solid(const mesh_object& mesh, int face, const std::array<int, 3>& cell)
{
    const mesh_face& f = mesh.faces[face];
    const mesh_vertex& a = mesh.vertices[f.ia];
    const mesh_vertex& b = mesh.vertices[f.ib];
    const mesh_vertex& c = mesh.vertices[f.ic];
    const std::int64_t e1[3] = {(b.x - a.x) / cell_units, (b.y - a.y) / cell_units, (b.z - a.z) / cell_units};
    const std::int64_t e2[3] = {(c.x - a.x) / cell_units, (c.y - a.y) / cell_units, (c.z - a.z) / cell_units};
    const std::int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
    // Twice the cell centre minus twice the triangle's first corner: points from the face into the cell.
    const std::int64_t to_cell[3] = {2 * cell[0] + 1 - 2 * (a.x / cell_units), 2 * cell[1] + 1 - 2 * (a.y / cell_units),
                                     2 * cell[2] + 1 - 2 * (a.z / cell_units)};
    return n[0] * to_cell[0] + n[1] * to_cell[1] + n[2] * to_cell[2];
}

TEST_F(VoxelMesh, CubeMeshSharesCornersAndWindsTowardTheSolid)
{
    const std::int32_t box[6] = {-2, 3, -2, 3, -2, 3};
    const std::array<int, 3> cell = {1, -1, 0};
    auto shape = grid_shape(box, 3, {cell});
    std::vector<voxel_face> faces(6);
    extract_faces(shape.get(), faces.data(), 6);

    mesh_object mesh{};
    mesh.matrix.m[5] = 1234;
    mesh.extra = 77;
    mesh.position[1] = 5;
    mesh.material = 4;
    build_face_mesh(faces.data(), &mesh, 6);
    EXPECT_EQ(mesh.vertex_count, 8);
    EXPECT_EQ(mesh.face_count, 12);
    EXPECT_EQ(mesh.enabled, 1);
    EXPECT_EQ(mesh.position[1], 0);
    EXPECT_EQ(mesh.material, 0);
    EXPECT_EQ(mesh.matrix.m[5], 1234) << "the matrix is left as it was";
    EXPECT_EQ(mesh.extra, 77) << "extra is left as it was";
    for (const voxel_face& f : faces) EXPECT_EQ(f.done, 1);

    // Face 0 is the -z face at the cell's corner (1, -1, 0): corners 0..3 of a side-1 face.
    const mesh_vertex c0 = mesh.vertices[mesh.faces[0].ia];
    EXPECT_EQ(c0.x, 1 * cell_units);
    EXPECT_EQ(c0.y, -1 * cell_units);
    EXPECT_EQ(c0.z, 0);
    EXPECT_EQ(c0.attr, 0u);
    EXPECT_EQ(mesh.faces[0].ia, mesh.faces[1].ia);
    EXPECT_EQ(mesh.faces[0].ic, mesh.faces[1].ib);
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(mesh.faces[f].w, 3) << "placeholder until face_normals";
        EXPECT_GT(into_solid(mesh, f, cell), 0) << "triangle " << f;
        EXPECT_LT(mesh.faces[f].ia, 8);
        EXPECT_LT(mesh.faces[f].ib, 8);
        EXPECT_LT(mesh.faces[f].ic, 8);
    }

    // face_normals then gives both triangles of a face its packed normal, pointing into the cell:
    // +z, +y, +x for the faces on the cell's - sides, then -x, -y, -z.
    face_normals(mesh.faces, mesh.vertices, mesh.face_count);
    const std::uint16_t normals[6] = {0x000F, 0x01E0, 0x3C00, 0x4000, 0x0200, 0x0010};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh.faces[2 * i].w, normals[i]) << "face " << i;
        EXPECT_EQ(mesh.faces[2 * i + 1].w, normals[i]) << "face " << i;
    }
}

TEST_F(VoxelMesh, NeighbourCellsShareTheirCommonCorners)
{
    const std::int32_t box[6] = {-2, 3, -2, 3, -2, 3};
    auto shape = grid_shape(box, 3, {{0, 0, 0}, {1, 0, 0}});
    std::vector<voxel_face> faces(12);
    extract_faces(shape.get(), faces.data(), 12);
    ASSERT_EQ(shape->face_count, 10);
    mesh_object mesh{};
    build_face_mesh(faces.data(), &mesh, 10);
    EXPECT_EQ(mesh.vertex_count, 12);
    EXPECT_EQ(mesh.face_count, 20);
}

TEST_F(VoxelMesh, NoFacesGiveAnEmptyMesh)
{
    mesh_object mesh{};
    build_face_mesh(nullptr, &mesh, 0);
    EXPECT_EQ(mesh.vertex_count, 0);
    EXPECT_EQ(mesh.face_count, 0);
    EXPECT_EQ(mesh.enabled, 1);
}

TEST_F(VoxelMesh, FacesAtTheEdgeOfTheCoordinateRangeWrapTheirCorners)
{
    std::vector<voxel_face> faces(2);
    faces[0].axis = 2;
    faces[0].side = 1;
    faces[0].plane = faces[0].u = faces[0].v = INT32_MAX;
    faces[1] = faces[0];
    faces[1].side = 0;
    faces[1].axis = 7; // not an axis: still turned into some x, y, z order
    mesh_object mesh{};
    build_face_mesh(faces.data(), &mesh, 2);
    EXPECT_EQ(mesh.face_count, 4);
    EXPECT_EQ(mesh.vertex_count, 6); // two corners shared between the faces
    // INT32_MAX scales to -1 cell and INT32_MAX + 1 wraps to INT32_MIN, which scales to 0.
    for (int i = 0; i < mesh.vertex_count; ++i)
        for (const std::int32_t c : {mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z})
            EXPECT_TRUE(c == 0 || c == -cell_units) << "vertex " << i << ": " << c;
}

TEST_F(VoxelMesh, ExhaustedArenaGivesAnEmptyMeshInsteadOfOverrunning)
{
    const std::int32_t box[6] = {-2, 3, -2, 3, -2, 3};
    auto shape = grid_shape(box, 3, {{0, 0, 0}});
    std::vector<voxel_face> faces(6);
    extract_faces(shape.get(), faces.data(), 6);
    arena_top = arena + arena_size - vertex_pool_bytes - poly_list_reserve - 100; // less than the 480 bytes needed
    mesh_object mesh{};
    build_face_mesh(faces.data(), &mesh, 6);
    EXPECT_EQ(mesh.vertex_count, 0);
    EXPECT_EQ(mesh.face_count, 0);
}

TEST_F(VoxelMesh, FaceMaterialsPointAtEachFacesMaterial)
{
    std::vector<voxel_face> faces(3);
    mesh_object mesh{};
    std::int32_t* table[3] = {};
    bind_face_materials(faces.data(), &mesh, table, 3);
    EXPECT_EQ(mesh.face_materials, table);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table[i], &faces[i].material);
    faces[2].material = 6;                     // later changes show through the table without a rebuild
    EXPECT_EQ(*mesh.face_materials[5 / 2], 6); // mesh face 5 is the second triangle of face 2
}

} // namespace
