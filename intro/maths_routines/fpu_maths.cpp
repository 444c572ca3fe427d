// fpu_maths.cpp -- the hand-written floating-point routines, computed at the FPU's 64-bit mantissa precision.
#include "intro/maths_routines/fpu_maths.h"

#include <cmath>
#include <limits>

// The routines keep the extended precision of the floating-point unit in their intermediate steps: a power
// formed as 2^(y log2 x) in double precision would lose up to |y log2 x| ulps.
static_assert(std::numeric_limits<long double>::digits >= 64, "the maths routines need 64-bit mantissas");

namespace {

constexpr long double exp2_limit = 32768.0L;  // |z| beyond which 2^z is 0 or infinite even in extended precision

// 2^z as 2^f x 2^n, n the integer nearest to z and f = z - n in -0.5..0.5.
long double exp2_split(long double z)
{
    if (!(std::fabs(z) <= exp2_limit))
        return std::exp2l(z);  // infinite, 0 or NaN; n would not fit an int
    const long double n = std::nearbyintl(z);
    return std::scalbnl(std::exp2l(z - n), static_cast<int>(n));
}

} // namespace

double fpu_sqrt(double x)
{
    return std::sqrt(x);
}

double fpu_pow(double x, double y)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (x == 0.0)
        return x;
    if (x > 0.0)
        return static_cast<double>(exp2_split(static_cast<long double>(y) * std::log2l(x)));
    if (y != std::nearbyint(y))
        return 0.0;  // a negative number has no real power of a fraction
    const double magnitude = fpu_pow(-x, y);
    // fmod is exact for every finite integral y; an infinite y counts as even (fmod would give NaN, "odd").
    const bool odd = std::isfinite(y) && std::fmod(y, 2.0) != 0.0;
    return odd ? -magnitude : magnitude;
}

double fpu_fmod(double x, double y)
{
    return std::fmod(x, y);  // the partial remainder repeated to completion is exact, as fmod is
}

double fpu_sinh(double x)
{
    // (e^x - e^-x) / 2 formed as ((e^x - 1) - (e^-x - 1)) / 2: the two terms have opposite signs, so a small x
    // keeps its digits instead of cancelling to 0.
    const long double up = std::expm1l(x);
    const long double down = std::expm1l(-static_cast<long double>(x));
    return static_cast<double>((up - down) / 2);
}

std::int64_t fpu_ftol(double x)
{
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(x >= -limit && x < limit))
        return std::numeric_limits<std::int64_t>::min();  // NaN or out of range: the FPU's integer indefinite
    return static_cast<std::int64_t>(x);
}
