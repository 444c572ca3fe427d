// shifts_test.cpp -- ASL ASR LSL LSR ROL ROR ROXL ROXR: counts at and past the width, X, V, memory form, costs.
#include "guest.h"

#include <gtest/gtest.h>

namespace {

// Condition-code bits as the 68000 packs them.
constexpr std::uint8_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// Each row is one shift on a fresh machine. An immediate count sits in opcode bits 11-9, where 0
// stands for 8, as the LSL.W #8 row shows. A register count comes from D1 and is taken modulo 64,
// so 64 acts as 0 and 40 shifts out every bit of a long.
TEST(Shifts, RegisterFormsOnD0WithTheCountInD1) {
    struct row {
        const char* what;
        std::uint16_t opcode;
        std::uint32_t d0, d1;  // the operand; the count for the register-count forms
        std::uint8_t ccr_before;
        std::uint32_t d0_after;
        std::uint8_t ccr_after;
    };
    // Worked case: ASL.B #1 of 0x40 gives 0x80; bit 7 went from 0 to 1, so V and N are set, and
    // the bit shifted out was 0, so X and C stay clear. For LSL.L by 64, the count becomes 0: the
    // value is kept, V and C are cleared, X is left as it was, and N follows bit 31.
    const row rows[] = {
        {"LSR.B #1 shifts only the low byte", 0xE208, 0x00000100, 0, X | N | Z | V | C, 0x00000100, Z},
        {"LSR.B #1 keeps the upper bits", 0xE208, 0xAABBCC81, 0, 0, 0xAABBCC40, X | C},
        {"ASL.B #1 of 0x40 changes the sign", 0xE300, 0x40, 0, 0, 0x80, N | V},
        {"ASL.B #1 of 0xC0 keeps the sign", 0xE300, 0xC0, 0, 0, 0x80, X | N | C},
        {"ASL.W #2 of 0x2000: the sign changes on the way", 0xE540, 0x2000, 0, 0, 0x8000, N | V},
        {"ASL.W #2 of 0xE000: the top three bits agree", 0xE540, 0xE000, 0, 0, 0x8000, X | N | C},
        {"ASL.L by 40 of 1 loses every bit", 0xE3A0, 1, 40, 0, 0, Z | V},
        {"ASL.L by 0 clears V and C, keeps X", 0xE3A0, 0, 0, X | N | Z | V | C, 0, X | Z},
        {"ASR.W #4 of 0x8000", 0xE840, 0x8000, 0, X | C, 0xF800, N},
        {"ASR.B by 9 leaves sign bits", 0xE220, 0x80, 9, 0, 0xFF, X | N | C},
        {"LSL.W #8 (count field 0)", 0xE148, 0x1334, 0, 0, 0x3400, X | C},
        {"LSL.L by 32 keeps bit 0 in C", 0xE3A8, 0x80000001, 32, 0, 0, X | Z | C},
        {"LSL.L by 64 is a count of 0", 0xE3A8, 0x80000001, 64, X | V | C, 0x80000001, X | N},
        {"LSR.L by 33 clears everything", 0xE2A8, 0xFFFFFFFF, 33, 0, 0, Z},
        {"ROL.B #1 of 0x80 keeps X", 0xE318, 0x80, 0, X, 0x01, X | C},
        {"ROR.W #8 swaps the low word's bytes", 0xE058, 0x12345678, 0, C, 0x12347856, 0},
        {"ROL.L by 32 leaves the value, C from bit 0", 0xE3B8, 0x80000001, 32, 0, 0x80000001, N | C},
        {"ROR.B by 0 clears C", 0xE238, 0x81, 0, X | C, 0x81, X | N},
        {"ROXL.B #1 of 0x80 with X clear", 0xE310, 0x80, 0, 0, 0x00, X | Z | C},
        {"ROXR.L #1 of 1 with X set", 0xE290, 1, 0, X, 0x80000000, X | N | C},
        {"ROXL.B by 9 leaves the value, C = X (set)", 0xE330, 0x5A, 9, X, 0x5A, X | C},
        {"ROXL.B by 9 leaves the value, C = X (clear)", 0xE330, 0x5A, 9, C, 0x5A, 0},
        {"ROXR.W by 17 leaves the value", 0xE270, 0x1234, 17, X, 0x1234, X | C},
        {"ROXL.W by 0 sets C to X", 0xE370, 0x8000, 0, X | V, 0x8000, X | N | C},
        {"ROXR.B by 10 is by 1", 0xE230, 0x03, 10, X, 0x81, X | N | C},
        {"ROXL.L by 33 leaves the value", 0xE3B0, 0x12345678, 33, 0, 0x12345678, 0},
    };
    // Building a new machine for each row keeps one row's registers and flags from leaking into
    // the next.
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        k.set_dreg(1, r.d1);
        k.set_condition_codes(r.ccr_before);
        // The cost is 10 cycles in every row here, whatever the count or the operation.
        EXPECT_EQ(run_instruction(k, {r.opcode}), 10) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr_after) << r.what;
        EXPECT_EQ(k.fault().kind, fault_kind::none) << r.what;
    }
}

// The memory form shifts one word by exactly one bit; the word after it must stay as it was.
TEST(Shifts, MemoryFormShiftsOneWordByOne) {
    kestrel k(1);
    put_words(k, data_at, {0x4001, 0x5555});
    k.set_areg(0, data_at);
    EXPECT_EQ(run_instruction(k, {0xE1D0}), 12);  // ASL (A0): 8 + the address's 4
    EXPECT_EQ(word_at(k, data_at), 0x8002u);
    EXPECT_EQ(word_at(k, data_at + 2), 0x5555u);
    // 0x4001 shifted left gives 0x8002. The sign changed, so V and N are set; the bit shifted out
    // was 0, so X and C are clear.
    EXPECT_EQ(k.condition_codes(), N | V);

    k.set_condition_codes(X);
    // With X set, 0x8002 rotates right through X to 0xC001. The bit that leaves is 0, so X and C
    // clear and only N is set, and (A0)+ steps A0 by 2 for the word.
    EXPECT_EQ(run_instruction(k, {0xE4D8}), 12);  // ROXR (A0)+
    EXPECT_EQ(word_at(k, data_at), 0xC001u);
    EXPECT_EQ(k.areg_value(0), data_at + 2);
    EXPECT_EQ(k.condition_codes(), N);
}

} // namespace
