// logo_objects.cpp -- builds the logo mesh once, draws it as four fogged copies, and swings the camera.
#include "intro/logo_objects.h"

#include "intro/fixed_point.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"

std::int32_t camera_pos[3];
std::int32_t camera_swing;
std::int32_t logo_box[6];
voxel_shape logo_shape;
voxel_face logo_faces[logo_face_capacity];
std::int32_t* logo_face_materials[logo_face_capacity];
mesh_object logo_object;

namespace {

constexpr std::int32_t logo_scan_radius = 8;                   // extract_faces scans -8..8: every face plane of the box
constexpr std::int32_t camera_start[3] = {0, -250000, 200000}; // integer units
constexpr std::int32_t camera_target[3] = {0, 0, 10000};       // integer units
constexpr std::int32_t copy_origin = 0x20000;                  // x and y of the first copy, integer units
constexpr std::int32_t copy_spacing = 0x48000;                 // distance between neighbouring copies, integer units
constexpr std::int32_t swing_half = 500000;                    // swing phase at which the camera turns back
constexpr std::int32_t swing_period = 1000000;                 // swing phase of one full cycle
constexpr int first_material = 5;                              // the logo's four colours are materials 5..8

// The picture's bit at the given row and column: 0 or 1.
int picture_bit(const std::uint8_t* picture, int row, int column)
{
    return (picture[row * 2 + column / 8] >> (7 - column % 8)) & 1;
}

} // namespace

void build_logo_from(const std::uint8_t* picture)
{
    const std::int32_t bb[6] = {-7, 8, -7, 4, 0, 1};
    for (int k = 0; k < 6; ++k) logo_box[k] = bb[k];
    init_grid_shape(&logo_shape, logo_box);
    logo_shape.radius = logo_scan_radius;

    for (int y = logo_box[2]; y < logo_box[3]; ++y) {
        for (int x = logo_box[0]; x < logo_box[1]; ++x) {
            const int i = cell_index(&logo_shape, x, y, 0);
            if (i >= 0) logo_shape.cells[i] = static_cast<std::uint8_t>(picture_bit(picture, y + 7, x + 7));
        }
    }

    extract_faces(&logo_shape, logo_faces, logo_face_capacity);
    const int n = logo_shape.face_count;
    build_face_mesh(logo_faces, &logo_object, n);
    face_normals(logo_object.faces, logo_object.vertices, logo_object.face_count);
    for (int i = 0; i < n; ++i) logo_faces[i].material = static_cast<std::int32_t>(lcg_rand() & 3) + first_material;
    bind_face_materials(logo_faces, &logo_object, logo_face_materials, n);

    for (int k = 0; k < 3; ++k) camera_pos[k] = camera_start[k];
}

void build_logo_object()
{
    build_logo_from(logo_bitmap);
}

void start_logo_objects()
{
    add_frame_callback(draw_logo_objects);
}

void draw_logo_objects()
{
    const std::int32_t step = wrap_shl(frame_ms, 8) / 4;

    logo_object.position[1] = copy_origin;
    logo_object.position[2] = 0;
    for (int row = 0; row < 2; ++row) {
        logo_object.position[0] = copy_origin;
        for (int copy = 0; copy < 2; ++copy) {
            object_view_matrix(&logo_object, camera_pos, camera_target[0], camera_target[1], camera_target[2]);
            emit_object(&logo_object, 1);
            logo_object.position[0] = wrap_sub(logo_object.position[0], copy_spacing);
        }
        logo_object.position[1] = wrap_sub(logo_object.position[1], copy_spacing);
    }

    // The swing moves the camera after drawing, so the floor and the logo see the new place next frame.
    camera_swing = wrap_add(camera_swing, step);
    if (camera_swing < swing_half) {
        camera_pos[0] = wrap_sub(camera_pos[0], step);
        camera_pos[1] = wrap_add(camera_pos[1], step);
    } else if (camera_swing < swing_period) {
        camera_pos[0] = wrap_add(camera_pos[0], step);
        camera_pos[1] = wrap_sub(camera_pos[1], step);
    } else {
        camera_swing -= swing_period;
    }
}

void scene_idle() {}
