// refused_encodings_test.cpp -- every family's refused operands and the instructions the machine does not
// carry stop it with the reserved-encoding fault, before anything changes.
#include "guest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct refused_row {
    const char* what;
    std::vector<std::uint16_t> code;  // the opcode and the words a decoder would take as its extension words
};

const refused_row refused_rows[] = {
    // Instructions the interpreter does not carry.
    {"MOVEP.W d16(A0),D0", {0x0108, 0x0010}}, {"CMP2.B (A0),D0", {0x00D0, 0x0000}}, {"MOVES.W (A0),D0", {0x0E50, 0x0000}},
    {"CHK.W D0,D0", {0x4180}},                 {"CHK.L D0,D4", {0x4900}},            {"NBCD D0", {0x4800}},
    {"SBCD D1,D0", {0x8101}},                  {"PACK", {0x8148, 0x0000}},           {"ABCD D0,D0", {0xC100}},
    {"RTE", {0x4E73}},                         {"STOP #", {0x4E72, 0x2700}},         {"MOVEC", {0x4E7B, 0x0801}},
    // MOVE and MOVEA.
    {"MOVE.W D0,(d16,PC)", {0x35C0, 0x0040}},  {"MOVE.L D0,(d8,PC,Xn)", {0x27C0, 0x0000}},
    {"MOVE.B D0,#imm", {0x19C0, 0x0001}},       {"MOVE.B A0,D1", {0x1208}},  {"MOVEA.B D0,A1", {0x1240}},
    {"MOVE.W mode 7.5,D0", {0x303D}},
    // MOVEM, LEA, PEA, JMP, JSR.
    {"MOVEM.L D0-D1,(d16,PC)", {0x48FA, 0x0003, 0x0010}}, {"MOVEM.L D0-D1,(A0)+", {0x48D8, 0x0003}},
    {"MOVEM.L -(A0),D0-D1", {0x4CE0, 0x0003}},             {"MOVEM.L D0,D0-D1", {0x4CC0, 0x0003}},
    {"LEA (A0)+,A1", {0x43D8}},  {"PEA (A0)+", {0x4858}},    {"PEA -(A0)", {0x4860}},    {"JMP D0", {0x4EC0}},
    {"JMP (A0)+", {0x4ED8}},     {"JMP #", {0x4EFC, 0x0000}}, {"JSR -(A0)", {0x4EA0}},   {"JMP mode 7.5", {0x4EFD}},
    // Single-bit operations: BTST reads PC-relative operands, and its register form an immediate.
    {"BCHG #1,(d16,PC)", {0x087A, 0x0001, 0x0010}}, {"BSET #1,#imm", {0x08FC, 0x0001, 0x0002}},
    {"BTST #1,#imm", {0x083C, 0x0001, 0x0002}},     {"BTST #1,A0", {0x0808, 0x0001}},
    {"BCHG #1,A0", {0x0848, 0x0001}},               {"BCLR D0,(d16,PC)", {0x01BA, 0x0010}},
    {"BSET D0,#imm", {0x01FC, 0x0002}},
    // Shifts of a memory word, and bit fields.
    {"ASL (d16,PC)", {0xE1FA, 0x0010}}, {"ROR mode 7.5", {0xE6FD}},  {"LSR #imm", {0xE2FC, 0x0001}},
    {"ASL D0 in the memory form", {0xE1C0}}, {"ROR A1 in the memory form", {0xE6C9}},
    {"BFSET (d16,PC)", {0xEEFA, 0x0008, 0x0010}}, {"BFCHG (d8,PC,Xn)", {0xEAFB, 0x0008, 0x0000}},
    {"BFINS D0,(d16,PC)", {0xEFFA, 0x0008, 0x0010}}, {"BFTST A0", {0xE8C8, 0x0008}},
    {"BFEXTU (A0)+", {0xE9D8, 0x1008}}, {"BFEXTS -(A0)", {0xEBE0, 0x1008}}, {"BFFFO #imm", {0xEDFC, 0x1008}},
    {"BFTST mode 7.5", {0xE8FD, 0x0008}},
    // Multiply and divide.
    {"MULU.L A0,D0", {0x4C08, 0x0000}}, {"DIVU.L mode 7.5,D0", {0x4C7D, 0x0000}}, {"DIVS.L mode 7.7,D0", {0x4C7F, 0x0800}},
    {"MULU.W A0,D0", {0xC0C8}},         {"DIVS.W A0,D0", {0x81C8}},
    // Scc, TAS, and the immediate, quick, unary and ALU forms.
    {"ST mode 7.7", {0x50FF}},          {"SF mode 7.5", {0x51FD}},    {"TAS A0", {0x4AC8}},
    {"TAS (d16,PC)", {0x4AFA, 0x0010}},  {"TST.B A0", {0x4A08}},       {"ORI.L #x,#y", {0x00BC, 0x0001, 0x0002}},
    {"ORI.L #n,A0", {0x0088, 0x0000, 0x0001}}, {"ORI.B #x,A0", {0x0008, 0x0001}}, {"SUBI.B #x,CCR", {0x043C, 0x0001}},
    {"ADDI.W #x,(d16,PC)", {0x067A, 0x0001, 0x0010}}, {"CMPI.W #x,A0", {0x0C48, 0x0001}},
    {"NEG.L A0", {0x4488}}, {"NEG.W A0", {0x4448}}, {"NOT.W #imm", {0x467C, 0x0001}}, {"NEG.W mode 7.5", {0x447D}},
    {"CLR.W (d8,PC,Xn)", {0x427B, 0x0000}}, {"MOVE SR,A0", {0x40C8}}, {"MOVE CCR,#imm", {0x42FC, 0x0001}},
    {"ADDQ.W #1,#imm", {0x527C, 0x0001}}, {"ADDQ.B #1,A0", {0x5208}}, {"ADD.W D0,#imm", {0xD17C, 0x0001}},
    {"ADD.B A0,D0", {0xD008}}, {"SUB.L D0,(d16,PC)", {0x91BA, 0x0010}}, {"CMP.B A0,D0", {0xB008}},
    {"EOR.W D0,#imm", {0xB17C, 0x0001}}, {"AND.W D0,(d16,PC)", {0xC17A, 0x0010}}, {"OR.L A0,D0", {0x8088}},
    // The floating-point forms, refused after their command word.
    {"FSAVE -(A7)", {0xF327}}, {"FRESTORE (A7)+", {0xF35F}}, {"FSAVE (A0)", {0xF310}},
    {"FMOVE.L A0,FP0", {0xF208, 0x4000}},              {"FMOVE.D mode 7.5,FP0", {0xF23D, 0x5400}},
    {"FMOVEM.X D0,list", {0xF200, 0xD0FF}},            {"FMOVEM.X A0,list", {0xF208, 0xD0FF}},
    {"FMOVEM.X #,list", {0xF23C, 0xD0FF}},             {"FMOVEM.X -(A0),list", {0xF220, 0xD0FF}},
    {"FMOVEM.X list,D0", {0xF200, 0xF0FF}},            {"FMOVEM.X list,#", {0xF23C, 0xE0FF}},
    {"FMOVEM.X list,(A0)+", {0xF218, 0xF0FF}},         {"FMOVEM.X list,(d16,PC)", {0xF23A, 0xF0FF, 0x0010}},
    {"FMOVE.L FP0,A0", {0xF208, 0x6000}},              {"FMOVE.D FP0,#", {0xF23C, 0x7400}},
    {"FMOVE.D FP0,(d16,PC)", {0xF23A, 0x7400, 0x0010}}, {"FMOVE.L FP0,(d8,PC,Xn)", {0xF23B, 0x6000, 0x0000}},
    {"FMOVE.L FP0,mode 7.5", {0xF23D, 0x6000}},        {"FMOVE.L FPCR,#", {0xF23C, 0xB000}},
    {"FMOVE.L FPCR,(d16,PC)", {0xF23A, 0xB000, 0x0010}},
};

// gtest prints a row by its instruction.
void PrintTo(const refused_row& row, std::ostream* out) { *out << row.what; }

class RefusedEncoding : public testing::TestWithParam<refused_row> {};

// The machine stops at the instruction with every register, the condition codes and every byte of memory
// (the code and its extension words, the data A0 points at, the stack) as they were.
TEST_P(RefusedEncoding, StopsTheMachineBeforeAnythingChanges) {
    const refused_row& row = GetParam();
    kestrel k(1);
    for (unsigned n = 0; n < 8; ++n) {
        k.set_dreg(n, 0x01010101u * (n + 1));
        k.set_fpreg(n, n + 0.5);
    }
    for (unsigned n = 0; n < 7; ++n) k.set_areg(n, data_at + 0x100 * n);
    std::vector<std::uint16_t> code = row.code;
    code.insert(code.end(), {0x4E71, 0x4E71, 0x4E71, rts});  // NOPs: an overrun would run them
    put_code(k, code_at, code);
    put_words(k, data_at, {0x1234, 0x5678, 0x9ABC, 0xDEF0});
    k.set_areg(7, stack_top);
    k.start_call(code_at);
    k.set_condition_codes(0x15);
    const std::vector<std::uint8_t> memory(k.host_ptr(0, one_mb), k.host_ptr(0, one_mb) + one_mb);

    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.fault().kind, fault_kind::reserved_encoding);
    EXPECT_EQ(k.fault().pc, code_at);
    for (unsigned n = 0; n < 8; ++n) {
        EXPECT_EQ(k.dreg_value(n), 0x01010101u * (n + 1)) << "D" << n;
        EXPECT_EQ(k.fpreg_value(n), n + 0.5) << "FP" << n;
    }
    for (unsigned n = 0; n < 7; ++n) EXPECT_EQ(k.areg_value(n), data_at + 0x100 * n) << "A" << n;
    EXPECT_EQ(k.areg_value(7), stack_top - 4);
    EXPECT_EQ(k.condition_codes(), 0x15);
    EXPECT_EQ(std::memcmp(memory.data(), k.host_ptr(0, one_mb), one_mb), 0);
    EXPECT_EQ(k.run_slice(), 0);  // and stays stopped
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, RefusedEncoding, testing::ValuesIn(refused_rows),
                         [](const testing::TestParamInfo<refused_row>& info) { return "row" + std::to_string(info.index); });

} // namespace
