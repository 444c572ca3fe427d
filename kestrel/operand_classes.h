// operand_classes.h -- the 68020's addressing classes and which operands each instruction family accepts.
#pragma once

#include <cstdint>

// A set of effective addresses, one bit per slot: modes 0-6 by mode, then mode 7 by register (abs.W, abs.L,
// d16(PC), indexed on PC, immediate). Modes 7.5-7.7 name no operand and belong to no class.
using operand_class = std::uint16_t;

namespace operand_classes {
inline constexpr operand_class data_register = 1 << 0;
inline constexpr operand_class address_register = 1 << 1;
inline constexpr operand_class indirect = 1 << 2;        // (An)
inline constexpr operand_class postincrement = 1 << 3;   // (An)+
inline constexpr operand_class predecrement = 1 << 4;    // -(An)
inline constexpr operand_class displaced = 1 << 5 | 1 << 6 | 1 << 7 | 1 << 8;  // d16(An), indexed, abs.W, abs.L
inline constexpr operand_class pc_relative = 1 << 9 | 1 << 10;
inline constexpr operand_class immediate = 1 << 11;

inline constexpr operand_class all = 0x0FFF;
inline constexpr operand_class data = all & ~address_register;
inline constexpr operand_class memory = data & ~data_register;
inline constexpr operand_class control = indirect | displaced | pc_relative;
inline constexpr operand_class alterable = all & ~(pc_relative | immediate);
inline constexpr operand_class data_alterable = data & alterable;
inline constexpr operand_class memory_alterable = memory & alterable;
inline constexpr operand_class control_alterable = control & alterable;
} // namespace operand_classes

// Whether the effective address in bits 5-0 of ea_byte belongs to the class.
constexpr bool in_class(operand_class accepted, std::uint32_t ea_byte) {
    const std::uint32_t mode = (ea_byte >> 3) & 7, reg = ea_byte & 7;
    const std::uint32_t slot = mode < 7 ? mode : 7 + reg;
    return (accepted >> slot) & 1;
}

// True when an operand of the opcode lies outside the class its family takes. The interpreter stops on these
// before the instruction consumes a word or changes anything. Line F is left to refuses_fp_operand.
bool refuses_operand(std::uint32_t opcode);

// The same for a floating-point command-word form, whose command word says which way the operand goes.
bool refuses_fp_operand(std::uint32_t lo, std::uint32_t command);
