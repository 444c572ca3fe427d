// dxut.h -- the window framework stand-in: callbacks, window, CPU device, main loop, timer, keys, switches, traces.
#pragma once

#include "platform/core/hresult.h"
#include "platform/framework/d3d11.h"

#include <cstdint>

struct dxut_window;                // the framework's window
using HWND = dxut_window*;         // a window, null for none
using HINSTANCE = void*;           // unused: there are no module instances here
using HICON = void*;               // unused: the framework's default icon
using HMENU = void*;               // unused: no menus
using HACCEL = void*;              // unused: no accelerator tables
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);  // window position: the system's choice

// Virtual-key codes of the keyboard callback.
constexpr std::uint32_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B,
                        VK_SPACE = 0x20, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
                        VK_F1 = 0x70;  // F1 .. F12 follow; digits are '0' .. '9', letters 'A' .. 'Z'

// Exit codes of the framework's own failures.
constexpr int DXUTERR_NOWINDOW = 2;                 // the window could not be created
constexpr int DXUTERR_NODEVICE = 3;                 // no acceptable device could be created
constexpr int DXUTERR_CREATINGDEVICEOBJECTS = 8;    // the device-created callback failed
constexpr int DXUTERR_RESETTINGDEVICEOBJECTS = 9;   // the swap-chain-resized callback failed

struct DXUTDeviceSettings {
    D3D_FEATURE_LEVEL feature_level;  // the lowest level asked for
    bool windowed;
    std::uint32_t width, height;      // back-buffer pixels
};

struct CD3D11EnumAdapterInfo {
    const char* description;  // the one adapter: "CPU"
};

struct CD3D11EnumDeviceInfo {
    D3D_FEATURE_LEVEL max_level;  // the most the device offers
};

using LPDXUTCALLBACKFRAMEMOVE = void (*)(double time, float elapsed, void* user);
using LPDXUTCALLBACKKEYBOARD = void (*)(std::uint32_t key, bool key_down, bool alt_down, void* user);
using LPDXUTCALLBACKMOUSE = void (*)(bool left, bool right, bool middle, bool side1, bool side2, int wheel_delta,
                                     int x, int y, void* user);
// message: the SDL event type; key events carry the virtual-key code in wparam.
using LPDXUTCALLBACKMSGPROC = LRESULT (*)(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam,
                                          bool* no_further_processing, void* user);
using LPDXUTCALLBACKMODIFYDEVICESETTINGS = bool (*)(DXUTDeviceSettings* settings, void* user);
using LPDXUTCALLBACKDEVICEREMOVED = bool (*)(void* user);
using LPDXUTCALLBACKISD3D11DEVICEACCEPTABLE = bool (*)(const CD3D11EnumAdapterInfo* adapter, std::uint32_t output,
                                                       const CD3D11EnumDeviceInfo* device, DXGI_FORMAT format,
                                                       bool windowed, void* user);
using LPDXUTCALLBACKD3D11DEVICECREATED = HRESULT (*)(ID3D11Device* device, const DXGI_SURFACE_DESC* back_buffer, void* user);
using LPDXUTCALLBACKD3D11SWAPCHAINRESIZED = HRESULT (*)(ID3D11Device* device, IDXGISwapChain* swap_chain,
                                                        const DXGI_SURFACE_DESC* back_buffer, void* user);
using LPDXUTCALLBACKD3D11FRAMERENDER = void (*)(ID3D11Device* device, ID3D11DeviceContext* context, double time,
                                                float elapsed, void* user);
using LPDXUTCALLBACKD3D11SWAPCHAINRELEASING = void (*)(void* user);
using LPDXUTCALLBACKD3D11DEVICEDESTROYED = void (*)(void* user);

// Registrations; each callback is given back the user context registered with it.
void DXUTRegisterFrameMove(LPDXUTCALLBACKFRAMEMOVE callback, void* user = nullptr);        // before each frame render
void DXUTRegisterKeyboard(LPDXUTCALLBACKKEYBOARD callback, void* user = nullptr);          // key down (repeats too) and up
void DXUTRegisterMouse(LPDXUTCALLBACKMOUSE callback, bool include_moves = false, void* user = nullptr);  // buttons, wheel
void DXUTRegisterMsgProc(LPDXUTCALLBACKMSGPROC callback, void* user = nullptr);            // every window event
void DXUTRegisterDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS callback, void* user = nullptr);  // before a device
void DXUTRegisterDeviceRemoved(LPDXUTCALLBACKDEVICEREMOVED callback, void* user = nullptr); // device lost (never here)
void DXUTRegisterD3D11DeviceAcceptable(LPDXUTCALLBACKISD3D11DEVICEACCEPTABLE callback, void* user = nullptr);
void DXUTRegisterD3D11DeviceCreated(LPDXUTCALLBACKD3D11DEVICECREATED callback, void* user = nullptr);
void DXUTRegisterD3D11SwapChainResized(LPDXUTCALLBACKD3D11SWAPCHAINRESIZED callback, void* user = nullptr);
void DXUTRegisterD3D11FrameRender(LPDXUTCALLBACKD3D11FRAMERENDER callback, void* user = nullptr);
void DXUTRegisterD3D11SwapChainReleasing(LPDXUTCALLBACKD3D11SWAPCHAINRELEASING callback, void* user = nullptr);
void DXUTRegisterD3D11DeviceDestroyed(LPDXUTCALLBACKD3D11DEVICEDESTROYED callback, void* user = nullptr);

// Readies the framework; with parse_command_line it reads its own switches from the process command line
// and reports every other switch as "Unrecognized flag: %s". The device is destroyed (device-destroyed
// callback) when the process exits.
HRESULT DXUTStartup(bool parse_command_line = true, bool show_msgboxes = true, const wchar_t* extra_arguments = nullptr,
                    bool thread_safe = true);

void DXUTSetCursorMode(bool show_in_fullscreen, bool clip_in_fullscreen);  // the cursor in full screen

// Creates the main window (hidden until a device is opened); without a display, an off-screen one.
HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE instance = nullptr, HICON icon = nullptr, HMENU menu = nullptr,
                         int x = CW_USEDEFAULT, int y = CW_USEDEFAULT);

// Creates the device and swap chain (switches may override the size and mode), running the acceptable,
// modify-settings, created and resized callbacks in that order, and shows the window.
HRESULT DXUTOpenDevice(D3D_FEATURE_LEVEL lowest_level, bool windowed, int width, int height);

// Pumps window events; whenever none waits, runs one frame (frame move, frame render, present).
// Returns when the window has been closed (Esc, the close button, or the "quitafterframe" switch).
HRESULT DXUTMainLoop(HACCEL accelerators = nullptr);

// The null backend, for tests that drive the program's frames without a window: a device and swap chain
// of width x height with the same callbacks, one frame without presenting, and the device's end
// (device-destroyed callback, then the objects).
HRESULT DXUTOpenHeadlessDevice(int width, int height);
void DXUTRenderFrame(float elapsed);
void DXUTDestroyDevice();
IDXGISwapChain* DXUTGetSwapChain();  // the current swap chain, null without a device (no reference added)

int DXUTFetchExitCode();  // 0, or the code of the framework's last reported failure

// Reports a failure on the debugger output ("file(line): text hr=0x........") and, when asked and
// allowed ("noerrormsgboxes" absent), in a message box; returns result.
HRESULT DXUTTraceFailure(const char* file, int line, HRESULT result, const char* text, bool popup);

ID3D11DeviceContext* DXUTImmediateContext();  // the context of the current device (no reference added)

// The framework's user-interface objects. The show never draws them; they only follow the device.
class CDXUTDialogResourceManager {
public:
    HRESULT OnD3D11CreateDevice(ID3D11Device* device, ID3D11DeviceContext* context);  // E_INVALIDARG without a device
    HRESULT OnD3D11ResizedSwapChain(ID3D11Device* device, const DXGI_SURFACE_DESC* back_buffer);
    void OnD3D11ReleaseDevice();

private:
    bool has_device_ = false;
};

class CD3DSettingsDlg {
public:
    HRESULT OnD3D11CreateDevice(ID3D11Device* device);  // E_INVALIDARG without a device
    void OnD3D11ReleaseDevice();
    CDXUTDialogResourceManager* manager = nullptr;     // set by AttachDialogManager

private:
    bool has_device_ = false;
};

// Ties the settings dialog to the dialog resource manager.
void AttachDialogManager(CD3DSettingsDlg* dialog, CDXUTDialogResourceManager* manager);

class CDXUTTextWriter {
public:
    CDXUTTextWriter(ID3D11Device* device, ID3D11DeviceContext* context, CDXUTDialogResourceManager* manager,
                    int line_height);
    int line_height;  // pixels
};

class CDXUTResourceCache {
public:
    void ReleaseCachedObjects();  // the cache holds nothing here
};
CDXUTResourceCache& DXUTGetGlobalResourceCache();
