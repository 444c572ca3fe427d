// operand_tables.h -- the read-only tables of the operand layer and the interpreter, indexed by size code.
#pragma once

#include <cstdint>

// Address step of one operand, indexed by size code: byte, word, long, long, unused 4-7, then the
// floating-point formats L S X P W D B (codes 8-14).
inline constexpr std::uint8_t size_step[15] = {1, 2, 4, 4, 0, 0, 0, 0, 4, 4, 12, 12, 2, 8, 1};

// Operand width in bits for rotates, and the mask of a rotate count, indexed by size code 0-3.
inline constexpr std::uint8_t rotate_width[4] = {8, 16, 32, 16};
inline constexpr std::uint8_t rotate_mask[4] = {7, 15, 31, 15};

// Cycles charged per decoded effective address, indexed by mode x 8 + register. These are the
// 68000's byte and word figures for every size; the 68020 full formats cost 10 like the brief one.
inline constexpr std::uint8_t ea_cycles[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,   // Dn
    0,  0,  0,  0,  0,  0,  0,  0,   // An
    4,  4,  4,  4,  4,  4,  4,  4,   // (An)
    4,  4,  4,  4,  4,  4,  4,  4,   // (An)+
    6,  6,  6,  6,  6,  6,  6,  6,   // -(An)
    8,  8,  8,  8,  8,  8,  8,  8,   // d16(An)
    10, 10, 10, 10, 10, 10, 10, 10,  // indexed on An
    8,  12, 8,  10, 4,  4,  4,  4,   // abs.W, abs.L, d16(PC), indexed on PC, immediate, none x 3
};
