/* big_frame.c -- guest program for the 68020: functions whose stack frames exceed 32 KB, so that the compiler
   sets them up with LINK.L, called in a loop and from one another; what they read back is summed in `result`. */
#include <stdint.h>

uint32_t result[4];

static uint32_t seed = 2024;

static uint32_t next(void) {
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

/* Writes the buffer from outside the frame's function, so that the compiler keeps the whole array. */
__attribute__((noinline)) static void fill(uint8_t* bytes, uint32_t count, uint32_t start) {
    for (uint32_t i = 0; i < count; i++) bytes[i] = (uint8_t)(start + i * 7u + (i >> 8));
}

/* A 40,000-byte frame read back at a computed index. */
__attribute__((noinline)) static uint32_t wide_frame(uint32_t index, uint32_t start) {
    uint8_t buf[40000];
    fill(buf, sizeof buf, start);
    return buf[index % sizeof buf] + buf[(index * 13u) % sizeof buf];
}

/* A 70,000-byte frame of longs that calls the 40,000-byte one while its own frame is live. */
__attribute__((noinline)) static uint32_t nested_frames(uint32_t index) {
    uint32_t longs[17500];
    for (uint32_t i = 0; i < 17500; i++) longs[i] = i * 2654435761u;
    const uint32_t inner = wide_frame(index, longs[index % 17500] & 0xFF);
    return longs[(index * 31u) % 17500] ^ inner;
}

void entry(void) {
    uint32_t sums[4] = {0};
    for (int i = 0; i < 8; i++) {
        const uint32_t index = next() >> 8;
        sums[0] += wide_frame(index, (uint32_t)i);
        sums[1] ^= nested_frames(index);
        sums[2] += index % 40000;
    }
    sums[3] = seed;
    for (int i = 0; i < 4; i++) result[i] = sums[i];
}
