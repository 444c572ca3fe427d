// single_step.h -- the harness that runs the independent 68000 single-step suite, one group file at a time.
#pragma once

#include "guest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

// One effective address of an instruction: its mode, register and operand size code (0 byte, 1 word, 2 long).
struct ea_operand {
    std::uint32_t mode = 0, reg = 0, size = 0;
};

// What a family's rule reads from one test's opcode: the instruction's effective addresses in the order their
// extension words follow, after leading_bytes of other words (immediates, extension words of the instruction
// itself) that come first; or a deliberate difference that makes the test a skip.
struct operand_shape {
    const char* difference = nullptr;  // why this machine deliberately differs from the chip here, or null
    std::uint32_t leading_bytes = 0;   // bytes between the opcode and the first effective address's extensions
    ea_operand eas[2] = {};
    int count = 0;
};

// A family's rule: the shape of the instruction whose opcode word is at `at` in the machine (before it runs).
using shape_rule = operand_shape (*)(kestrel& k, std::uint32_t at, std::uint32_t opcode);

// One group file of the suite: its name (file name without .json.gz), how many of its tests must run (not be
// skipped), and the rule that reads its instructions' shapes.
struct single_step_group {
    const char* name;
    int expected_run;
    shape_rule rule;
};

// gtest prints a group by its file name.
inline void PrintTo(const single_step_group& group, std::ostream* out) { *out << group.name; }

// The word and the long at a 68000 bus address (24 bits) of the machine the harness runs.
std::uint32_t word_in(kestrel& k, std::uint32_t address);
std::uint32_t long_in(kestrel& k, std::uint32_t address);

// The size code of the usual size field in opcode bits 7-6 (0 byte, 1 word, 2 long).
constexpr std::uint32_t size_field(std::uint32_t opcode) { return (opcode >> 6) & 3; }

// The effective address in opcode bits 5-0 with the given size code.
constexpr ea_operand ea_of(std::uint32_t opcode, std::uint32_t size) { return {(opcode >> 3) & 7, opcode & 7, size}; }

// The shape of an instruction whose one effective address is in opcode bits 5-0, with the given size code.
constexpr operand_shape one_operand(std::uint32_t opcode, std::uint32_t size) {
    operand_shape shape;
    shape.eas[shape.count++] = ea_of(opcode, size);
    return shape;
}

// The same as a family's rule, for a family whose operand always has the one size code.
template <std::uint32_t size>
operand_shape one_operand_shape(kestrel&, std::uint32_t, std::uint32_t opcode) {
    return one_operand(opcode, size);
}

// Runs every test of a group file, each as one instruction, and compares the machine with the chip.
class SingleStep : public testing::TestWithParam<single_step_group> {};

// gtest's name for a group: the file name with '.' made '_'.
std::string single_step_name(const testing::TestParamInfo<single_step_group>& info);
