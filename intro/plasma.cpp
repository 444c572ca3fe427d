// plasma.cpp -- the diamond-square plasma generator with its own random numbers and state.
#include "intro/plasma.h"

std::uint32_t plasma_seed;
std::int32_t plasma_amplitude;

// Pass 0 reads a square's corners and writes its centre; passes 1 and 2 read a diamond around an
// edge midpoint, and their negative offsets wrap to the far side.
const plasma_pass plasma_offsets[3] = {
    {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}},
    {{{0, 0}, {1, -1}, {2, 0}, {1, 1}}, {1, 0}},
    {{{0, 0}, {1, 1}, {0, 2}, {-1, 1}}, {0, 1}},
};

std::int32_t plasma_random()
{
    // The top half of the 32-bit state is returned, sign-extended by the arithmetic shift.
    plasma_seed = plasma_seed * 214013u + 2531011u;
    return static_cast<std::int32_t>(plasma_seed) >> 16;
}

namespace {

// Byte offset of (x, y) on the wrapping map.
int wrapped_offset(int x, int y)
{
    return (y & (plasma_size - 1)) * plasma_size + (x & (plasma_size - 1));
}

// Averages four samples with noise scaled to the step; totals past a byte (negative ones too) saturate at 255.
std::uint8_t plasma_value(std::uint32_t sum, int step)
{
    const std::uint32_t noise_product = static_cast<std::uint32_t>(plasma_random()) * static_cast<std::uint32_t>(step) *
                                        static_cast<std::uint32_t>(plasma_amplitude);
    const std::int32_t noise = static_cast<std::int32_t>(noise_product) >> 16;
    // The +2 rounds the quarter to nearest: a sum of 400 with noise 40 gives 442 >> 2 = 110.
    const std::uint32_t value = (sum + 2u + static_cast<std::uint32_t>(noise)) >> 2;
    return value >= 256u ? 255 : static_cast<std::uint8_t>(value);
}

void run_pass(std::uint8_t* map, const plasma_pass& pass, int step)
{
    // Base points are 2 x step apart; at step 128 only base 0 exists, and its four corner samples
    // all wrap to map[0].
    for (int by = 0; by <= plasma_size - 2 * step; by += 2 * step) {
        for (int bx = 0; bx <= plasma_size - 2 * step; bx += 2 * step) {
            std::uint32_t sum = 0;
            for (const auto& sample : pass.sample)
                sum += map[wrapped_offset(bx + sample[0] * step, by + sample[1] * step)];
            const std::uint8_t value = plasma_value(sum, step);
            map[wrapped_offset(bx + pass.target[0] * step, by + pass.target[1] * step)] = value;
        }
    }
}

} // namespace

void diamond_square(std::uint8_t* map, std::int32_t roughness)
{
    plasma_amplitude = static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(roughness));
    // No pass ever targets (0, 0), so this byte stays 255, and every sample is written earlier in
    // the same call, so map needs no clearing.
    map[0] = 255;
    for (int step = plasma_size / 2; step >= 1; step /= 2)
        for (const auto& pass : plasma_offsets)
            run_pass(map, pass, step);
}

void plasma_height_map(std::uint8_t* map)
{
    // Resetting the seed makes every call produce the same map.
    plasma_seed = 0;
    diamond_square(map, plasma_roughness);
}
