// opcode_fields.h -- named extractors for the fields of an opcode split into its high and low byte.
#pragma once

#include <cstdint>

// hi holds opcode bits 15-8, lo bits 7-0; each helper is named by the opcode bits it returns.
constexpr std::uint32_t bits_11_9(std::uint32_t hi) { return (hi >> 1) & 7; }
constexpr std::uint32_t bits_8_6(std::uint32_t hi, std::uint32_t lo) { return ((hi & 1) << 2) | (lo >> 6); }
constexpr std::uint32_t bit_8(std::uint32_t hi) { return hi & 1; }
constexpr std::uint32_t bits_7_6(std::uint32_t lo) { return (lo >> 6) & 3; }
constexpr std::uint32_t bits_5_3(std::uint32_t lo) { return (lo >> 3) & 7; }
constexpr std::uint32_t bits_5_0(std::uint32_t lo) { return lo & 0x3F; }
constexpr std::uint32_t bits_2_0(std::uint32_t lo) { return lo & 7; }

// EXG's three register pairings (Dx,Dy; Ax,Ay; Dx,Ay) by bits 7-3, in the high bytes that have bit 8 set.
constexpr bool is_exg_pairing(std::uint32_t lo) {
    const std::uint32_t bits_7_3 = lo >> 3;
    return bits_7_3 == 0x08 || bits_7_3 == 0x09 || bits_7_3 == 0x11;
}

// Effective-address bytes with which fetch_immediate reads the word or the long at the PC and steps past it.
inline constexpr std::uint32_t word_at_pc = 1 << 6;
inline constexpr std::uint32_t long_at_pc = 2 << 6;

// Sign extension of the low byte or word of a value to 32 bits, in unsigned arithmetic.
constexpr std::uint32_t sign_extend_8(std::uint32_t v) { return ((v & 0xFFu) ^ 0x80u) - 0x80u; }
constexpr std::uint32_t sign_extend_16(std::uint32_t v) { return ((v & 0xFFFFu) ^ 0x8000u) - 0x8000u; }
