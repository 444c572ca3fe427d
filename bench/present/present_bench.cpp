// present_bench.cpp -- what presenting one frame costs the program on the headless device: the texel upload,
// the clear, the full-window quad through the sRGB back buffer, and the copy that hands the picture to SDL.
#include "host/host.h"
#include "platform/framework/back_buffer_blit.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The program's device objects on a headless 640 x 480 device, with a busy screen and palette.
class presentation {
public:
    presentation()
    {
        DXUTRegisterD3D11DeviceCreated(on_device_created);
        DXUTRegisterD3D11SwapChainResized(on_swap_chain_resized);
        DXUTRegisterD3D11DeviceDestroyed(on_device_destroyed);
        if (FAILED(DXUTOpenHeadlessDevice(640, 480)))
            std::abort();
        for (int i = 0; i < screen_width * screen_height; ++i)
            g_Screen.pixel[i] = static_cast<std::uint8_t>(i * 31 + i / screen_width);
        for (int i = 0; i < 256; ++i)
            g_Palette.rgb[i][0] = std::uint8_t(i), g_Palette.rgb[i][1] = std::uint8_t(255 - i), g_Palette.rgb[i][2] = std::uint8_t(i * 7);
        DXUTGetSwapChain()->GetBuffer(&back_buffer_);
        // The window surface of SDL's software drivers is 32-bit XRGB.
        window_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
        if (window_ == nullptr)
            std::abort();
    }
    ~presentation()
    {
        SDL_FreeSurface(window_);
        back_buffer_->Release();
        DXUTDestroyDevice();
    }

    ID3D11DeviceContext* context() const { return DXUTImmediateContext(); }

    void upload() const { upload_frame(context()); }

    void clear() const
    {
        const float black[4] = {0, 0, 0, 0};
        context()->ClearRenderTargetView(DXUTGetSwapChain()->render_target(), black);
    }

    void draw() const { draw_frame_quad(context()); }

    // The framework's present, but for the window's own update.
    void hand_to_sdl() const
    {
        if (!blit_back_buffer(*back_buffer_, window_))
            std::abort();
    }

private:
    ID3D11Texture2D* back_buffer_ = nullptr;
    SDL_Surface* window_ = nullptr;
};

presentation& shared_presentation()
{
    static presentation p;
    return p;
}

void BM_WholeFrame(benchmark::State& state)
{
    presentation& p = shared_presentation();
    for (auto _ : state) {
        p.upload();
        p.clear();
        p.draw();
        p.hand_to_sdl();
    }
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

void BM_TexelUpload(benchmark::State& state)
{
    presentation& p = shared_presentation();
    for (auto _ : state)
        p.upload();
}
BENCHMARK(BM_TexelUpload)->Unit(benchmark::kMillisecond);

void BM_Clear(benchmark::State& state)
{
    presentation& p = shared_presentation();
    for (auto _ : state)
        p.clear();
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);

void BM_FrameQuad(benchmark::State& state)
{
    presentation& p = shared_presentation();
    p.upload();
    for (auto _ : state)
        p.draw();
}
BENCHMARK(BM_FrameQuad)->Unit(benchmark::kMillisecond);

void BM_HandToSdl(benchmark::State& state)
{
    presentation& p = shared_presentation();
    for (auto _ : state)
        p.hand_to_sdl();
}
BENCHMARK(BM_HandToSdl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
