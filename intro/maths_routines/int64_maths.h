// int64_maths.h -- the hand-written 64-bit multiply, divide and remainder built from 32-bit halves.
#pragma once

#include <cstdint>

std::int64_t int64_mul(std::int64_t a, std::int64_t b);  // a * b modulo 2^64
// a / b truncated towards zero. b = 0 gives 0; INT64_MIN / -1 gives INT64_MIN.
std::int64_t int64_div(std::int64_t a, std::int64_t b);
// a - (a / b) * b, with the sign of a. b = 0 gives a; INT64_MIN % -1 gives 0.
std::int64_t int64_rem(std::int64_t a, std::int64_t b);
