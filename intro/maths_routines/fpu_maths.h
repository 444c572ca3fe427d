// fpu_maths.h -- the hand-written floating-point routines: square root, power, remainder, sinh, truncation.
#pragma once

#include <cstdint>

double fpu_sqrt(double x);          // square root; a negative x gives NaN
// x to the power y through 2^(y log2 x). x < 0: 0 unless y is an integer, negated for odd y.
// x = 0 (either sign): x itself, so 0 for y > 0 and also 0 (not 1 or infinity) for y <= 0.
double fpu_pow(double x, double y);
double fpu_fmod(double x, double y);  // x - q y with q = x / y truncated: sign of x, magnitude below |y|
double fpu_sinh(double x);            // hyperbolic sine
// x truncated towards zero; NaN and values outside the 64-bit range give INT64_MIN, as the FPU stores them.
std::int64_t fpu_ftol(double x);
