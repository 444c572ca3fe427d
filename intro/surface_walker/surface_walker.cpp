// surface_walker.cpp -- choosing a walker's next face along the links, and its rolling pose from the pose table.
#include "intro/surface_walker/surface_walker.h"

#include <algorithm>
#include <cstdint>

#include "intro/surface_walker/face_links.h"
#include "intro/wrap32.h"

namespace {

constexpr std::int32_t quarter_turn = 16384; // 16-bit turns; also one voxel edge in integer units
constexpr int search_tries = 11;             // slots tried before the walker stands still for a tick

// theta = base + sign x a, and the pivot the rotation turns about, for one kind of roll.
struct pose_row {
    std::int8_t edge_axis, axis, side, reversed; // the link's edge axis; current's axis and side; reversed
    std::int32_t base;                           // theta at a = 0, 16-bit turns
    std::int8_t sign;                            // +1 or -1: how theta follows a
    std::int32_t px, py, pz;                     // pivot, integer units (16384 is one voxel)
};

// Every row puts the cube on the home cell at a = 0 and on the next face's cell at a = 16384 x turns, turning
// about the shared edge. The pivot is the end at 0 along edge_axis of the edge the cube tips over: its bottom
// edge (on the face) at the side it travels toward. theta at a = 0 turns the model cube, which spans 0..16384
// from its origin, into the quadrant of the home cell around that pivot; theta runs against a where the roll
// turns about +edge_axis (the rotations turn by -theta), with a where it turns about -edge_axis.
// clang-format off
constexpr pose_row pose_table[24] = {
    // edge axis side rev  base sign     px     py     pz
    {0, 1, 0, 0,  16384, -1,     0,     0, 16384},
    {0, 1, 0, 1,      0,  1,     0,     0,     0},
    {0, 2, 0, 0,      0, -1,     0,     0,     0},
    {0, 2, 0, 1, -16384,  1,     0, 16384,     0},
    {1, 0, 0, 0,      0, -1,     0,     0,     0},
    {1, 0, 0, 1, -16384,  1,     0,     0, 16384},
    {1, 2, 0, 0,  16384, -1, 16384,     0,     0},
    {1, 2, 0, 1,      0,  1,     0,     0,     0},
    {2, 0, 0, 0,  16384, -1,     0, 16384,     0},
    {2, 0, 0, 1,      0,  1,     0,     0,     0},
    {2, 1, 0, 0,      0, -1,     0,     0,     0},
    {2, 1, 0, 1, -16384,  1, 16384,     0,     0},
    {0, 1, 1, 0,  49152, -1,     0, 16384,     0},
    {1, 2, 1, 0,  49152, -1,     0,     0, 16384},
    {2, 0, 1, 0,  49152, -1, 16384,     0,     0},
    // derived the same way for the nine remaining side 1 kinds of roll
    {0, 1, 1, 1,  32768,  1,     0, 16384, 16384},
    {0, 2, 1, 0,  32768, -1,     0, 16384, 16384},
    {0, 2, 1, 1,  16384,  1,     0,     0, 16384},
    {1, 0, 1, 0,  32768, -1, 16384,     0, 16384},
    {1, 0, 1, 1,  16384,  1, 16384,     0,     0},
    {1, 2, 1, 1,  32768,  1, 16384,     0, 16384},
    {2, 0, 1, 1,  32768,  1, 16384, 16384,     0},
    {2, 1, 1, 0,  32768, -1, 16384, 16384,     0},
    {2, 1, 1, 1,  16384,  1,     0, 16384,     0},
};
// clang-format on

const pose_row* find_pose(int edge_axis, int axis, int side, int reversed)
{
    for (const pose_row& row : pose_table)
        if (row.edge_axis == edge_axis && row.axis == axis && row.side == side && row.reversed == reversed)
            return &row;
    return nullptr;
}

using rotation = void (*)(fx_matrix*, std::uint32_t);
constexpr rotation rotations[3] = {mat_rot_x, mat_rot_y, mat_rot_z};

// Quarter turns of a move across the link: bend - 1, held to the 0..2 that the builder's bends give.
std::int32_t link_turns(const face_link& link)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{link.bend} - 1, 0, 2));
}

} // namespace

void walker_start(face_walker* walker, voxel_face* start, std::int32_t colour, std::int32_t speed)
{
    *walker = face_walker{};
    walker->current = start;
    walker->next = start;
    walker->colour = colour;
    walker->speed = speed;
    if (start != nullptr) start->occupied = 1;
}

void walker_step(face_walker* walker)
{
    if (walker->current == nullptr) return;
    // A move ends after steps x turns ticks; step itself never passes the largest 32-bit count.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{walker->steps} * walker->turns, INT32_MAX);
    if (walker->step >= last) {
        walker->step = 0;
        if (walker->speed <= 0) walker->speed = walker_default_speed;
        walker->steps = std::min(walker->speed, walker_max_steps);
        walker_next_face(walker);
    } else {
        ++walker->step;
    }
    walker_matrix(walker);
}

void walker_next_face(face_walker* walker)
{
    if (walker->current == nullptr) return;
    if (walker->next == nullptr) walker->next = walker->current; // stays where it is rather than stepping nowhere
    walker->axis = axis_index(walker->axis);
    walker->dir = walker->dir != 0 ? 1 : 0;

    walker->current->occupied = 0;
    walker->current = walker->next;
    walker->current->occupied = 1;
    walker->next = nullptr;
    walker->link = nullptr;
    for (int i = 0;; ++i) {
        if (walker->next != nullptr && walker->next->occupied == 0) break;
        if (i >= search_tries) {
            walker->next = walker->current;
            walker->turns = 0;
            break;
        }
        if (i > 0) {
            if (i % 2 == 1)
                walker->axis = (walker->axis + 1) % 3;
            else
                walker->dir = 1 - walker->dir;
        }
        walker->link = face_link_slot(walker->current, walker->axis, walker->dir);
        const face_link& link = *walker->link;
        if (link.first != nullptr) {
            walker->reversed = link.first == walker->current ? 0 : 1;
            walker->next = walker->reversed == 0 ? link.second : link.first;
            walker->turns = link_turns(link);
        }
    }
    walker->next->occupied = 1;
    walker->current->material = walker->colour;
}

void walker_matrix(face_walker* walker)
{
    const voxel_face* current = walker->current;
    if (current == nullptr) return;
    const std::int64_t steps = walker->steps >= 1 ? walker->steps : 1;
    const auto a = static_cast<std::int32_t>(std::int64_t{walker->step} * quarter_turn / steps);
    const int axis = axis_index(current->axis);
    const int side = current->side != 0 ? 1 : 0;

    fx_matrix mat;
    mat_translate(&mat, 0, 0, 0);
    if (walker->link != nullptr) {
        const int edge_axis = axis_index(walker->link->edge_axis);
        const int reversed = walker->reversed != 0 ? 1 : 0;
        std::int32_t theta = side == reversed ? wrap_neg(a) : a; // an edge across the face's own axis: no pivot
        if (const pose_row* row = find_pose(edge_axis, axis, side, reversed)) {
            theta = wrap_add(row->base, row->sign > 0 ? a : wrap_neg(a));
            mat_translate(&mat, row->px, row->py, row->pz);
        }
        fx_matrix turn;
        rotations[edge_axis](&turn, static_cast<std::uint32_t>(theta));
        mat_mul(&mat, &turn);
    }

    // The home cell: the empty cell in front of the face.
    std::int32_t cell[3];
    cell[axis] = side != 0 ? wrap_sub(current->plane, 1) : current->plane;
    cell[(axis + 1) % 3] = current->u;
    cell[(axis + 2) % 3] = current->v;
    fx_matrix world;
    mat_translate(&world, wrap_mul(cell[0], quarter_turn), wrap_mul(cell[1], quarter_turn),
                  wrap_mul(cell[2], quarter_turn));
    mat_mul(&world, &mat);
    mat_copy(&walker->matrix, &world);
}
