// main.cpp -- the program's entry: options, the framework's callbacks, the keys and the music protocol.
#include "host/host.h"

#include "host/png_writer.h"
#include "platform/framework/command_line.h"
#include "platform/framework/local_memory.h"

#include <climits>
#include <cstring>
#include <cwchar>

// Reads the command line into options, registers the framework callbacks and runs the intro with
// its music. wWinMain parses the options first, so intro_set_options runs before intro_init. It
// then binds the sound library, opens a 640 x 480 device, starts the music and enters the main
// loop. The sound globals pass from bind_sound_library through start_music and the per-frame
// keep_music_going to shut_down_sound, and each step skips its work once an earlier stage is
// missing; g_bSavePng keeps the music silent while frames are dumped.
intro_options g_IntroOptions{0, 0};
std::uint8_t g_bSavePng = 0;
const wchar_t* g_strPngPrefix = nullptr;
std::uint8_t g_bRunning = 1;
std::int32_t g_nFrame = 0;
HMODULE g_hSoundLibrary = nullptr;
CreateSoundServerFunction g_pfnCreateSoundServer = nullptr;
AudioServer* g_pSoundServer = nullptr;
SoundHandle g_hMusic = 0;
screen_buffer g_Screen{};
rgb_palette g_Palette{};

CDXUTDialogResourceManager g_DialogResourceManager;
CD3DSettingsDlg g_D3DSettingsDlg;

namespace {

constexpr const wchar_t* default_png_prefix = L"intro";      // frames dumped without a prefix of their own
constexpr const wchar_t* screenshot_prefix = L"sshot";       // the Enter screenshot
constexpr const wchar_t* sound_library_name = L"ozk-snd.dll";
constexpr const char* music_file_name = "zr-qe-velour-2023-2.xm";
constexpr std::uint32_t mixing_rate = 44100;                 // Hz

wchar_t* g_ownedPngPrefix = nullptr;  // the copy g_strPngPrefix points at, when it is not the default

// A signed decimal number: leading blanks and one sign, digits up to the first other character, 0 without
// digits; values past the 32-bit range stop at its ends.
std::int32_t decimal_value(const wchar_t* word)
{
    // wcstoll already clamps to the long long range and the next line narrows the value to 32
    // bits; for example "12abc" gives 12 and "-5000000000" gives INT_MIN.
    const long long value = std::wcstoll(word, nullptr, 10);
    return static_cast<std::int32_t>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

void set_png_prefix(const wchar_t* word)
{
    // Only the latest copy is reachable; the one it replaces is freed rather than lost.
    if (g_ownedPngPrefix != nullptr)
        LocalFree(g_ownedPngPrefix);
    g_ownedPngPrefix = nullptr;
    if (word == nullptr) {
        g_strPngPrefix = default_png_prefix;
        return;
    }
    // The count includes the terminator: a three-character prefix copies four wide characters.
    const std::size_t bytes = (std::wcslen(word) + 1) * sizeof(wchar_t);
    g_ownedPngPrefix = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, bytes));
    if (g_ownedPngPrefix != nullptr)
        std::memcpy(g_ownedPngPrefix, word, bytes);
    // A failed allocation falls back to the default prefix rather than leaving the prefix null.
    g_strPngPrefix = g_ownedPngPrefix != nullptr ? g_ownedPngPrefix : default_png_prefix;
}

} // namespace

// Matches options without regard to case and ignores unknown words. Each option that takes a value
// consumes the next word whatever it is, so "-savepng -lightbeat" sets the prefix to "-lightbeat".
// A missing value gives the default prefix or a start time of 0.
void parse_options(const wchar_t* command_line)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(command_line, &count);
    for (int i = 0; words != nullptr && i < count; ++i) {
        if (wcscasecmp(words[i], L"-savepng") == 0) {
            g_bSavePng = 1;
            ++i;
            set_png_prefix(i < count ? words[i] : nullptr);
        } else if (wcscasecmp(words[i], L"-startattime") == 0) {
            ++i;
            g_IntroOptions.start_time = i < count ? decimal_value(words[i]) : 0;
        } else if (wcscasecmp(words[i], L"-lightbeat") == 0) {
            g_IntroOptions.lightbeat = 1;
        }
    }
    LocalFree(words);
    // The options reach the intro only after the whole line has been read.
    intro_set_options(&g_IntroOptions);
}

void on_frame_move(double, float, void*) {}

// Only key presses count. Space pauses or resumes the intro clock through frame_step_ms, and the
// arrows reach the intro as 1 to 4. Enter saves the current screen under the screenshot prefix
// with the current frame number, which it does not advance.
void on_keyboard(std::uint32_t key, bool key_down, bool, void*)
{
    if (!key_down)
        return;
    switch (key) {
    case VK_SPACE:
        g_bRunning = g_bRunning == 0 ? 1 : 0;
        break;
    case VK_UP: intro_key(1); break;
    case VK_DOWN: intro_key(2); break;
    case VK_LEFT: intro_key(3); break;
    case VK_RIGHT: intro_key(4); break;
    case VK_RETURN:
        make_png_name(screenshot_prefix, g_nFrame);
        write_png(&g_Screen, &g_Palette);
        break;
    default:
        break;
    }
}

void on_mouse(bool, bool, bool, bool, bool, int, int, int, void*) {}

LRESULT on_window_message(HWND, std::uint32_t, WPARAM, LPARAM, bool*, void*) { return 0; }

bool modify_device_settings(DXUTDeviceSettings*, void*) { return true; }

bool on_device_removed(void*) { return true; }

bool is_device_acceptable(const CD3D11EnumAdapterInfo*, std::uint32_t, const CD3D11EnumDeviceInfo*, DXGI_FORMAT, bool, void*)
{
    return true;
}

void on_swap_chain_releasing(void*) {}

// Each stage runs only when the one before it succeeded, so a missing library or export leaves
// g_pSoundServer null and every later sound call is skipped.
void bind_sound_library(const wchar_t* library_name)
{
    g_hMusic = 0;
    g_hSoundLibrary = LoadLibraryW(library_name);
    if (g_hSoundLibrary != nullptr)
        g_pfnCreateSoundServer = reinterpret_cast<CreateSoundServerFunction>(GetProcAddress(g_hSoundLibrary, "CreateSoundServer"));
    if (g_pfnCreateSoundServer != nullptr)
        g_pSoundServer = g_pfnCreateSoundServer();
    if (g_pSoundServer != nullptr) {
        // The server is set to mix at 44100 Hz before the stream is opened.
        g_pSoundServer->ops->Init(g_pSoundServer, mixing_rate);
        g_hMusic = g_pSoundServer->ops->OpenStream(g_pSoundServer, music_file_name);
    }
}

void start_music()
{
    if (g_pSoundServer != nullptr && g_bSavePng == 0)
        g_pSoundServer->ops->Play(g_pSoundServer, g_hMusic);
}

void keep_music_going()
{
    if (g_pSoundServer == nullptr)
        return;
    // Called every frame, this restarts the music whenever it has stopped, so the music loops; in
    // dump mode it stays silent.
    if (g_pSoundServer->ops->IsPlaying(g_pSoundServer, g_hMusic) == 0 && g_bSavePng == 0)
        g_pSoundServer->ops->Play(g_pSoundServer, g_hMusic);
}

void shut_down_sound()
{
    // The stream is freed before its server is released, and the server is released before the
    // library that holds its code is unloaded.
    if (g_hMusic != 0 && g_pSoundServer != nullptr)
        g_pSoundServer->ops->FreeStream(g_pSoundServer, g_hMusic);
    if (g_pSoundServer != nullptr)
        g_pSoundServer->ops->Release(g_pSoundServer);
    if (g_hSoundLibrary != nullptr)
        FreeLibrary(g_hSoundLibrary);
    // Every global is reset, so a second call does nothing.
    g_hMusic = 0;
    g_pSoundServer = nullptr;
    g_pfnCreateSoundServer = nullptr;
    g_hSoundLibrary = nullptr;
}

int wWinMain(HINSTANCE, HINSTANCE, const wchar_t* command_line, int)
{
    parse_options(command_line);

    // All callbacks are registered before the window and device exist, so on_device_created runs
    // when DXUTOpenDevice creates the device.
    DXUTRegisterFrameMove(on_frame_move);
    DXUTRegisterKeyboard(on_keyboard);
    DXUTRegisterMouse(on_mouse, false);
    DXUTRegisterMsgProc(on_window_message);
    DXUTRegisterDeviceChanging(modify_device_settings);
    DXUTRegisterDeviceRemoved(on_device_removed);
    DXUTRegisterD3D11DeviceAcceptable(is_device_acceptable);
    DXUTRegisterD3D11DeviceCreated(on_device_created);
    DXUTRegisterD3D11SwapChainResized(on_swap_chain_resized);
    DXUTRegisterD3D11FrameRender(on_frame_render);
    DXUTRegisterD3D11SwapChainReleasing(on_swap_chain_releasing);
    DXUTRegisterD3D11DeviceDestroyed(on_device_destroyed);

    AttachDialogManager(&g_D3DSettingsDlg, &g_DialogResourceManager);
    DXUTStartup(true, true, nullptr, false);
    DXUTSetCursorMode(true, true);
    DXUTCreateWindow(L"AMIGA", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);

    // Sound is bound before the device opens, but playback starts only after the device is open.
    bind_sound_library(sound_library_name);
    intro_init();
    DXUTOpenDevice(D3D_FEATURE_LEVEL_11_0, true, 640, 480);
    start_music();
    DXUTMainLoop(nullptr);
    return DXUTFetchExitCode();
}
