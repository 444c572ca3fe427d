// srgb.h -- the sRGB transfer function of the back buffer, to and from 8-bit values.
#pragma once

#include <cstdint>

// The 8-bit sRGB encoding of a linear value in 0 .. 1 (clamped); 128 / 255 encodes as 188.
std::uint8_t srgb_encode(float linear);

// The linear value 0 .. 1 that an 8-bit sRGB value stands for.
float srgb_decode(std::uint8_t encoded);
