// draw_polys_test.cpp -- the far-to-near sort and the clipped flat triangle fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "intro/runtime.h"

namespace {

constexpr std::uint8_t backdrop = 7;

struct vertex_xy {
    std::int32_t x, y;  // centred column and row
};

// A heap screen of exactly 76,800 bytes, so any write outside it is caught by the address sanitizer.
std::unique_ptr<screen_buffer> blank_screen()
{
    auto screen = std::make_unique<screen_buffer>();
    std::fill(std::begin(screen->pixel), std::end(screen->pixel), backdrop);
    return screen;
}

// Draws one triangle given as i0, i1, i2 and returns the screen.
std::unique_ptr<screen_buffer> draw_one(vertex_xy a, vertex_xy b, vertex_xy c, std::uint16_t colour = 42)
{
    const proj_vertex pool[3] = {{a.x, a.y, 1, 0}, {b.x, b.y, 1, 0}, {c.x, c.y, 1, 0}};
    const poly_record record{3, 0, 1, 2, colour};
    auto screen = blank_screen();
    draw_polys(screen.get(), pool, &record, 1);
    return screen;
}

int painted(const screen_buffer& s)
{
    return static_cast<int>(std::count_if(std::begin(s.pixel), std::end(s.pixel), [](auto p) { return p != backdrop; }));
}

std::uint8_t at(const screen_buffer& s, int col, int row)  // centred coordinates
{
    return s.pixel[(row + 120) * screen_width + col + 160];
}

TEST(DrawPolys, FiftyFivePixelTriangle)
{
    const auto s = draw_one({10, 0}, {0, 10}, {0, 0});
    EXPECT_EQ(painted(*s), 55);
    for (int y = 0; y < 10; ++y) {
        for (int x = -1; x <= 10; ++x)
            EXPECT_EQ(at(*s, x, y), x >= 0 && x < 10 - y ? 42 : backdrop) << "column " << x << " row " << y;
    }
    for (int x = -160; x < 160; ++x)
        EXPECT_EQ(at(*s, x, 10), backdrop);
}

// A flat-topped triangle: rows top..bottom-1, the row k below the top spanning [left, right - 2k).
struct clip_case {
    const char* name;
    std::int32_t left, right, top, bottom;
};

int expected_pixels(const clip_case& c)
{
    int total = 0;
    for (int y = std::max(c.top, -120); y < std::min(c.bottom, 120); ++y) {
        const int a = std::max(c.left, -160);
        const int b = std::min(c.right - 2 * (y - c.top), 160);
        total += std::max(0, b - a);
    }
    return total;
}

TEST(DrawPolys, ClipsToEveryEdge)
{
    const clip_case cases[] = {
        {"inside", -20, 20, -5, 15},
        {"past the left edge", -200, -100, 0, 50},
        {"past the right edge", 100, 300, 0, 100},
        {"wholly left", -400, -160, 0, 120},
        {"wholly right", 160, 300, 0, 70},
        {"past the top", -50, 50, -150, -100},
        {"over the top edge", -50, 250, -150, 0},
        {"past the bottom", -50, 50, 100, 150},
        {"wholly below", -50, 50, 120, 170},
        {"covering the screen", -400, 1200, -200, 600},
    };
    for (const clip_case& c : cases) {
        const std::int32_t rows = c.bottom - c.top;
        const auto s = draw_one({c.left, c.top}, {c.right, c.top}, {c.left, c.bottom});
        ASSERT_EQ(c.right - c.left, 2 * rows) << c.name;  // exact slope: the expectation needs no rounding
        EXPECT_EQ(painted(*s), expected_pixels(c)) << c.name;
    }
    // Cut exactly at screen column 0: the row above does not receive the overflow at column 319.
    const auto s = draw_one({-200, 0}, {-100, 0}, {-200, 50});
    EXPECT_EQ(at(*s, -160, 0), 42);
    EXPECT_EQ(at(*s, 159, -1), backdrop);
}

TEST(DrawPolys, FlatAndDegenerateTrianglesWriteNothing)
{
    EXPECT_EQ(painted(*draw_one({-50, 5}, {50, 5}, {0, 5})), 0);   // all on one row
    EXPECT_EQ(painted(*draw_one({0, 0}, {0, 30}, {0, 30})), 0);    // no width
    EXPECT_EQ(painted(*draw_one({10, 0}, {-10, 20}, {10, 20})), 0); // edges crossed: right left of left
}

TEST(DrawPolys, BitFifteenFillsWithIndex255)
{
    const auto s = draw_one({10, 0}, {0, 10}, {0, 0}, 0x8000 | 42);
    EXPECT_EQ(at(*s, 0, 0), 255);
    const auto t = draw_one({10, 0}, {0, 10}, {0, 0}, 0x7F00 | 42);  // bits 8..14 do not count
    EXPECT_EQ(at(*t, 0, 0), 42);
}

// Row-by-row walk of a top-first triangle on an unbounded canvas, 64-bit so it cannot overflow; only the
// rows of the screen are kept.
std::vector<std::uint8_t> reference_walk(vertex_xy p0, vertex_xy p1, vertex_xy p2)
{
    std::vector<std::uint8_t> out(sizeof(screen_buffer::pixel), backdrop);
    std::int64_t y = p0.y, xl = std::int64_t{p0.x} * 65536, xr = xl, dl = 0, dr = 0, l_end = p2.y, r_end = p1.y;
    if (l_end > y) dl = (std::int64_t{p2.x} * 65536 - xl) / (l_end - y);
    if (r_end > y) dr = (std::int64_t{p1.x} * 65536 - xr) / (r_end - y);
    for (int pass = 0; pass < 2; ++pass) {
        for (; y < l_end && y < r_end && y < 120; ++y, xl += dl, xr += dr) {
            for (std::int64_t col = std::max<std::int64_t>(xl >> 16, -160); y >= -120 && col < std::min<std::int64_t>(xr >> 16, 160); ++col)
                out[(y + 120) * screen_width + col + 160] = 42;
        }
        if (y >= 120 || (y == l_end && y == r_end)) break;
        if (y == r_end) { xr = std::int64_t{p1.x} * 65536; dr = (std::int64_t{p2.x} * 65536 - xr) / (l_end - y); r_end = l_end; }
        else { xl = std::int64_t{p2.x} * 65536; dl = (std::int64_t{p1.x} * 65536 - xl) / (r_end - y); l_end = r_end; }
    }
    return out;
}

TEST(DrawPolys, RowsAboveTheScreenAreSkippedWithTheSamePixels)
{
    struct row {
        vertex_xy p0, p1, p2;
    };
    const row cases[] = {
        {{0, -130}, {90, 60}, {-40, 30}},         // top just above the screen
        {{3, -100000}, {151, 100}, {-37, 90}},     // far above: one skip instead of 99,880 rows
        {{3, -100000}, {151, -5000}, {-37, 90}},   // the right edge switches above the screen
        {{-7, -65536}, {-150, 100}, {-160, -140}}, // the left edge switches above the screen
    };
    for (const row& c : cases) {
        const auto s = draw_one(c.p0, c.p1, c.p2);
        const auto want = reference_walk(c.p0, c.p1, c.p2);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), std::begin(s->pixel)))
            << "top " << c.p0.x << "," << c.p0.y;
        EXPECT_GT(painted(*s), 0);
    }
    // Shifting a triangle down by whole rows moves its pixels and nothing else.
    const auto high = draw_one({0, -130}, {90, 60}, {-40, 30});
    const auto low = draw_one({0, -120}, {90, 70}, {-40, 40});
    for (int y = -120; y < 110; ++y)
        for (int x = -160; x < 160; ++x)
            ASSERT_EQ(at(*high, x, y), at(*low, x, y + 10)) << "column " << x << " row " << y;
}

TEST(DrawPolys, EndsAndStaysOnScreenForAnyVertexValues)
{
    struct row {
        vertex_xy p0, p1, p2;
    };
    const row cases[] = {
        {{0, 10}, {10, 0}, {0, 0}},                             // i0 below both others
        {{0, 10}, {10, 0}, {-20, 40}},                          // right edge ends above i0
        {{0, 10}, {10, 40}, {-20, 0}},                          // left edge ends above i0
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
        {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}},
        {{40000, -119}, {-40000, 119}, {70000, 50}},            // x * 65536 wraps
        {{0, INT_MIN}, {5, INT_MAX}, {-5, -3}},
        {{0, INT_MAX}, {5, INT_MAX}, {-5, INT_MAX}},
    };
    for (const row& c : cases)
        (void)draw_one(c.p0, c.p1, c.p2);  // must return; the sanitizer checks every write
    SUCCEED();
}

TEST(DrawPolys, DrawsInListOrder)
{
    const proj_vertex pool[3] = {{10, 0, 1, 0}, {0, 10, 1, 0}, {0, 0, 1, 0}};
    const poly_record list[2] = {{3, 0, 1, 2, 20}, {3, 0, 1, 2, 30}};
    auto s = blank_screen();
    draw_polys(s.get(), pool, list, 2);
    EXPECT_EQ(at(*s, 0, 0), 30);
}

std::vector<int> sorted_ids(std::vector<std::int32_t> depths)
{
    std::vector<poly_record> list;
    for (std::size_t i = 0; i < depths.size(); ++i)
        list.push_back({depths[i], 0, 0, 0, static_cast<std::uint16_t>(i)});
    sort_polys(list.data(), static_cast<int>(list.size()));
    std::vector<int> ids;
    for (const poly_record& r : list)
        ids.push_back(r.colour);
    return ids;
}

TEST(SortPolys, FarToNearWithTheExactTieOrder)
{
    const struct {
        std::vector<std::int32_t> depths;
        std::vector<int> order;  // record ids after the sort
    } cases[] = {
        {{5, 5}, {0, 1}},                             // equal pair keeps its order
        {{9, 7, 7, 3, -1}, {0, 1, 2, 3, 4}},          // sorted descending stays
        {{1, 2}, {1, 0}},
        {{1, 1, 1, 5}, {3, 0, 2, 1}},                 // the gap-2 pass moves one tie past another
        {{-5, INT_MIN, INT_MAX, 0}, {2, 3, 0, 1}},    // signed comparison
        {{}, {}},
        {{4}, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted_ids(c.depths), c.order);
}

} // namespace
