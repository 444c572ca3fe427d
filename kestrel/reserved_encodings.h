// reserved_encodings.h -- which opcodes stop the machine instead of running as an unrelated instruction.
#pragma once

#include <cstdint>

// True for the instructions the interpreter does not carry, which share a high byte with another
// instruction and would run as it, in a way that corrupts registers or memory or runs extension words
// as code: MOVEP, CHK, NBCD, SBCD ABCD PACK UNPK, MOVES and CAS, CMP2 CHK2, and RESET, STOP, RTE and
// MOVEC. The interpreter stops with a fault on them.
bool is_reserved_encoding(std::uint32_t hi, std::uint32_t lo);
