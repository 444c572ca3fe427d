// runtime.h -- the intro's engine room: clock, timeline, frame slots, arena and the per-frame draw list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "intro/intro.h"

using frame_callback = void (*)();  // a parameterless frame callback or timeline action

// One timeline row: at show time `time` the action runs (at the end of the frame that reaches it).
struct timeline_row {
    std::int32_t time;      // show time in ms, signed
    frame_callback action;  // null only on the end mark
};

extern intro_options* options_ptr;   // the host's options record, set by intro_set_options
extern std::int32_t show_time;       // show clock in ms (signed)
extern std::int32_t frame_ms;        // step of the current frame in ms
extern screen_buffer* target_screen; // the screen of the current frame, for effects that draw directly

extern const timeline_row timeline[];      // ascending times, ended by the end mark (time 99999999, no action)
extern const timeline_row* timeline_cursor;  // next row to run

constexpr int frame_slot_count = 10;
extern frame_callback frame_callbacks[frame_slot_count];  // run in slot order every frame; null = empty
extern frame_callback overlay_callback;                   // run after the draw list is filled; null = empty

void add_frame_callback(frame_callback f);     // into the first empty slot; ignored when all ten are taken
void remove_frame_callback(frame_callback f);  // empties the lowest slot that holds f
void clear_frame_slots();                      // empties the ten slots and the overlay slot
void run_frame_callbacks();                    // calls every set slot in slot order

// The 3 MB arena: long-lived data from the bottom, never freed; the per-frame scratch above arena_top.
constexpr std::size_t arena_size = 3145728;        // bytes
constexpr std::size_t vertex_pool_bytes = 1048576;  // set aside for the vertex pool each frame
constexpr int vertex_pool_records = 65536;          // = vertex_pool_bytes / sizeof(proj_vertex)
constexpr std::size_t poly_list_reserve = 786432;   // poly list room arena_alloc always keeps free (65536 records)
extern std::uint8_t arena[arena_size];  // zero at program start
extern std::uint8_t* arena_top;         // first free byte

// Returns the old arena_top and advances it by size bytes. When the request would not leave room for the
// per-frame scratch (vertex pool and the reserved poly list room), it writes "OUT OF MEMORY\n" to the
// debugger output, leaves arena_top alone and returns nullptr; callers must check.
void* arena_alloc(std::uint32_t size);

// Puts back what only the start of the program sets (the logo colours' random state, the camera swing and an
// empty arena), so that a test or a benchmark can run the show again and draw the frames a first run draws.
void reset_program_start_state();

// The draw list's screen coordinates are centred: columns run -160..159 and rows -120..119.
constexpr std::int32_t screen_half_width = screen_width / 2;
constexpr std::int32_t screen_half_height = screen_height / 2;

// One projected vertex, written by the object pipeline.
struct proj_vertex {
    std::int32_t x;     // screen column relative to the centre (0 is column 160)
    std::int32_t y;     // screen row relative to the centre (0 is row 120), growing downwards
    std::int32_t z;     // view depth in integer units (>= 1) with the object's z_flags OR-ed in
    std::uint32_t attr; // vertex attribute, unused by the filler
};

// One triangle to draw; i0 is the top vertex, i0->i2 the left edge and i0->i1 the right edge.
struct poly_record {
    std::int32_t depth;          // sort key: sum of the three z words (larger is farther)
    std::uint16_t i0, i1, i2;    // vertex_pool indices
    std::uint16_t colour;        // bit 15 clear: low byte is the palette index; bit 15 set: index 255
};
static_assert(sizeof(proj_vertex) == 16 && sizeof(poly_record) == 12);

// This frame's draw list, reset by reset_draw_list (intro_frame does it before the callbacks).
// Emitters write at the *_write positions and must stop at the *_limit positions (the record is dropped).
extern proj_vertex* vertex_pool;        // first record of this frame's pool (16-byte aligned, at arena_top)
extern proj_vertex* vertex_pool_write;  // next record to write
extern proj_vertex* vertex_pool_limit;  // one past the last of the 65,536 records
extern poly_record* poly_list;          // first record of the list, 1 MB above the pool
extern poly_record* poly_list_write;    // next record to write
extern poly_record* poly_list_limit;    // one past the last whole record inside the arena

void reset_draw_list();  // empties the pool and the list, placing them above arena_top

void sort_polys(poly_record* list, int n);  // Shell sort by depth, largest first; gaps n/2, n/4, ..., 1
// Fills each triangle in list order with 16.16 edges, clipped to the screen, whatever the vertex values.
void draw_polys(screen_buffer* screen, const proj_vertex* pool, const poly_record* list, int n);

// The dormant cross-fade: mixes each new frame over a snapshot for 1000 ms of show time.
extern std::int32_t fade_start;                                 // show time the fade began; 0 = off
extern std::uint8_t fade_snapshot[screen_width * screen_height];  // the screen when the fade began
void start_cross_fade();                           // fade_start = show_time
void cross_fade(screen_buffer* screen, std::int32_t now);  // one step, called by intro_frame while fading

void runtime_idle();  // does nothing
