// products.cpp -- exact high and middle words of 32 x 32-bit products.
#include "intro/fixed_point.h"

// Every routine here takes its bits from the exact 64-bit product; the 16-bit partial-product scheme
// gives the same words.
std::uint32_t umul_hi(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) * b) >> 32);
}

std::int32_t mul_hi(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 32);
}

void mul_64(std::int32_t a, std::int32_t b, std::int32_t* hi, std::uint32_t* lo)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    *hi = static_cast<std::int32_t>(product >> 32);
    *lo = static_cast<std::uint32_t>(product);
}

std::int32_t fx_mul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 24);  // bits 24..55
}

std::int32_t q31_mul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 31);  // bits 31..62
}
