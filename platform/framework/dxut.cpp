// dxut.cpp -- the window framework over SDL2: start-up, window, CPU device, main loop, present, tear-down.
#include "platform/framework/dxut.h"

#include "platform/core/debug_output.h"
#include "platform/framework/back_buffer_blit.h"
#include "platform/framework/command_line.h"
#include "platform/framework/dxut_keys.h"
#include "platform/framework/dxut_switches.h"
#include "platform/framework/frame_clock.h"
#include "platform/framework/wide_text.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

template <typename F>
struct registered {
    F callback = nullptr;
    void* user = nullptr;
};

struct framework_state {
    registered<LPDXUTCALLBACKFRAMEMOVE> frame_move;
    registered<LPDXUTCALLBACKKEYBOARD> keyboard;
    registered<LPDXUTCALLBACKMOUSE> mouse;
    bool mouse_moves = false;  // the mouse callback also gets movements
    registered<LPDXUTCALLBACKMSGPROC> msg_proc;
    registered<LPDXUTCALLBACKMODIFYDEVICESETTINGS> device_changing;
    registered<LPDXUTCALLBACKDEVICEREMOVED> device_removed;
    registered<LPDXUTCALLBACKISD3D11DEVICEACCEPTABLE> device_acceptable;
    registered<LPDXUTCALLBACKD3D11DEVICECREATED> device_created;
    registered<LPDXUTCALLBACKD3D11SWAPCHAINRESIZED> swap_chain_resized;
    registered<LPDXUTCALLBACKD3D11FRAMERENDER> frame_render;
    registered<LPDXUTCALLBACKD3D11SWAPCHAINRELEASING> swap_chain_releasing;
    registered<LPDXUTCALLBACKD3D11DEVICEDESTROYED> device_destroyed;

    dxut_switches switches;          // the framework's own command-line switches
    bool show_msgboxes = true;       // DXUTStartup's wish; "noerrormsgboxes" overrides it
    bool started = false;            // DXUTStartup has run
    bool tear_down_rearmed = false;  // the exit work has been registered again by the main loop
    bool video = false;              // SDL's video subsystem is initialised
    SDL_Window* window = nullptr;
    bool fullscreen = false;
    ID3D11Device* device = nullptr;  // one reference each, from DXUTOpenDevice to the tear-down
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swap_chain = nullptr;
    bool device_destroy_owed = false; // the device-created callback has run since the last device-destroyed
    bool closed = false;             // the window has been closed: the main loop ends
    int exit_code = 0;
    int frames = 0;                  // frames rendered so far
    frame_clock clock;
    bool present_failed = false;     // the present failure has been reported once
    std::chrono::steady_clock::time_point next_refresh;  // when the next frame may be shown
};

framework_state g_framework;

void report(const std::string& text)
{
    OutputDebugStringA((text + "\n").c_str());
}

bool message_boxes_allowed()
{
    return g_framework.show_msgboxes && !g_framework.switches.no_error_msgboxes;
}

// The framework's own failure: debugger output, a message box when allowed, the exit code, and the end.
void fail_and_close(const std::string& text, int exit_code)
{
    report(text);
    if (message_boxes_allowed())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), g_framework.window);
    g_framework.exit_code = exit_code;
    g_framework.closed = true;
}

bool init_video()
{
    if (g_framework.video)
        return true;
    // Frames go to the window through the video driver's own framebuffer, pixel for pixel, never
    // through a GPU renderer that could filter or convert them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With no display to reach, probing the display drivers only prints their complaints: go off-screen at once.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("DISPLAY") == nullptr &&
        SDL_getenv("WAYLAND_DISPLAY") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string first_error = SDL_GetError();
        // Without a display the off-screen driver still lets frames be rendered and dumped.
        if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen") == SDL_FALSE ||
            SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            report("SDL video could not start: " + first_error);
            return false;
        }
    }
    g_framework.video = true;
    return true;
}

void bind_back_buffer()
{
    ID3D11RenderTargetView* target = g_framework.swap_chain->render_target();
    g_framework.context->OMSetRenderTargets(1, &target, g_framework.swap_chain->depth_stencil());
    const DXGI_SURFACE_DESC desc = g_framework.swap_chain->surface_desc();
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, float(desc.Width), float(desc.Height), 0.0f, 1.0f};
    g_framework.context->RSSetViewports(1, &viewport);
}

void resize_back_buffer(int width, int height)
{
    if (g_framework.swap_chain == nullptr || width <= 0 || height <= 0)
        return;
    const DXGI_SURFACE_DESC old = g_framework.swap_chain->surface_desc();
    if (old.Width == std::uint32_t(width) && old.Height == std::uint32_t(height))
        return;
    if (g_framework.swap_chain_releasing.callback != nullptr)
        g_framework.swap_chain_releasing.callback(g_framework.swap_chain_releasing.user);
    g_framework.context->OMSetRenderTargets(0, nullptr, nullptr);
    const HRESULT result = g_framework.swap_chain->ResizeBuffers(std::uint32_t(width), std::uint32_t(height));
    bind_back_buffer();
    if (FAILED(result)) {
        fail_and_close("The back buffer could not be resized.", DXUTERR_RESETTINGDEVICEOBJECTS);
        return;
    }
    if (g_framework.swap_chain_resized.callback != nullptr) {
        const DXGI_SURFACE_DESC desc = g_framework.swap_chain->surface_desc();
        if (FAILED(g_framework.swap_chain_resized.callback(g_framework.device, g_framework.swap_chain, &desc,
                                                           g_framework.swap_chain_resized.user)))
            fail_and_close("An error occurred in the device reset callback function.", DXUTERR_RESETTINGDEVICEOBJECTS);
    }
}

void toggle_fullscreen()
{
    g_framework.fullscreen = !g_framework.fullscreen;
    if (SDL_SetWindowFullscreen(g_framework.window, g_framework.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        report(std::string("The window could not change to or from full screen: ") + SDL_GetError());
        g_framework.fullscreen = !g_framework.fullscreen;
    }
}

// Copies the back buffer into the window.
void present()
{
    ID3D11Texture2D* back_buffer = nullptr;
    g_framework.swap_chain->GetBuffer(&back_buffer);
    const bool ok = blit_back_buffer(*back_buffer, SDL_GetWindowSurface(g_framework.window)) &&
                    SDL_UpdateWindowSurface(g_framework.window) == 0;
    back_buffer->Release();
    if (!ok && !g_framework.present_failed) {
        report(std::string("The frame could not be presented: ") + SDL_GetError());
        g_framework.present_failed = true;
    }
}

// Waits for the display's next refresh, as a swap chain presenting with a sync interval of one does, so the
// program draws no frames that nobody sees. A frame that comes later than a whole refresh starts the count
// afresh rather than hurrying the next frames to catch up.
void wait_for_refresh()
{
    if (!g_framework.switches.vsync)
        return;
    SDL_DisplayMode mode{};
    const bool known = g_framework.window != nullptr && SDL_GetWindowDisplayMode(g_framework.window, &mode) == 0 &&
                       mode.refresh_rate > 0;
    const std::chrono::duration<double> refresh(1.0 / (known ? mode.refresh_rate : 60));
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(refresh);
    const auto now = std::chrono::steady_clock::now();
    if (g_framework.next_refresh + period < now)
        g_framework.next_refresh = now;
    g_framework.next_refresh += period;
    std::this_thread::sleep_until(g_framework.next_refresh);
}

void run_frame()
{
    const float elapsed = g_framework.clock.next_elapsed(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency(),
                                                         g_framework.switches.constant_frame_time);
    const double time = g_framework.clock.time();
    if (g_framework.frame_move.callback != nullptr)
        g_framework.frame_move.callback(time, elapsed, g_framework.frame_move.user);
    if (g_framework.frame_render.callback != nullptr)
        g_framework.frame_render.callback(g_framework.device, g_framework.context, time, elapsed, g_framework.frame_render.user);
    present();
    wait_for_refresh();
    ++g_framework.frames;
    if (g_framework.switches.quit_after_frame > 0 && g_framework.frames >= g_framework.switches.quit_after_frame)
        g_framework.closed = true;
}

void handle_key(const SDL_KeyboardEvent& key)
{
    const std::uint32_t code = virtual_key_of(key.keysym.sym);
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (code != 0 && g_framework.keyboard.callback != nullptr)
        g_framework.keyboard.callback(code, down, alt, g_framework.keyboard.user);
    bool no_further = false;
    if (g_framework.msg_proc.callback != nullptr)
        g_framework.msg_proc.callback(reinterpret_cast<HWND>(g_framework.window), key.type, code, 0, &no_further,
                                      g_framework.msg_proc.user);
    if (no_further || !down)
        return;
    // The framework's default keys.
    if (code == VK_ESCAPE)
        g_framework.closed = true;
    else if (code == VK_RETURN && alt && key.repeat == 0)
        toggle_fullscreen();
    else if (code == VK_PAUSE && key.repeat == 0)
        g_framework.clock.toggle_stopped(SDL_GetPerformanceCounter());
}

void handle_mouse(const SDL_Event& event)
{
    int x = 0, y = 0;
    const std::uint32_t buttons = SDL_GetMouseState(&x, &y);
    const int wheel = event.type == SDL_MOUSEWHEEL ? event.wheel.y * 120 : 0;  // one notch is 120
    g_framework.mouse.callback((buttons & SDL_BUTTON_LMASK) != 0, (buttons & SDL_BUTTON_RMASK) != 0,
                               (buttons & SDL_BUTTON_MMASK) != 0, (buttons & SDL_BUTTON_X1MASK) != 0,
                               (buttons & SDL_BUTTON_X2MASK) != 0, wheel, x, y, g_framework.mouse.user);
}

void handle_event(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        handle_key(event.key);
        return;
    }
    const bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL ||
                       (event.type == SDL_MOUSEMOTION && g_framework.mouse_moves);
    if (mouse && g_framework.mouse.callback != nullptr)
        handle_mouse(event);
    bool no_further = false;
    if (g_framework.msg_proc.callback != nullptr)
        g_framework.msg_proc.callback(reinterpret_cast<HWND>(g_framework.window), event.type, 0, 0, &no_further,
                                      g_framework.msg_proc.user);
    if (no_further)
        return;
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
        g_framework.closed = true;
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        resize_back_buffer(event.window.data1, event.window.data2);
}

void release_device()
{
    if (g_framework.context != nullptr)
        g_framework.context->OMSetRenderTargets(0, nullptr, nullptr);
    if (g_framework.swap_chain != nullptr)
        g_framework.swap_chain->Release();
    if (g_framework.context != nullptr)
        g_framework.context->Release();
    if (g_framework.device != nullptr)
        g_framework.device->Release();
    g_framework.swap_chain = nullptr;
    g_framework.context = nullptr;
    g_framework.device = nullptr;
}

// At process exit: the device-destroyed callback, then the device, the window and SDL's video. The callback
// runs even when no device could be made, since the program shuts its other services down there too.
void tear_down()
{
    if (g_framework.device_destroyed.callback != nullptr)
        g_framework.device_destroyed.callback(g_framework.device_destroyed.user);
    g_framework.device_destroyed.callback = nullptr;
    release_device();
    if (g_framework.window != nullptr)
        SDL_DestroyWindow(g_framework.window);
    g_framework.window = nullptr;
    if (g_framework.video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_framework.video = false;
}

} // namespace

void DXUTRegisterFrameMove(LPDXUTCALLBACKFRAMEMOVE c, void* u) { g_framework.frame_move = {c, u}; }
void DXUTRegisterKeyboard(LPDXUTCALLBACKKEYBOARD c, void* u) { g_framework.keyboard = {c, u}; }
void DXUTRegisterMouse(LPDXUTCALLBACKMOUSE c, bool include_moves, void* u)
{
    g_framework.mouse = {c, u};
    g_framework.mouse_moves = include_moves;
}
void DXUTRegisterMsgProc(LPDXUTCALLBACKMSGPROC c, void* u) { g_framework.msg_proc = {c, u}; }
void DXUTRegisterDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS c, void* u) { g_framework.device_changing = {c, u}; }
void DXUTRegisterDeviceRemoved(LPDXUTCALLBACKDEVICEREMOVED c, void* u) { g_framework.device_removed = {c, u}; }
void DXUTRegisterD3D11DeviceAcceptable(LPDXUTCALLBACKISD3D11DEVICEACCEPTABLE c, void* u) { g_framework.device_acceptable = {c, u}; }
void DXUTRegisterD3D11DeviceCreated(LPDXUTCALLBACKD3D11DEVICECREATED c, void* u) { g_framework.device_created = {c, u}; }
void DXUTRegisterD3D11SwapChainResized(LPDXUTCALLBACKD3D11SWAPCHAINRESIZED c, void* u) { g_framework.swap_chain_resized = {c, u}; }
void DXUTRegisterD3D11FrameRender(LPDXUTCALLBACKD3D11FRAMERENDER c, void* u) { g_framework.frame_render = {c, u}; }
void DXUTRegisterD3D11SwapChainReleasing(LPDXUTCALLBACKD3D11SWAPCHAINRELEASING c, void* u) { g_framework.swap_chain_releasing = {c, u}; }
void DXUTRegisterD3D11DeviceDestroyed(LPDXUTCALLBACKD3D11DEVICEDESTROYED c, void* u) { g_framework.device_destroyed = {c, u}; }

HRESULT DXUTStartup(bool parse_command_line, bool show_msgboxes, const wchar_t* extra_arguments, bool /*thread_safe*/)
{
    g_framework.show_msgboxes = show_msgboxes;
    std::vector<std::wstring> words;
    if (parse_command_line) {
        words = split_command_line(GetCommandLineW());
        if (!words.empty())
            words.erase(words.begin());  // the program's own path
    }
    if (extra_arguments != nullptr && *extra_arguments != L'\0')
        for (auto& word : split_command_line(extra_arguments))
            words.push_back(std::move(word));
    std::vector<std::wstring> unrecognized;
    g_framework.switches = parse_dxut_switches(words, &unrecognized);
    for (const auto& word : unrecognized)
        report("Unrecognized flag: " + wide_to_utf8(word));
    if (!g_framework.started)
        std::atexit(tear_down);  // a program that never reaches the main loop is torn down too
    g_framework.started = true;
    return S_OK;
}

void DXUTSetCursorMode(bool /*show_in_fullscreen*/, bool /*clip_in_fullscreen*/)
{
    // The cursor stays visible and free in full screen too, which is what the show asks for.
}

HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE, HICON, HMENU, int x, int y)
{
    if (!init_video()) {
        fail_and_close("The window could not be created.", DXUTERR_NOWINDOW);
        return E_FAIL;
    }
    const dxut_switches& s = g_framework.switches;
    const int left = s.startx ? *s.startx : x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    const int top = s.starty ? *s.starty : y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    const std::string caption = title != nullptr ? wide_to_utf8(title) : std::string();
    g_framework.window = SDL_CreateWindow(caption.c_str(), left, top, 640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (g_framework.window == nullptr) {
        fail_and_close(std::string("The window could not be created: ") + SDL_GetError(), DXUTERR_NOWINDOW);
        return E_FAIL;
    }
    return S_OK;
}

namespace {

// Asks the program whether the device suits it and lets it adjust the settings; false: no device.
bool negotiate_settings(DXUTDeviceSettings& settings)
{
    const CD3D11EnumAdapterInfo adapter{"CPU"};
    const CD3D11EnumDeviceInfo offered{D3D_FEATURE_LEVEL_11_0};
    const bool acceptable = settings.feature_level <= offered.max_level && settings.width > 0 && settings.height > 0 &&
                            (g_framework.device_acceptable.callback == nullptr ||
                             g_framework.device_acceptable.callback(&adapter, 0, &offered, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
                                                                    settings.windowed, g_framework.device_acceptable.user));
    return acceptable && (g_framework.device_changing.callback == nullptr ||
                          g_framework.device_changing.callback(&settings, g_framework.device_changing.user));
}

// Makes the device and swap chain and runs the created and resized callbacks.
HRESULT create_device_objects(const DXUTDeviceSettings& settings)
{
    const HRESULT made = create_cpu_device(D3D_FEATURE_LEVEL_11_0, settings.width, settings.height, &g_framework.device,
                                           &g_framework.context, &g_framework.swap_chain);
    if (FAILED(made)) {
        fail_and_close("The device could not be created.", DXUTERR_NODEVICE);
        return made;
    }
    bind_back_buffer();
    if (g_framework.window != nullptr)
        SDL_ShowWindow(g_framework.window);
    const DXGI_SURFACE_DESC desc = g_framework.swap_chain->surface_desc();
    g_framework.device_destroy_owed = true;
    if (g_framework.device_created.callback != nullptr &&
        FAILED(g_framework.device_created.callback(g_framework.device, &desc, g_framework.device_created.user))) {
        fail_and_close("An error occurred in the device create callback function.", DXUTERR_CREATINGDEVICEOBJECTS);
        return E_FAIL;
    }
    if (g_framework.swap_chain_resized.callback != nullptr &&
        FAILED(g_framework.swap_chain_resized.callback(g_framework.device, g_framework.swap_chain, &desc,
                                                       g_framework.swap_chain_resized.user))) {
        fail_and_close("An error occurred in the device reset callback function.", DXUTERR_RESETTINGDEVICEOBJECTS);
        return E_FAIL;
    }
    return S_OK;
}

} // namespace

HRESULT DXUTOpenDevice(D3D_FEATURE_LEVEL lowest_level, bool windowed, int width, int height)
{
    if (g_framework.window == nullptr || g_framework.device != nullptr)
        return E_FAIL;
    const dxut_switches& s = g_framework.switches;
    DXUTDeviceSettings settings{lowest_level, s.fullscreen ? false : s.windowed ? true : windowed,
                                std::uint32_t(s.width.value_or(width)), std::uint32_t(s.height.value_or(height))};
    if (!negotiate_settings(settings)) {
        fail_and_close("No acceptable device could be found.", DXUTERR_NODEVICE);
        return E_FAIL;
    }
    if (!settings.windowed) {
        g_framework.fullscreen = true;
        if (SDL_SetWindowFullscreen(g_framework.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(g_framework.window, &w, &h);
            settings.width = std::uint32_t(w);
            settings.height = std::uint32_t(h);
        } else {
            g_framework.fullscreen = false;
        }
    }
    if (!g_framework.fullscreen)
        SDL_SetWindowSize(g_framework.window, int(settings.width), int(settings.height));
    return create_device_objects(settings);
}

HRESULT DXUTOpenHeadlessDevice(int width, int height)
{
    if (g_framework.device != nullptr)
        return E_FAIL;
    DXUTDeviceSettings settings{D3D_FEATURE_LEVEL_11_0, true, std::uint32_t(width), std::uint32_t(height)};
    if (width <= 0 || height <= 0 || !negotiate_settings(settings))
        return E_FAIL;
    return create_device_objects(settings);
}

void DXUTRenderFrame(float elapsed)
{
    if (g_framework.device == nullptr)
        return;
    if (g_framework.frame_move.callback != nullptr)
        g_framework.frame_move.callback(0.0, elapsed, g_framework.frame_move.user);
    if (g_framework.frame_render.callback != nullptr)
        g_framework.frame_render.callback(g_framework.device, g_framework.context, 0.0, elapsed, g_framework.frame_render.user);
}

void DXUTDestroyDevice()
{
    if (g_framework.device_destroy_owed && g_framework.device_destroyed.callback != nullptr)
        g_framework.device_destroyed.callback(g_framework.device_destroyed.user);
    g_framework.device_destroy_owed = false;
    release_device();
}

IDXGISwapChain* DXUTGetSwapChain() { return g_framework.swap_chain; }

HRESULT DXUTMainLoop(HACCEL)
{
    // Exit work runs in the reverse order of its registration, and a shared library loaded since
    // DXUTStartup (the program's sound library) registered its own static destructors after ours. The
    // device-destroyed callback still calls into such a library, so the tear-down is registered again here
    // to run before them, as on a system that detaches libraries only after the program's own exit work.
    // It runs once: the second call finds nothing left to do.
    if (g_framework.started && !g_framework.tear_down_rearmed)
        std::atexit(tear_down);
    g_framework.tear_down_rearmed = true;
    if (g_framework.device == nullptr)
        return E_FAIL;
    g_framework.clock.reset(SDL_GetPerformanceCounter());
    while (!g_framework.closed) {
        SDL_Event event;
        if (SDL_PollEvent(&event) != 0)
            handle_event(event);
        else
            run_frame();
    }
    return S_OK;
}

int DXUTFetchExitCode() { return g_framework.exit_code; }

HRESULT DXUTTraceFailure(const char* file, int line, HRESULT result, const char* text, bool popup)
{
    char code[16];
    std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(result));
    const std::string message = std::string(file != nullptr ? file : "") + "(" + std::to_string(line) +
                                "): " + (text != nullptr ? text : "") + " hr=0x" + code;
    report(message);
    if (popup && message_boxes_allowed() && g_framework.video)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), g_framework.window);
    return result;
}

ID3D11DeviceContext* DXUTImmediateContext() { return g_framework.context; }
