// texgen_filter.cpp -- the texture generator's operations that read slots: combinations, blurs, warps, maps.
#include <algorithm>
#include <array>
#include <cmath>

#include "intro/texture_generator/texgen_ops.h"

namespace {

// Four channels spread into 16-bit lanes (blue bits 0-15, red 16-31, green 32-47, alpha 48-63), so sums of up
// to 257 texels add all four at once.
constexpr std::uint64_t spread(std::uint32_t texel)
{
    return (texel & 0x00FF00FFu) | (static_cast<std::uint64_t>((texel >> 8) & 0x00FF00FFu) << 32);
}

// The texel of four lanes that each hold 0..255.
constexpr std::uint32_t gather(std::uint64_t lanes)
{
    return static_cast<std::uint32_t>(lanes & 0x00FF00FFu) |
           (static_cast<std::uint32_t>((lanes >> 32) & 0x00FF00FFu) << 8);
}

// Blue, green and red of a and b (and q) combined by combine(a, b, q); alpha from a.
template <class Combine>
void combine_slots(std::uint32_t* destination, const std::uint32_t* a, const std::uint32_t* b,
                   const std::uint32_t* q, Combine combine)
{
    for (int t = 0; t < texgen_texels; ++t) {
        std::uint32_t texel = a[t] & 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            texel |= static_cast<std::uint32_t>(combine(channel(a[t], k), channel(b[t], k), channel(q[t], k)))
                     << (8 * k);
        destination[t] = texel;
    }
}

// Codes 5 and 25 to 27: slot A in the high nibble of the first byte, slot B the low nibble of the second.
template <class Combine>
void combine_two(const texgen_memory& memory, const std::uint8_t* operands, Combine combine)
{
    const std::uint32_t* a = memory.slot(high_nibble(operands[0]));
    combine_slots(memory.slot(low_nibble(operands[0])), a, memory.slot(low_nibble(operands[1])), a,
                  [combine](int va, int vb, int) { return combine(va, vb); });
}

// One cross blur pass: every channel becomes (4 centre + left + right + up + down) >> 3.
void cross_pass(const std::uint32_t* in, std::uint32_t* out)
{
    write_each(out, [in](int x, int y) {
        const std::uint64_t sum = 4 * spread(in[texel_index(x, y)]) + spread(in[texel_index(x - 1, y)]) +
                                  spread(in[texel_index(x + 1, y)]) + spread(in[texel_index(x, y - 1)]) +
                                  spread(in[texel_index(x, y + 1)]);
        return gather((sum >> 3) & 0x00FF00FF00FF00FFu);
    });
}

// One box blur pass: each row of in is run through a window of 2r + 1 texels and written as a column of out.
// The weight 256 / (2r + 1) is 256 for r = 0, so a window of one texel copies.
void box_pass(const std::uint32_t* in, std::uint32_t* out, int r, bool copy)
{
    if (copy) {
        for (int t = 0; t < texgen_texels; ++t)
            out[texel_index(t >> 8, t & 255)] = in[t];
        return;
    }
    const std::uint64_t weight = 256 / (2 * r + 1);
    for (int y = 0; y < texgen_size; ++y) {
        const std::uint32_t* row = in + y * texgen_size;
        std::uint64_t sum = 0;  // four lanes of at most 127 x 255
        for (int i = -r; i <= r; ++i)
            sum += spread(row[i & 255]);
        for (int x = 0; x < texgen_size; ++x) {
            std::uint64_t scaled = 0;
            for (int lane = 0; lane < 64; lane += 16)
                scaled |= ((((sum >> lane) & 0xFFFFu) * weight) >> 8) << lane;
            out[texel_index(y, x)] = gather(scaled);
            sum += spread(row[(x + r + 1) & 255]);
            sum -= spread(row[(x - r) & 255]);
        }
    }
}

} // namespace

void texgen_add(const texgen_memory& memory, const std::uint8_t* operands)
{
    combine_two(memory, operands, [](int a, int b) { return std::min(255, a + b); });
}

void texgen_subtract(const texgen_memory& memory, const std::uint8_t* operands)
{
    combine_two(memory, operands, [](int a, int b) { return std::max(0, a - b); });
}

void texgen_multiply(const texgen_memory& memory, const std::uint8_t* operands)
{
    combine_two(memory, operands, [](int a, int b) { return (a * b) >> 8; });
}

void texgen_fold(const texgen_memory& memory, const std::uint8_t* operands)
{
    combine_two(memory, operands, [](int a, int b) { return a >= b ? a : (2 * a - b) & 255; });
}

void texgen_blend(const texgen_memory& memory, const std::uint8_t* operands)
{
    combine_slots(memory.slot(low_nibble(operands[0])), memory.slot(high_nibble(operands[0])),
                  memory.slot(low_nibble(operands[1])), memory.slot(high_nibble(operands[1])),
                  [](int a, int b, int q) { return (q * b + (255 - q) * a) >> 8; });
}

void texgen_remap(const texgen_memory& memory, const std::uint8_t* operands)
{
    // Per channel (blue, green, red) a ramp from lo to hi; hi below lo makes the product negative, and the
    // shift floors it, so the ramp runs downwards.
    std::array<std::array<std::uint32_t, 256>, 3> ramps{};
    for (int k = 0; k < 3; ++k) {
        const int lo = operands[1 + 2 * k];
        const int hi = operands[2 + 2 * k];
        for (int c = 0; c < 256; ++c)
            ramps[k][c] = static_cast<std::uint32_t>((lo + (((hi + 1 - lo) * c) >> 8)) & 255) << (8 * k);
    }
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    for (int t = 0; t < texgen_texels; ++t) {
        const std::uint32_t texel = source[t];
        destination[t] = (texel & 0xFF000000u) | ramps[0][channel(texel, 0)] | ramps[1][channel(texel, 1)] |
                         ramps[2][channel(texel, 2)];
    }
}

void texgen_cross_blur(const texgen_memory& memory, const std::uint8_t* operands)
{
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    const int passes = operands[1] == 0 ? 256 : operands[1];
    if (passes == 1) {
        cross_pass(source, destination);
        return;
    }
    cross_pass(source, memory.scratch);
    for (int pass = 1; pass < passes; ++pass) {
        cross_pass(memory.scratch, destination);
        std::copy(destination, destination + texgen_texels, memory.scratch);
    }
}

void texgen_displace(const texgen_memory& memory, const std::uint8_t* operands)
{
    // Channel selectors are taken modulo 4; the strengths p1 and p2 are unsigned bytes, so a displacement only
    // runs right and down (the 16-bit wrap brings it round).
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    const std::uint32_t* map1 = memory.slot(low_nibble(operands[1]));
    const std::uint32_t* map2 = memory.slot(low_nibble(operands[2]));
    const int c1 = high_nibble(operands[1]) & 3;
    const int c2 = high_nibble(operands[2]) & 3;
    const std::uint32_t p1 = operands[3];
    const std::uint32_t p2 = operands[4];
    write_each(memory.slot(low_nibble(operands[0])), [=](int x, int y) {
        const int t = texel_index(x, y);
        const std::uint32_t q1 = static_cast<std::uint32_t>(channel(map1[t], c1));
        const std::uint32_t q2 = static_cast<std::uint32_t>(channel(map2[t], c2));
        const std::uint32_t u = (256u * static_cast<std::uint32_t>(x) + p1 * q2) & 0xFFFFu;
        const std::uint32_t v = (256u * static_cast<std::uint32_t>(y) + p2 * q1) & 0xFFFFu;
        return bilinear_sample(source, u, v);
    });
}

void texgen_shift(const texgen_memory& memory, const std::uint8_t* operands)
{
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    const int dx = operands[1];  // modulo 256, so its sign does not matter
    const int dy = operands[2];
    write_each(memory.slot(low_nibble(operands[0])),
               [=](int x, int y) { return source[texel_index(x + dx, y + dy)]; });
}

void texgen_levels(const texgen_memory& memory, const std::uint8_t* operands)
{
    // Byte k is remapped when bit 7 - k of l is set and stored when bit 7 - k of w is set.
    const int lo = operands[2];
    const int hi = operands[3];
    const int span = (hi - lo) & 255;  // 0: a hard threshold
    std::array<std::array<std::uint32_t, 256>, 4> levels{};
    std::uint32_t stored = 0;  // the bytes of the result that reach the destination
    for (int k = 0; k < 4; ++k) {
        const bool remapped = operands[1] & (0x80 >> k);
        for (int c = 0; c < 256; ++c) {
            int level = c;
            if (remapped)
                level = c <= lo ? 0 : std::min(255, span == 0 ? (c - lo) * 255 : (c - lo) * 255 / span);
            levels[k][c] = static_cast<std::uint32_t>(level) << (8 * k);
        }
        if (operands[0] & (0x80 >> k))
            stored |= 0xFFu << (8 * k);
    }
    const std::uint32_t* source = memory.slot(low_nibble(operands[1]));
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    for (int t = 0; t < texgen_texels; ++t) {
        const std::uint32_t texel = source[t];
        const std::uint32_t result = levels[0][channel(texel, 0)] | levels[1][channel(texel, 1)] |
                                     levels[2][channel(texel, 2)] | levels[3][channel(texel, 3)];
        destination[t] = (destination[t] & ~stored) | (result & stored);
    }
}

void texgen_normal_map(const texgen_memory& memory, const std::uint8_t* operands)
{
    // The channel selector is taken modulo 4; the strength k is an unsigned byte (0 gives a flat map).
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    const int c = operands[1] & 3;
    const double k = operands[2];
    constexpr double z = 127.0 * 255.0;
    write_each(memory.slot(low_nibble(operands[0])), [=](int x, int y) {
        const auto p = [=](int dx, int dy) { return channel(source[texel_index(x + dx, y + dy)], c); };
        const int gx = (p(-1, -1) + 2 * p(-1, 0) + p(-1, 1)) - (p(1, -1) + 2 * p(1, 0) + p(1, 1));
        const int gy = (p(-1, -1) + 2 * p(0, -1) + p(1, -1)) - (p(-1, 1) + 2 * p(0, 1) + p(1, 1));
        const double nx = k * gx;
        const double ny = k * gy;
        const double length = std::sqrt(nx * nx + ny * ny + z * z);
        const auto component = [length](double v) {
            return static_cast<std::uint32_t>(128 + nearest(127.0 * v / length));
        };
        return 0xFF000000u | component(nx) << 16 | component(ny) << 8 | component(z);
    });
}

void texgen_box_blur(const texgen_memory& memory, const std::uint8_t* operands)
{
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    const int rounds = operands[1] == 0 ? 256 : operands[1];
    const int r = operands[2] & 63;
    const bool copy_first = operands[2] & 0x80;
    const bool copy_second = operands[2] & 0x40;
    if (source != destination)
        std::copy(source, source + texgen_texels, destination);
    for (int round = 0; round < rounds; ++round) {
        box_pass(destination, memory.scratch, r, copy_first);
        box_pass(memory.scratch, destination, r, copy_second);
    }
}

void texgen_scale(const texgen_memory& memory, const std::uint8_t* operands)
{
    const std::uint32_t* source = memory.slot(high_nibble(operands[0]));
    const std::uint32_t step_x = 16u * operands[1];  // 8.8 texels per texel: p = 16 copies
    const std::uint32_t step_y = 16u * operands[2];
    write_each(memory.slot(low_nibble(operands[0])), [=](int x, int y) {
        return bilinear_sample(source, static_cast<std::uint32_t>(x) * step_x,
                               static_cast<std::uint32_t>(y) * step_y);
    });
}
