// surface_walker_test.cpp -- the walker's face search, its rolling pose for every kind of roll, and walkers at large.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "intro/palette.h"
#include "intro/runtime.h"
#include "intro/surface_walker/surface_walker.h"
#include "tests/intro/colour_tables_once.h"
#include "tests/intro/surface_walker/face_fixtures.h"

namespace {

constexpr double voxel = 16384.0;  // one cell edge in integer units
constexpr double tolerance = 64.0; // fixed-point rounding allowed in a pose, integer units

struct point {
    double x[3];
};

// Where the matrix puts a point of the walker's model (integer units).
point place(const fx_matrix& m, double x, double y, double z)
{
    point p{};
    for (int r = 0; r < 3; ++r)
        p.x[r] = (m.m[4 * r] * x + m.m[4 * r + 1] * y + m.m[4 * r + 2] * z) / fx_one + m.m[4 * r + 3];
    return p;
}

double distance(const point& a, const point& b)
{
    return std::sqrt((a.x[0] - b.x[0]) * (a.x[0] - b.x[0]) + (a.x[1] - b.x[1]) * (a.x[1] - b.x[1]) +
                     (a.x[2] - b.x[2]) * (a.x[2] - b.x[2]));
}

point cube_centre(const fx_matrix& m)
{
    return place(m, voxel / 2, voxel / 2, voxel / 2);
}

// True when the matrix puts the model cube exactly onto the cell: its eight corners span the cell's box.
bool covers(const fx_matrix& m, const cell3& cell)
{
    for (int axis = 0; axis < 3; ++axis) {
        double lo = 1e18, hi = -1e18;
        for (int i = 0; i < 8; ++i) {
            const point p = place(m, (i & 1) * voxel, (i >> 1 & 1) * voxel, (i >> 2 & 1) * voxel);
            lo = std::min(lo, p.x[axis]);
            hi = std::max(hi, p.x[axis]);
        }
        if (std::abs(lo - cell[axis] * voxel) > tolerance || std::abs(hi - (cell[axis] + 1) * voxel) > tolerance)
            return false;
    }
    return true;
}

std::string cell_text(const cell3& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

using roll_kind = std::tuple<int, int, int, int>; // edge axis, face axis, side, reversed

// Rolls a walker across every flat and convex link of the surface, pose by pose, checking that the cube starts
// on the home cell, ends on the partner's cell and turns about the shared edge; returns the kinds of roll seen
// by bend.
std::map<int, std::set<roll_kind>> roll_every_link(face_set& set)
{
    std::map<int, std::set<roll_kind>> seen;
    build_face_links(set.faces.data(), set.count());
    for (voxel_face& f : set.faces) {
        for (int k = 0; k < 3; ++k) {
            for (int d = 0; d < 2; ++d) {
                face_link* link = face_link_slot(&f, k, d);
                if (link->first == nullptr || link->bend == 1) continue;
                face_walker w;
                w.current = &f;
                w.link = link;
                w.reversed = link->first == &f ? 0 : 1;
                w.next = other_face(*link, &f);
                w.steps = 64;
                w.turns = link->bend - 1;
                const roll_kind kind{link->edge_axis, f.axis, f.side, w.reversed};
                seen[link->bend].insert(kind);
                SCOPED_TRACE(testing::Message() << "edge axis " << link->edge_axis << " face axis " << f.axis
                                                << " side " << f.side << " reversed " << w.reversed << " bend "
                                                << link->bend << " from " << cell_text(face_cell(f)));

                // The shared edge: on the face's plane, at the side the cube travels toward, along edge_axis.
                const int e = link->edge_axis;
                cell3 edge_start = face_cell(f);
                edge_start[f.axis] = f.plane;
                if (d == 0) edge_start[k] += 1;
                point edge[2];
                for (int end = 0; end < 2; ++end)
                    for (int a = 0; a < 3; ++a) edge[end].x[a] = (edge_start[a] + (a == e ? end : 0)) * voxel;

                point last{};
                for (w.step = 0; w.step <= w.steps * w.turns; ++w.step) {
                    walker_matrix(&w);
                    EXPECT_TRUE(w.step != 0 || covers(w.matrix, face_cell(f))) << "starts on the home cell";
                    EXPECT_TRUE(w.step != w.steps * w.turns || covers(w.matrix, face_cell(*w.next)))
                        << "ends on the next face's cell";
                    const point axis_end{{e == 0 ? voxel : 0, e == 1 ? voxel : 0, e == 2 ? voxel : 0}};
                    EXPECT_LT(distance(place(w.matrix, 0, 0, 0), edge[0]), tolerance) << "step " << w.step;
                    EXPECT_LT(distance(place(w.matrix, axis_end.x[0], axis_end.x[1], axis_end.x[2]), edge[1]),
                              tolerance)
                        << "step " << w.step;
                    EXPECT_LT(w.step > 0 ? distance(cube_centre(w.matrix), last) : 0, voxel / 32);
                    last = cube_centre(w.matrix);
                }
            }
        }
    }
    return seen;
}

TEST(SurfaceWalker, EveryKindOfRollTurnsAboutTheSharedEdgeFromCellToCell)
{
    face_set cube = block_faces(0, 1, 0, 1, 0, 1);
    face_set block = block_faces(-1, 2, -1, 2, -1, 2);
    auto over_cube = roll_every_link(cube);
    auto over_block = roll_every_link(block);
    EXPECT_EQ(over_cube[3].size(), 24u) << "convex rolls";
    EXPECT_EQ(over_block[2].size(), 24u) << "flat rolls";
    EXPECT_EQ(over_block[3].size(), 24u) << "convex rolls";
}

// A hub face with its six slots joined to six faces of its own, for the search order.
struct hub {
    std::vector<voxel_face> faces = std::vector<voxel_face>(7); // [0] the hub, [1 + slot] the face through slot
    face_walker walker;

    hub()
    {
        for (int slot = 0; slot < 6; ++slot) {
            faces[1 + slot].u = slot;
            // The hub is the link's first face through even slots and its second through odd ones.
            if (slot % 2 == 0)
                link_faces(&faces[0], &faces[1 + slot], (slot + 1) % 3, 2, slot % 3, slot / 3, 0, 0);
            else
                link_faces(&faces[1 + slot], &faces[0], (slot + 1) % 3, 3, 0, 0, slot % 3, slot / 3);
        }
        walker_start(&walker, &faces[0], 11, 4);
    }
    void free_only(int mask)
    {
        for (int slot = 0; slot < 6; ++slot) faces[1 + slot].occupied = (mask >> slot & 1) ? 0 : 1;
    }
};

TEST(SurfaceWalker, SearchTriesElevenSlotsInTurnFromItsHeading)
{
    constexpr int none = -1;
    struct row {
        int axis, dir;  // heading before the search
        int free_mask;  // slots (axis + 3 dir) whose faces are free
        int chosen;     // slot taken, or none
        int end_axis, end_dir;
    };
    const row rows[] = {
        {0, 0, 0x3F, 0, 0, 0},     // the heading itself
        {0, 0, 1 << 4, 4, 1, 1},   // third try: (a + 1, d')
        {2, 1, 1 << 2, 2, 2, 0},   // seventh try: back on the axis, the other way
        {1, 0, 1 << 4, 4, 1, 1},   // seventh try from another heading
        {0, 0, 1 << 3, 3, 0, 1},   // (a, d') is the seventh try too
        // Two free slots: the axis turns before the direction does, so (a + 1, d) wins over (a, d').
        {0, 0, 1 << 1 | 1 << 3, 1, 1, 0},
        {2, 1, 1 << 2 | 1 << 3, 3, 0, 1},  // second try (a + 1, d) = (0, 1) before (a, d') = (2, 0)
        {0, 0, 0, none, 2, 1},     // nothing free: eleven tries end on (a + 2, d')
        {7, 5, 0x3F, 4, 1, 1},     // a malformed heading is taken as axis 7 mod 3, direction 1
        {INT_MIN, 0, 0x3F, 2, 2, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "heading " << r.axis << "," << r.dir << " free " << r.free_mask);
        hub h;
        h.free_only(r.free_mask);
        h.walker.axis = r.axis;
        h.walker.dir = r.dir;
        walker_next_face(&h.walker);
        EXPECT_EQ(h.walker.current, &h.faces[0]);
        EXPECT_EQ(h.walker.next, r.chosen == none ? &h.faces[0] : &h.faces[1 + r.chosen]);
        EXPECT_EQ(h.walker.axis, r.end_axis);
        EXPECT_EQ(h.walker.dir, r.end_dir);
        EXPECT_EQ(h.walker.link, face_link_slot(&h.faces[0], r.end_axis, r.end_dir));
        if (r.chosen != none) {
            EXPECT_EQ(h.walker.reversed, r.chosen % 2);
            EXPECT_EQ(h.walker.turns, r.chosen % 2 == 0 ? 1 : 2);
            EXPECT_EQ(h.walker.next->occupied, 1);
        } else {
            EXPECT_EQ(h.walker.turns, 0);
        }
        EXPECT_EQ(h.faces[0].material, 11) << "the face it stands on takes its colour";
        EXPECT_EQ(h.faces[0].occupied, 1);
    }
}

TEST(SurfaceWalker, BlockedWalkerStandsStillAndSearchesAgain)
{
    face_set cube = block_faces(0, 1, 0, 1, 0, 1);
    build_face_links(cube.faces.data(), cube.count());
    voxel_face* top = &cube.faces[5]; // the +z face comes last
    ASSERT_EQ(top->axis, 2);
    face_walker w;
    walker_start(&w, top, 3, 8);
    for (voxel_face& f : cube.faces)
        if (f.axis != 2) f.occupied = 1;
    for (int tick = 0; tick < 3; ++tick) {
        walker_step(&w);
        EXPECT_EQ(w.current, top);
        EXPECT_EQ(w.next, top);
        EXPECT_EQ(w.turns, 0);
        EXPECT_EQ(w.step, 0) << "each tick is a new search";
        EXPECT_TRUE(covers(w.matrix, face_cell(*top)));
    }
    voxel_face* side = other_face(*face_link_slot(top, 1, 1), top);
    side->occupied = 0;
    walker_step(&w);
    EXPECT_EQ(w.next, side);
    EXPECT_EQ(w.turns, 2);
    EXPECT_EQ(side->occupied, 1);
}

TEST(SurfaceWalker, NoSpeedMeans256TicksAQuarterTurn)
{
    struct row {
        int speed, turns, poses;
    };
    const row rows[] = {{0, 1, 257}, {-40, 1, 257}, {0, 2, 513}, {INT_MIN, 2, 513}, {3, 1, 4}, {3, 2, 7}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "speed " << r.speed << " turns " << r.turns);
        std::vector<voxel_face> sheet(9);
        init_face_grid(sheet.data(), 3, 3);
        face_set cube = block_faces(0, 1, 0, 1, 0, 1);
        voxel_face* start = &sheet[4];
        build_face_links(sheet.data(), 9);
        if (r.turns == 2) {
            build_face_links(cube.faces.data(), cube.count());
            start = &cube.faces[0];
        }
        face_walker w;
        walker_start(&w, start, 1, r.speed);
        int poses = 0;
        do {
            walker_step(&w);
            ++poses;
        } while (w.step < w.steps * w.turns);
        EXPECT_EQ(w.turns, r.turns);
        EXPECT_EQ(poses, r.poses);
        EXPECT_EQ(w.speed, r.speed > 0 ? r.speed : 256);
        walker_step(&w);
        EXPECT_EQ(w.step, 0) << "the next tick starts the next move";
    }
}

TEST(SurfaceWalker, OddFieldsNeitherCrashNorStall)
{
    face_walker nowhere;
    walker_step(&nowhere); // no face: nothing happens
    walker_next_face(&nowhere);
    EXPECT_EQ(nowhere.current, nullptr);
    EXPECT_EQ(nowhere.matrix.m[0], fx_one);

    face_set cube = block_faces(0, 1, 0, 1, 0, 1);
    build_face_links(cube.faces.data(), cube.count());
    face_walker w;
    walker_start(&w, &cube.faces[0], 2, INT_MAX); // the slowest speed: still a smooth pose
    for (int tick = 0; tick < 1000; ++tick) walker_step(&w);
    EXPECT_EQ(w.steps, walker_max_steps);
    EXPECT_TRUE(covers(w.matrix, face_cell(cube.faces[0])));
    w.step = w.steps * w.turns; // jump to the move's end: the half turn's tick count fits step
    walker_matrix(&w);
    EXPECT_TRUE(covers(w.matrix, face_cell(*w.next)));

    w.steps = 1;
    walker_matrix(&w);
    const fx_matrix at_one_step = w.matrix;
    w.steps = 0; // a poked step count is taken as 1, never divided by
    walker_matrix(&w);
    EXPECT_TRUE(std::equal(std::begin(w.matrix.m), std::end(w.matrix.m), std::begin(at_one_step.m)));
    w.speed = 5; // read at the start of the next move only
    walker_step(&w);
    EXPECT_EQ(w.steps, 5);

    w.steps = INT32_MAX; // poked past the largest count: step stops at INT32_MAX and the move ends there
    w.turns = 2;
    w.step = INT32_MAX - 1;
    walker_step(&w);
    EXPECT_EQ(w.step, INT32_MAX);
    walker_step(&w);
    EXPECT_EQ(w.step, 0);

    face_set other = block_faces(0, 1, 0, 1, 0, 1);
    const face_link odd{1, INT_MIN, &other.faces[1], &other.faces[0]}; // a bend no builder makes: no turns
    store_face_link(&other.faces[1], 0, 0, &odd);
    face_walker v;
    walker_start(&v, &other.faces[1], 3, 4);
    walker_next_face(&v);
    EXPECT_EQ(v.next, &other.faces[0]);
    EXPECT_EQ(v.turns, 0);
}

// Rolls the walkers for the given ticks, checking every pose and the faces they hold; returns the moves made.
int roll(face_set& set, std::vector<face_walker>& walkers, int ticks)
{
    int moves = 0;
    std::vector<point> last(walkers.size());
    for (int tick = 0; tick < ticks; ++tick) {
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            face_walker& w = walkers[i];
            walker_step(&w);
            SCOPED_TRACE(testing::Message() << "tick " << tick << " walker " << i);
            if (w.step == 0) {
                EXPECT_TRUE(covers(w.matrix, face_cell(*w.current))) << "a move starts on the home cell";
                EXPECT_EQ(w.current->material, w.colour) << "the face it stands on is painted";
                if (w.turns > 0) ++moves;
            }
            const bool move_end = w.turns > 0 && w.step == w.steps * w.turns;
            EXPECT_TRUE(!move_end || covers(w.matrix, face_cell(*w.next))) << "a move ends on the target's cell";
            EXPECT_LT(tick > 0 ? distance(cube_centre(w.matrix), last[i]) : 0, voxel) << "less than a voxel a tick";
            last[i] = cube_centre(w.matrix);
        }
        std::map<const voxel_face*, std::size_t> holder;
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            for (const voxel_face* f : {walkers[i].current, walkers[i].next}) {
                const auto [at, fresh] = holder.emplace(f, i);
                EXPECT_TRUE(fresh || at->second == i) << "tick " << tick << ": a face held by two walkers";
            }
        }
        int occupied = 0;
        for (const voxel_face& f : set.faces) occupied += f.occupied;
        EXPECT_EQ(occupied, static_cast<int>(holder.size())) << "tick " << tick;
    }
    return moves;
}

TEST(SurfaceWalker, WalkersRollOverCubesBlocksAndSpheresWithoutSharingAFace)
{
    struct row {
        const char* name;
        int walkers;
        int min_moves; // moves all walkers together make at least
    };
    const row rows[] = {{"cube", 1, 40}, {"cube", 3, 10}, {"block", 1, 40}, {"block", 2, 60},
                        {"block", 3, 80}, {"sphere", 1, 40}, {"sphere", 3, 100}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " with " << r.walkers << " walkers");
        face_set set = std::string(r.name) == "cube"    ? block_faces(0, 1, 0, 1, 0, 1)
                       : std::string(r.name) == "block" ? block_faces(-1, 2, -1, 2, -1, 2)
                                                        : face_set{};
        if (std::string(r.name) == "sphere") {
            init_sphere_shape(set.shape.get(), 0, 0, 0, 4, 0);
            set.shape->radius = 5;
            set.extract();
        }
        build_face_links(set.faces.data(), set.count());
        std::vector<face_walker> walkers(static_cast<std::size_t>(r.walkers));
        for (int i = 0; i < r.walkers; ++i) {
            walker_start(&walkers[static_cast<std::size_t>(i)], &set.faces[static_cast<std::size_t>(i * 2)], 9 + i,
                         3 + i);
            walkers[static_cast<std::size_t>(i)].axis = i;
        }
        EXPECT_GE(roll(set, walkers, 400), r.min_moves);
    }
}

class WalkerPaint : public testing::Test {
protected:
    void SetUp() override { arena_top = arena; }
    void TearDown() override { arena_top = arena; }
};

// Draws the mesh from outside and counts the triangles shaded in material's colours and not in other's.
int triangles_in(mesh_object& mesh, int material, int other)
{
    std::set<std::uint8_t> row, other_row;
    for (int level = 0; level < shade_levels; ++level) {
        row.insert(shade_table[material * shade_levels + level]);
        other_row.insert(shade_table[other * shade_levels + level]);
    }
    reset_draw_list();
    const std::int32_t eye[3] = {0, -300000, 150000};
    object_view_matrix(&mesh, eye, 0, 0, 0);
    emit_object(&mesh, 0);
    int n = 0;
    for (const poly_record* p = poly_list; p < poly_list_write; ++p)
        n += row.count(static_cast<std::uint8_t>(p->colour)) && !other_row.count(static_cast<std::uint8_t>(p->colour));
    return n;
}

TEST_F(WalkerPaint, ABoundMeshShowsThePaintWithoutARebuild)
{
    build_colour_tables_once();
    face_set ball;
    init_sphere_shape(ball.shape.get(), 0, 0, 0, 4, 0);
    ball.shape->radius = 5;
    ball.extract();
    build_face_links(ball.faces.data(), ball.count());
    mesh_object mesh{};
    build_face_mesh(ball.faces.data(), &mesh, ball.count());
    face_normals(mesh.faces, mesh.vertices, mesh.face_count);
    for (voxel_face& f : ball.faces) f.material = 1;
    std::vector<std::int32_t*> table(ball.faces.size());
    bind_face_materials(ball.faces.data(), &mesh, table.data(), ball.count());
    EXPECT_EQ(triangles_in(mesh, 9, 1), 0);

    face_walker w;
    walker_start(&w, &ball.faces[0], 9, 2);
    for (int tick = 0; tick < 400; ++tick) walker_step(&w);
    EXPECT_GT(triangles_in(mesh, 9, 1), 0);
}

} // namespace
