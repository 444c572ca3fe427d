/* doubles.c -- guest program for the 68040's floating point in doubles: sums, products, quotients,
   square roots and conversions from integers, stored bit for bit in `result`. It compares no doubles,
   since the interpreter's floating point has no condition codes. */
#include <stdint.h>

uint64_t result[8];

static volatile double zero = 0.0;

static uint64_t bits_of(double value) {
    union {
        double d;
        uint64_t u;
    } v;
    v.d = value;
    return v.u;
}

void entry(void) {
    double harmonic = 0.0, product = 1.0, roots = 0.0, mixed = 0.0, x = 0.1;
    for (int32_t i = 1; i <= 200; i++) {
        const double d = (double)i;
        harmonic += 1.0 / d;
        product *= 1.0 + 1.0 / (d * d);
        roots += __builtin_sqrt(d) - __builtin_sqrt(d + 0.5);
        mixed = mixed * 0.75 - (double)(i * i - 7000) / 3.0 + __builtin_fabs(x - 0.5);
        x = x * 3.7 * (1.0 - x);
    }
    result[0] = bits_of(harmonic);
    result[1] = bits_of(product);
    result[2] = bits_of(roots);
    result[3] = bits_of(mixed);
    result[4] = bits_of(x);
    result[5] = bits_of(-harmonic * 1e300 * 1e10);
    result[6] = bits_of(1.0 / zero - harmonic / -zero);
    result[7] = bits_of(__builtin_sqrt(2.0 * harmonic) / (product - 2.0));
}
