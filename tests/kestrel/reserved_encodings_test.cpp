// reserved_encodings_test.cpp -- the opcodes and operands the tables refuse, and that their neighbours pass.
#include "kestrel/operand_classes.h"
#include "kestrel/reserved_encodings.h"

#include <gtest/gtest.h>

namespace {

// Each row gives one opcode word, split into its high and low byte for is_reserved_encoding, with
// the verdict expected; reserved forms sit beside neighbours that share their high byte, so a
// table entry that spills onto the next opcode shows up. For example, 0x4E73 (RTE) is reserved
// while 0x4E75 (RTS) and 0x4E74 (RTD) must still run.
TEST(ReservedEncodings, NeighboursOfTheReservedFormsStillRun) {
    // The label is streamed after a failed check, so a report names the form rather than only its
    // opcode.
    struct row {
        std::uint16_t opcode;
        const char* what;
        bool reserved;
    };
    const row rows[] = {
        {0x0108, "MOVEP.W d16(A0),D0", true},
        {0x0110, "BTST D0,(A0)", false},
        {0x0050, "ORI.W #,(A0)", false},
        {0x02C0, "CHK2/CMP2 size 3", true},
        {0x0E10, "MOVES.B", true},
        {0x0810, "BTST #,(A0)", false},
        {0x08C0, "BSET #,D0", false},
        {0x42C0, "MOVE from CCR", false},
        {0x4280, "CLR.L D0", false},
        {0x46FC, "MOVE to SR", false},
        {0x4680, "NOT.L D0", false},
        {0x41D0, "LEA (A0),A0", false},
        {0x4190, "CHK.W (A0),D0", true},
        {0x4110, "CHK.L (A0),D0", true},
        {0x4150, "unassigned 0x41 form", true},
        {0x49C0, "EXTB.L D0", false},
        {0x4980, "CHK.W D0,D4", true},
        {0x4830, "NBCD (d8,A0,Xn)", true},
        {0x480E, "LINK.L A6", false},
        {0x4840, "SWAP D0", false},
        {0x4850, "PEA (A0)", false},
        {0x4880, "EXT.W D0", false},
        {0x48C0, "EXT.L D0", false},
        {0x48E7, "MOVEM.L list,-(A7)", false},
        {0x4CDF, "MOVEM.L (A7)+,list", false},
        {0x4E40, "TRAP #0", false},
        {0x4E56, "LINK A6", false},
        {0x4E71, "NOP", false},
        {0x4E75, "RTS", false},
        {0x4E70, "RESET", true},
        {0x4E74, "RTD", false},
        {0x4E76, "TRAPV", false},
        {0x4E77, "RTR", false},
        {0x4E72, "STOP", true},
        {0x4E73, "RTE", true},
        {0x4E7B, "MOVEC", true},
        {0x4E90, "JSR (A0)", false},
        {0x8300, "SBCD D0,D1", true},
        {0x8388, "UNPK", true},
        {0x8310, "OR.B D1,(A0)", false},
        {0x83C0, "DIVS D0,D1", false},
        {0x9300, "SUBX.B D0,D1", false},
        {0xB308, "CMPM.B", false},
        {0xB300, "EOR.B D1,D0", false},
        {0xC300, "ABCD D0,D1", true},
        {0xC341, "EXG D1,D1", false},
        {0xC349, "EXG A1,A1", false},
        {0xC389, "EXG D1,A1", false},
        {0xC381, "spare 0xC1 form beside EXG", true},
        {0xC310, "AND.B D1,(A0)", false},
        {0xC3C0, "MULS D0,D1", false},
        {0xD300, "ADDX.B D0,D1", false},
        {0xA000, "line A", false},
    };
    // The split is by byte: 0xC381 goes in as 0xC3 and 0x81 and must be refused, while 0xC389 (EXG
    // D1,A1) goes in as 0xC3 and 0x89 and must pass.
    for (const row& r : rows)
        EXPECT_EQ(is_reserved_encoding(r.opcode >> 8, r.opcode & 0xFF), r.reserved) << r.what;
}

// The operands each family's class admits, next to the ones it refuses (which the machine tests stop on).
TEST(OperandClasses, OperandsInsideTheirClassAreAccepted) {
    // Only accepted forms are listed here; the refused ones are run on the machine in the
    // refused-encodings test, where they must fault.
    struct row {
        std::uint16_t opcode;
        const char* what;
    };
    const row rows[] = {
        {0x303A, "MOVE.W (d16,PC),D0"}, {0x303C, "MOVE.W #,D0"},       {0x3048, "MOVEA.W A0,A0"},
        {0x2208, "MOVE.L A0,D1"},       {0x013C, "BTST D0,#imm"},      {0x083A, "BTST #,(d16,PC)"},
        {0x0C7A, "CMPI.W #,(d16,PC)"},  {0x4A7A, "TST.W (d16,PC)"},    {0x4A48, "TST.W A0"},
        {0x5248, "ADDQ.W #1,A0"},       {0x50C0, "ST D0"},             {0x51C8, "DBF D0"},
        {0x50FA, "TRAPT.W"},            {0x48E7, "MOVEM.L list,-(A7)"}, {0x4CDF, "MOVEM.L (A7)+,list"},
        {0x4CFA, "MOVEM.L (d16,PC),list"}, {0x41FA, "LEA (d16,PC),A0"}, {0x487A, "PEA (d16,PC)"},
        {0x4EFA, "JMP (d16,PC)"},       {0xE9FA, "BFEXTU (d16,PC)"},   {0xE8C0, "BFTST D0"},
        {0xEEC0, "BFSET D0"},           {0x4C3C, "MULU.L #,Dl"},       {0x4C7A, "DIVU.L (d16,PC),Dq"},
        {0xC0FC, "MULU.W #,D0"},        {0xD1C8, "ADDA.L A0,A0"},      {0xD048, "ADD.W A0,D0"},
        {0xB048, "CMP.W A0,D0"},        {0xE0D0, "ASR (A0)"},          {0x003C, "ORI to CCR"},
        {0x46FC, "MOVE #,SR"},          {0x44FA, "MOVE (d16,PC),CCR"}, {0x480E, "LINK.L A6"},
        {0x4840, "SWAP D0"},            {0x49C0, "EXTB.L D0"},         {0x4AFC, "ILLEGAL"},
        {0x4E75, "RTS"},                {0x7001, "MOVEQ #1,D0"},       {0x6000, "BRA.W"},
    };
    // refuses_operand takes the whole opcode word, and every row must come back false.
    for (const row& r : rows) EXPECT_FALSE(refuses_operand(r.opcode)) << r.what;
}

// The floating-point forms by their command word, whose direction decides the class.
TEST(OperandClasses, FloatingPointMovesTakeTheClassOfTheirDirection) {
    // lo is the opcode's low byte, mode in bits 5-3 and register in bits 2-0 (0x3A is mode 7,
    // register 2, which is (d16,PC)), and command is the extension word that follows the opcode.
    struct row {
        std::uint8_t lo;
        std::uint16_t command;
        const char* what;
        bool refused;
    };
    // The rows come in pairs with the same lo whose command words differ only in bit 13 (0x5400
    // against 0x7400, 0xD0FF against 0xF0FF). With that bit clear the operand is read, which
    // (d16,PC) and (A0)+ allow. With it set the operand is written, and the same modes are
    // refused.
    const row rows[] = {
        {0x3A, 0x5400, "FMOVE.D (d16,PC),FP0", false}, {0x3A, 0x7400, "FMOVE.D FP0,(d16,PC)", true},
        {0x18, 0xD0FF, "FMOVEM.X (A0)+,list", false},  {0x18, 0xF0FF, "FMOVEM.X list,(A0)+", true},
        {0x27, 0xE0FF, "FMOVEM.X list,-(A7)", false},  {0x00, 0x6000, "FMOVE.L FP0,D0", false},
        {0x3C, 0x9000, "FMOVE.L #,FPCR", false},       {0x08, 0x0000, "FMOVE FP0,FP0", false},
    };
    // For example, lo 0x18 ((A0)+) with command 0xD0FF must be accepted, and with 0xF0FF it must
    // be refused.
    for (const row& r : rows) EXPECT_EQ(refuses_fp_operand(r.lo, r.command), r.refused) << r.what;
}

} // namespace
