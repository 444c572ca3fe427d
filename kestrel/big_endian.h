// big_endian.h -- reads and stores of 1, 2 and 4 bytes in big-endian order, whatever the host's byte order.
#pragma once

#include <cstdint>

// The value of the length bytes (1, 2 or 4) at p, the first byte the most significant.
constexpr std::uint32_t big_endian_at(const std::uint8_t* p, std::uint32_t length) {
    switch (length) {
    case 1: return p[0];
    case 2: return std::uint32_t{p[0]} << 8 | p[1];
    default: return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
}

// Stores the low length bytes (1, 2 or 4) of value at p, the most significant first.
constexpr void put_big_endian(std::uint8_t* p, std::uint32_t length, std::uint32_t value) {
    switch (length) {
    case 1: p[0] = static_cast<std::uint8_t>(value); break;
    case 2:
        p[0] = static_cast<std::uint8_t>(value >> 8);
        p[1] = static_cast<std::uint8_t>(value);
        break;
    default:
        p[0] = static_cast<std::uint8_t>(value >> 24);
        p[1] = static_cast<std::uint8_t>(value >> 16);
        p[2] = static_cast<std::uint8_t>(value >> 8);
        p[3] = static_cast<std::uint8_t>(value);
        break;
    }
}
