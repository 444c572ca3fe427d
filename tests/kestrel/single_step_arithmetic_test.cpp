// single_step_arithmetic_test.cpp -- the arithmetic, logic and status-register groups of the single-step suite.
#include "single_step.h"

namespace {

// Every form these groups hold: the immediate group (immediate first, then the destination), the register
// forms, the address forms (word or long source), ADDX SUBX and CMPM (source, then destination register), the
// quick and unary forms, and the status-register moves (word operands).
operand_shape arithmetic_shape(kestrel&, std::uint32_t, std::uint32_t op) {
    const std::uint32_t line = op >> 12, size = size_field(op), mode = (op >> 3) & 7;
    // x and y are the register fields, bits 11-9 and 2-0. For example, 0xD382 gives x = 1 and y =
    // 2; with bit 8 set and mode 0 it takes the register-pair branch as ADDX.L D2,D1.
    const std::uint32_t x = (op >> 9) & 7, y = op & 7;
    const bool bit_8 = op & 0x100;
    operand_shape shape;
    if (line == 0) {
        // The immediate comes before the destination's extension words: four bytes when size is 2,
        // otherwise two, since a byte immediate still fills a word.
        shape.leading_bytes = size == 2 ? 4 : 2;
        // A low byte of 0x3C or 0x7C puts mode 7, register 4 in the destination field, which here
        // names CCR or SR, so no effective address follows.
        if ((op & 0xFF) == 0x3C || (op & 0xFF) == 0x7C) return shape;  // to CCR or SR: the immediate only
    } else if (line == 4 && size == 3) {
        return one_operand(op, 1);
    } else if (line >= 8 && size == 3) {
        return one_operand(op, bit_8 ? 2 : 1);
    } else if ((line == 9 || line == 0xD) && bit_8 && mode <= 1) {
        // For ADDX and SUBX, mode 1 is the memory form, so both operands become -(An) (mode 4);
        // mode 0 pairs data registers.
        const std::uint32_t pair_mode = mode == 1 ? 4 : 0;
        shape.eas[shape.count++] = {pair_mode, y, size};
        shape.eas[shape.count++] = {pair_mode, x, size};
        return shape;
    } else if (line == 0xB && bit_8 && mode == 1) {
        // CMPM reads both operands as (An)+, mode 3, y first.
        shape.eas[shape.count++] = {3, y, size};
        shape.eas[shape.count++] = {3, x, size};
        return shape;
    }
    // Every other form, the immediate group included, has one operand in the low six bits at the
    // instruction's size.
    shape.eas[shape.count++] = ea_of(op, size);
    return shape;
}

// Each row gives a group's name, a number and its shape rule; all share arithmetic_shape, which
// tells the forms apart by opcode alone.
const single_step_group arithmetic_groups[] = {
    {"ADD.b", 228, arithmetic_shape},      {"ADD.w", 161, arithmetic_shape},      {"ADD.l", 172, arithmetic_shape},
    {"ADDA.w", 165, arithmetic_shape},     {"ADDA.l", 173, arithmetic_shape},     {"ADDX.b", 278, arithmetic_shape},
    {"ADDX.w", 203, arithmetic_shape},     {"ADDX.l", 203, arithmetic_shape},     {"SUB.b", 238, arithmetic_shape},
    {"SUB.w", 181, arithmetic_shape},      {"SUB.l", 171, arithmetic_shape},      {"SUBA.w", 173, arithmetic_shape},
    {"SUBA.l", 171, arithmetic_shape},     {"SUBX.b", 270, arithmetic_shape},     {"SUBX.w", 198, arithmetic_shape},
    {"SUBX.l", 200, arithmetic_shape},     {"CMP.b", 239, arithmetic_shape},      {"CMP.w", 156, arithmetic_shape},
    {"CMP.l", 162, arithmetic_shape},      {"CMPA.w", 178, arithmetic_shape},     {"CMPA.l", 181, arithmetic_shape},
    {"AND.b", 231, arithmetic_shape},      {"AND.w", 151, arithmetic_shape},      {"AND.l", 159, arithmetic_shape},
    {"OR.b", 250, arithmetic_shape},       {"OR.w", 152, arithmetic_shape},       {"OR.l", 148, arithmetic_shape},
    {"EOR.b", 235, arithmetic_shape},      {"EOR.w", 173, arithmetic_shape},      {"EOR.l", 161, arithmetic_shape},
    {"NEG.b", 242, arithmetic_shape},      {"NEG.w", 172, arithmetic_shape},      {"NEG.l", 155, arithmetic_shape},
    {"NEGX.b", 254, arithmetic_shape},     {"NEGX.w", 177, arithmetic_shape},     {"NEGX.l", 152, arithmetic_shape},
    {"NOT.b", 249, arithmetic_shape},      {"NOT.w", 151, arithmetic_shape},      {"NOT.l", 159, arithmetic_shape},
    {"CLR.b", 248, arithmetic_shape},      {"CLR.w", 157, arithmetic_shape},      {"CLR.l", 164, arithmetic_shape},
    {"TST.b", 255, arithmetic_shape},      {"TST.w", 153, arithmetic_shape},      {"TST.l", 161, arithmetic_shape},
    {"ORItoCCR", 300, arithmetic_shape},   {"ANDItoCCR", 300, arithmetic_shape},  {"EORItoCCR", 300, arithmetic_shape},
    {"ORItoSR", 129, arithmetic_shape},    {"ANDItoSR", 74, arithmetic_shape},    {"EORItoSR", 68, arithmetic_shape},
    {"MOVEtoCCR", 154, arithmetic_shape},  {"MOVEtoSR", 45, arithmetic_shape},    {"MOVEfromSR", 162, arithmetic_shape},
};

INSTANTIATE_TEST_SUITE_P(Arithmetic, SingleStep, testing::ValuesIn(arithmetic_groups), single_step_name);

} // namespace
