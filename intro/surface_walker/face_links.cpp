// face_links.cpp -- the face-link builder with its link table and face index.
#include "intro/surface_walker/face_links.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "intro/wrap32.h"

voxel_face* linked_faces;
int linked_face_count;

namespace {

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
    voxel_face* faces = nullptr;             // the indexed array
    std::unique_ptr<std::int32_t[]> entries; // face position, or -1 for an empty entry
    std::size_t mask = 0;                    // entry count - 1 (a power of two)
};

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
face_index make_index(voxel_face* faces, int count)
{
    face_index index;
    index.faces = faces;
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
        if (has_key(index.faces[i], axis, side, plane, u, v)) return &index.faces[i];
    }
}

// find_face through the index when one is given, else by the search of linked_faces in array order.
voxel_face* find_linked_face(const face_index* index, int axis, int side, int plane, int u, int v)
{
    if (index != nullptr) return indexed_find(*index, axis, side, plane, u, v);
    if (linked_faces == nullptr) return nullptr;
    for (int i = 0; i < linked_face_count; ++i)
        if (has_key(linked_faces[i], axis, side, plane, u, v)) return &linked_faces[i];
    return nullptr;
}

} // namespace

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
    return find_linked_face(nullptr, axis, side, plane, u, v);
}

namespace {

// link_face_pair with the partner found through the index, when one is given.
void pair_with_partner(const face_index* index, voxel_face* face, int face_first, int edge_axis, int bend,
                       int axis1, int dir1, int axis2, int dir2, int axis, int side, int plane, int u, int v)
{
    const face_link* own = face_first != 0 ? face_link_slot(face, axis1, dir1) : face_link_slot(face, axis2, dir2);
    if (own->first != nullptr) return;
    voxel_face* partner = find_linked_face(index, axis, side, plane, u, v);
    if (partner == nullptr) return;
    if (face_first != 0)
        link_faces(face, partner, edge_axis, bend, axis1, dir1, axis2, dir2);
    else
        link_faces(partner, face, edge_axis, bend, axis1, dir1, axis2, dir2);
}

// link_face_edges with the partners found through the index, when one is given.
void link_edges(const face_index* index, voxel_face* face)
{
    const int face_axis = axis_index(face->axis); // a malformed axis still names in-plane axes
    const int s = face->side;
    for (const link_row& row : link_table) {
        if (row.rows_for != any_side && row.rows_for != s) continue;
        const bool f_first = row.f_first == yes || (row.f_first == s0 && s == 0) || (row.f_first == s1 && s == 1);
        const slot_ref& slot1 = f_first ? row.own_slot : row.partner_slot;
        const slot_ref& slot2 = f_first ? row.partner_slot : row.own_slot;
        pair_with_partner(index, face, f_first ? 1 : 0, resolve(row.edge_axis, face_axis), row.bend,
                          resolve(slot1.axis, face_axis), slot1.dir, resolve(slot2.axis, face_axis), slot2.dir,
                          resolve(row.partner_axis, face_axis), row.partner_side == same ? s : row.partner_side,
                          resolve(row.plane, *face), resolve(row.u, *face), resolve(row.v, *face));
    }
}

} // namespace

void link_face_pair(voxel_face* face, int face_first, int edge_axis, int bend, int axis1, int dir1, int axis2,
                    int dir2, int axis, int side, int plane, int u, int v)
{
    pair_with_partner(nullptr, face, face_first, edge_axis, bend, axis1, dir1, axis2, dir2, axis, side, plane, u, v);
}

void link_face_edges(voxel_face* face)
{
    link_edges(nullptr, face);
}

void build_face_links(voxel_face* faces, int count)
{
    linked_faces = faces;
    linked_face_count = faces != nullptr && count > 0 ? count : 0; // find_face never reads through null
    if (linked_face_count == 0) return;
    const face_index index = make_index(faces, count);
    const face_index* searched = index.entries ? &index : nullptr; // without memory for it, the plain search
    for (int i = 0; i < count; ++i) link_edges(searched, &faces[i]);
}
