// single_step_flow_test.cpp -- the program-flow, test-and-set and single-bit groups of the single-step suite,
// and the groups whose encodings this machine stops on as reserved.
#include "kestrel/reserved_encodings.h"
#include "single_step.h"

namespace {

// BRA, BSR and Bcc: no effective address; a 68000 reads a displacement byte of 0xFF as -1, this machine
// as the 68020's announcement of a 32-bit displacement.
operand_shape branch_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    operand_shape shape;
    if ((op & 0xFF) == 0xFF) shape.difference = "a displacement byte of 0xFF announces a 32-bit displacement";
    return shape;
}

// DBcc, TRAPV, MOVE to USP: registers only.
operand_shape register_shape(kestrel&, std::uint32_t, std::uint32_t) { return {}; }

// MOVE USP,An: there is no user stack pointer to load from.
operand_shape from_usp_shape(kestrel&, std::uint32_t, std::uint32_t) {
    operand_shape shape;
    shape.difference = "there is no user stack pointer: MOVE USP,An does nothing";
    return shape;
}

// One operand: a byte for Scc and TAS, an address (long) for JMP and JSR.
constexpr shape_rule byte_shape = one_operand_shape<0>;
constexpr shape_rule jump_shape = one_operand_shape<2>;

// RTR pops a word of condition codes before the return address; a return address of 0 ends the run here
// instead of continuing at address 0.
operand_shape rtr_shape(kestrel& k, std::uint32_t, std::uint32_t) {
    operand_shape shape;
    if (long_in(k, k.areg_value(7) + 2) == 0) shape.difference = "a return to address 0 ends the run";
    return shape;
}

// BTST BCHG BCLR BSET: the immediate form's bit number word comes first; the operand is a long in a data
// register and a byte anywhere else.
operand_shape bit_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    operand_shape shape = one_operand(op, ((op >> 3) & 7) == 0 ? 2 : 0);
    if ((op >> 8) == 0x08) shape.leading_bytes = 2;
    return shape;
}

// Encodings this machine stops on: each test is skipped when, and only when, the reserved table holds its
// opcode (any other opcode runs and must then match the chip).
operand_shape reserved_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    operand_shape shape;
    if (is_reserved_encoding(op >> 8, op & 0xFF)) shape.difference = "stops with the reserved-encoding fault";
    return shape;
}

const single_step_group flow_groups[] = {
    {"Bcc", 223, branch_shape},         {"BSR", 142, branch_shape},         {"DBcc", 215, register_shape},
    {"Scc", 235, byte_shape},           {"JMP", 130, jump_shape},           {"JSR", 107, jump_shape},
    {"TAS", 251, byte_shape},           {"RTR", 144, rtr_shape},            {"TRAPV", 146, register_shape},
    {"BTST", 251, bit_shape},           {"BCHG", 244, bit_shape},           {"BCLR", 258, bit_shape},
    {"BSET", 241, bit_shape},           {"MOVEtoUSP", 152, register_shape}, {"MOVEfromUSP", 0, from_usp_shape},
    {"RTE", 0, reserved_shape},         {"STOP", 0, reserved_shape},        {"RESET", 0, reserved_shape},
    {"CHK", 0, reserved_shape},         {"MOVEP.w", 0, reserved_shape},     {"MOVEP.l", 0, reserved_shape},
    {"ABCD", 0, reserved_shape},        {"SBCD", 0, reserved_shape},        {"NBCD", 0, reserved_shape},
};

INSTANTIATE_TEST_SUITE_P(ProgramFlow, SingleStep, testing::ValuesIn(flow_groups), single_step_name);

} // namespace
