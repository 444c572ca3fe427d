// present_bench.cpp -- what presenting one frame costs the program on the headless device: the texel upload,
// the clear, the full-window quad through the sRGB back buffer, and the copy that hands the picture to SDL.
#include "bench/median_ms.h"
#include "host/host.h"
#include "platform/framework/back_buffer_blit.h"

#include <SDL.h>

#include <cstdio>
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

constexpr int runs = 200;  // each figure is the median of this many runs

} // namespace

int main()
{
    presentation p;
    std::printf("present_bench: one 640 x 480 frame on the headless device, median of %d runs\n", runs);
    std::printf("  whole frame   %.3f ms\n", median_ms(runs, [&] {
                    p.upload();
                    p.clear();
                    p.draw();
                    p.hand_to_sdl();
                }));
    std::printf("  texel upload  %.3f ms\n", median_ms(runs, [&] { p.upload(); }));
    std::printf("  clear         %.3f ms\n", median_ms(runs, [&] { p.clear(); }));
    p.upload();
    std::printf("  frame quad    %.3f ms\n", median_ms(runs, [&] { p.draw(); }));
    std::printf("  hand to SDL   %.3f ms\n", median_ms(runs, [&] { p.hand_to_sdl(); }));
    return 0;
}
