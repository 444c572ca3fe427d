// sine.cpp -- the parabola sine and cosine in 8.24 radians.
#include "intro/fixed_point.h"
#include "intro/wrap32.h"

namespace {
constexpr std::int32_t four_over_pi = 21361415;        // 4/pi in 8.24
constexpr std::int32_t four_over_pi_sq = 6799550;      // 4/pi^2 in 8.24
constexpr std::int32_t correction_weight = 3774874;    // 0.225 in 8.24
}

std::int32_t fx_sin(std::int32_t x)
{
    // One fold only: arguments beyond -3 pi..3 pi give no sine, as callers know.
    if (x < -fx_pi)
        x = wrap_add(x, fx_two_pi);
    else if (x > fx_pi)
        x = wrap_sub(x, fx_two_pi);

    const std::int32_t linear = fx_mul(four_over_pi, x);
    const std::int32_t curve = fx_mul(four_over_pi_sq, fx_mul(x, x));
    const std::int32_t y = x >= 0 ? wrap_sub(linear, curve) : wrap_add(linear, curve);

    const std::int32_t y_abs_y = fx_mul(y, y >= 0 ? y : wrap_neg(y));
    return wrap_add(fx_mul(correction_weight, wrap_sub(y_abs_y, y)), y);
}

std::int32_t fx_cos(std::int32_t x)
{
    return fx_sin(wrap_add(x, fx_half_pi));
}
