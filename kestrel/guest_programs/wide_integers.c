/* wide_integers.c -- guest program for the 68020: 64-bit multiply and divide, remainders of negative
   numbers and struct bit fields, folded into sums in `result`. */
#include <stdint.h>

uint64_t result[10];

/* Fields that straddle bytes, signed and unsigned, as the 68020's bit-field instructions reach them. */
struct fields {
    uint32_t low : 3;
    int32_t small : 7;
    uint32_t middle : 13;
    int32_t wide : 9;
};

static struct fields table[16];
static uint32_t seed = 12345;

static uint32_t next(void) {
    seed = seed * 1103515245u + 12345u;
    return seed;
}

static uint64_t next64(void) {
    const uint64_t high = next();
    return high << 32 | next();
}

void entry(void) {
    uint64_t sums[10] = {0};
    for (int i = 0; i < 64; i++) {
        /* One call of next() per statement: the order of calls inside an expression is the compiler's. */
        const uint64_t a = next64();
        const uint64_t wide = next64();
        const uint32_t shift = next() & 31, sign = next() & 1;
        const uint64_t b = (wide >> shift) | 1; /* odd: never 0, and never INT64_MIN when signed */
        const int64_t sa = (int64_t)a, sb = (int64_t)b * (sign ? -1 : 1);
        sums[0] += a * b;
        sums[1] += (uint64_t)(sa / sb);
        sums[2] += (uint64_t)(sa % sb);
        sums[3] += a / b;
        sums[4] += a % b;
        const int32_t x = (int32_t)next();
        const uint32_t y_bits = next();
        const int32_t y = (int32_t)(y_bits >> (next() & 15)) | 1;
        sums[5] += (uint64_t)(int64_t)(x % y) + (uint64_t)(int64_t)(x % -y) * 3 + (uint64_t)(int64_t)(x / y);
        sums[6] += (uint64_t)((int64_t)x * y) + ((uint64_t)(uint32_t)x * (uint32_t)y << 1);
    }
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < 16; i++) {
            const uint32_t r = next();
            table[i].low = r;
            table[i].small = (int32_t)(r >> 3) % 64;
            table[i].middle = r >> 10;
            table[i].wide = (int32_t)r >> 23;
        }
        for (int i = 0; i < 16; i++) {
            const struct fields f = table[(i * 7) & 15];
            sums[7] = sums[7] * 31 + (uint64_t)(int64_t)(f.small + f.wide) + f.low * 0x10001u + f.middle;
            table[i].middle += (uint32_t)f.wide;
        }
        for (int i = 0; i < 16; i++) sums[8] += table[i].middle ^ (uint32_t)table[i].small;
    }
    sums[9] = (uint64_t)(int64_t)(-7 % 3) << 48 | (uint64_t)(7 % -3 & 0xFFFF) << 32 |
              (uint64_t)(uint16_t)(-7 / 2) << 16 | (uint16_t)(-7 % -2);
    for (int i = 0; i < 10; i++) result[i] = sums[i];
}
