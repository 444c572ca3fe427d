// texgen_ops.h -- the texture generator's operations and the texel helpers they share.
#pragma once

#include <cstdint>

#include "intro/texture_generator/texgen.h"

// The textures an operation works on; slot n is slots + n * texgen_texels. This block is all the working memory
// the operations have: what one needs besides its destination goes into the scratch texture, and code 16 builds
// its byte map inside its destination slot.
struct texgen_memory {
    std::uint32_t* scratch;  // scratch texture, for distance fields, pictures and blur passes
    std::uint32_t* slots;    // the sixteen work slots, one after the other

    std::uint32_t* slot(int n) const { return slots + (n & 15) * texgen_texels; }
};

// Each operation gets the memory and its operand bytes (their count is in the operation table).
using texgen_handler = void (*)(const texgen_memory& memory, const std::uint8_t* operands);

// Operand helpers: x.y is one byte, x its high nibble and y its low nibble.
constexpr int high_nibble(std::uint8_t byte) { return byte >> 4; }
constexpr int low_nibble(std::uint8_t byte) { return byte & 15; }

// Texel index of (x, y) with both coordinates wrapped modulo 256.
constexpr int texel_index(int x, int y) { return ((y & 255) << 8) | (x & 255); }

// Writes each texel of destination from its own (x, y); a source that is the destination reads texels
// already rewritten, in index order.
template <class Texel>
void write_each(std::uint32_t* destination, Texel texel)
{
    for (int y = 0; y < texgen_size; ++y)
        for (int x = 0; x < texgen_size; ++x)
            destination[texel_index(x, y)] = texel(x, y);
}

// Byte k (0 blue, 1 green, 2 red, 3 alpha) of a texel.
constexpr int channel(std::uint32_t texel, int k) { return (texel >> (8 * k)) & 255; }

// Integer nearest to z (|z| below 2^31), ties to even: adding 1.5 x 2^52 leaves no bits below the units, and
// the addition rounds to even.
inline int nearest(double z)
{
    constexpr double round_even = 6755399441055744.0;
    return static_cast<int>((z + round_even) - round_even);
}

// The write of the masked operations: v goes to the channels chosen by bits 7 (alpha), 6 (red), 5 (green) and
// 4 (blue) of the operand byte; the others take the fixed bytes of unselected.
struct texel_mask {
    std::uint32_t take;  // channels set to v
    std::uint32_t rest;  // the other channels' fixed bytes

    constexpr texel_mask(std::uint8_t operand, std::uint32_t unselected)
        : take((operand & 0x80 ? 0xFF000000u : 0u) | (operand & 0x40 ? 0x00FF0000u : 0u) |
               (operand & 0x20 ? 0x0000FF00u : 0u) | (operand & 0x10 ? 0x000000FFu : 0u)),
          rest(unselected & ~take) {}
    constexpr std::uint32_t operator()(int v) const
    {
        return (static_cast<std::uint32_t>(v) * 0x01010101u & take) | rest;
    }
};
constexpr std::uint32_t unselected_alpha = 0xFF000000u;  // most masked operations: alpha 255, colours 0

// Bilinear sample of texture at (u, v), 8.8 texel coordinates wrapping modulo 256 texels; inline, as the
// sampling operations call it for every texel.
inline std::uint32_t bilinear_sample(const std::uint32_t* texture, std::uint32_t u, std::uint32_t v)
{
    // Per channel top = 256 p00 + fx (p10 - p00) = (256 - fx) p00 + fx p10, and the same for rows: every term
    // is non-negative, so blue and red, and green and alpha, run together in two 32-bit lanes.
    const int x0 = static_cast<int>(u >> 8) & 255;
    const int y0 = static_cast<int>(v >> 8) & 255;
    const std::uint64_t fx = u & 255;
    const std::uint64_t fy = v & 255;
    const std::uint32_t p00 = texture[texel_index(x0, y0)];
    const std::uint32_t p10 = texture[texel_index(x0 + 1, y0)];
    const std::uint32_t p01 = texture[texel_index(x0, y0 + 1)];
    const std::uint32_t p11 = texture[texel_index(x0 + 1, y0 + 1)];
    const auto lanes = [](std::uint32_t texel) {
        return (texel & 0xFFu) | (static_cast<std::uint64_t>((texel >> 16) & 0xFFu) << 32);
    };
    const auto blend = [=](std::uint32_t a00, std::uint32_t a10, std::uint32_t a01, std::uint32_t a11) {
        const std::uint64_t top = lanes(a00) * (256 - fx) + lanes(a10) * fx;     // at most 255 x 256 a lane
        const std::uint64_t bottom = lanes(a01) * (256 - fx) + lanes(a11) * fx;
        const std::uint64_t sum = (top * (256 - fy) + bottom * fy) >> 16;  // below 2^24 a lane before the shift
        return static_cast<std::uint32_t>(sum & 0xFFu) | static_cast<std::uint32_t>((sum >> 16) & 0xFF0000u);
    };
    return blend(p00, p10, p01, p11) | blend(p00 >> 8, p10 >> 8, p01 >> 8, p11 >> 8) << 8;
}

// Generators (texgen_generate.cpp): patterns made from their operands and the random numbers alone.
void texgen_disc(const texgen_memory& memory, const std::uint8_t* operands);       // 3
void texgen_cells(const texgen_memory& memory, const std::uint8_t* operands);      // 4
void texgen_sine(const texgen_memory& memory, const std::uint8_t* operands);       // 6
void texgen_plasma(const texgen_memory& memory, const std::uint8_t* operands);     // 16
void texgen_noise(const texgen_memory& memory, const std::uint8_t* operands);      // 17..22
void texgen_draw_picture(const texgen_memory& memory, const std::uint8_t* operands);  // 23
void texgen_box(const texgen_memory& memory, const std::uint8_t* operands);        // 29
void texgen_gradient(const texgen_memory& memory, const std::uint8_t* operands);   // 30
void texgen_dots(const texgen_memory& memory, const std::uint8_t* operands);       // 33

// Filters (texgen_filter.cpp): each reads one or more slots.
void texgen_add(const texgen_memory& memory, const std::uint8_t* operands);         // 5
void texgen_remap(const texgen_memory& memory, const std::uint8_t* operands);       // 7
void texgen_cross_blur(const texgen_memory& memory, const std::uint8_t* operands);  // 11
void texgen_displace(const texgen_memory& memory, const std::uint8_t* operands);    // 14
void texgen_shift(const texgen_memory& memory, const std::uint8_t* operands);       // 15
void texgen_levels(const texgen_memory& memory, const std::uint8_t* operands);      // 24
void texgen_subtract(const texgen_memory& memory, const std::uint8_t* operands);    // 25
void texgen_multiply(const texgen_memory& memory, const std::uint8_t* operands);    // 26
void texgen_fold(const texgen_memory& memory, const std::uint8_t* operands);        // 27
void texgen_blend(const texgen_memory& memory, const std::uint8_t* operands);       // 28
void texgen_normal_map(const texgen_memory& memory, const std::uint8_t* operands);  // 31
void texgen_box_blur(const texgen_memory& memory, const std::uint8_t* operands);    // 32
void texgen_scale(const texgen_memory& memory, const std::uint8_t* operands);       // 34
