// logo_objects_test.cpp -- the logo picture, its mesh, the four copies, the camera swing and the logo in the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "intro/fixed_point.h"
#include "intro/logo_objects.h"
#include "intro/palette.h"
#include "intro/runtime.h"
#include "tests/intro/headless_show.h"
#include "tests/support/test_support.h"

namespace {

// The committed picture, drawn out: frames depend on it, so a change to the data shows up here first.
const char* const expected_picture[logo_height] = {
    "....#######....", "..##.......##..", ".#....###....#.", "#....#####....#", "#...###.###...#", "#..###...###..#",
    "#...###.###...#", "#....#####....#", ".#....###....#.", "..##.......##..", "....#######....",
};

// A 22-byte picture from rows of '#' and '.'.
std::vector<std::uint8_t> picture_from(const std::vector<std::string>& rows)
{
    std::vector<std::uint8_t> bytes(logo_bitmap_bytes, 0);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < logo_width; ++c)
            if (rows[r][c] == '#') bytes[r * 2 + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
    return bytes;
}

class LogoObjects : public testing::Test {
protected:
    void SetUp() override
    {
        reset_program_start_state();
        reset_draw_list();
    }
    void TearDown() override { reset_draw_list(); }

    static int emitted_polys() { return static_cast<int>(poly_list_write - poly_list); }
    static int pooled_vertices() { return static_cast<int>(vertex_pool_write - vertex_pool); }
};

TEST_F(LogoObjects, PictureBecomesOneLayerOfCellsRowByRow)
{
    build_logo_object();
    int solid = 0;
    for (int row = 0; row < logo_height; ++row) {
        for (int column = 0; column < logo_width; ++column) {
            const bool set = expected_picture[row][column] == '#';
            solid += set ? 1 : 0;
            EXPECT_EQ(is_solid(&logo_shape, column - 7, row - 7, 0), set ? 1 : 0) << "row " << row << " col " << column;
            EXPECT_EQ(is_solid(&logo_shape, column - 7, row - 7, 1), 0);
        }
    }
    EXPECT_EQ(solid, 70);
    const std::int32_t box[6] = {-7, 8, -7, 4, 0, 1};
    EXPECT_TRUE(std::equal(box, box + 6, logo_box));
    EXPECT_EQ(logo_shape.radius, 8);
    EXPECT_EQ(camera_pos[0], 0);
    EXPECT_EQ(camera_pos[1], -250000);
    EXPECT_EQ(camera_pos[2], 200000);
}

TEST_F(LogoObjects, SinglePixelGivesACubeInTheFirstRandomColours)
{
    build_logo_from(picture_from({"#"}).data()); // row 0, column 0: the cell (-7, -7, 0)
    ASSERT_EQ(logo_shape.face_count, 6);
    EXPECT_EQ(logo_object.vertex_count, 8);
    EXPECT_EQ(logo_object.face_count, 12);
    EXPECT_EQ(logo_faces[0].axis, 2);
    EXPECT_EQ(logo_faces[0].plane, 0);
    EXPECT_EQ(logo_faces[0].u, -7);
    EXPECT_EQ(logo_faces[0].v, -7);
    // The generator's first words from seed 0 are 0x9EC30026, 0x8E7A1E27, 0x5B55D2F6: low bits 2, 3, 2.
    EXPECT_EQ(logo_faces[0].material, 7);
    EXPECT_EQ(logo_faces[1].material, 8);
    EXPECT_EQ(logo_faces[2].material, 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_GE(logo_faces[i].material, 5);
        EXPECT_LE(logo_faces[i].material, 8);
        EXPECT_EQ(logo_object.face_materials[i], &logo_faces[i].material);
    }
    EXPECT_EQ(logo_object.faces[0].w, 0x000F) << "face_normals has replaced the placeholder";
}

TEST_F(LogoObjects, EmptyPictureDrawsNothing)
{
    build_logo_from(picture_from({}).data());
    EXPECT_EQ(logo_shape.face_count, 0);
    EXPECT_EQ(logo_object.vertex_count, 0);
    EXPECT_EQ(logo_object.face_count, 0);
    frame_ms = 62;
    draw_logo_objects();
    EXPECT_EQ(pooled_vertices(), 0);
    EXPECT_EQ(emitted_polys(), 0);
}

TEST_F(LogoObjects, FullBlockStaysInsideItsArrays)
{
    const std::string full(logo_width, '#');
    build_logo_from(picture_from(std::vector<std::string>(logo_height, full)).data());
    EXPECT_EQ(logo_shape.face_count, 2 * 15 * 11 + 2 * (15 + 11)); // top, bottom and the rim
    EXPECT_EQ(logo_object.vertex_count, 2 * 16 * 12);
    frame_ms = 62;
    draw_logo_objects();
    EXPECT_EQ(pooled_vertices(), 4 * logo_object.vertex_count);
    EXPECT_GT(emitted_polys(), 0);
    EXPECT_LE(emitted_polys(), 4 * logo_object.face_count);
}

TEST_F(LogoObjects, AnyPictureStaysInsideItsArrays)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> picture(logo_bitmap_bytes);
        for (auto& byte : picture) byte = static_cast<std::uint8_t>(random());
        arena_top = arena;
        build_logo_from(picture.data());
        EXPECT_LE(logo_shape.face_count, 6 * logo_width * logo_height);
        reset_draw_list();
        frame_ms = 62;
        draw_logo_objects();
        EXPECT_LE(emitted_polys(), 4 * logo_object.face_count);
    }
}

TEST_F(LogoObjects, FourCopiesInTwoRowsOfTwo)
{
    build_logo_object();
    frame_ms = 0;
    draw_logo_objects();
    EXPECT_EQ(pooled_vertices(), 4 * logo_object.vertex_count);
    // After the last copy both coordinates have stepped past the second copy.
    EXPECT_EQ(logo_object.position[0], 131072 - 2 * 294912);
    EXPECT_EQ(logo_object.position[1], 131072 - 2 * 294912);
    EXPECT_EQ(logo_object.position[2], 0);
}

TEST_F(LogoObjects, CameraSwingsAlongTheDiagonalAndWrapsWithoutMoving)
{
    struct row {
        std::int32_t swing_before;
        int ms;
        std::int32_t swing_after;
        std::int32_t dx; // camera x change; y changes by -dx
    };
    const row rows[] = {
        {0, 62, 3968, -3968},                                    // first half: toward -x, +y
        {496031, 62, 499999, -3968}, {496032, 62, 500000, 3968}, // second half: back toward +x, -y
        {996031, 62, 999999, 3968},  {996032, 62, 0, 0},         // reaching 1,000,000: wraps, the camera stands still
        {1000000, 62, 3968, 0},                                  // 1,003,968 keeps its excess 3,968
        {123456, 0, 123456, 0},                                  // paused
        {0, 17, 1088, -1088},
    };
    build_logo_from(picture_from({}).data());
    for (const row& r : rows) {
        camera_pos[0] = 1000;
        camera_pos[1] = 2000;
        camera_pos[2] = 200000;
        camera_swing = r.swing_before;
        frame_ms = r.ms;
        draw_logo_objects();
        EXPECT_EQ(camera_swing, r.swing_after) << "from " << r.swing_before;
        EXPECT_EQ(camera_pos[0], 1000 + r.dx) << "from " << r.swing_before;
        EXPECT_EQ(camera_pos[1], 2000 - r.dx) << "from " << r.swing_before;
        EXPECT_EQ(camera_pos[2], 200000);
    }
}

// Runs the show headless; after each frame, draws that frame's triangles alone into a black screen.
class LogoOnlyShow {
public:
    explicit LogoOnlyShow(std::int32_t start_time) : show_(start_time) {}

    // One frame of ms; returns the number of triangles it drew.
    int frame(int ms)
    {
        show_.frame(ms);
        const int polys = show_.frame_polys();
        std::memset(logo_only_->pixel, palette_black, sizeof logo_only_->pixel);
        draw_polys(logo_only_.get(), vertex_pool, poly_list, polys);
        return polys;
    }

    const screen_buffer& logo_only() const { return *logo_only_; }
    const rgb_palette& palette() const { return show_.palette(); }

private:
    HeadlessShow show_;
    std::unique_ptr<screen_buffer> logo_only_ = std::make_unique<screen_buffer>();
};

std::string digest_of(const screen_buffer& s)
{
    return test_support::digest({s.pixel, sizeof s.pixel});
}

// Digests of the logo-only frames at the marked frame numbers, and one over every frame's digest.
struct run_digests {
    std::vector<std::string> marked;
    std::string all;
};

run_digests run_show(const std::vector<int>& steps, int frames, const std::vector<int>& marks)
{
    LogoOnlyShow show(0);
    run_digests out;
    std::string chain;
    for (int f = 1; f <= frames; ++f) {
        show.frame(steps[(f - 1) % steps.size()]);
        const std::string d = digest_of(show.logo_only());
        chain += d;
        if (std::find(marks.begin(), marks.end(), f) != marks.end()) out.marked.push_back(d);
    }
    out.all = test_support::digest({reinterpret_cast<const std::uint8_t*>(chain.data()), chain.size()});
    return out;
}

TEST(LogoInTheShow, FirstDrawnOnTheFrameAfterTheOneCrossing91Ms)
{
    LogoOnlyShow show(0);
    EXPECT_EQ(show.frame(62), 0); // show time 62: the build runs at its end
    EXPECT_EQ(show.frame(62), 0); // 124: the logo callback is installed at its end
    EXPECT_GT(show.frame(62), 0); // 186: four logos
    EXPECT_EQ(camera_pos[0], -3968) << "the swing has moved once, after the first drawing";
}

TEST(LogoInTheShow, StartPastBothRowsBuildsAndStartsOnTheFirstFrame)
{
    LogoOnlyShow show(1000);
    EXPECT_EQ(show.frame(0), 0);
    EXPECT_GT(show.frame(0), 0);
}

TEST(LogoInTheShow, StepScriptsGiveTheirKnownFrames)
{
    // Expectations fixed after looking at the frames as pictures (the intro_frames tool writes them; after an
    // intended change, look again and take the new digests from the failure messages): four fogged
    // slabs of the ring-and-diamond emblem, the camera sliding left over the first 126 frames and back.
    const run_digests steady = run_show({62}, 400, {3, 100, 252, 400});
    EXPECT_EQ(steady.marked, std::vector<std::string>(
                                 {"5d7fe93d6ef2a810", "eedd644853e1fbf8", "7fea612a255f7ff9", "7013c5961872ed37"}));
    EXPECT_EQ(steady.all, "dc3f25f94bd40ec0");
    // Uneven steps with a pause among them, as a live host gives them.
    const run_digests uneven = run_show({16, 17, 33, 0, 62, 5, 100, 41}, 400, {});
    EXPECT_EQ(uneven.all, "83ea045beec51aad");
}

} // namespace
