// floor_test.cpp -- the floor textures, the packed texel walk and the fogged perspective rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "intro/fixed_point.h"
#include "intro/floor.h"
#include "intro/logo_objects.h"
#include "intro/palette.h"
#include "intro/plasma.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"
#include "tests/intro/colour_tables_once.h"
#include "tests/support/test_support.h"

namespace {

// Straightforward 16.16 walk with separate column and row, to hold the packed walk against.
std::vector<std::uint8_t> reference_row(const std::uint8_t* texture, std::uint32_t u, std::uint32_t v,
                                        std::uint32_t du, std::uint32_t dv)
{
    std::vector<std::uint8_t> row(screen_width);
    for (int x = 0; x < screen_width; ++x) {
        row[x] = texture[floor_texel_offset(static_cast<int>((u >> 16) & 63), static_cast<int>((v >> 16) & 63))];
        u += du;
        v += dv;
    }
    return row;
}

// A texture whose texel holds its own column (or row), so a walk shows where it went.
std::vector<std::uint8_t> labelled_texture(bool by_row)
{
    std::vector<std::uint8_t> texture(floor_texture_bytes);
    for (int r = 0; r < floor_texture_size; ++r)
        for (int c = 0; c < floor_texture_size; ++c)
            texture[floor_texel_offset(c, r)] = static_cast<std::uint8_t>(by_row ? r : c);
    return texture;
}

class FloorScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        build_colour_tables_once();
        make_floor_texture();
    }
};

} // namespace

TEST(FloorRow, PackedWalkMatchesThePlainWalkAndWrapsNegativeCoordinates)
{
    struct walk {
        std::uint32_t u, v, du, dv;
    };
    const walk walks[] = {
        {0, 0, 0x10000, 0},                       // one column per pixel
        {0xFFFF0000u, 0xFFFF0000u, 0, 0},         // u = v = -1 texel: column 63, row 63
        {0, 0, 0xFFFF0000u, 0xFFFF8000u},         // negative steps run backwards through 0
        {0x12345678u, 0x9ABCDEF0u, 0x8000, 0x4000},  // half and quarter steps carry across the gaps
        {0x7FFFFFFFu, 0x80000001u, 0x00FFFFFFu, 0xFF000001u},  // steps far beyond one texture
        {0xDEADBEEFu, 0x0BADF00Du, 0xFFFEA5A5u, 0x0001C3C3u},
    };
    for (const bool by_row : {false, true}) {
        const auto texture = labelled_texture(by_row);
        for (const walk& w : walks) {
            std::vector<std::uint8_t> row(screen_width, 0xEE);
            draw_floor_row(row.data(), texture.data(), w.u, w.v, w.du, w.dv);
            EXPECT_EQ(row, reference_row(texture.data(), w.u, w.v, w.du, w.dv))
                << (by_row ? "rows" : "columns") << " from u " << w.u << " v " << w.v;
        }
    }
    const auto columns = labelled_texture(false);
    std::vector<std::uint8_t> row(screen_width);
    draw_floor_row(row.data(), columns.data(), 0xFFFF0000u, 0, 0, 0);
    EXPECT_EQ(row[0], 63);  // u = -1 texel is column 63
}

TEST_F(FloorScene, TexturesHoldTheResampledPlasmaAndItsFoggedCopies)
{
    std::vector<std::uint8_t> map(plasma_size * plasma_size);
    plasma_height_map(map.data());
    for (int r = 0; r < floor_texture_size; ++r) {
        for (int c = 0; c < floor_texture_size; ++c) {
            const int texel = floor_textures[floor_texel_offset(c, r)];
            ASSERT_EQ(texel, std::max(181, (map[4 * r * plasma_size + 4 * c] >> 4) + 180)) << c << ", " << r;
            ASSERT_GE(texel, 185);
            ASSERT_LE(texel, 195);
        }
    }
    for (int level = 0; level < 15; ++level)
        for (int b = 0; b < floor_texture_bytes; b += 97)
            ASSERT_EQ(floor_textures[(level + 1) * floor_texture_bytes + b],
                      blend_table[level * 65536 + palette_black * 256 + floor_textures[b]]);
    // The whole table once more. After an intended change to the floor, look at the frames the intro_frames
    // tool writes and take the new digest from this check's failure message.
    EXPECT_EQ(test_support::digest({floor_textures, sizeof floor_textures}), "aea081f4acc95697");
}

TEST_F(FloorScene, FirstCameraShowsFloorDownToRow65AndFogBelow)
{
    static screen_buffer screen;
    std::memset(screen.pixel, 0x55, sizeof screen.pixel);
    target_screen = &screen;
    camera_pos[0] = 0;
    camera_pos[1] = -250000;
    camera_pos[2] = 200000;
    draw_floor();

    fx_matrix m;
    mat_look_at(&m, camera_pos, 0, 0, floor_target_z);
    ASSERT_EQ(m.m[10] >> 12, 956);
    for (int y = 0; y < 66; ++y) {
        const std::int32_t d = y * 956, w = 65536 - d;
        const auto du = static_cast<std::uint32_t>(wrap_shl(m.m[0], 6) / w);
        const auto dv = static_cast<std::uint32_t>(wrap_shl(m.m[4], 6) / w);
        const std::uint32_t u = 0u - (static_cast<std::uint32_t>(m.m[3]) << 8) + dv * y - du * 160;
        const std::uint32_t v = 0u - (static_cast<std::uint32_t>(m.m[7]) << 8) - du * y - dv * 160;
        const auto expected = reference_row(&floor_textures[((d >> 12) & 15) * floor_texture_bytes], u, v, du, dv);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), &screen.pixel[y * screen_width])) << "row " << y;
    }
    for (int y = 66; y < screen_height; ++y)
        ASSERT_TRUE(std::all_of(&screen.pixel[y * screen_width], &screen.pixel[(y + 1) * screen_width],
                                [](std::uint8_t p) { return p == palette_black; }))
            << "row " << y;
}

TEST_F(FloorScene, AnyCameraPaintsEveryPixelFromTheTexturesOrFog)
{
    // Far, extreme and upside-down cameras: the texel walk wraps as unsigned values and no row is skipped.
    std::array<bool, 256> floor_colour{};
    for (const std::uint8_t texel : floor_textures)
        floor_colour[texel] = true;
    floor_colour[palette_black] = true;
    constexpr std::uint8_t unpainted = 0x55;
    ASSERT_FALSE(floor_colour[unpainted]);
    const std::int32_t cameras[][3] = {
        {0, -250000, 200000},       {-500000, 250000, 200000}, {0, 0, 1000000},
        {123456, -7654321, 150000}, {0, -250000, -200000},     {INT32_MAX, INT32_MIN, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MIN}, {0, 0, 140000},
    };
    static screen_buffer screen;
    target_screen = &screen;
    for (const auto& eye : cameras) {
        std::memset(screen.pixel, unpainted, sizeof screen.pixel);
        std::copy(eye, eye + 3, camera_pos);
        draw_floor();
        EXPECT_TRUE(std::all_of(std::begin(screen.pixel), std::end(screen.pixel),
                                [&](std::uint8_t p) { return floor_colour[p]; }))
            << "camera " << eye[0] << ", " << eye[1] << ", " << eye[2];
    }
}
