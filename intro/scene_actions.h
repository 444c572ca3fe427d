// scene_actions.h -- the scene set-ups the timeline runs.
#pragma once

void make_floor_texture();  // 1 ms: builds the floor's textures
void build_logo_object();   // 2 ms: builds the logo mesh and camera
void start_floor();         // 90 ms: installs the floor callback
void start_logo_objects();  // 91 ms: installs the logo callback
void greetings_init();      // 99 ms: installs the greeting overlay
