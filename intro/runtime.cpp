// runtime.cpp -- the host's entry points: options, start-up and the order of work in one frame.
#include "intro/debug_print.h"
#include "intro/logo_objects.h"
#include "intro/palette.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"

intro_options* options_ptr = nullptr;   // the host's record; read at start and every frame
std::int32_t show_time = 0;             // show clock, ms
std::int32_t frame_ms = 0;              // this frame's step, ms
screen_buffer* target_screen = nullptr; // this frame's screen

namespace {

// Options read through here, so a host that never set them gets the defaults instead of a crash.
intro_options current_options()
{
    return options_ptr != nullptr ? *options_ptr : intro_options{0, 0};
}

void run_due_timeline_rows()
{
    // The end mark (no action) is never passed, so the cursor stays inside the table however long the show runs.
    while (timeline_cursor->action != nullptr && show_time >= timeline_cursor->time) {
        const timeline_row* due = timeline_cursor;
        ++timeline_cursor;
        due->action();
    }
}

} // namespace

void intro_set_options(intro_options* options)
{
    options_ptr = options;
}

void intro_init()
{
    show_time = current_options().start_time;
    fade_start = 0;
    arena_top = arena;
    build_palette();
    build_shade_table();
    build_blend_table();
    clear_frame_slots();
    timeline_cursor = timeline;
    sine_self_test();
}

void reset_program_start_state()
{
    rand_seed = 0;
    camera_swing = 0;
    arena_top = arena;
}

void intro_frame(screen_buffer* screen, rgb_palette* palette, int ms)
{
    show_time = wrap_add(show_time, ms);
    frame_ms = ms;
    reset_draw_list();
    target_screen = screen;

    if (current_options().lightbeat != 0)
        beat_palette(palette);
    else
        copy_palette(palette);

    run_frame_callbacks();

    const int polys = static_cast<int>(poly_list_write - poly_list);
    if (polys > 0) {
        sort_polys(poly_list, polys);
        draw_polys(screen, vertex_pool, poly_list, polys);
    }

    if (overlay_callback != nullptr)
        overlay_callback();

    run_due_timeline_rows();

    if (fade_start != 0)
        cross_fade(screen, show_time);
}

void intro_key(int code)
{
    (void)code;  // the show takes no input
}

void runtime_idle() {}
