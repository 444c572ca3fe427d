// random.cpp -- the linear congruential random generator every run draws the same sequence from.
#include "intro/fixed_point.h"

std::uint32_t rand_seed = 0;  // generator state, advanced only by lcg_rand

std::uint32_t lcg_rand()
{
    rand_seed = rand_seed * 214013u + 2531011u;
    return (rand_seed << 16) | (rand_seed >> 16);
}

std::uint32_t rand_below(std::uint32_t n)
{
    return ((lcg_rand() >> 16) * n) >> 16;
}
