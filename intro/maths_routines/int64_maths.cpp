// int64_maths.cpp -- 64-bit multiply, divide and remainder from 32-bit halves and 64/32-bit divisions.
#include "intro/maths_routines/int64_maths.h"

#include <bit>

namespace {

constexpr std::uint64_t low_half(std::uint64_t v) { return v & 0xFFFFFFFFu; }
constexpr std::uint64_t high_half(std::uint64_t v) { return v >> 32; }

// |v| as an unsigned number; INT64_MIN gives 2^63.
constexpr std::uint64_t magnitude(std::int64_t v)
{
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Quotient of two magnitudes up to 2^63, divisor not 0.
std::uint64_t unsigned_quotient(std::uint64_t dividend, std::uint64_t divisor)
{
    if (high_half(divisor) == 0) {
        // Two chained 64/32 divisions: the high half, then its remainder above the low half.
        const std::uint64_t high = high_half(dividend) / divisor;
        const std::uint64_t rest = high_half(dividend) % divisor;
        const std::uint64_t low = ((rest << 32) | low_half(dividend)) / divisor;
        return (high << 32) | low;
    }
    // Shift both until the divisor fits 32 bits with its top bit set; the estimate is exact or one too large.
    const int shift = 32 - std::countl_zero(divisor);
    std::uint64_t estimate = (dividend >> shift) / (divisor >> shift);
    // A one-too-large estimate times the divisor is at most dividend + divisor, below 2^64 for magnitudes up to
    // 2^63 (both 2^63 divide exactly): the product cannot wrap.
    if (estimate * divisor > dividend)
        --estimate;
    return estimate;
}

// Signed quotient; b = 0 gives 0.
std::int64_t signed_quotient(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return 0;
    const std::uint64_t q = unsigned_quotient(magnitude(a), magnitude(b));
    return static_cast<std::int64_t>((a < 0) != (b < 0) ? 0 - q : q);  // 2^63 wraps to INT64_MIN
}

} // namespace

std::int64_t int64_mul(std::int64_t a, std::int64_t b)
{
    const std::uint64_t ua = static_cast<std::uint64_t>(a);
    const std::uint64_t ub = static_cast<std::uint64_t>(b);
    const std::uint64_t low_product = low_half(ua) * low_half(ub);
    if (high_half(ua) == 0 && high_half(ub) == 0)
        return static_cast<std::int64_t>(low_product);
    const std::uint64_t cross = high_half(ua) * low_half(ub) + low_half(ua) * high_half(ub);
    return static_cast<std::int64_t>(low_product + (cross << 32));
}

std::int64_t int64_div(std::int64_t a, std::int64_t b)
{
    return signed_quotient(a, b);
}

std::int64_t int64_rem(std::int64_t a, std::int64_t b)
{
    const std::uint64_t product = static_cast<std::uint64_t>(int64_mul(signed_quotient(a, b), b));
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - product);
}
