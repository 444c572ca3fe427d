// frame_test.cpp -- the frame step, the texel layout, the quad, and whole frames on the headless device.
#include "host/host.h"

#include "platform/framework/srgb.h"
#include "png_reading.h"
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Tests the host's per-frame work without a window. frame_step_ms turns elapsed seconds into a
// whole-millisecond step, upload_frame_texels spreads the 320-wide indexed screen into doubled
// palette colours in a texture, build_frame_quad fills g_QuadVertices, and a failing device
// callback reports its step on stderr. HeadlessProgram registers the real callbacks, opens a 640 x
// 480 headless device and renders whole frames, then checks the back buffer and the PNG files
// written while dumping.
TEST(FrameStep, WholeMillisecondsTruncated)
{
    const struct {
        float elapsed;
        bool save_png, running;
        int step;
    } cases[] = {
        {0.0159f, false, true, 15}, {0.0169f, false, true, 16}, {0.0f, false, true, 0},  {0.5f, true, true, 62},
        {0.0f, true, true, 62},     {0.0169f, false, false, 0}, {0.5f, true, false, 0}, {1.2345f, false, true, 1234},
    };
    // When running and not dumping, the elapsed time is truncated, so 0.0169 s becomes 16. Dumping
    // uses a fixed 62 whatever time has passed, and not running gives 0 even while dumping.
    for (const auto& c : cases)
        EXPECT_EQ(frame_step_ms(c.elapsed, c.save_png, c.running), c.step) << c.elapsed << " " << c.save_png << c.running;
}

std::uint32_t texel_of(const rgb_palette& palette, int index)
{
    const std::uint8_t* c = palette.rgb[index];
    return c[0] | c[1] << 8 | c[2] << 16 | 0xFF000000u;
}

TEST(TexelUpload, EachPixelBecomesA2x2BlockInTheCorner)
{
    static screen_buffer screen;
    static rgb_palette palette;
    for (int i = 0; i < 256; ++i)
        palette.rgb[i][0] = std::uint8_t(i), palette.rgb[i][1] = std::uint8_t(255 - i), palette.rgb[i][2] = std::uint8_t(i * 7);
    for (int i = 0; i < screen_width * screen_height; ++i)
        screen.pixel[i] = std::uint8_t(i * 31 + i / 320);
    // A pitch of 1030 texels and 490 rows leave room past column 639 and row 479, so any write
    // outside the 640 x 480 corner changes an untouched value.
    constexpr std::uint32_t pitch = 1030;  // texels per row, wider than the picture
    constexpr std::uint32_t untouched = 0x12345678;
    std::vector<std::uint32_t> texels(std::size_t(pitch) * 490, untouched);
    upload_frame_texels(texels.data(), pitch, screen, palette);
    // Texel (x, y) takes screen pixel (x / 2, y / 2); for example, texel (5, 3) comes from screen
    // index 1 * 320 + 2.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(texels[std::size_t(y) * pitch + x], texel_of(palette, screen.pixel[(y / 2) * 320 + x / 2])) << x << "," << y;
    // The last screen pixel fills the bottom-right 2 x 2 block, columns 638 to 639 of rows 478 to
    // 479.
    const std::uint32_t last = texel_of(palette, screen.pixel[239 * 320 + 319]);
    for (const auto& [x, y] : {std::pair{638, 478}, {639, 478}, {638, 479}, {639, 479}})
        EXPECT_EQ(texels[std::size_t(y) * pitch + x], last);
    for (int y = 0; y < 490; ++y)
        EXPECT_EQ(texels[std::size_t(y) * pitch + 640], untouched) << y;
    for (std::uint32_t x = 0; x < pitch; ++x)
        EXPECT_EQ(texels[480u * pitch + x], untouched) << x;
    // Bytes in memory: red, green, blue, 255.
    screen.pixel[0] = 0;
    palette.rgb[0][0] = palette.rgb[0][1] = palette.rgb[0][2] = 255;
    upload_frame_texels(texels.data(), pitch, screen, palette);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels.data());
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{255, 255, 255, 255}));
}

TEST(FrameQuad, SixClockwiseVerticesOverTheCorner)
{
    build_frame_quad();
    // These are the same six vertices as the device test's full quad: two clockwise triangles
    // reaching 640/1024 and 480/1024 of the texture.
    const float expected[6][4] = {{-1, 1, 0, 0},           {1, 1, 0.625f, 0}, {-1, -1, 0, 0.46875f},
                                  {1, 1, 0.625f, 0},        {1, -1, 0.625f, 0.46875f}, {-1, -1, 0, 0.46875f}};
    ASSERT_EQ(g_QuadVertices.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const QuadVertex& v = g_QuadVertices[std::size_t(i)];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][2]) << i;
        EXPECT_EQ(v.v, expected[i][3]) << i;
        EXPECT_EQ(v.z, 0.4f);
        EXPECT_EQ(v.r, 1.0f) << i;  // opaque white: the texture's colour passes unchanged
        EXPECT_EQ(v.g, 1.0f) << i;
        EXPECT_EQ(v.b, 1.0f) << i;
        EXPECT_EQ(v.a, 1.0f) << i;
    }
}

TEST(DeviceCallbacks, AFailingStepIsTracedWithItsOwnText)
{
    // The dialog resource manager refuses a resize without a device: the step's trace names it.
    test_support::debug_output_on debug_output;
    testing::internal::CaptureStderr();
    // With a null device the resize step returns E_INVALIDARG, and the trace shows the failing
    // call's source text and its HRESULT in hex.
    EXPECT_EQ(on_swap_chain_resized(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_THAT(trace, testing::MatchesRegex("main\\([0-9]+\\): g_DialogResourceManager\\.OnD3D11ResizedSwapChain\\( "
                                             "pd3dDevice, pBackBufferSurfaceDesc \\) hr=0x80070057\n"));
}

// The program's callbacks on the headless device, as wWinMain registers them.
class HeadlessProgram : public ::testing::Test {
protected:
    // The callbacks are registered, and the intro and frame globals reset, before the device is
    // opened. Each test therefore starts at frame 0 with g_bRunning set and dumping off.
    void SetUp() override
    {
        DXUTRegisterKeyboard(on_keyboard);
        DXUTRegisterDeviceChanging(modify_device_settings);
        DXUTRegisterD3D11DeviceAcceptable(is_device_acceptable);
        DXUTRegisterD3D11DeviceCreated(on_device_created);
        DXUTRegisterD3D11SwapChainResized(on_swap_chain_resized);
        DXUTRegisterD3D11FrameRender(on_frame_render);
        DXUTRegisterD3D11DeviceDestroyed(on_device_destroyed);
        g_IntroOptions = {0, 0};
        intro_set_options(&g_IntroOptions);
        intro_init();
        g_bSavePng = 0;
        g_bRunning = 1;
        g_nFrame = 0;
        folder = test_support::make_temp_dir("host_frames");
        ASSERT_EQ(DXUTOpenHeadlessDevice(640, 480), S_OK);
    }
    void TearDown() override
    {
        DXUTDestroyDevice();
        std::filesystem::remove_all(folder);
    }

    // The back buffer shows every screen pixel as a 2 x 2 block of the sRGB encoding of its palette colour.
    static void expect_back_buffer_shows_screen()
    {
        ID3D11Texture2D* back = nullptr;
        DXUTGetSwapChain()->GetBuffer(&back);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::uint8_t* p = back->memory.data() + std::size_t(y) * back->row_pitch + std::size_t(x) * 4;
                // Screen pixel (x / 2, y / 2) selects the palette colour, and each channel is
                // expected in its sRGB encoding.
                const std::uint8_t* c = g_Palette.rgb[g_Screen.pixel[(y / 2) * 320 + x / 2]];
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(p[k], srgb_encode(c[k] / 255.0f)) << x << "," << y;
            }
        back->Release();
    }

    std::filesystem::path folder;
    std::wstring prefix() const { return (folder / "f").wstring(); }
};

TEST_F(HeadlessProgram, FramesShowTheScreenDoubledThroughSrgb)
{
    for (int i = 0; i < 40; ++i)
        DXUTRenderFrame(0.05f);
    expect_back_buffer_shows_screen();
    // A device replaced during the run: the objects are made anew and the picture goes on.
    DXUTDestroyDevice();
    ASSERT_EQ(DXUTOpenHeadlessDevice(640, 480), S_OK);
    DXUTRenderFrame(0.05f);
    expect_back_buffer_shows_screen();
}

TEST_F(HeadlessProgram, SpaceWhileDumpingWritesIdenticalFramesUnderNewNumbers)
{
    const std::wstring p = prefix();
    // g_strPngPrefix points into p, so it is cleared at the end, before p goes away.
    g_strPngPrefix = p.c_str();
    g_bSavePng = 1;
    for (int i = 0; i < 30; ++i)
        DXUTRenderFrame(0.0f);  // real elapsed time does not matter while dumping
    // After Space the frames keep one picture. The FrameStep cases give a step of 0 when not
    // running, even while dumping.
    on_keyboard(VK_SPACE, true, false, nullptr);
    on_keyboard(VK_SPACE, false, false, nullptr);  // key-up does nothing
    for (int i = 0; i < 3; ++i)
        DXUTRenderFrame(0.5f);
    // Thirty frames before Space and three after make 33. Each file is named with the prefix plus
    // a five-digit frame number.
    EXPECT_EQ(g_nFrame, 33);
    const auto a = read_palette_png(folder / "f00031.png");
    const auto b = read_palette_png(folder / "f00032.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->indices, b->indices);
    EXPECT_EQ(a->palette, b->palette);

    // Enter writes the last rendered frame under the number of the next dumped frame, which stays the same.
    on_keyboard(VK_RETURN, true, true, nullptr);  // Alt held: still a screenshot
    EXPECT_EQ(g_nFrame, 33);
    // The screenshot goes to the current directory rather than the dump folder, so it is removed
    // here.
    ASSERT_TRUE(std::filesystem::exists("sshot00033.png"));
    const auto shot = read_palette_png("sshot00033.png");
    std::filesystem::remove("sshot00033.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->indices, b->indices);
    g_strPngPrefix = nullptr;
}

} // namespace
