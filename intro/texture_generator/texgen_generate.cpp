// texgen_generate.cpp -- the texture generator's pattern operations: discs, cells, sines, plasma, noise, dots.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "intro/plasma.h"
#include "intro/texture_generator/texgen_ops.h"

namespace {

// 2 pi / 256, kept as a single-precision float like the module's other constants.
constexpr float sine_step = static_cast<float>(2 * std::numbers::pi / 256);
constexpr double sine_amplitude = 63.5;  // two sines of this size span 1..255 around 128

// R of every texel: nearest(128 x its distance from (128, 128)), 0..23170.
const std::array<std::uint16_t, texgen_texels>& centre_distances()
{
    static const auto table = [] {
        std::array<std::uint16_t, texgen_texels> r{};
        for (int t = 0; t < texgen_texels; ++t) {
            const int dx = (t & 255) - 128;
            const int dy = (t >> 8) - 128;
            r[t] = static_cast<std::uint16_t>(nearest(std::sqrt((dx * dx + dy * dy) * 16384.0)));
        }
        return r;
    }();
    return table;
}

// Scratch texel t becomes min(255, (R x p) >> 11): the distance field of codes 3 and 4.
void fill_distance_field(std::uint32_t* scratch, int p)
{
    const auto& distances = centre_distances();
    for (int t = 0; t < texgen_texels; ++t)
        scratch[t] = static_cast<std::uint32_t>(std::min(255, (distances[t] * p) >> 11));
}

// Writes value(x, y), 0..255, through the mask to every texel of destination.
template <class Value>
void write_masked(std::uint32_t* destination, texel_mask mask, Value value)
{
    write_each(destination, [&](int x, int y) { return mask(value(x, y)); });
}

// Each texel of destination holds a value 0..255; it becomes the masked texel of that value.
void mask_values(std::uint32_t* destination, texel_mask mask)
{
    for (int t = 0; t < texgen_texels; ++t)
        destination[t] = mask(static_cast<int>(destination[t]));
}

constexpr std::uint32_t rotate_right_16(std::uint32_t v, int count)
{
    return ((v >> count) | (v << (16 - count))) & 0xFFFFu;
}

// Bit i of a run of bytes, from bit 7 of the first byte.
constexpr bool picture_bit(const std::uint8_t* bits, int i)
{
    return (bits[i >> 3] >> (7 - (i & 7))) & 1;
}

} // namespace

void texgen_disc(const texgen_memory& memory, const std::uint8_t* operands)
{
    fill_distance_field(memory.scratch, operands[1]);
    const std::uint32_t* field = memory.scratch;
    write_masked(memory.slot(low_nibble(operands[0])), texel_mask(operands[0], unselected_alpha),
                 [field](int x, int y) { return 255 - static_cast<int>(field[texel_index(x, y)]); });
}

void texgen_cells(const texgen_memory& memory, const std::uint8_t* operands)
{
    fill_distance_field(memory.scratch, operands[1]);
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    std::fill(destination, destination + texgen_texels, 255u);
    const std::uint32_t* field = memory.scratch;
    std::uint32_t offset = 0;  // 0..65535
    for (int round = 0; round < operands[2]; ++round) {  // an unsigned count: 0 leaves every texel 255
        offset = (offset + static_cast<std::uint32_t>(plasma_random())) & 0xFFFFu;
        const int wrap_at = texgen_texels - static_cast<int>(offset);  // first texel whose partner wraps to 0
        for (int t = 0; t < wrap_at; ++t)
            destination[t] = std::min(destination[t], field[t + offset]);
        for (int t = wrap_at; t < texgen_texels; ++t)
            destination[t] = std::min(destination[t], field[t - wrap_at]);
    }
    mask_values(destination, texel_mask(operands[0], unselected_alpha));
}

void texgen_sine(const texgen_memory& memory, const std::uint8_t* operands)
{
    // Start and step are taken modulo 256, so their sign does not matter.
    std::array<double, texgen_size> across{};
    std::array<double, texgen_size> down{};
    for (int i = 0; i < texgen_size; ++i) {
        across[i] = std::sin(((operands[1] + i * operands[3]) & 255) * static_cast<double>(sine_step));
        down[i] = std::sin(((operands[2] + i * operands[4]) & 255) * static_cast<double>(sine_step));
    }
    write_masked(memory.slot(low_nibble(operands[0])), texel_mask(operands[0], unselected_alpha),
                 [&](int x, int y) { return 128 + nearest(sine_amplitude * (across[x] + down[y])); });
}

void texgen_plasma(const texgen_memory& memory, const std::uint8_t* operands)
{
    // The byte map is built in the destination's first 65,536 bytes, then each byte widens to its grey texel
    // from the last texel down: texel t covers bytes 4t..4t+3, so no byte is overwritten before it is read.
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    std::uint8_t* heights = reinterpret_cast<std::uint8_t*>(destination);
    diamond_square(heights, plasma_roughness);
    for (int t = texgen_texels - 1; t >= 0; --t)
        destination[t] = 0xFF000000u | heights[t] * 0x010101u;
}

void texgen_noise(const texgen_memory& memory, const std::uint8_t* operands)
{
    const texel_mask mask(operands[0], unselected_alpha);
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    const int look_ahead = (operands[1] << 8) | operands[2];  // k, high byte first: a texel offset 0..65535
    int w = 0;                                          // 0..255
    std::uint32_t stir = plasma_seed & 0xFFFFu;         // 16 bits
    for (int t = 0; t < texgen_texels; ++t) {
        w = (w + (static_cast<std::int16_t>(stir) >> 11) + 1) & 255;
        w = (w + channel(destination[(t + look_ahead) & 0xFFFF], 0)) & 255;
        w >>= 1;
        destination[t] = mask(w);
        stir = rotate_right_16((stir + static_cast<std::uint32_t>(t)) & 0xFFFFu, t & 15);
    }
}

void texgen_draw_picture(const texgen_memory& memory, const std::uint8_t* operands)
{
    // The picture, one bit per column 1..32 of rows 0..55 of the scratch texture; column 0 is clear, the
    // columns right of it repeat each row's last bit and the rows below repeat the last bit of row 55.
    const std::uint8_t* rows = texgen_picture;
    const std::uint8_t* raw_rows = texgen_picture + texgen_picture_rows * texgen_picture_row_bytes;
    constexpr int last_column = texgen_picture_row_bytes * 8 - 1;
    for (int y = 0; y < texgen_size; ++y) {
        const std::uint8_t* row = rows + std::min(y, texgen_picture_rows - 1) * texgen_picture_row_bytes;
        for (int x = 0; x < texgen_size; ++x) {
            bool set = picture_bit(row, last_column);
            if (y < texgen_picture_rows && x <= last_column + 1)
                set = x > 0 && picture_bit(row, x - 1);
            memory.scratch[texel_index(x, y)] = set ? 0xFFFFFFFFu : 0u;
        }
    }
    // Magnified four times, with the raw rows over the bottom; the channels the mask leaves out are 255.
    constexpr int first_raw_row = texgen_size - texgen_raw_rows;
    const std::uint32_t* picture = memory.scratch;
    write_masked(memory.slot(low_nibble(operands[0])), texel_mask(operands[0], 0xFFFFFFFFu), [=](int x, int y) {
        if (y >= first_raw_row)
            return picture_bit(raw_rows + (y - first_raw_row) * texgen_raw_row_bytes, x) ? 255 : 0;
        constexpr std::uint32_t step = 0x40;  // a quarter texel: four times magnified
        const std::uint32_t sample =
            bilinear_sample(picture, static_cast<std::uint32_t>(x) * step, static_cast<std::uint32_t>(y) * step);
        return channel(sample, 0);
    });
}

void texgen_box(const texgen_memory& memory, const std::uint8_t* operands)
{
    const int width = operands[1];
    const int height = operands[2];
    write_masked(memory.slot(low_nibble(operands[0])), texel_mask(operands[0], unselected_alpha),
                 [=](int x, int y) { return x < width && y < height ? 255 : 0; });
}

void texgen_gradient(const texgen_memory& memory, const std::uint8_t* operands)
{
    const int s = operands[1];  // weight of x in 256ths; y takes the rest
    write_masked(memory.slot(low_nibble(operands[0])), texel_mask(operands[0], unselected_alpha),
                 [=](int x, int y) { return ((x * s + y * (256 - s)) >> 8) & 255; });
}

void texgen_dots(const texgen_memory& memory, const std::uint8_t* operands)
{
    std::uint32_t* destination = memory.slot(low_nibble(operands[0]));
    std::fill(destination, destination + texgen_texels, 0u);
    const int count = operands[1] | (operands[2] << 8);  // low byte first; 0 draws no dots
    std::uint32_t position = static_cast<std::uint32_t>(plasma_random()) & 0xFFFFu;
    for (int dot = 0; dot < count; ++dot) {
        destination[position] = 255;
        position = (position + static_cast<std::uint32_t>(plasma_random())) & 0xFFFFu;
    }
    mask_values(destination, texel_mask(operands[0], unselected_alpha));
}
