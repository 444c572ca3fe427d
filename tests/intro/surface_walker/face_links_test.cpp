// face_links_test.cpp -- face links on known and random solids, and the indexed search.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "intro/surface_walker/face_links.h"
#include "tests/intro/surface_walker/face_fixtures.h"

namespace {

// A slot counts as empty only when all four fields are zero or null, so the tests on memory filled
// with a byte pattern show that every field was cleared, not just the two face pointers.
bool empty(const face_link& link)
{
    return link.edge_axis == 0 && link.bend == 0 && link.first == nullptr && link.second == nullptr;
}

// Pointers are compared in order, so the same link held by two faces must name them as first and
// second the same way in both.
bool same_link(const face_link& a, const face_link& b)
{
    return a.edge_axis == b.edge_axis && a.bend == b.bend && a.first == b.first && a.second == b.second;
}

// Linear search on the five coordinates. It returns the first match in array order, or null when
// the solid has no such face, which is how the two-cube test shows the shared wall was dropped.
voxel_face* face_at(face_set& set, int axis, int side, int plane, int u, int v)
{
    for (voxel_face& f : set.faces)
        if (f.axis == axis && f.side == side && f.plane == plane && f.u == u && f.v == v) return &f;
    return nullptr;
}

// Links counted by bend (index 1 concave, 2 flat, 3 convex) over the face's six slots.
std::array<int, 4> bends(const voxel_face& f)
{
    // Slots with no first face are skipped, and any bend outside 1..3 is tallied in index 0, so a
    // bad bend shows up as a non-zero n[0].
    std::array<int, 4> n{};
    for (const face_link& link : f.links)
        if (link.first != nullptr) ++n[link.bend >= 1 && link.bend <= 3 ? link.bend : 0];
    return n;
}

TEST(FaceLinks, OneCubeHasFourConvexLinksOnEveryFace)
{
    face_set cube = block_faces(0, 1, 0, 1, 0, 1);
    ASSERT_EQ(cube.count(), 6);
    build_face_links(cube.faces.data(), cube.count());
    EXPECT_EQ(linked_faces, cube.faces.data());
    EXPECT_EQ(linked_face_count, 6);
    for (voxel_face& f : cube.faces) {
        EXPECT_EQ(bends(f), (std::array<int, 4>{0, 0, 0, 4})) << "face axis " << f.axis << " side " << f.side;
        // The two slots on the face's own axis stay empty; only the four slots across its plane
        // are filled.
        EXPECT_TRUE(empty(*face_link_slot(&f, f.axis, 0)) && empty(*face_link_slot(&f, f.axis, 1)));
        for (int k = 1; k <= 2; ++k) {
            const int axis = (f.axis + k) % 3;
            // other_face picks whichever end of the link is not f, so these checks do not depend
            // on which face the builder stored as first.
            const voxel_face* ahead = other_face(*face_link_slot(&f, axis, 0), &f);
            const voxel_face* behind = other_face(*face_link_slot(&f, axis, 1), &f);
            // Over the edge toward +axis the surface goes on as the cube's + face on that axis, and so on.
            EXPECT_EQ(ahead->axis, axis);
            EXPECT_EQ(ahead->side, 0);
            EXPECT_EQ(behind->axis, axis);
            EXPECT_EQ(behind->side, 1);
        }
    }
}

TEST(FaceLinks, TwoCubesAlongXJoinTheirTopsFlat)
{
    face_set pair = block_faces(0, 2, 0, 1, 0, 1);
    // Two unit cubes have twelve faces; the two walls where they touch lie inside the solid, which
    // leaves ten.
    ASSERT_EQ(pair.count(), 10);
    build_face_links(pair.faces.data(), pair.count());
    EXPECT_EQ(face_at(pair, 0, 0, 1, 0, 0), nullptr) << "no face between the cubes";
    EXPECT_EQ(face_at(pair, 0, 1, 1, 0, 0), nullptr) << "no face between the cubes";
    voxel_face* left = face_at(pair, 2, 0, 1, 0, 0); // top of the cube at x = 0
    voxel_face* right = face_at(pair, 2, 0, 1, 1, 0);
    ASSERT_TRUE(left && right);
    // For a z face, u runs along x, so this is slot direction 0 on axis 0, and the edge it crosses
    // runs along y (axis 1).
    const face_link& link = *face_link_slot(left, 0, 0); // toward +x
    EXPECT_EQ(link.bend, 2);
    EXPECT_EQ(link.edge_axis, 1);
    EXPECT_EQ(other_face(link, left), right);
    // The right face holds the identical link in its -x slot (direction 1).
    EXPECT_TRUE(same_link(link, *face_link_slot(right, 0, 1)));
    // The left top has one flat link to its neighbour and three convex links over the cube's other
    // top edges.
    EXPECT_EQ(bends(*left), (std::array<int, 4>{0, 0, 1, 3}));
}

TEST(FaceLinks, CubeOnASlabMeetsItsFourNeighboursInInsideCorners)
{
    std::vector<cell3> cells{{0, 0, 1}};
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) cells.push_back({x, y, 0});
    const std::int32_t box[6] = {-2, 3, -2, 3, -1, 3};
    face_set slab = grid_faces(box, 3, cells);
    build_face_links(slab.faces.data(), slab.count());

    struct row {
        int u, v;    // slab top face at x = u, y = v
        int axis;    // slot toward the cube: axis
        int dir;     // and direction
        int wall[5]; // the cube's side face above: axis, side, plane, u, v
    };
    // For the top at x = 1, the cube lies toward -x (direction 1), and the face met there is the
    // cube's +x face on plane 1 at y = 0, z = 1.
    const row rows[] = {
        {1, 0, 0, 1, {0, 0, 1, 0, 1}},
        {-1, 0, 0, 0, {0, 1, 0, 0, 1}},
        {0, 1, 1, 1, {1, 0, 1, 1, 0}},
        {0, -1, 1, 0, {1, 1, 0, 1, 0}},
    };
    for (const row& r : rows) {
        voxel_face* top = face_at(slab, 2, 0, 1, r.u, r.v);
        ASSERT_NE(top, nullptr);
        const face_link& link = *face_link_slot(top, r.axis, r.dir);
        EXPECT_EQ(link.bend, 1) << r.u << "," << r.v;
        EXPECT_EQ(other_face(link, top), face_at(slab, r.wall[0], r.wall[1], r.wall[2], r.wall[3], r.wall[4]));
        // Each of these tops meets the cube along a single edge, so it holds exactly one concave
        // link.
        EXPECT_EQ(bends(*top)[1], 1);
    }
    int concave = 0;
    for (const voxel_face& f : slab.faces) concave += bends(f)[1];
    EXPECT_EQ(concave, 8) << "four links, each held by both faces";
}

TEST(FaceLinks, SheetFacesLinkFlatToTheirNeighbours)
{
    std::vector<voxel_face> sheet(9);
    init_face_grid(sheet.data(), 3, 3);
    build_face_links(sheet.data(), 9);
    // Neighbour counts in a 3 x 3 grid are 2 at the corners, 3 at the edge middles and 4 at the
    // centre, and every one of these links is flat.
    const int expected[9] = {2, 3, 2, 3, 4, 3, 2, 3, 2};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(sheet[i].u, i % 3);
        EXPECT_EQ(sheet[i].v, i / 3);
        EXPECT_EQ(bends(sheet[i]), (std::array<int, 4>{0, 0, expected[i], 0})) << "face " << i;
    }
    EXPECT_EQ(other_face(*face_link_slot(&sheet[4], 1, 0), &sheet[4]), &sheet[5]); // +y is the next column
    EXPECT_EQ(other_face(*face_link_slot(&sheet[4], 2, 1), &sheet[4]), &sheet[1]); // -z is the row before
}

TEST(FaceLinks, SlotsStartEmptyWhateverTheArrayHeld)
{
    face_set cube = block_faces(0, 1, 0, 1, 0, 1);
    std::vector<voxel_face> faces(6);
    // A non-zero byte pattern shows that extract_faces clears all six slots of each record it
    // writes, rather than relying on the buffer being zeroed.
    std::memset(static_cast<void*>(faces.data()), 0xAB, faces.size() * sizeof(voxel_face));
    extract_faces(cube.shape.get(), faces.data(), 6);
    for (const voxel_face& f : faces)
        for (const face_link& link : f.links) EXPECT_TRUE(empty(link));

    // Linked, then extracted again from another solid: no slot points at a face of the old surface.
    build_face_links(faces.data(), 6);
    face_set sheet_of_two = block_faces(0, 2, 0, 1, 0, 1);
    // Only six records are offered here, although this solid has ten faces; each record written
    // still has its slots cleared.
    extract_faces(sheet_of_two.shape.get(), faces.data(), 6);
    for (const voxel_face& f : faces)
        for (const face_link& link : f.links) EXPECT_TRUE(empty(link));

    std::memset(static_cast<void*>(faces.data()), 0xAB, faces.size() * sizeof(voxel_face));
    // Six records for the 3 x 2 grid; the occupied and done flags are cleared as well as the
    // links.
    init_face_grid(faces.data(), 3, 2);
    for (const voxel_face& f : faces) {
        EXPECT_EQ(f.occupied, 0);
        EXPECT_EQ(f.done, 0);
        for (const face_link& link : f.links) EXPECT_TRUE(empty(link));
    }
}

TEST(FaceLinks, SlotAddressesStayWithinTheSixSlots)
{
    voxel_face f{};
    struct row {
        int axis, dir, slot;
    };
    // In range, slot = axis + 3 * dir, so (1,1) gives 4. Out of range, the expected slots match
    // the axis read as unsigned mod 3 (5 gives 2, -1 gives 0, INT_MIN gives 2) and any non-zero
    // dir counted as 1 (7 gives 5); in every case the address stays inside links.
    const row rows[] = {{0, 0, 0}, {2, 0, 2}, {1, 1, 4}, {2, 7, 5}, {5, 0, 2}, {-1, -1, 3}, {INT_MIN, 0, 2}};
    for (const row& r : rows) EXPECT_EQ(face_link_slot(&f, r.axis, r.dir), &f.links[r.slot]) << r.axis << "," << r.dir;
}

TEST(FaceLinks, AFilledSlotIsKeptFromTheFacesOwnRowsOnly)
{
    std::vector<voxel_face> faces(2);
    init_face_grid(faces.data(), 2, 1);
    build_face_links(faces.data(), 2);
    const face_link taken{1, 3, &faces[0], &faces[0]};
    // Axis 1, direction 0 addresses links[1], which is the slot read back below.
    store_face_link(&faces[0], 1, 0, &taken);
    // Face 1's -y slot is emptied first, so the second call can be seen to fill it.
    faces[1].links[4] = face_link{};

    // Face 0's row toward +y: its own slot is filled, so nothing happens, not even to face 1.
    link_face_pair(&faces[0], 1, 2, 2, 1, 0, 1, 1, 0, 0, 0, 1, 0);
    EXPECT_TRUE(same_link(faces[0].links[1], taken));
    EXPECT_TRUE(empty(faces[1].links[4]));
    // Face 1's row toward -y finds face 0 and overwrites the slot of it that the link needs.
    link_face_pair(&faces[1], 0, 2, 2, 1, 0, 1, 1, 0, 0, 0, 0, 0);
    // Face 0 is listed first even though face 1's row made the link.
    const face_link joined{2, 2, &faces[0], &faces[1]};
    EXPECT_TRUE(same_link(faces[0].links[1], joined));
    EXPECT_TRUE(same_link(faces[1].links[4], joined));
}

TEST(FaceLinks, FindFaceGivesTheFirstCopyInArrayOrder)
{
    std::vector<voxel_face> faces(3);
    init_face_grid(faces.data(), 2, 1);
    // The copy carries face 1's position (u = 1, v = 0) and its slots, so two records share one
    // key.
    faces[2] = faces[1];
    build_face_links(faces.data(), 3);
    EXPECT_EQ(find_face(0, 0, 0, 1, 0), &faces[1]);
    EXPECT_EQ(find_face(0, 0, 0, 0, 0), &faces[0]);
    // u = 2 lies outside the 2 x 1 grid.
    EXPECT_EQ(find_face(0, 0, 0, 2, 0), nullptr);
    // Only the second key differs from a face that exists, and nothing is found.
    EXPECT_EQ(find_face(0, 1, 0, 1, 0), nullptr);
}

// Random solids: grids, inside-out grids and spheres, one per seed.
face_set random_solid(unsigned seed)
{
    std::mt19937 rng(seed);
    face_set set;
    if (seed % 3 == 2) {
        std::uniform_int_distribution<int> centre(-1, 1), square(4, 16);
        init_sphere_shape(set.shape.get(), centre(rng), centre(rng), centre(rng), 2, static_cast<int>(seed % 2));
        set.shape->radius_sq = square(rng); // squared radii that are no squares give lumpier balls
        set.shape->radius = 6;
    } else {
        const std::int32_t box[6] = {-3, 3, -3, 3, -3, 3};
        init_grid_shape(set.shape.get(), box);
        set.shape->radius = 4;
        // In this branch seed % 3 is 0 or 1, so seeds with remainder 1 build the inside-out grids.
        set.shape->invert = static_cast<std::int32_t>(seed % 3);
        // The fill chance runs from 0.3 to 0.6 with seed % 4; the 216 cells are the 6 x 6 x 6 box.
        std::bernoulli_distribution solid(0.3 + 0.1 * (seed % 4));
        for (int i = 0; i < 216; ++i) set.shape->cells[i] = solid(rng) ? 1 : 0;
    }
    set.extract();
    if (seed % 4 == 3 && set.count() > 0) { // copies of faces further on: only the first copy is ever found
        std::uniform_int_distribution<int> pick(0, set.count() - 1);
        // Twelve copies, picked with replacement, are appended after all the extracted faces.
        for (int i = 0; i < 12; ++i) set.faces.push_back(set.faces[static_cast<std::size_t>(pick(rng))]);
    }
    return set;
}

// The seeds cover every remainder mod 3 and mod 4, so every branch of random_solid runs, including
// the one that copies faces.
constexpr unsigned seeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23, 98, 99, 100, 101};

TEST(FaceLinks, IndexedLinkingGivesTheLinksOfTheSearchInArrayOrder)
{
    for (const unsigned seed : seeds) {
        face_set indexed = random_solid(seed);
        face_set searched = random_solid(seed);
        build_face_links(indexed.faces.data(), indexed.count());
        linked_faces = searched.faces.data();
        linked_face_count = searched.count();
        for (voxel_face& f : searched.faces) link_face_edges(&f); // no index outside build_face_links

        // The two sets live in separate arrays, so links are compared by index within each set,
        // with null mapped to -1.
        auto position = [](const face_set& set, const voxel_face* f) { return f ? f - set.faces.data() : -1; };
        for (int i = 0; i < indexed.count(); ++i) {
            for (int s = 0; s < 6; ++s) {
                const face_link& a = indexed.faces[i].links[s];
                const face_link& b = searched.faces[i].links[s];
                ASSERT_TRUE(a.edge_axis == b.edge_axis && a.bend == b.bend &&
                            position(indexed, a.first) == position(searched, b.first) &&
                            position(indexed, a.second) == position(searched, b.second))
                    << "seed " << seed << " face " << i << " slot " << s;
            }
        }
    }
}

TEST(FaceLinks, EveryLinkIsSharedAndLeadsWhereTravelGoes)
{
    std::array<int, 4> seen{};
    for (const unsigned seed : seeds) {
        if (seed % 4 == 3) continue; // surfaces without copied faces
        face_set set = random_solid(seed);
        build_face_links(set.faces.data(), set.count());
        for (voxel_face& f : set.faces) {
            for (int k = 0; k < 3; ++k) {
                for (int d = 0; d < 2; ++d) {
                    const face_link& link = *face_link_slot(&f, k, d);
                    if (link.first == nullptr) continue;
                    SCOPED_TRACE(testing::Message() << "seed " << seed << " face " << (&f - set.faces.data())
                                                    << " slot " << k << "," << d << " bend " << link.bend);
                    // Every stored link must name the face that holds it.
                    ASSERT_TRUE(link.first == &f || link.second == &f);
                    const voxel_face& g = *other_face(link, &f);
                    bool copied = false;
                    // The partner may hold the link in any of its six slots, so all six are
                    // searched.
                    for (const face_link& back : g.links) copied = copied || same_link(back, link);
                    EXPECT_TRUE(copied) << "the partner holds the same link";

                    ASSERT_NE(k, f.axis) << "travel runs in the face's plane";
                    // With the face axis and the travel axis distinct, 3 - k - f.axis is the
                    // remaining axis; for example, a z face moving along x gives edge axis 1.
                    EXPECT_EQ(link.edge_axis, 3 - k - f.axis) << "the edge runs across the travel";
                    ASSERT_TRUE(link.bend >= 1 && link.bend <= 3);
                    ++seen[link.bend];
                    // Example: a +z top standing at cell (0,0,1) moving +x reaches (1,0,1) when
                    // flat. A convex link also drops one along z, to (1,0,0), facing +x. A concave
                    // link stays at (0,0,1), facing -x.
                    const int sign = d == 0 ? 1 : -1;
                    cell3 expected = face_cell(f);
                    if (link.bend != 1) expected[k] += sign;      // flat and convex moves go one cell ahead
                    if (link.bend == 3) expected[f.axis] -= face_normal(f)[f.axis]; // and convex ones down
                    EXPECT_EQ(face_cell(g), expected);
                    cell3 normal{};
                    if (link.bend == 2) normal = face_normal(f);
                    else normal[k] = link.bend == 1 ? -sign : sign; // a wall ahead looks back, an edge looks on
                    EXPECT_EQ(face_normal(g), normal);
                }
            }
        }
    }
    // Each bend kind must occur at least once across the seeds, so that none of the three
    // expectations goes unchecked.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

TEST(FaceLinks, EmptyOrAbsentArraysLinkNothing)
{
    build_face_links(nullptr, 5);
    EXPECT_EQ(linked_faces, nullptr);
    EXPECT_EQ(linked_face_count, 0) << "no count without an array to search";
    EXPECT_EQ(find_face(0, 0, 0, 0, 0), nullptr);
    voxel_face one{};
    // A zero count with a real array also leaves find_face with nothing to return.
    build_face_links(&one, 0);
    EXPECT_EQ(find_face(0, 0, 0, 0, 0), nullptr);
    one.u = 77;
    // Negative or zero grid sizes write no records, so u keeps its sentinel 77.
    init_face_grid(&one, -1, 3); // no records: nothing written
    init_face_grid(&one, 3, 0);
    EXPECT_EQ(one.u, 77);
}

} // namespace
