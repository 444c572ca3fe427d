// arithmetic_test.cpp -- integer arithmetic and logic, their flags and costs, and the status-register moves.
#include "guest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint32_t m = data_at;  // the two data words the rows use lie at m and m + 2

// The part of the machine a row sets and checks: four registers, two data words and the condition codes.
struct machine_state {
    std::uint32_t d0, d1, a0, a1;
    std::uint16_t m0, m1;
    std::uint8_t ccr;  // X N Z V C in bits 4-0
};

// A machine holding a state with one instruction at code_at, ready to run it as one slice.
void load(kestrel& k, const std::vector<std::uint16_t>& code, const machine_state& s) {
    k.set_dreg(0, s.d0);
    k.set_dreg(1, s.d1);
    k.set_areg(0, s.a0);
    k.set_areg(1, s.a1);
    put_words(k, m, {s.m0, s.m1});
    const std::uint32_t end = put_code(k, code_at, code);
    put_words(k, end, {rts});
    // With a slice of 0 cycles the tests expect run_slice to return 1 and the program counter to
    // stop just past the instruction, so the RTS written after it has not run.
    k.set_slice_cycles(0);
    k.set_areg(7, stack_top);
    k.start_call(code_at);
    // The codes are written last, after the call is started, so nothing else in the set-up comes
    // between them and the instruction.
    k.set_condition_codes(s.ccr);
}

TEST(Arithmetic, ResultsAndFlags) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        machine_state in, out;
    };
    // Each out state is the full expectation, CCR included. Worked: ADDI.B #1 on the byte 0x7F
    // gives 0x80 with N and V (0x0A); on 0xFF it gives 0 with X, Z and C (0x15). ADDX and NEGX
    // keep a Z already set when the result is zero and clear it otherwise, so 0xFFFFFFFF + 0 + X
    // ends as 0 with 0x15. CMPA.W sign-extends #-1 to 0xFFFFFFFF, so against A0 = 0xFFFF it
    // borrows and sets C alone. Destinations in address registers (SUBA, ADDQ to A0) leave the
    // codes untouched.
    const row rows[] = {
        {"ADDI.B #1,(A0) on 0x7F", {0x0610, 1}, {0, 0, m, 0, 0x7F00, 0, 0}, {0, 0, m, 0, 0x8000, 0, 0x0A}},
        {"ADDI.B #1,(A0) on 0xFF", {0x0610, 1}, {0, 0, m, 0, 0xFF00, 0, 0}, {0, 0, m, 0, 0x0000, 0, 0x15}},
        {"ADD.L D1,D0 carries out of bit 31", {0xD081},
         {0x80000000, 0x80000000, 0, 0, 0, 0, 0}, {0, 0x80000000, 0, 0, 0, 0, 0x17}},
        {"ADD.W (A0)+,D0 writes the low word", {0xD058},
         {0x12340001, 0, m, 0, 0x7FFF, 0, 0}, {0x12348000, 0, m + 2, 0, 0x7FFF, 0, 0x0A}},
        {"SUB.W D1,(A0): 0x8000 - 1", {0x9350}, {0, 1, m, 0, 0x8000, 0, 0}, {0, 1, m, 0, 0x7FFF, 0, 0x02}},
        {"SUBQ.L #8,D0 borrows", {0x5180}, {4, 0, 0, 0, 0, 0, 0}, {0xFFFFFFFC, 0, 0, 0, 0, 0, 0x19}},
        {"SUBA.W D0,A0 sign-extends", {0x90C0}, {0xFFFF, 0, 0, 0, 0, 0, 0x0F}, {0xFFFF, 0, 1, 0, 0, 0, 0x0F}},
        {"ADDQ.W #1,A0 on all 32 bits", {0x5248}, {0, 0, 0xFFFF, 0, 0, 0, 0x1F}, {0, 0, 0x10000, 0, 0, 0, 0x1F}},
        {"CMP.L D0,D1 leaves X", {0xB280}, {1, 0, 0, 0, 0, 0, 0x10}, {1, 0, 0, 0, 0, 0, 0x19}},
        {"CMPI.B #5,D0 on 3", {0x0C00, 5}, {3, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0x09}},
        {"CMPI.B #5,D0 on 5", {0x0C00, 5}, {0x1205, 0, 0, 0, 0, 0, 0}, {0x1205, 0, 0, 0, 0, 0, 0x04}},
        {"CMPA.W #-1,A0 on 0xFFFFFFFF", {0xB0FC, 0xFFFF},
         {0, 0, 0xFFFFFFFF, 0, 0, 0, 0}, {0, 0, 0xFFFFFFFF, 0, 0, 0, 0x04}},
        {"CMPA.W #-1,A0 on 0x0000FFFF", {0xB0FC, 0xFFFF}, {0, 0, 0xFFFF, 0, 0, 0, 0}, {0, 0, 0xFFFF, 0, 0, 0, 0x01}},
        {"CMPM.B (A0)+,(A1)+ steps both", {0xB308},
         {0, 0, m, m + 1, 0x1212, 0, 0}, {0, 0, m + 1, m + 2, 0x1212, 0, 0x04}},
        {"ADDX.L D1,D0, zero result keeps Z", {0xD181}, {0xFFFFFFFF, 0, 0, 0, 0, 0, 0x14}, {0, 0, 0, 0, 0, 0, 0x15}},
        {"ADDX.L D1,D0, non-zero result clears Z", {0xD181}, {1, 0, 0, 0, 0, 0, 0x14}, {2, 0, 0, 0, 0, 0, 0x00}},
        {"SUBX.W -(A0),-(A1) with X", {0x9348}, {0, 0, m + 2, m + 4, 1, 1, 0x10}, {0, 0, m, m + 2, 1, 0xFFFF, 0x19}},
        {"NEG.B 0x80", {0x4400}, {0x80, 0, 0, 0, 0, 0, 0}, {0x80, 0, 0, 0, 0, 0, 0x1B}},
        {"NEG.B 0", {0x4400}, {0x100, 0, 0, 0, 0, 0, 0x11}, {0x100, 0, 0, 0, 0, 0, 0x04}},
        {"NEGX.B 0 with X", {0x4000}, {0, 0, 0, 0, 0, 0, 0x14}, {0xFF, 0, 0, 0, 0, 0, 0x19}},
        {"CLR.W D0", {0x4240}, {0x12345678, 0, 0, 0, 0, 0, 0x1B}, {0x12340000, 0, 0, 0, 0, 0, 0x14}},
        {"NOT.L D0", {0x4680}, {0, 0, 0, 0, 0, 0, 0x03}, {0xFFFFFFFF, 0, 0, 0, 0, 0, 0x08}},
        {"EOR.L D1,D0", {0xB380},
         {0xF0F0F0F0, 0xFFFFFFFF, 0, 0, 0, 0, 0x13}, {0x0F0F0F0F, 0xFFFFFFFF, 0, 0, 0, 0, 0x10}},
        {"AND.B (A0),D0", {0xC010}, {0x1234560F, 0, m, 0, 0xF000, 0, 0x1B}, {0x12345600, 0, m, 0, 0xF000, 0, 0x14}},
        {"ORI.W #0x8000,(A0)", {0x0050, 0x8000}, {0, 0, m, 0, 0x0001, 0, 0x05}, {0, 0, m, 0, 0x8001, 0, 0x08}},
        {"TST.W D0", {0x4A40}, {0x00018000, 0, 0, 0, 0, 0, 0x17}, {0x00018000, 0, 0, 0, 0, 0, 0x18}},
    };
    for (const row& r : rows) {
        // Each row gets a new machine, so no register, memory or flag carries over from the row
        // before.
        kestrel k(1);
        load(k, r.code, r.in);
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        ASSERT_EQ(k.fault().kind, fault_kind::none) << r.what;
        // The PC must sit just past the opcode and its extension words, before the RTS that load
        // appended.
        EXPECT_EQ(k.program_counter(), code_at + 2 * r.code.size()) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.out.d0) << r.what;
        EXPECT_EQ(k.dreg_value(1), r.out.d1) << r.what;
        EXPECT_EQ(k.areg_value(0), r.out.a0) << r.what;
        EXPECT_EQ(k.areg_value(1), r.out.a1) << r.what;
        EXPECT_EQ(word_at(k, m), r.out.m0) << r.what;
        EXPECT_EQ(word_at(k, m + 2), r.out.m1) << r.what;
        EXPECT_EQ(k.condition_codes(), r.out.ccr) << r.what;
    }
}

// ADD.L then ADDX.L add 64-bit numbers; Z afterwards says whether the whole sum is zero.
TEST(Arithmetic, AddxChainsAsA64BitAdd) {
    struct row {
        std::uint64_t a, b;
    };
    const row rows[] = {
        {0xFFFFFFFFFFFFFFFF, 1},           // zero sum, carry out of the top
        {0x0000000100000000, 0},           // zero low half, non-zero high half
        {0, 1},                            // non-zero low half, zero high half
        {0x00000000FFFFFFFF, 1},           // carry from the low half into the high
        {0x8000000000000000, 0x8000000000000000},
    };
    for (const row& r : rows) {
        kestrel k(1);
        // The high half of a goes in D0 and its low half in D1, with b's in D2 and D3. ADD.L D3,D1
        // adds the low halves, and ADDX.L D2,D0 adds the high halves plus the carry.
        k.set_dreg(0, static_cast<std::uint32_t>(r.a >> 32));
        k.set_dreg(1, static_cast<std::uint32_t>(r.a));
        k.set_dreg(2, static_cast<std::uint32_t>(r.b >> 32));
        k.set_dreg(3, static_cast<std::uint32_t>(r.b));
        start_program(k, {0xD283, 0xD182, rts});  // ADD.L D3,D1 ; ADDX.L D2,D0
        run_to_end(k);
        ASSERT_EQ(k.fault().kind, fault_kind::none);
        const std::uint64_t sum = r.a + r.b;
        EXPECT_EQ(k.dreg_value(0), static_cast<std::uint32_t>(sum >> 32)) << std::hex << r.a << " + " << r.b;
        EXPECT_EQ(k.dreg_value(1), static_cast<std::uint32_t>(sum)) << std::hex << r.a << " + " << r.b;
        // The 64-bit sum wraps, so it is smaller than a exactly when the add carried out of bit
        // 63, which must set both X and C.
        const bool carry = sum < r.a;
        // The mask 0x15 keeps X, Z and C. Worked: 0x0000000100000000 + 0 has a zero low half, so
        // ADD.L sets Z. ADDX.L then gets a high half of 1 and clears Z, so the expected codes are
        // 0.
        EXPECT_EQ(k.condition_codes() & 0x15, (carry ? 0x11 : 0) | (sum == 0 ? 0x04 : 0)) << std::hex << r.a;
    }
}

TEST(Arithmetic, StatusRegisterMoves) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        std::uint16_t sr_in;
        std::uint32_t d0_in;
        std::uint16_t sr_out;
        std::uint32_t d0_out;
    };
    // EORI #0xFFFF,SR and MOVE D0,SR with 0xFFFF both read back 0xA71F, so only those status bits
    // can be set and the rest stay zero. The CCR forms change the low byte alone, and MOVE SR or
    // MOVE CCR into D0 replace only D0's low word.
    const row rows[] = {
        {"ORI #0x11,CCR", {0x003C, 0x0011}, 0x2700, 0, 0x2711, 0},
        {"ANDI #0x04,CCR", {0x023C, 0x0004}, 0x271F, 0, 0x2704, 0},
        {"EORI #0x1F,CCR", {0x0A3C, 0x001F}, 0x2715, 0, 0x270A, 0},
        {"ORI #0x0700,SR", {0x007C, 0x0700}, 0x2001, 0, 0x2701, 0},
        {"ANDI #0xF8FF,SR", {0x027C, 0xF8FF}, 0x2715, 0, 0x2015, 0},
        {"EORI #0xFFFF,SR keeps the 68000's bits", {0x0A7C, 0xFFFF}, 0x0000, 0, 0xA71F, 0},
        {"MOVE D0,SR", {0x46C0}, 0x0000, 0xFFFF, 0xA71F, 0xFFFF},
        {"MOVE D0,CCR takes the low byte", {0x44C0}, 0x2700, 0x0F15, 0x2715, 0x0F15},
        {"MOVE SR,D0 writes a word", {0x40C0}, 0x2715, 0x12345678, 0x2715, 0x12342715},
        {"MOVE CCR,D0 writes the codes alone", {0x42C0}, 0x2715, 0x12345678, 0x2715, 0x12340015},
    };
    for (const row& r : rows) {
        kestrel k(1);
        load(k, r.code, {r.d0_in, 0, 0, 0, 0, 0, 0});
        // load has already written a CCR of 0; this replaces the whole status register with the
        // row's value.
        k.set_status_register(r.sr_in);
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        EXPECT_EQ(k.fault().kind, fault_kind::none) << r.what;
        EXPECT_EQ(k.program_counter(), code_at + 2 * r.code.size()) << r.what;
        EXPECT_EQ(k.status_register(), r.sr_out) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_out) << r.what;
    }
}

TEST(Arithmetic, InstructionCosts) {
    // Each row gives a name, the instruction's words (the opcode, then any immediate or
    // displacement) and the cost that expect_costs checks.
    const cost_row rows[] = {
        {"ADD.W D1,D0", {0xD041}, 4},
        {"ADD.W (A0),D0", {0xD050}, 8},
        {"ADD.W D0,(A0)", {0xD150}, 12},
        {"SUB.L d16(A0),D0", {0x90A8, 4}, 12},
        {"ADDA.L (A0),A1", {0xD3D0}, 8},
        {"ADDQ.W #1,D0", {0x5240}, 4},
        {"SUBQ.L #1,A0", {0x5388}, 4},
        {"ADDX.W D1,D0", {0xD141}, 8},
        {"ADDX.B -(A0),-(A1)", {0xD308}, 20},
        {"ADDI.B #1,D0", {0x0600, 1}, 8},
        {"ADDI.L #1,(A0)", {0x0690, 0, 1}, 20},
        {"ANDI.L #1,D0", {0x0280, 0, 1}, 14},
        {"CMPI.W #1,D0", {0x0C40, 1}, 8},
        {"CMPI.W #1,(A0)", {0x0C50, 1}, 8},
        {"CMPI.L #1,-(A0)", {0x0CA0, 0, 1}, 16},
        {"CMP.W (A0),D0", {0xB050}, 8},
        {"CMPA.W D0,A0", {0xB0C0}, 4},
        {"CMPM.W (A0)+,(A1)+", {0xB348}, 16},
        {"EOR.W D0,(A0)", {0xB150}, 12},
        {"OR.L #1,D0", {0x80BC, 0, 1}, 8},
        {"NEG.W D0", {0x4440}, 0},
        {"NEGX.B D0", {0x4000}, 0},
        {"NOT.W (A0)", {0x4650}, 4},
        {"CLR.L -(A0)", {0x42A0}, 6},
        {"TST.W D0", {0x4A40}, 4},
        {"ORI #1,CCR", {0x003C, 1}, 8},
        {"MOVE (A0),SR", {0x46D0}, 4},
        {"MOVE SR,D0", {0x40C0}, 0},
    };
    expect_costs(rows);
}

} // namespace
