// single_step_test.cpp -- the data-movement groups of the independent 68000 single-step suite.
#include "single_step.h"

namespace {

// MOVE and MOVEA: source and destination, both of the move's size.
operand_shape move_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    const std::uint32_t bits_13_12 = (op >> 12) & 3;
    const std::uint32_t size = bits_13_12 == 1 ? 0 : bits_13_12 == 3 ? 1 : 2;
    operand_shape shape;
    shape.eas[shape.count++] = ea_of(op, size);
    shape.eas[shape.count++] = {(op >> 6) & 7, (op >> 9) & 7, size};
    return shape;
}

// LEA and PEA: one address operand.
constexpr shape_rule address_shape = one_operand_shape<2>;

// MOVEM: the register mask word first, then the memory operand.
operand_shape movem_shape(kestrel& k, std::uint32_t at, std::uint32_t op) {
    operand_shape shape = one_operand(op, 1);
    const std::uint32_t mask = word_in(k, at + 2);
    const std::uint32_t mode = (op >> 3) & 7, reg = op & 7;
    if (!(op & 0x0400) && mode == 4 && (mask >> (7 - reg) & 1))
        shape.difference = "MOVEM -(An) with An in the list stores An less one transfer size, as a 68020 does";
    shape.leading_bytes = 2;
    return shape;
}

// Register-only forms and RTS: no extension words to check.
operand_shape no_operand_shape(kestrel& k, std::uint32_t, std::uint32_t op) {
    operand_shape shape;
    if (op == 0x4E75 && long_in(k, k.areg_value(7)) == 0) shape.difference = "a return to address 0 ends the run";
    return shape;
}

const single_step_group data_movement_groups[] = {
    {"MOVE.b", 191, move_shape},       {"MOVE.w", 104, move_shape},        {"MOVE.l", 112, move_shape},
    {"MOVEA.w", 182, move_shape},      {"MOVEA.l", 179, move_shape},       {"MOVE.q", 300, no_operand_shape},
    {"MOVEM.w", 107, movem_shape},     {"MOVEM.l", 119, movem_shape},      {"LEA", 214, address_shape},
    {"PEA", 224, address_shape},       {"SWAP", 300, no_operand_shape},    {"EXT.w", 300, no_operand_shape},
    {"EXT.l", 300, no_operand_shape},  {"EXG", 300, no_operand_shape},     {"NOP", 300, no_operand_shape},
    {"RTS", 136, no_operand_shape},    {"LINK", 300, no_operand_shape},    {"UNLINK", 176, no_operand_shape},
};

INSTANTIATE_TEST_SUITE_P(DataMovement, SingleStep, testing::ValuesIn(data_movement_groups), single_step_name);

} // namespace
