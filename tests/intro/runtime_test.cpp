// runtime_test.cpp -- the intro driven headlessly: clock, timeline, slots, draw list, palette and cross-fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/debug_print.h"
#include "intro/palette.h"
#include "intro/runtime.h"
#include "tests/intro/colour_tables_once.h"
#include "tests/intro/headless_show.h"
#include "tests/support/test_support.h"

namespace {

// What the probe callbacks saw, reset by each test.
struct probe_log {
    std::vector<int> frame_cursor;    // timeline row index seen by the frame probe, one entry per call
    std::vector<int> overlay_cursor;  // the same, seen by the overlay probe
    std::string actions;              // letters written by the test's own timeline actions
};
probe_log seen;

int cursor_row()
{
    return static_cast<int>(timeline_cursor - timeline);
}

void frame_probe() { seen.frame_cursor.push_back(cursor_row()); }
void overlay_probe() { seen.overlay_cursor.push_back(cursor_row()); }

// Drives the intro as the host does, through a fresh headless show per start.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override { seen = {}; }
    void TearDown() override { timeline_cursor = timeline; }  // a test may point it at rows of its own

    // The screen starts as 7s, so that what the runtime leaves alone can be seen.
    void start(std::int32_t start_time, std::int32_t lightbeat = 0)
    {
        show = std::make_unique<HeadlessShow>(start_time, lightbeat);
        screen = &show->screen();
        std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{7});
    }
    void frame(int ms) { show->frame(ms); }
    std::string screen_digest() const { return show->screen_digest(); }
    const rgb_palette& palette() const { return show->palette(); }

    std::unique_ptr<HeadlessShow> show;
    screen_buffer* screen = nullptr;  // the show's screen
};

TEST_F(Runtime, TimelineRowsRunAtTheEndOfTheFrameThatCrossesThem)
{
    start(0);
    add_frame_callback(frame_probe);
    overlay_callback = overlay_probe;
    // Steps, with the row the cursor must stand on after each frame.
    const struct {
        int ms;
        int row_after;
    } steps[] = {{1, 1}, {0, 1}, {1, 2}, {87, 2}, {1, 3}, {1, 4}, {7, 4}, {1, 5}, {62, 5}, {100000, 5}};
    for (const auto& s : steps) {
        const int row_before = cursor_row();
        frame(s.ms);
        EXPECT_EQ(seen.frame_cursor.back(), row_before) << "callbacks run before the rows";
        EXPECT_EQ(cursor_row(), s.row_after) << "at show time " << show_time;
    }
    // The overlay also ran before the rows, until the greeting overlay (99 ms) may have replaced it.
    ASSERT_GE(seen.overlay_cursor.size(), 7u);
    EXPECT_EQ(seen.overlay_cursor[4], 2);
    EXPECT_EQ(timeline[cursor_row()].action, nullptr);  // resting on the end mark
    EXPECT_EQ(show_time, 1 + 1 + 87 + 1 + 1 + 7 + 1 + 62 + 100000);
}

void action_a() { seen.actions += 'a'; }
void action_b() { seen.actions += 'b'; }
void action_c() { seen.actions += 'c'; }
void action_d() { seen.actions += 'd'; }

TEST_F(Runtime, RowsRunInTableOrderAndTheEndMarkNever)
{
    const timeline_row rows[] = {{5, action_a}, {5, action_b}, {7, action_c}, {20, action_d}, {99999999, nullptr}};
    start(0);
    timeline_cursor = rows;
    frame(4);
    EXPECT_EQ(seen.actions, "");
    frame(3);
    EXPECT_EQ(seen.actions, "abc");
    frame(0);
    EXPECT_EQ(seen.actions, "abc");
    frame(12);
    EXPECT_EQ(seen.actions, "abc");
    frame(1);
    EXPECT_EQ(seen.actions, "abcd");
    frame(99999999);  // past the end mark's time: the cursor stays on it
    frame(1);
    EXPECT_EQ(seen.actions, "abcd");
    EXPECT_EQ(timeline_cursor, &rows[4]);
}

TEST_F(Runtime, StartTimeAfterEveryRow)
{
    start(1000);
    EXPECT_EQ(show_time, 1000);
    EXPECT_EQ(cursor_row(), 0);
    add_frame_callback(frame_probe);
    const std::string blank = screen_digest();
    frame(16);
    // The first frame had no scene yet: only the palette is written, then all five rows run.
    EXPECT_EQ(seen.frame_cursor, std::vector<int>{0});
    EXPECT_EQ(screen_digest(), blank);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(show_time, 1016);
    EXPECT_EQ(frame_ms, 16);
    EXPECT_EQ(target_screen, screen);
}

TEST_F(Runtime, NegativeStartTimeWaitsForTheClock)
{
    start(-500);
    frame(250);
    frame(250);
    EXPECT_EQ(show_time, 0);
    EXPECT_EQ(cursor_row(), 0);
    frame(1);
    EXPECT_EQ(cursor_row(), 1);
}

TEST_F(Runtime, StepZeroRepeatsTheFrame)
{
    start(0);
    for (int i = 0; i < 5; ++i)
        frame(62);
    add_frame_callback(frame_probe);
    frame(62);
    const std::int32_t time = show_time;
    const int row = cursor_row();
    // The first paused frame may still show what a scene moved after drawing the last running frame
    // (the logo's camera swing); from then on every paused frame is the same picture.
    frame(0);
    const std::string drawn = screen_digest();
    const std::string colours = test_support::digest({&palette().rgb[0][0], 768});
    frame(0);
    EXPECT_EQ(show_time, time);
    EXPECT_EQ(frame_ms, 0);
    EXPECT_EQ(cursor_row(), row);
    EXPECT_EQ(seen.frame_cursor.size(), 3u);  // the slots ran again
    EXPECT_EQ(screen_digest(), drawn);
    EXPECT_EQ(test_support::digest({&palette().rgb[0][0], 768}), colours);
}

TEST_F(Runtime, PaletteIsWrittenEveryFrame)
{
    start(-1);
    frame(1);  // show time 0
    EXPECT_EQ(std::memcmp(&palette(), &master_palette, sizeof(rgb_palette)), 0);
    start(-1, 1);
    frame(1);  // show time 0 with the beat flash: all white
    EXPECT_TRUE(std::all_of(&palette().rgb[0][0], &palette().rgb[0][0] + 768, [](std::uint8_t b) { return b == 255; }));
    frame(180);
    EXPECT_EQ(std::memcmp(&palette(), &master_palette, sizeof(rgb_palette)), 0);
}

// Two overlapping triangles emitted near-first: the sort draws the far one first, so the near one shows.
void emit_two_triangles()
{
    const proj_vertex corners[3] = {{10, 0, 1, 0}, {0, 10, 1, 0}, {0, 0, 1, 0}};
    const std::uint16_t base = static_cast<std::uint16_t>(vertex_pool_write - vertex_pool);
    for (const proj_vertex& v : corners)
        *vertex_pool_write++ = v;
    *poly_list_write++ = poly_record{10, base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 50};
    *poly_list_write++ = poly_record{90, base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), 60};
}

TEST_F(Runtime, FrameSortsAndFillsTheDrawList)
{
    start(-10000);
    add_frame_callback(emit_two_triangles);
    frame(10);
    EXPECT_EQ(screen->pixel[120 * screen_width + 160], 50);
    EXPECT_EQ(poly_list_write - poly_list, 2);
    EXPECT_EQ(screen->pixel[0], 7);  // the runtime never clears the screen
    frame(10);                      // the draw list starts empty again each frame
    EXPECT_EQ(poly_list_write - poly_list, 2);
    EXPECT_EQ(vertex_pool_write - vertex_pool, 3);
}

template <int N>
void numbered_callback()
{
    seen.actions += static_cast<char>('0' + N);
}

TEST_F(Runtime, FrameSlotLimits)
{
    clear_frame_slots();
    add_frame_callback(numbered_callback<0>);
    add_frame_callback(numbered_callback<1>);
    add_frame_callback(numbered_callback<0>);
    add_frame_callback(numbered_callback<3>);
    add_frame_callback(numbered_callback<4>);
    add_frame_callback(numbered_callback<5>);
    add_frame_callback(numbered_callback<6>);
    add_frame_callback(numbered_callback<7>);
    add_frame_callback(numbered_callback<8>);
    add_frame_callback(numbered_callback<9>);
    add_frame_callback(numbered_callback<2>);  // the eleventh: ignored
    run_frame_callbacks();
    EXPECT_EQ(seen.actions, "0103456789");

    remove_frame_callback(numbered_callback<0>);  // held twice: only the lower slot empties
    EXPECT_EQ(frame_callbacks[0], nullptr);
    EXPECT_EQ(frame_callbacks[2], numbered_callback<0>);
    remove_frame_callback(numbered_callback<2>);  // never added: nothing happens
    add_frame_callback(numbered_callback<2>);     // refills the emptied slot 0
    seen.actions.clear();
    run_frame_callbacks();
    EXPECT_EQ(seen.actions, "2103456789");
    clear_frame_slots();
}

// Saves and restores the arena top around tests that move it.
class Arena : public ::testing::Test {
protected:
    void SetUp() override { saved_top = arena_top; }
    void TearDown() override
    {
        arena_top = saved_top;
        reset_draw_list();
    }
    std::uint8_t* saved_top = nullptr;

    // The frame's scratch must lie wholly inside the arena, with the 65,536 pool records and the list room.
    static void expect_scratch_inside_arena()
    {
        reset_draw_list();
        const auto* base = reinterpret_cast<const std::uint8_t*>(vertex_pool);
        EXPECT_GE(base, arena_top);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % alignof(proj_vertex), 0u);
        EXPECT_EQ(vertex_pool_limit - vertex_pool, vertex_pool_records);
        EXPECT_LE(reinterpret_cast<const std::uint8_t*>(vertex_pool_limit), reinterpret_cast<const std::uint8_t*>(poly_list));
        EXPECT_GE(static_cast<std::size_t>(poly_list_limit - poly_list) * sizeof(poly_record), poly_list_reserve);
        EXPECT_LE(reinterpret_cast<const std::uint8_t*>(poly_list_limit), arena + arena_size);
    }
};

TEST_F(Arena, HandsOutBlocksUntilTheScratchWouldNotFit)
{
    arena_top = arena;
    EXPECT_EQ(arena_alloc(3), arena);  // no alignment
    EXPECT_EQ(arena_alloc(16), arena + 3);
    expect_scratch_inside_arena();

    const std::uint32_t room = arena_size - vertex_pool_bytes - poly_list_reserve - 16 - 19;
    EXPECT_EQ(arena_alloc(room), arena + 19);
    expect_scratch_inside_arena();

    test_support::debug_output_on debug_output;
    ::testing::internal::CaptureStderr();
    std::uint8_t* top = arena_top;
    EXPECT_EQ(arena_alloc(16), nullptr);
    EXPECT_EQ(arena_alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "OUT OF MEMORY\nOUT OF MEMORY\n");
    EXPECT_EQ(arena_top, top);
    EXPECT_EQ(arena_alloc(0), top);
    expect_scratch_inside_arena();
}

TEST(DebugOutput, SendsTerminatedFormattedText)
{
    test_support::debug_output_on debug_output;
    ::testing::internal::CaptureStderr();
    sine_self_test();
    debug_print_dec(-42);
    debug_print_hex(255);
    debug_assert(1, "not sent\n");
    debug_assert(0, "sent\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "0x01000000\n0x00fffffe\n0xfefffffe\n0xfffffffe\n-42\n0x000000ff\nsent\n");

    char buffer[100];
    EXPECT_EQ(noop_format(buffer, "%d\n", 7), 0);
    EXPECT_STREQ(buffer, "7\n");
}

int call_wide_format(wchar_t* buffer, std::size_t count, const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int result = noop_wide_format(buffer, count, format, args);
    va_end(args);
    return result;
}

TEST(DebugOutput, WideFormatLeavesAnEmptyString)
{
    wchar_t buffer[4] = {L'x', L'y', L'z', L'\0'};
    EXPECT_EQ(call_wide_format(buffer, 4, L"%d", 5), 0);
    EXPECT_EQ(buffer[0], L'\0');
    buffer[0] = L'x';
    EXPECT_EQ(call_wide_format(buffer, 0, L"%d", 5), 0);  // no room: untouched
    EXPECT_EQ(buffer[0], L'x');
}

TEST(CrossFade, BlendsTheNewFrameOverTheSnapshotForOneSecond)
{
    build_colour_tables_once();
    auto screen = std::make_unique<screen_buffer>();
    std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{palette_black});
    fade_start = 100;
    cross_fade(screen.get(), 100);  // first frame: snapshot only
    EXPECT_EQ(screen->pixel[0], palette_black);

    const struct {
        std::int32_t now;
        std::uint8_t want;
    } steps[] = {
        {100 + 7 * 64 + 5, blend_table[7 * 65536 + palette_white * 256 + palette_black]},  // 45
        {100 + 999, blend_table[15 * 65536 + palette_white * 256 + palette_black]},
        {100 + 1, blend_table[0 * 65536 + palette_white * 256 + palette_black]},
    };
    for (const auto& s : steps) {
        std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{palette_white});
        cross_fade(screen.get(), s.now);
        EXPECT_EQ(screen->pixel[76799], s.want) << "at " << s.now;
        EXPECT_EQ(fade_start, 100);
    }

    std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{palette_white});
    cross_fade(screen.get(), 1100);  // over: the frame stays as drawn
    EXPECT_EQ(fade_start, 0);
    EXPECT_EQ(screen->pixel[0], palette_white);

    fade_start = 100;
    cross_fade(screen.get(), 50);  // a clock before the start has no level: the fade ends
    EXPECT_EQ(fade_start, 0);
    EXPECT_EQ(screen->pixel[0], palette_white);
}

TEST_F(Runtime, CrossFadeFromTheFrame)
{
    start(-10000);
    frame(10000);  // show time 0
    start_cross_fade();
    frame(0);
    EXPECT_EQ(fade_start, 0);  // 0 means off: a fade started at time 0 never runs

    start(-10000);  // the clock stays before every row, so no scene draws over the test's pixels
    frame(100);
    start_cross_fade();
    std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{3});
    frame(0);  // first fade frame: snapshot of the frame as drawn
    EXPECT_EQ(fade_snapshot[500], 3);
    std::fill(std::begin(screen->pixel), std::end(screen->pixel), std::uint8_t{4});
    frame(0);  // paused: the first fade frame repeats and the snapshot is retaken
    EXPECT_EQ(fade_snapshot[500], 4);
    EXPECT_EQ(screen->pixel[500], 4);
    frame(64);
    EXPECT_EQ(screen->pixel[500], blend_table[1 * 65536 + 4 * 256 + 4]);
    frame(1000);
    EXPECT_EQ(fade_start, 0);
}

} // namespace
