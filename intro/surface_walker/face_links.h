// face_links.h -- joins voxel faces across their shared edges, and a flat sheet of faces to join.
#pragma once

#include <cstdint>

#include "intro/voxel_mesh.h"

extern voxel_face* linked_faces; // the face array of the last build_face_links; find_face searches it
extern int linked_face_count;    // number of faces in linked_faces

// Face sheets.

// width x height faces, row r and column c at record r * width + c: a flat sheet of +x faces in the plane x = 0
// with u = c and v = r, every link slot empty. material is left as it was.
void init_face_grid(voxel_face* faces, int width, int height);

// Links.

// The slot for in-plane axis (0..2, taken modulo 3) and direction (0 toward +axis, non-zero toward -axis).
face_link* face_link_slot(voxel_face* face, int axis, int dir);
// Copies the link into the face's slot (axis, dir).
void store_face_link(voxel_face* face, int axis, int dir, const face_link* link);
// Stores {edge_axis, bend, first, second} into first's slot (axis1, dir1) and second's slot (axis2, dir2).
void link_faces(voxel_face* first, voxel_face* second, int edge_axis, int bend, int axis1, int dir1, int axis2,
                int dir2);
// The first face of linked_faces, in array order, with these five values, or null.
voxel_face* find_face(int axis, int side, int plane, int u, int v);
// Links face to the face found by the five search values, unless face's own slot is already filled: face is
// first when face_first is non-zero, its own slot then (axis1, dir1), else (axis2, dir2).
void link_face_pair(voxel_face* face, int face_first, int edge_axis, int bend, int axis1, int dir1, int axis2,
                    int dir2, int axis, int side, int plane, int u, int v);
// Runs the link table's rows for one face against linked_faces.
void link_face_edges(voxel_face* face);
// Links every face of the array to its neighbours; every slot must be empty before. The partners are found
// through an index built for the call, with the same result as find_face's search of the array in order.
void build_face_links(voxel_face* faces, int count);
