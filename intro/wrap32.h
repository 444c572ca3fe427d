// wrap32.h -- signed 32-bit arithmetic that wraps modulo 2^32, done on unsigned types (never signed overflow).
#pragma once

#include <cstdint>

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_neg(std::int32_t a) { return wrap_sub(0, a); }
constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_shl(std::int32_t a, int bits)  // a << bits, the bits shifted out are lost
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << bits);
}
