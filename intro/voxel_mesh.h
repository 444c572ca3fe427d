// voxel_mesh.h -- solids made of unit cells, their boundary faces, and the triangle mesh built from those faces.
#pragma once

#include <cstdint>

#include "intro/object_pipeline.h"

constexpr int voxel_cell_capacity = 22 * 22 * 22; // cells a grid shape can hold (10,648)

// A solid: a sphere (type 1, or any type but 2) or a box grid of cells (type 2).
struct voxel_shape {
    std::int32_t type;                         // 2 box grid; anything else is a sphere
    std::int32_t centre_x, centre_y, centre_z; // sphere centre in cells
    std::int32_t radius;                       // sphere radius; extract_faces scans -radius..+radius on each axis
    std::int32_t radius_sq;                    // sphere radius squared
    std::int32_t invert;                       // 1 turns the shape inside out, outside the grid box too
    std::int32_t x0, x1, y0, y1, z0, z1;       // grid box in cells, half-open on each axis
    std::uint8_t cells[voxel_cell_capacity];   // grid cells, x fastest, then y, then z; non-zero is solid
    std::int32_t face_count;                   // faces written by the last extract_faces
};

struct voxel_face;

// Joins two faces across one shared edge; filled only by the face-link builder.
struct face_link {
    std::int32_t edge_axis; // axis 0..2 along which the shared edge runs
    std::int32_t bend;      // 1 concave corner, 2 flat, 3 convex edge
    voxel_face* first;      // null when the slot is empty
    voxel_face* second;     // the face on the other side of the edge
};

// One unit square between a solid and an empty cell.
struct voxel_face {
    std::int32_t done;     // 0 when extracted; build_face_mesh sets 1
    std::int32_t axis;     // axis 0..2 the face is perpendicular to
    std::int32_t side;     // 1: solid on the + side, the face looks toward -axis; 0: the opposite
    std::int32_t plane;    // corner coordinate of the face plane along axis (cell index on its + side)
    std::int32_t u;        // cell coordinate along (axis + 1) mod 3
    std::int32_t v;        // cell coordinate along (axis + 2) mod 3
    std::int32_t occupied; // 0 when extracted; for the surface walker
    std::int32_t material; // shade_table material 0..15, filled by the caller
    face_link links[6];    // edge links, slot k + 3d for in-plane axis k, direction d
};

// The axis 0..2 that a word names, taken modulo 3 as unsigned: a malformed axis still picks one of the three.
constexpr int axis_index(int axis)
{
    return static_cast<int>(static_cast<unsigned>(axis) % 3);
}

// type 2, invert 0, box = x0, x1, y0, y1, z0, z1; radius and cells are left to the caller.
void init_grid_shape(voxel_shape* shape, const std::int32_t box[6]);
// Index of the cell in cells, x fastest, or -1 outside the box (or past the cells' capacity).
int cell_index(const voxel_shape* shape, int x, int y, int z);
// 1 when the cell is solid, else 0; outside a grid box the value of invert.
int is_solid(const voxel_shape* shape, int x, int y, int z);
// Writes the boundary faces within -radius..+radius to out, in scan order; stores their number in face_count.
// Stops at out_capacity faces. Each face written starts with empty link slots; its material is left as it was.
void extract_faces(voxel_shape* shape, voxel_face* out, int out_capacity);
// Builds two triangles per face over shared corners into mesh, with arrays from the arena.
void build_face_mesh(voxel_face* faces, mesh_object* mesh, int count);
// Points mesh->face_materials at table and table[i] at faces[i].material, for count faces.
void bind_face_materials(voxel_face* faces, mesh_object* mesh, std::int32_t** table, int count);
// Empties the face's six link slots; every face extract_faces writes starts this way.
void clear_face_links(voxel_face* face);
