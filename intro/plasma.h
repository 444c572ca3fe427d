// plasma.h -- the diamond-square plasma generator with its own random numbers and state.
#pragma once

#include <cstdint>

constexpr int plasma_size = 256;  // the map is plasma_size x plasma_size bytes and wraps in both directions
constexpr std::int32_t plasma_roughness = 8;  // roughness of the floor plasma, also used by the texture generator

extern std::uint32_t plasma_seed;      // state of plasma_random, modulo 2^32
extern std::int32_t plasma_amplitude;  // noise amplitude, twice the roughness given to diamond_square

// One pass of a diamond-square level: four samples and the target, each (dx, dy) in units of the step.
struct plasma_pass {
    std::int8_t sample[4][2];  // sampled points relative to the base point
    std::int8_t target[2];     // written point relative to the base point
};
extern const plasma_pass plasma_offsets[3];  // square centres, horizontal edge midpoints, vertical edge midpoints

std::int32_t plasma_random();                                      // advances plasma_seed; returns -32768..32767
void diamond_square(std::uint8_t* map, std::int32_t roughness);    // fills all 65,536 bytes of map
void plasma_height_map(std::uint8_t* map);                         // seed 0, plasma_roughness
