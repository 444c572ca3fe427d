// dxut_keys.cpp -- SDL key codes to virtual-key codes.
#include "platform/framework/dxut_keys.h"

#include "platform/framework/dxut.h"

#include <SDL.h>

std::uint32_t virtual_key_of(std::int32_t sdl_key)
{
    // Letters and digits rely on each SDL range being contiguous, so SDLK_c, two past SDLK_a,
    // gives 'C'.
    if (sdl_key >= SDLK_a && sdl_key <= SDLK_z)
        return static_cast<std::uint32_t>('A' + (sdl_key - SDLK_a));
    if (sdl_key >= SDLK_0 && sdl_key <= SDLK_9)
        return static_cast<std::uint32_t>('0' + (sdl_key - SDLK_0));
    // F1 .. F12 map onto consecutive codes from VK_F1, so F3 gives VK_F1 + 2.
    if (sdl_key >= SDLK_F1 && sdl_key <= SDLK_F12)
        return VK_F1 + static_cast<std::uint32_t>(sdl_key - SDLK_F1);
    switch (sdl_key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    // Keypad Enter shares VK_RETURN with the main Enter key.
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    default: return 0;
    }
}
