// host.h -- the program's globals, entry and callbacks, for the entry point and the tests.
#pragma once

#include "intro/intro.h"
#include "platform/framework/d3d11.h"
#include "platform/framework/dxut.h"
#include "platform/framework/dynamic_library.h"
#include "sound/audio_server.h"

#include <cstdint>
#include <vector>

// Options and state (all on the window thread).
extern intro_options g_IntroOptions;          // start time and light beat, handed to the intro
extern std::uint8_t g_bSavePng;               // 1: every frame is dumped with a fixed 62 ms step; no music
extern const wchar_t* g_strPngPrefix;         // file-name prefix of dumped frames; null until "-savepng"
extern std::uint8_t g_bRunning;               // 1 at start; Space toggles; 0 stops the intro's clock
extern std::int32_t g_nFrame;                 // number of the next dumped frame
extern HMODULE g_hSoundLibrary;               // the sound library, null when not loaded
extern CreateSoundServerFunction g_pfnCreateSoundServer;  // its export, null when not found
extern AudioServer* g_pSoundServer;           // the server; null: no sound call is made
extern SoundHandle g_hMusic;                  // the music, 0 before it is opened
extern screen_buffer g_Screen;                // the intro's screen, drawn by intro_frame
extern rgb_palette g_Palette;                 // its palette for the current frame

// The vertex record of the frame quad: clip-space position, colour, texture coordinate; 36 bytes.
struct QuadVertex {
    float x, y, z;        // clip space
    float r, g, b, a;     // colour, 0 .. 1
    float u, v;           // texture coordinate, 0 .. 1 of the 1024 x 1024 texture
};
static_assert(sizeof(QuadVertex) == 36);
extern std::vector<QuadVertex> g_QuadVertices;  // the quad of the current frame, six vertices

// Device objects, from on_device_created to on_device_destroyed.
extern ID3D11VertexShader* m_pVSRenderUI11;
extern ID3D11PixelShader* m_pPSRenderUI11;
extern ID3D11PixelShader* m_pPSRenderUIUntex11;
extern ID3D11DepthStencilState* m_pDepthStencilStateUI11;
extern ID3D11RasterizerState* m_pRasterizerStateUI11;
extern ID3D11BlendState* m_pBlendStateUI11;
extern ID3D11SamplerState* m_pSamplerStateUI11;
extern ID3D11InputLayout* m_pInputLayout11;
extern ID3D11Texture2D* g_pFrameTexture;
extern ID3D11ShaderResourceView* g_pFrameTextureView;
extern CDXUTTextWriter* g_pTextHelper;
extern CDXUTDialogResourceManager g_DialogResourceManager;
extern CD3DSettingsDlg g_D3DSettingsDlg;

// Entry and options.
int wWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t* command_line, int show);  // the exit code
void parse_options(const wchar_t* command_line);  // fills the options, then hands them to the intro

// Callbacks of the program.
void on_frame_move(double time, float elapsed, void* user);
void on_keyboard(std::uint32_t key, bool key_down, bool alt_down, void* user);
void on_mouse(bool left, bool right, bool middle, bool side1, bool side2, int wheel, int x, int y, void* user);
LRESULT on_window_message(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam, bool* no_further, void* user);
bool modify_device_settings(DXUTDeviceSettings* settings, void* user);
bool on_device_removed(void* user);
bool is_device_acceptable(const CD3D11EnumAdapterInfo* adapter, std::uint32_t output, const CD3D11EnumDeviceInfo* device,
                          DXGI_FORMAT format, bool windowed, void* user);
HRESULT on_device_created(ID3D11Device* device, const DXGI_SURFACE_DESC* back_buffer, void* user);
HRESULT on_swap_chain_resized(ID3D11Device* device, IDXGISwapChain* swap_chain, const DXGI_SURFACE_DESC* back_buffer, void* user);
void on_frame_render(ID3D11Device* device, ID3D11DeviceContext* context, double time, float elapsed, void* user);
void on_swap_chain_releasing(void* user);
void on_device_destroyed(void* user);

// Music: binding (a Windows-style library name), start, the per-frame restart and the shut-down.
void bind_sound_library(const wchar_t* library_name);
void start_music();
void keep_music_going();
void shut_down_sound();

// Frame presentation.
std::int32_t frame_step_ms(float elapsed, bool save_png, bool running);  // whole milliseconds, truncated
// Writes each screen pixel as a 2 x 2 block of opaque RGBA texels (pitch in texels) in the top-left 640 x 480.
void upload_frame_texels(std::uint32_t* texels, std::uint32_t pitch, const screen_buffer& screen, const rgb_palette& palette);
void upload_frame(ID3D11DeviceContext* context);  // g_Screen through g_Palette into g_pFrameTexture, when it maps
void build_frame_quad();  // the six vertices of the full-window quad into g_QuadVertices
HRESULT draw_frame_quad(ID3D11DeviceContext* context);  // always 0
