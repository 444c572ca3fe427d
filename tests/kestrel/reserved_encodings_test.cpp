// reserved_encodings_test.cpp -- which opcodes fault, and that their legitimate neighbours do not.
#include "kestrel/reserved_encodings.h"

#include <gtest/gtest.h>

namespace {

TEST(ReservedEncodings, NeighboursOfTheReservedFormsStillRun) {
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
    for (const row& r : rows)
        EXPECT_EQ(is_reserved_encoding(r.opcode >> 8, r.opcode & 0xFF), r.reserved) << r.what;
}

} // namespace
