// dxut_keys.h -- SDL key codes to the virtual-key codes of the keyboard callback.
#pragma once

#include <cstdint>

// The virtual-key code of an SDL key (SDL_Keycode), 0 for a key that has none here.
std::uint32_t virtual_key_of(std::int32_t sdl_key);
