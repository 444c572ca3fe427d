// single_step_shift_test.cpp -- the shift, rotate, multiply and divide groups of the 68000 single-step suite.
#include "single_step.h"

namespace {

// Register shifts have no effective address; memory shifts (bits 7-6 = 11) shift the word at one.
operand_shape shift_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    return size_field(op) == 3 ? one_operand(op, 1) : operand_shape{};
}

// MULU MULS DIVU DIVS: one word source.
constexpr shape_rule word_source_shape = one_operand_shape<1>;

const single_step_group shift_groups[] = {
    {"ASL.b", 300, shift_shape},  {"ASL.w", 260, shift_shape},  {"ASL.l", 300, shift_shape},
    {"ASR.b", 300, shift_shape},  {"ASR.w", 262, shift_shape},  {"ASR.l", 300, shift_shape},
    {"LSL.b", 300, shift_shape},  {"LSL.w", 264, shift_shape},  {"LSL.l", 300, shift_shape},
    {"LSR.b", 300, shift_shape},  {"LSR.w", 252, shift_shape},  {"LSR.l", 300, shift_shape},
    {"ROL.b", 300, shift_shape},  {"ROL.w", 254, shift_shape},  {"ROL.l", 300, shift_shape},
    {"ROR.b", 300, shift_shape},  {"ROR.w", 255, shift_shape},  {"ROR.l", 300, shift_shape},
    {"ROXL.b", 300, shift_shape}, {"ROXL.w", 271, shift_shape}, {"ROXL.l", 300, shift_shape},
    {"ROXR.b", 300, shift_shape}, {"ROXR.w", 261, shift_shape}, {"ROXR.l", 300, shift_shape},
    {"MULU", 158, word_source_shape}, {"MULS", 169, word_source_shape},
    {"DIVU", 182, word_source_shape}, {"DIVS", 170, word_source_shape},
};

INSTANTIATE_TEST_SUITE_P(ShiftMultiplyDivide, SingleStep, testing::ValuesIn(shift_groups), single_step_name);

} // namespace
