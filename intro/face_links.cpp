// face_links.cpp -- the face-link builder with its link table and face index, and the sphere, box and pyramid fills.
#include "intro/face_links.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "intro/wrap32.h"

voxel_face* linked_faces;
int linked_face_count;

namespace {

constexpr int max_square_radius = 46340; // the largest radius whose square fits a signed 32-bit word

// ---- The link table ----

enum class rel_axis : std::uint8_t { own, a1, a2 }; // the face's axis A, (A + 1) mod 3, (A + 2) mod 3
enum class coord : std::uint8_t { p, u, v };       // the face's plane, u and v
enum class first_rule : std::uint8_t { when_s0, when_s1, never, always };

constexpr std::int8_t any_side = -1; // a row for every face, or a partner with the face's own side

struct coord_term {
    coord from;       // which of the face's coordinates
    std::int8_t plus; // added to it
};

struct slot_ref {
    rel_axis axis;   // slot axis relative to the face's axis
    std::int8_t dir; // 0 toward +axis, 1 toward -axis
};

// One call of link_face_pair for a face F with axis A, side s, plane p, coordinates u, v.
struct link_row {
    std::int8_t rows_for;             // only faces with this side, or any_side
    rel_axis partner_axis;            // partner's axis
    std::int8_t partner_side;         // partner's side, any_side meaning F's own
    coord_term plane, u, v;           // partner's plane, u, v from F's
    rel_axis edge_axis;               // the shared edge's axis
    std::int8_t bend;                 // 1 concave, 2 flat, 3 convex
    first_rule f_first;               // when F becomes the link's first face
    slot_ref own_slot, partner_slot;  // the slots of F and of the partner
};

constexpr rel_axis A = rel_axis::own, a1 = rel_axis::a1, a2 = rel_axis::a2;
constexpr coord P = coord::p, U = coord::u, V = coord::v;
constexpr first_rule s0 = first_rule::when_s0, s1 = first_rule::when_s1, no = first_rule::never,
                     yes = first_rule::always;
constexpr std::int8_t any = any_side, same = any_side;

// Flat neighbours first, then the concave and then the convex partners: a face's own rows never replace a link
// that one of its slots already holds, so the first candidate found wins.
// clang-format off
constexpr link_row link_table[20] = {
    // rows   partner: axis side  plane     u         v        edge bend first  F slot   partner slot
    {any, A,  same, {P, 0},  {U, 1},  {V, 0},  a2, 2, s0,  {a1, 0}, {a1, 1}},
    {any, A,  same, {P, 0},  {U, -1}, {V, 0},  a2, 2, s1,  {a1, 1}, {a1, 0}},
    {any, A,  same, {P, 0},  {U, 0},  {V, -1}, a1, 2, s0,  {a2, 1}, {a2, 0}},
    {any, A,  same, {P, 0},  {U, 0},  {V, 1},  a1, 2, s1,  {a2, 0}, {a2, 1}},
    {0,   a1, 0,    {U, 0},  {V, 0},  {P, 0},  a2, 1, no,  {a1, 1}, {A, 1}},
    {0,   a1, 1,    {U, 1},  {V, 0},  {P, 0},  a2, 1, yes, {a1, 0}, {A, 1}},
    {0,   a2, 1,    {V, 1},  {P, 0},  {U, 0},  a1, 1, no,  {a2, 0}, {A, 1}},
    {0,   a2, 0,    {V, 0},  {P, 0},  {U, 0},  a1, 1, yes, {a2, 1}, {A, 1}},
    {0,   a1, 1,    {U, 0},  {V, 0},  {P, -1}, a2, 3, no,  {a1, 1}, {A, 0}},
    {0,   a1, 0,    {U, 1},  {V, 0},  {P, -1}, a2, 3, yes, {a1, 0}, {A, 0}},
    {0,   a2, 0,    {V, 1},  {P, -1}, {U, 0},  a1, 3, no,  {a2, 0}, {A, 0}},
    {0,   a2, 1,    {V, 0},  {P, -1}, {U, 0},  a1, 3, yes, {a2, 1}, {A, 0}},
    {1,   a1, 1,    {U, 1},  {V, 0},  {P, -1}, a2, 1, no,  {a1, 0}, {A, 0}},
    {1,   a1, 0,    {U, 0},  {V, 0},  {P, -1}, a2, 1, yes, {a1, 1}, {A, 0}},
    {1,   a2, 0,    {V, 0},  {P, -1}, {U, 0},  a1, 1, no,  {a2, 1}, {A, 0}},
    {1,   a2, 1,    {V, 1},  {P, -1}, {U, 0},  a1, 1, yes, {a2, 0}, {A, 0}},
    {1,   a1, 0,    {U, 1},  {V, 0},  {P, 0},  a2, 3, no,  {a1, 0}, {A, 1}},
    {1,   a1, 1,    {U, 0},  {V, 0},  {P, 0},  a2, 3, yes, {a1, 1}, {A, 1}},
    {1,   a2, 1,    {V, 0},  {P, 0},  {U, 0},  a1, 3, no,  {a2, 1}, {A, 1}},
    {1,   a2, 0,    {V, 1},  {P, 0},  {U, 0},  a1, 3, yes, {a2, 0}, {A, 1}},
};
// clang-format on

int resolve(rel_axis axis, int face_axis)
{
    return (face_axis + static_cast<int>(axis)) % 3;
}

std::int32_t resolve(coord_term term, const voxel_face& f)
{
    const std::int32_t base = term.from == P ? f.plane : (term.from == U ? f.u : f.v);
    return wrap_add(base, term.plus);
}

// ---- The face index that stands in for find_face's search while links are built ----

// Open addressing over face positions: a key's entry is the first face in array order that has it.
struct face_index {
    std::unique_ptr<std::int32_t[]> entries; // face position, or -1 for an empty entry
    std::size_t mask = 0;                    // entry count - 1 (a power of two)
};

const face_index* active_index; // set only while build_face_links runs

constexpr std::int32_t no_face = -1;
constexpr int max_indexed_faces = 1 << 28; // more faces are searched in order: their index would take gigabytes

std::size_t face_hash(int axis, int side, int plane, int u, int v)
{
    std::uint64_t h = 0;
    for (const int value : {axis, side, plane, u, v})
        h = (h ^ static_cast<std::uint32_t>(value)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool has_key(const voxel_face& f, int axis, int side, int plane, int u, int v)
{
    return f.axis == axis && f.side == side && f.plane == plane && f.u == u && f.v == v;
}

// The index over faces[0..count); empty (no entries) when there is no memory for it.
face_index make_index(const voxel_face* faces, int count)
{
    face_index index;
    if (count > max_indexed_faces) return index;
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(count)) size *= 2;
    index.entries.reset(new (std::nothrow) std::int32_t[size]);
    if (!index.entries) return index;
    std::fill_n(index.entries.get(), size, no_face);
    index.mask = size - 1;
    for (int i = 0; i < count; ++i) {
        const voxel_face& f = faces[i];
        std::size_t at = face_hash(f.axis, f.side, f.plane, f.u, f.v) & index.mask;
        while (index.entries[at] != no_face && !has_key(faces[index.entries[at]], f.axis, f.side, f.plane, f.u, f.v))
            at = (at + 1) & index.mask;
        if (index.entries[at] == no_face) index.entries[at] = i; // a later face with the same key is never found
    }
    return index;
}

voxel_face* indexed_find(const face_index& index, int axis, int side, int plane, int u, int v)
{
    for (std::size_t at = face_hash(axis, side, plane, u, v) & index.mask;; at = (at + 1) & index.mask) {
        const std::int32_t i = index.entries[at];
        if (i == no_face) return nullptr;
        if (has_key(linked_faces[i], axis, side, plane, u, v)) return &linked_faces[i];
    }
}

// ---- Cell fills ----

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

void init_face_grid(voxel_face* faces, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            voxel_face& f = faces[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + c];
            f.axis = 0;
            f.side = 0;
            f.plane = 0;
            f.u = c;
            f.v = r;
            f.occupied = 0;
            f.done = 0;
            clear_face_links(&f);
        }
    }
}

face_link* face_link_slot(voxel_face* face, int axis, int dir)
{
    return &face->links[axis_index(axis) + (dir != 0 ? 3 : 0)];
}

void store_face_link(voxel_face* face, int axis, int dir, const face_link* link)
{
    *face_link_slot(face, axis, dir) = *link;
}

void link_faces(voxel_face* first, voxel_face* second, int edge_axis, int bend, int axis1, int dir1, int axis2,
                int dir2)
{
    const face_link link{edge_axis, bend, first, second};
    store_face_link(first, axis1, dir1, &link);
    store_face_link(second, axis2, dir2, &link);
}

voxel_face* find_face(int axis, int side, int plane, int u, int v)
{
    if (active_index != nullptr) return indexed_find(*active_index, axis, side, plane, u, v);
    if (linked_faces == nullptr) return nullptr;
    for (int i = 0; i < linked_face_count; ++i)
        if (has_key(linked_faces[i], axis, side, plane, u, v)) return &linked_faces[i];
    return nullptr;
}

void link_face_pair(voxel_face* face, int face_first, int edge_axis, int bend, int axis1, int dir1, int axis2,
                    int dir2, int axis, int side, int plane, int u, int v)
{
    const face_link* own = face_first != 0 ? face_link_slot(face, axis1, dir1) : face_link_slot(face, axis2, dir2);
    if (own->first != nullptr) return;
    voxel_face* partner = find_face(axis, side, plane, u, v);
    if (partner == nullptr) return;
    if (face_first != 0)
        link_faces(face, partner, edge_axis, bend, axis1, dir1, axis2, dir2);
    else
        link_faces(partner, face, edge_axis, bend, axis1, dir1, axis2, dir2);
}

void link_face_edges(voxel_face* face)
{
    const int face_axis = axis_index(face->axis); // a malformed axis still names in-plane axes
    const int s = face->side;
    for (const link_row& row : link_table) {
        if (row.rows_for != any_side && row.rows_for != s) continue;
        const bool f_first = row.f_first == yes || (row.f_first == s0 && s == 0) || (row.f_first == s1 && s == 1);
        const slot_ref& slot1 = f_first ? row.own_slot : row.partner_slot;
        const slot_ref& slot2 = f_first ? row.partner_slot : row.own_slot;
        link_face_pair(face, f_first ? 1 : 0, resolve(row.edge_axis, face_axis), row.bend,
                       resolve(slot1.axis, face_axis), slot1.dir, resolve(slot2.axis, face_axis), slot2.dir,
                       resolve(row.partner_axis, face_axis), row.partner_side == same ? s : row.partner_side,
                       resolve(row.plane, *face), resolve(row.u, *face), resolve(row.v, *face));
    }
}

void build_face_links(voxel_face* faces, int count)
{
    linked_faces = faces;
    linked_face_count = faces != nullptr && count > 0 ? count : 0; // find_face never reads through null
    if (linked_face_count == 0) return;
    const face_index index = make_index(faces, count);
    if (index.entries) active_index = &index;
    for (int i = 0; i < count; ++i) link_face_edges(&faces[i]);
    active_index = nullptr;
}
