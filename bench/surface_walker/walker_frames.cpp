// walker_frames.cpp -- writes PNG frames of three walkers rolling over a voxel sphere, drawn by the object pipeline.
#include <cstdio>
#include <string>

#include "host/png_writer.h"
#include "intro/fixed_point.h"
#include "intro/palette.h"
#include "intro/runtime.h"
#include "intro/surface_walker/face_links.h"
#include "intro/surface_walker/surface_walker.h"
#include "intro/voxel_shapes.h"

namespace {

constexpr int sphere_radius = 6;        // cells
constexpr int face_room = 4096;         // more than the sphere's faces
constexpr int frames = 12;              // frames written
constexpr int ticks_per_frame = 10;     // walker ticks between frames
constexpr int walker_count = 3;
constexpr std::int32_t walker_speed = 4;              // ticks per quarter turn
constexpr std::int32_t sphere_material = 0;           // white
constexpr std::int32_t walker_colours[walker_count] = {2, 6, 10}; // red, blue, green
constexpr std::int32_t eye_distance = 240000;         // integer units from the sphere's centre
constexpr std::uint32_t turn_per_frame = 800;         // camera orbit step in 16-bit turns

voxel_shape sphere_shape;
voxel_face sphere_faces[face_room];
std::int32_t* sphere_face_materials[face_room];
mesh_object sphere_mesh;
voxel_shape cube_shape;
voxel_face cube_faces[6];
mesh_object cube_mesh; // the walker's model: the cell from 0 to 16384 on each axis
face_walker walkers[walker_count];
screen_buffer screen;
rgb_palette palette;

void build_scene()
{
    build_palette();
    build_shade_table();

    init_sphere_shape(&sphere_shape, 0, 0, 0, sphere_radius, 0);
    sphere_shape.radius = sphere_radius + 1;
    extract_faces(&sphere_shape, sphere_faces, face_room);
    const int n = sphere_shape.face_count;
    build_face_links(sphere_faces, n);
    build_face_mesh(sphere_faces, &sphere_mesh, n);
    face_normals(sphere_mesh.faces, sphere_mesh.vertices, sphere_mesh.face_count);
    for (int i = 0; i < n; ++i) sphere_faces[i].material = sphere_material;
    bind_face_materials(sphere_faces, &sphere_mesh, sphere_face_materials, n);

    const std::int32_t cell[6] = {0, 1, 0, 1, 0, 1};
    init_grid_shape(&cube_shape, cell);
    cube_shape.radius = 1;
    cube_shape.cells[0] = 1;
    extract_faces(&cube_shape, cube_faces, 6);
    build_face_mesh(cube_faces, &cube_mesh, cube_shape.face_count);
    face_normals(cube_mesh.faces, cube_mesh.vertices, cube_mesh.face_count);

    // Start on faces that look toward the first frame's eye (-y), spread over that side.
    int placed = 0;
    for (int i = 0; i < n && placed < walker_count; ++i) {
        const voxel_face& f = sphere_faces[i];
        if (f.axis != 1 || f.side != 1 || f.u != 2 * placed - 2 || f.v != 0) continue;
        walker_start(&walkers[placed], &sphere_faces[i], walker_colours[placed], walker_speed);
        walkers[placed].axis = placed;
        ++placed;
    }
}

// The eye point handed to mat_look_at, on a slow orbit: its matrix shows the scene from the point mirrored
// through the target, so this eye below +y shows the sphere's -y side from above, where the walkers start.
void eye_at(int frame, std::int32_t eye[3])
{
    fx_matrix orbit;
    mat_rot_z(&orbit, static_cast<std::uint32_t>(frame) * turn_per_frame);
    eye[0] = static_cast<std::int32_t>(static_cast<std::int64_t>(-orbit.m[1]) * eye_distance / fx_one);
    eye[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(orbit.m[0]) * eye_distance / fx_one);
    eye[2] = -eye_distance / 2;
}

void draw_frame(int frame)
{
    for (std::uint8_t& p : screen.pixel) p = palette_black;
    reset_draw_list();
    std::int32_t eye[3];
    eye_at(frame, eye);
    object_view_matrix(&sphere_mesh, eye, 0, 0, 0);
    emit_object(&sphere_mesh, 0);
    fx_matrix camera;
    mat_look_at(&camera, eye, 0, 0, 0);
    for (const face_walker& w : walkers) {
        mat_copy(&cube_mesh.matrix, &camera);
        mat_mul(&cube_mesh.matrix, &w.matrix);
        cube_mesh.material = w.colour;
        emit_object(&cube_mesh, 0);
    }
    const int n = static_cast<int>(poly_list_write - poly_list);
    sort_polys(poly_list, n);
    draw_polys(&screen, vertex_pool, poly_list, n);
    copy_palette(&palette);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string prefix = argc > 1 ? argv[1] : "walker";
    const std::wstring wide_prefix(prefix.begin(), prefix.end());
    build_scene();
    std::printf("walker_frames: %d faces on the sphere, %d frames to %s00000.png on\n", sphere_shape.face_count, frames,
                prefix.c_str());
    for (int frame = 0; frame < frames; ++frame) {
        for (int tick = 0; tick < ticks_per_frame; ++tick)
            for (face_walker& w : walkers) walker_step(&w);
        draw_frame(frame);
        make_png_name(wide_prefix.c_str(), frame);
        write_png(&screen, &palette);
    }
    return 0;
}
