// palette_test.cpp -- the master palette, nearest-colour search, shade and blend tables and the beat flash.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>

#include "intro/palette.h"
#include "intro/runtime.h"
#include "tests/intro/colour_tables_once.h"

namespace {

using rgb = std::array<int, 3>;

rgb colour(int index)
{
    const std::uint8_t* p = master_palette.rgb[index];
    return {p[0], p[1], p[2]};
}

int nearest(rgb c)
{
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2])};
    return nearest_colour(bytes);
}

class Palette : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_colour_tables_once(); }
};

TEST_F(Palette, FixedEntries)
{
    const struct {
        int index;
        rgb value;
    } cases[] = {
        {0, {255, 255, 255}}, {1, {248, 104, 0}}, {12, {180, 146, 17}}, {13, {0, 0, 0}},
        {14, {250, 250, 250}}, {75, {4, 4, 4}},   {76, {237, 99, 0}},   {44, {129, 129, 129}},
        {45, {125, 125, 125}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colour(c.index), c.value) << "index " << c.index;
    EXPECT_EQ(palette_fill, 768);
}

TEST_F(Palette, AllColoursAreDistinctAndFindThemselves)
{
    std::set<rgb> seen;
    for (int i = 0; i < 256; ++i) {
        seen.insert(colour(i));
        EXPECT_EQ(nearest(colour(i)), i) << "index " << i;
    }
    EXPECT_EQ(seen.size(), 256u);
}

TEST_F(Palette, LumaIndexIsOrderedAndWindowsCoverEveryLuma)
{
    for (int j = 1; j < 256; ++j)
        EXPECT_LE(luma_index.luma[luma_index.by_luma[j - 1]], luma_index.luma[luma_index.by_luma[j]]);
    EXPECT_EQ(luma_index.luma[0], 253);  // white: the weights add to 254
    for (int l = 0; l <= 253; ++l)
        EXPECT_LE(luma_index.window_lo[l], luma_index.window_hi[l]) << "luma " << l;
}

TEST_F(Palette, TiesGoToTheColourMetFirst)
{
    // (127, 127, 127) lies as far from grey 125 (index 45) as from grey 129 (index 44); 45 comes first.
    EXPECT_EQ(nearest({127, 127, 127}), 45);
    EXPECT_EQ(blend_table[7 * 65536 + palette_white * 256 + palette_black], 45);
}

TEST_F(Palette, ShadeTableSpotValues)
{
    EXPECT_EQ(shade_table[0 * 64 + 32], 44);
    for (int m = 0; m < shade_materials; ++m) {
        EXPECT_EQ(shade_table[m * 64 + 0], palette_black) << "material " << m;
        EXPECT_EQ(shade_table[m * 64 + 63], m) << "material " << m;
        EXPECT_EQ(shade_table[13 * 64 + m * 4], palette_black);  // black stays black at every level
    }
}

TEST_F(Palette, BlendTableSpotValues)
{
    auto blend = [](int level, int new_colour, int old_colour) {
        return blend_table[level * 65536 + new_colour * 256 + old_colour];
    };
    for (int level = 0; level < blend_levels; ++level) {
        EXPECT_EQ(blend(level, palette_black, palette_black), palette_black) << "level " << level;
        EXPECT_EQ(blend(level, palette_white, palette_white), palette_white) << "level " << level;  // 270 clamped
    }
    // Level 0 weighs new 1/16 and old 16/16: white over black is (15, 15, 15), whose nearest colour is the grey
    // (16, 16, 16) at index 72.
    EXPECT_EQ(blend(0, palette_white, palette_black), 72);
    EXPECT_EQ(colour(72), (rgb{16, 16, 16}));
    EXPECT_EQ(blend(15, palette_white, palette_black), palette_white);
    EXPECT_EQ(blend(15, palette_black, palette_white), nearest({15, 15, 15}));
    // Level 15 gives new 16/16 and old 1/16: a colour over black is itself.
    for (int c = 0; c < 256; c += 17)
        EXPECT_EQ(blend(15, c, palette_black), c) << "colour " << c;
}

// The palette intro_frame would write at a given show time.
rgb_palette beat_at(std::int32_t time)
{
    show_time = time;
    rgb_palette out{};
    beat_palette(&out);
    show_time = 0;
    return out;
}

bool same(const rgb_palette& a, const rgb_palette& b)
{
    return std::equal(&a.rgb[0][0], &a.rgb[0][0] + 768, &b.rgb[0][0]);
}

bool all_bytes(const rgb_palette& p, int value)
{
    return std::all_of(&p.rgb[0][0], &p.rgb[0][0] + 768, [&](std::uint8_t b) { return b == value; });
}

TEST_F(Palette, FadesTowardsThePlainPalette)
{
    rgb_palette plain{}, faded{};
    copy_palette(&plain);
    whiten_palette(&faded, 0);
    EXPECT_TRUE(all_bytes(faded, 255));
    whiten_palette(&faded, 255);
    EXPECT_TRUE(same(faded, plain));
    darken_palette(&faded, 0);
    EXPECT_TRUE(all_bytes(faded, 0));
    darken_palette(&faded, 255);
    EXPECT_TRUE(same(faded, plain));
    darken_palette(&faded, 127);
    EXPECT_EQ(faded.rgb[1][0], (248 * 128) >> 8);
}

TEST_F(Palette, BeatFlashOverTime)
{
    rgb_palette plain{}, whitened{};
    copy_palette(&plain);
    whiten_palette(&whitened, 253);
    EXPECT_TRUE(all_bytes(beat_at(0), 255));
    EXPECT_TRUE(same(beat_at(179), whitened));
    EXPECT_TRUE(same(beat_at(180), plain));

    // Bar 3 (8640 ms) flashes white at steps 0, 4, 8, 10 and 12 to 15.
    const std::set<int> white_steps = {0, 4, 8, 10, 12, 13, 14, 15};
    for (int step = 0; step < 16; ++step) {
        const rgb_palette p = beat_at(3 * 2880 + step * 180);
        if (white_steps.count(step) != 0)
            EXPECT_TRUE(all_bytes(p, 255)) << "step " << step;
        else
            EXPECT_TRUE(same(p, plain)) << "step " << step;
    }
    // Bars 6 and 7 come in from black at steps 4 and 12, and the cycle repeats every 8 bars.
    for (const int bar : {6, 7, 14}) {
        EXPECT_TRUE(all_bytes(beat_at(bar * 2880 + 4 * 180), 0)) << "bar " << bar;
        EXPECT_TRUE(all_bytes(beat_at(bar * 2880 + 12 * 180), 0)) << "bar " << bar;
        EXPECT_TRUE(all_bytes(beat_at(bar * 2880 + 8 * 180), 255)) << "bar " << bar;
    }
}

TEST_F(Palette, BeatFlashBeforeTimeZeroIsThePlainPalette)
{
    rgb_palette plain{};
    copy_palette(&plain);
    for (const std::int32_t t : {-1, -179, -2880 * 3 - 1, INT_MIN})
        EXPECT_TRUE(same(beat_at(t), plain)) << "time " << t;
    // The far end of the clock still reads inside the tables: bar 745,654 (row 2 of the cycle), 127 ms into
    // its first step, a flash from white.
    rgb_palette whitened{};
    whiten_palette(&whitened, 127 * 255 / 180);
    EXPECT_TRUE(same(beat_at(INT_MAX), whitened));
}

} // namespace
