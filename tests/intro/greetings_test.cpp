// greetings_test.cpp -- the brush, the canvas fold, the stroke tracer and the greeting schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "intro/fixed_point.h"
#include "intro/glyph_canvas.h"
#include "intro/glyphs.h"
#include "intro/greetings.h"
#include "intro/palette.h"
#include "intro/runtime.h"
#include "tests/intro/colour_tables_once.h"

namespace {

constexpr std::uint8_t backdrop = 100;  // a mid-grey screen colour to draw over

screen_buffer& backdrop_screen()
{
    static screen_buffer screen;
    std::memset(screen.pixel, backdrop, sizeof screen.pixel);
    target_screen = &screen;
    return screen;
}

void clear_whole_canvas()
{
    glyph_ink_box = {0, 0, glyph_canvas_size, glyph_canvas_size};
    clear_glyph_canvas();
}

int ink_count()
{
    return std::accumulate(std::begin(glyph_canvas), std::end(glyph_canvas), 0);
}

int changed_pixels(const screen_buffer& screen, std::uint8_t from)
{
    return static_cast<int>(std::count_if(std::begin(screen.pixel), std::end(screen.pixel),
                                          [from](std::uint8_t p) { return p != from; }));
}

class Greetings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_colour_tables_once(); }
    // Every test starts from a fresh overlay: others move the wobble phase and the canvas.
    void SetUp() override
    {
        greetings_init();
        clear_whole_canvas();
    }
};

} // namespace

TEST_F(Greetings, InitInstallsTheOverlayWithARadius10BrushAndTheCoverageTable)
{
    EXPECT_EQ(overlay_callback, &greetings_frame);
    EXPECT_EQ(wobble_phase, 0);
    const canvas_box box = brush_ink_box;
    EXPECT_EQ(box.x0, 1);
    EXPECT_EQ(box.y0, 1);
    EXPECT_EQ(box.x1, 20);
    EXPECT_EQ(box.y1, 20);
    EXPECT_EQ(glyph_brush[10 * glyph_brush_size + 10], 1);
    EXPECT_EQ(glyph_brush[10 * glyph_brush_size + 1], 1);   // isqrt(81) = 9 < 10
    EXPECT_EQ(glyph_brush[1 * glyph_brush_size + 1], 0);    // isqrt(162) = 12
    EXPECT_EQ(glyph_brush[10 * glyph_brush_size + 20], 0);  // distance 10 is not inside
    for (int old = 0; old < 256; ++old) {
        ASSERT_EQ(coverage_table[old], old);
        for (int k = 1; k < coverage_levels; ++k)
            ASSERT_EQ(coverage_table[k * 256 + old], blend_table[(k - 1) * 65536 + palette_white * 256 + old]);
    }
}

TEST_F(Greetings, StampBrushClipsToTheCanvas)
{
    const int full = std::accumulate(std::begin(glyph_brush), std::end(glyph_brush), 0);
    // Ink of the brush that stays on the canvas when its corner is at (cx, cy) canvas pixels.
    const auto visible_ink = [](int cx, int cy) {
        int n = 0;
        for (int j = 0; j < glyph_brush_size; ++j)
            for (int i = 0; i < glyph_brush_size; ++i)
                if (cx + i >= 0 && cx + i < glyph_canvas_size && cy + j >= 0 && cy + j < glyph_canvas_size)
                    n += glyph_brush[j * glyph_brush_size + i];
        return n;
    };
    struct corner {
        std::int32_t x, y;  // canvas pixels
    };
    const corner corners[] = {
        {0, 0},       {480, 480},   {-5, 100},   {100, -5},     {500, 100},  {100, 500},
        {-19, -19},   {-20, 100},   {511, 511},  {512, 0},      {-1000, 40}, {40, 100000},
        {-8388608, 0}, {0, 8388607},
    };
    for (const corner& c : corners) {
        clear_whole_canvas();
        stamp_brush(static_cast<std::int32_t>(static_cast<std::uint32_t>(c.x) << 8),
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(c.y) << 8));
        EXPECT_EQ(ink_count(), visible_ink(c.x, c.y)) << "corner " << c.x << ", " << c.y;
    }
    clear_whole_canvas();
    stamp_brush(100 * 256 + 255, 50 * 256);  // the fraction is dropped
    stamp_brush(100 * 256, 50 * 256 + 1);
    EXPECT_EQ(ink_count(), full);
    EXPECT_EQ(glyph_ink_box.x0, 101);
    EXPECT_EQ(glyph_ink_box.y1, 70);
}

TEST_F(Greetings, BlendCanvasMixesWhiteByCoverageAndClipsToTheScreen)
{
    // Canvas blocks (0, 0) fully inked, (1, 0) with 5 ink bytes, (2, 0) empty.
    for (int r = 0; r < 4; ++r)
        std::memset(&glyph_canvas[r * glyph_canvas_size], 1, 4);
    for (int i = 0; i < 5; ++i)
        glyph_canvas[(i % 4) * glyph_canvas_size + 4 + i / 4 * 3] = 1;
    glyph_ink_box = {0, 0, glyph_canvas_size, glyph_canvas_size};
    screen_buffer& screen = backdrop_screen();
    screen.pixel[10 * screen_width + 21] = palette_black;
    blend_canvas(20, 10, 3, 1);
    EXPECT_EQ(screen.pixel[10 * screen_width + 20], blend_table[15 * 65536 + palette_white * 256 + backdrop]);
    EXPECT_EQ(screen.pixel[10 * screen_width + 21], blend_table[4 * 65536 + palette_white * 256 + palette_black]);
    EXPECT_EQ(screen.pixel[10 * screen_width + 22], backdrop);
    EXPECT_EQ(changed_pixels(screen, backdrop), 2);

    // A fully inked canvas shows exactly the part of the fold that lies on the screen.
    std::memset(glyph_canvas, 1, sizeof glyph_canvas);
    struct fold {
        std::int32_t x, y, columns, rows;
        int expected;  // screen pixels changed
    };
    const fold folds[] = {
        {0, 0, 128, 100, 128 * 100},  {-10, 0, 128, 100, 118 * 100},  {300, 0, 128, 100, 20 * 100},
        {0, -30, 128, 100, 128 * 70}, {0, 200, 128, 100, 128 * 40},   {-200, 0, 128, 100, 0},
        {320, 0, 128, 100, 0},        {0, 240, 128, 100, 0},          {0, 0, 400, 400, 128 * 128},
        {0, 0, 0, 100, 0},            {0, 0, -5, -5, 0},              {-2147483647 - 1, 0, 128, 100, 0},
        {2147483647, 2147483647, 128, 100, 0},
    };
    for (const fold& f : folds) {
        screen_buffer& s = backdrop_screen();
        blend_canvas(f.x, f.y, f.columns, f.rows);
        EXPECT_EQ(changed_pixels(s, backdrop), f.expected) << "fold at " << f.x << ", " << f.y;
    }
}

TEST_F(Greetings, StraightStrokeLeavesAnUnbrokenBand)
{
    // E's third stroke: a straight line along y = 12534 glyph units from x = 6367 to 12463.
    const std::uint16_t line[] = {6367, 12534, 8399, 12534};
    const auto* stroke = std::search(std::begin(glyph_strokes), std::end(glyph_strokes), std::begin(line), std::end(line));
    ASSERT_NE(stroke, std::end(glyph_strokes));
    wobble_x = wobble_y = 0;
    draw_stroke(stroke);
    const canvas_box box = glyph_ink_box;
    EXPECT_EQ(box.y0, 196);  // every stamp's corner is on row 195 (8.8 y 50136); the disc starts one row in
    EXPECT_EQ(box.y1, 215);
    EXPECT_NEAR(box.x0, 100, 2);  // corner near canvas column 99.5
    EXPECT_NEAR(box.x1, 214, 2);  // corner near canvas column 194.7
    const std::uint8_t* middle = &glyph_canvas[205 * glyph_canvas_size];
    EXPECT_TRUE(std::all_of(middle + box.x0, middle + box.x1, [](std::uint8_t b) { return b == 1; }));
}

TEST_F(Greetings, BezierStampsTheStartOfAnIntervalThatCannotBeHalved)
{
    // Control points far from every end point: only an interval of one step (or an empty or reversed one,
    // which must not recurse for ever) stamps, and it stamps its start (xa, ya).
    const std::int32_t points[8] = {400 << 16, 400 << 16, 400 << 16, 400 << 16,
                                    400 << 16, 400 << 16, 400 << 16, 400 << 16};
    struct interval {
        std::int32_t t0, t1;
    };
    for (const interval& i : {interval{10, 11}, interval{10, 10}, interval{200, 100}, interval{INT32_MAX, INT32_MIN}}) {
        clear_whole_canvas();
        draw_bezier(points, i.t0, i.t1, 100 << 8, 300 << 8, 50 << 8, 300 << 8);
        EXPECT_EQ(glyph_ink_box.x0, 101) << i.t0 << ".." << i.t1;
        EXPECT_EQ(glyph_ink_box.y0, 51) << i.t0 << ".." << i.t1;
        EXPECT_EQ(glyph_ink_box.x1, 120) << i.t0 << ".." << i.t1;
        EXPECT_EQ(ink_count(), std::accumulate(std::begin(glyph_brush), std::end(glyph_brush), 0));
    }

    // Two steps: the midpoint lies on the curve near (400, 400), near neither end, so each half recurses down
    // to one step and stamps its start: the first end and the midpoint, never the last end. Each of the four
    // high words rounds down, so the midpoint is 102,399 in 8.8, in canvas pixel 399.
    clear_whole_canvas();
    draw_bezier(points, 10, 12, 100 << 8, 300 << 8, 50 << 8, 300 << 8);
    EXPECT_EQ(glyph_ink_box.x0, 101);
    EXPECT_EQ(glyph_ink_box.y0, 51);
    EXPECT_EQ(glyph_ink_box.x1, 419);
    EXPECT_EQ(glyph_ink_box.y1, 419);
    EXPECT_EQ(glyph_canvas[310 * glyph_canvas_size + 310], 0);
}

TEST_F(Greetings, DrawGlyphFoldsOnlyInkAndLeavesUnknownLettersAlone)
{
    wobble_x = 300;
    wobble_y = -200;
    screen_buffer& screen = backdrop_screen();
    draw_glyph(2, 40, 40);  // no B in the table
    EXPECT_EQ(ink_count(), 0);
    EXPECT_EQ(changed_pixels(screen, backdrop), 0);

    // Each letter, folded through the ink box, matches a fold of the whole 128 x 100 area.
    for (const int code : {1, 5, 8, 12, 14, 15, 16, 18, 23, 25}) {
        screen_buffer& drawn = backdrop_screen();
        draw_glyph(code, 150, 100);
        const int changed = changed_pixels(drawn, backdrop);
        screen_buffer copy = drawn;
        std::memset(drawn.pixel, backdrop, sizeof drawn.pixel);
        blend_canvas(150, 100, 128, 100);
        EXPECT_GT(changed, 300) << "letter " << code;
        EXPECT_EQ(std::memcmp(copy.pixel, drawn.pixel, sizeof copy.pixel), 0) << "letter " << code;
    }

    // A letter drawn after another holds no ink of the one before.
    draw_glyph(15, 0, 0);
    draw_glyph(1, 0, 0);
    const std::vector<std::uint8_t> after_o(std::begin(glyph_canvas), std::end(glyph_canvas));
    clear_whole_canvas();
    draw_glyph(1, 0, 0);
    EXPECT_TRUE(std::equal(after_o.begin(), after_o.end(), std::begin(glyph_canvas)));
}

TEST_F(Greetings, GlyphTableHoldsTenLettersOf28StrokesAndEndsWithZero)
{
    int letters = 0, strokes = 0, i = 0;
    while (glyph_strokes[i] != 0) {
        ASSERT_LT(glyph_strokes[i], 64);
        ++letters;
        ++i;
        for (; glyph_strokes[i] >= 64; i += 8)
            ++strokes;
    }
    EXPECT_EQ(letters, 10);
    EXPECT_EQ(strokes, 28);
    EXPECT_EQ(i, glyph_strokes_words - 1);
}

TEST_F(Greetings, ScheduleDrawsTheDueLettersOfTheActiveHalf)
{
    struct moment {
        std::int32_t show_time;
        int first, count;  // the letters of greeting_letters expected on the screen
    };
    const moment moments[] = {
        {0, 0, 0},       {1, 0, 1},        {1000, 0, 1},    {1001, 0, 2},    {11000, 0, 11},
        {11001, 0, 12},  {14999, 0, 12},   {15000, 0, 0},   {15001, 12, 1},  {25001, 12, 11},
        {29999, 12, 11}, {30000, 0, 0},    {30001, 0, 1},   {-5, 0, 0},      {-14000, 0, 0},
    };
    frame_ms = 0;
    for (const moment& m : moments) {
        wobble_phase = 12345678;
        const std::int32_t sway_x = fx_sin(wobble_phase) / 16384, sway_y = fx_cos(wobble_phase) / 16384;
        screen_buffer& expected = backdrop_screen();
        for (int i = m.first; i < m.first + m.count; ++i) {
            wobble_x = greeting_letters[i].sign * sway_x;
            wobble_y = greeting_letters[i].sign * sway_y;
            draw_glyph(greeting_letters[i].code, greeting_letters[i].x, greeting_letters[i].y);
        }
        const screen_buffer want = expected;
        screen_buffer& drawn = backdrop_screen();
        show_time = m.show_time;
        greetings_frame();
        EXPECT_EQ(std::memcmp(want.pixel, drawn.pixel, sizeof want.pixel), 0) << "show time " << m.show_time;
        EXPECT_EQ(changed_pixels(drawn, backdrop) > 0, m.count > 0) << "show time " << m.show_time;
    }
}

TEST_F(Greetings, WobblePhaseStaysWithinTwoPi)
{
    struct step {
        std::int32_t phase, ms, expected;
    };
    const step steps[] = {
        {fx_two_pi, 0, fx_two_pi},          // exactly 2 pi is not reduced
        {fx_two_pi - 65536, 2, 65536},      // one past 2 pi comes back round
        {0, 256, 256 << 16},                // one radian per 256 ms
        {0, 1609, 1609 * 65536 - fx_two_pi},
        {0, 4000, 4000 * 65536 - 2 * fx_two_pi},  // two turns in one long frame
    };
    show_time = 0;
    for (const step& s : steps) {
        wobble_phase = s.phase;
        frame_ms = s.ms;
        greetings_frame();
        EXPECT_EQ(wobble_phase, s.expected) << s.phase << " + " << s.ms << " ms";
    }
    frame_ms = 1000000;  // a huge step wraps the 32-bit phase and still ends in range
    greetings_frame();
    EXPECT_GE(wobble_phase, -fx_two_pi);
    EXPECT_LE(wobble_phase, fx_two_pi);
}
