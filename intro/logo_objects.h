// logo_objects.h -- the voxel logo drawn four times a frame, and the swinging camera the floor shares.
#pragma once

#include <cstdint>

#include "intro/object_pipeline.h"
#include "intro/scene_actions.h"
#include "intro/voxel_mesh.h"

// Camera position x, y, z in integer units (one voxel edge is 16384); set by build_logo_object,
// moved by draw_logo_objects after each frame's drawing; z never changes.
extern std::int32_t camera_pos[3];
// Phase of the camera swing, advanced by 64 per frame millisecond; below 1,000,000 between frames.
extern std::int32_t camera_swing;

constexpr int logo_width = 15;                     // picture columns
constexpr int logo_height = 11;                    // picture rows
constexpr int logo_bitmap_bytes = logo_height * 2; // two bytes per row
constexpr int logo_face_capacity = 1536;           // room for the logo's voxel faces

extern const std::uint8_t logo_bitmap[logo_bitmap_bytes];     // one bit per pixel, most significant first; set = solid
extern std::int32_t logo_box[6];                              // cell box x0, x1, y0, y1, z0, z1 of the logo grid
extern voxel_shape logo_shape;                                // the picture as a one-layer grid of cells
extern voxel_face logo_faces[logo_face_capacity];             // the logo's boundary faces
extern std::int32_t* logo_face_materials[logo_face_capacity]; // per face pair: address of its material 5..8
extern mesh_object logo_object;                               // the logo mesh, placed four times per frame

void draw_logo_objects(); // frame callback: emits the four logo copies, then swings the camera
void scene_idle();        // does nothing; nothing calls it

// Builds the logo from any 22-byte picture in the layout of logo_bitmap; build_logo_object uses logo_bitmap.
void build_logo_from(const std::uint8_t* picture);
