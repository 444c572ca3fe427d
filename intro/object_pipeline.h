// object_pipeline.h -- solid objects placed under a look-at camera, projected and turned into shaded triangles.
#pragma once

#include <cstdint>

#include "intro/fixed_point.h"
#include "intro/mesh_records.h"
#include "intro/runtime.h"

// One renderable object; the scene owns it for the whole run and the mesh builder fills it.
struct mesh_object {
    std::int32_t vertex_count;           // number of entries in vertices
    std::int32_t face_count;             // number of entries in faces
    mesh_vertex* vertices;               // the object's vertices, 24.8 object space
    mesh_face* faces;                    // the object's triangles
    fx_matrix matrix;                    // object space to view space; rewritten by object_view_matrix
    std::int32_t position[3];            // placement x, y, z in the world, integer units
    std::int32_t clock;                  // animation clock in ms
    std::int32_t unused_word;            // nothing reads or writes it
    std::uint32_t z_flags;               // bits OR-ed into every projected depth word; 0 in the show
    std::int32_t enabled;                // 0: emit_object emits nothing
    std::int32_t builder_word;           // cleared by the mesh builder, read by nothing
    std::uint32_t angles[3];             // rotations about x, y, z in 16-bit turns (low 16 bits count)
    std::int32_t extra;                  // interpolated by the animation, read by nothing
    std::int32_t material;               // shade_table material 0..15 when face_materials is null
    std::int32_t* const* face_materials; // null, or per face pair (face / 2) the address of its material 0..15
};

// Highest value of the fog cut: faces whose depth sum exceeds it are dropped when fog is on.
constexpr std::int32_t fog_cut_depth = 0x300000;

// m = translate(position) x rot_x x rot_y x rot_z: the object's placement in the world, before any camera.
void placement_matrix(const mesh_object* object, fx_matrix* m);

// matrix = look_at(eye, target) x translate(position) x rot_x x rot_y x rot_z.
void object_view_matrix(mesh_object* object, const std::int32_t* eye, std::int32_t tx, std::int32_t ty,
                        std::int32_t tz);

// Projects count vertices through m with a focal length of 256 into out; returns the record after the last.
proj_vertex* transform_vertices(const mesh_vertex* vertices, const fx_matrix* m, int count, std::uint32_t z_flags,
                                proj_vertex* out);

// Projects the object into the frame's vertex pool and appends its visible faces to the poly list;
// fog non-zero drops far faces and darkens the rest with depth. Call from a frame callback.
void emit_object(mesh_object* object, int fog);
