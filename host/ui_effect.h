// ui_effect.h -- the shader source text of the frame quad.
#pragma once

#include <cstdint>

extern const char g_strUIEffectFile2[];        // effect-file text with the entry points VS, PS and PSUntex
extern const std::uint32_t g_uUIEffectFileSize2;  // its length with the terminating zero
