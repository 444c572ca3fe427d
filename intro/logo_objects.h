// logo_objects.h -- the voxel logo drawn four times a frame, and the swinging camera the floor shares.
#pragma once

#include <cstdint>

// Camera position x, y, z in integer units (one voxel edge is 16384); set by build_logo_object,
// moved by draw_logo_objects after each frame's drawing; z never changes.
extern std::int32_t camera_pos[3];
// Phase of the camera swing, advanced by 64 per frame millisecond; below 1,000,000 between frames.
extern std::int32_t camera_swing;

void build_logo_object();   // timeline action at 2 ms: meshes the logo picture and places the camera
void start_logo_objects();  // timeline action at 91 ms: installs draw_logo_objects as a frame callback
void draw_logo_objects();   // frame callback: emits the four logo copies, then swings the camera
void scene_idle();          // does nothing; nothing calls it
