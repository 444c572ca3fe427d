// program_flow_test.cpp -- branches, calls and returns, DBcc, Scc, TRAPcc, TAS, ILLEGAL and the no operations.
#include "guest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These are the low five bits of the condition code register, as condition_codes and
// set_condition_codes use them.
constexpr std::uint8_t flag_c = 0x01, flag_v = 0x02, flag_z = 0x04, flag_n = 0x08, flag_x = 0x10;

// Places the code at code_at (followed by RTS), starts it with A0 = data_at and A1 = data_at + 0x100, sets
// the condition codes, and runs exactly one instruction; returns the cycles it cost.
int step(kestrel& k, const std::vector<std::uint16_t>& code, std::uint8_t ccr = 0) {
    k.set_areg(0, data_at);
    k.set_areg(1, data_at + 0x100);
    // put_code returns the address just after the code, so the RTS directly follows the
    // instruction under test.
    put_words(k, put_code(k, code_at, code), {rts});
    k.set_slice_cycles(1);
    // A7 must point into memory before start_call, because its push at A7 - 4 faults otherwise.
    k.set_areg(7, stack_top);
    k.start_call(code_at);
    k.set_condition_codes(ccr);
    // As a worked cost, an 8-cycle instruction leaves a budget of 1 - 8 + 1 = -6, and 2 - (-6)
    // gives back 8.
    EXPECT_EQ(k.run_slice(), 1);
    // A budget of 1 is left as it was by a free instruction and refilled by 1 after a charged one.
    return k.slice_budget() == 1 ? 0 : 2 - k.slice_budget();
}

// Each row runs one control-flow or no-operation instruction. It checks where the PC went, and
// that no flags, no A0 and no stack beyond start_call's return address changed.
TEST(ProgramFlow, JumpsAndNoOperationsContinueWhereTheySay) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        std::uint8_t ccr;
        std::uint32_t pc;  // where execution continues
        int cycles;
    };
    // Branch displacements count from code_at + 2, the word after the opcode: BRA.S +4 lands at
    // code_at + 6, and 0xFE (-2) lands back on the opcode. Unconditional BRA costs 0, and
    // conditional branches cost 8 whether taken or not. TRAP #0, the USP moves and line A are free
    // steps to the next word.
    const row rows[] = {
        {"BRA.S +4 skips two words", {0x6004}, 0, code_at + 6, 0},
        {"BRA.S -2 branches to itself", {0x60FE}, 0, code_at, 0},
        {"BRA.W +2 continues after its displacement", {0x6000, 0x0002}, 0, code_at + 4, 0},
        {"BRA.L forward", {0x60FF, 0x0001, 0x0000}, 0, code_at + 2 + 0x10000, 0},
        {"BRA.L back", {0x60FF, 0xFFFF, 0xFF00}, 0, code_at + 2 - 0x100, 0},
        {"BNE.S not taken continues after the opcode", {0x6610}, flag_z, code_at + 2, 8},
        {"BNE.S taken", {0x6610}, 0, code_at + 2 + 0x10, 8},
        {"BNE.W not taken continues after its displacement", {0x6600, 0x0010}, flag_z, code_at + 4, 8},
        {"BNE.W back", {0x6600, 0xFFF0}, 0, code_at + 2 - 0x10, 8},
        {"BEQ.L not taken", {0x67FF, 0x0000, 0x0010}, 0, code_at + 6, 8},
        {"BEQ.L taken", {0x67FF, 0x0000, 0x0010}, flag_z, code_at + 2 + 0x10, 8},
        {"BHI with C set", {0x6208}, flag_c, code_at + 2, 8},
        {"BLT with N set and V clear", {0x6D08}, flag_n, code_at + 10, 8},
        {"BGE with N set and V clear", {0x6C08}, flag_n, code_at + 2, 8},
        {"BGT with N and V set", {0x6E08}, flag_n | flag_v, code_at + 10, 8},
        {"TRAPT.W steps past its word", {0x50FA, 0x1234}, 0, code_at + 4, 12},
        {"TRAPF.L steps past its long", {0x51FB, 0x1234, 0x5678}, 0, code_at + 6, 14},
        {"TRAPEQ without an operand", {0x57FC}, flag_z, code_at + 2, 8},
        {"JMP (A0)", {0x4ED0}, 0, data_at, 8},
        {"JMP d16(PC) counts from its extension word", {0x4EFA, 0x0010}, 0, code_at + 2 + 0x10, 12},
        {"JMP (xxx).L", {0x4EF9, 0x0000, 0x3000}, 0, 0x3000, 16},
        {"JMP 4(A0,D0.W)", {0x4EF0, 0x0004}, 0, data_at + 4, 14},
        {"NOP", {0x4E71}, 0, code_at + 2, 16},
        {"TRAPV with V set", {0x4E76}, flag_v, code_at + 2, 16},
        {"TRAP #0", {0x4E40}, 0, code_at + 2, 0},
        {"MOVE A0,USP", {0x4E60}, 0, code_at + 2, 0},
        {"MOVE USP,A0", {0x4E68}, 0, code_at + 2, 0},
        {"line A", {0xA000}, 0, code_at + 2, 0},
    };
    for (const row& r : rows) {
        kestrel k(1);
        EXPECT_EQ(step(k, r.code, r.ccr), r.cycles) << r.what;
        EXPECT_EQ(k.program_counter(), r.pc) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr) << r.what;
        EXPECT_EQ(k.areg_value(0), data_at) << r.what;
        // Only start_call's return address is on the stack, so nothing here pushed or popped.
        EXPECT_EQ(k.areg_value(7), stack_top - 4) << r.what;
    }
}

TEST(ProgramFlow, CallsPushTheAddressAfterTheirExtensionWords) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        std::uint32_t pc;        // the subroutine
        std::uint32_t pushed;    // the return address on the stack
        int cycles;
    };
    // The pushed address is the word after the last extension word: + 2 for BSR.S, + 4 with a word
    // displacement and + 6 with a long one. BSR costs 18 in each form, while JSR costs 20 with an
    // extension word and 16 through (A0).
    const row rows[] = {
        {"BSR.S", {0x6108}, code_at + 10, code_at + 2, 18},
        {"BSR.W", {0x6100, 0x0010}, code_at + 0x12, code_at + 4, 18},
        {"BSR.L forward", {0x61FF, 0x0000, 0x0100}, code_at + 0x102, code_at + 6, 18},
        {"BSR.L back", {0x61FF, 0xFFFF, 0xFF00}, code_at + 2 - 0x100, code_at + 6, 18},
        {"JSR 8(A1)", {0x4EA9, 0x0008}, data_at + 0x108, code_at + 4, 20},
        {"JSR (xxx).W", {0x4EB8, 0x3000}, 0x3000, code_at + 4, 20},
        {"JSR (A0)", {0x4E90}, data_at, code_at + 2, 16},
    };
    for (const row& r : rows) {
        kestrel k(1);
        EXPECT_EQ(step(k, r.code), r.cycles) << r.what;
        EXPECT_EQ(k.program_counter(), r.pc) << r.what;
        // Two longs are on the stack: start_call's return address below the call's.
        EXPECT_EQ(k.areg_value(7), stack_top - 8) << r.what;
        EXPECT_EQ(k.read_long(stack_top - 8), r.pushed) << r.what;
    }
}

TEST(ProgramFlow, DbccCountsTheLowWordOnly) {
    struct row {
        const char* what;
        std::uint16_t opcode;  // DBcc D0 with the displacement -2 (back to itself)
        std::uint8_t ccr;
        std::uint32_t d0, d0_after;
        bool branches;
    };
    // If the condition holds, DBcc neither counts nor branches. Otherwise only D0's low word drops
    // by 1, and the branch is taken unless it became 0xFFFF: 0x12340000 becomes 0x1234FFFF and
    // falls through.
    const row rows[] = {
        {"DBF counts down and branches", 0x51C8, 0, 0x12340002, 0x12340001, true},
        {"DBF from 1 to 0 still branches", 0x51C8, 0, 0x12340001, 0x12340000, true},
        {"DBF from 0 wraps the low word and falls through", 0x51C8, 0, 0x12340000, 0x1234FFFF, false},
        {"DBEQ with Z set falls through untouched", 0x57C8, flag_z, 5, 5, false},
        {"DBEQ with Z clear counts", 0x57C8, 0, 5, 4, true},
        {"DBT never counts", 0x50C8, 0, 0, 0, false},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        // 0xFFFE is -2 from the extension word at code_at + 2, so a taken branch returns to
        // code_at and a fall-through continues at code_at + 4.
        EXPECT_EQ(step(k, {r.opcode, 0xFFFE}, r.ccr), 12) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(k.program_counter(), r.branches ? code_at : code_at + 4) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr) << r.what;
    }
}

TEST(ProgramFlow, SccStoresOneByte) {
    struct row {
        const char* what;
        std::uint16_t opcode;
        std::uint8_t ccr;
        std::uint32_t d0_after;
        std::uint8_t byte_after;  // at A0, 0x5A before
        int cycles;
    };
    // Scc stores 0xFF or 0x00 into D0's low byte or the byte at A0, costing 4 into a register and
    // 8 into memory.
    const row rows[] = {
        {"SF (A0)", 0x51D0, 0, 0x123456AB, 0x00, 8},
        {"ST (A0)", 0x50D0, 0, 0x123456AB, 0xFF, 8},
        {"SEQ D0 with Z set", 0x57C0, flag_z, 0x123456FF, 0x5A, 4},
        {"SEQ D0 with Z clear", 0x57C0, 0, 0x12345600, 0x5A, 4},
        {"SLT (A0) with N set", 0x5DD0, flag_n, 0x123456AB, 0xFF, 8},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, 0x123456AB);
        // Both bytes start at 0x5A so that the untouched second byte shows only one byte was
        // stored.
        const std::uint8_t bytes[2] = {0x5A, 0x5A};
        k.copy_to_vm(data_at, bytes, 2);
        EXPECT_EQ(step(k, {r.opcode}, r.ccr), r.cycles) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(*k.host_ptr(data_at, 1), r.byte_after) << r.what;
        EXPECT_EQ(*k.host_ptr(data_at + 1, 1), 0x5A) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr) << r.what;
    }
}

TEST(ProgramFlow, TasTestsTheByteAndSetsItsTopBit) {
    struct row {
        std::uint8_t before, after;
        std::uint8_t ccr;  // X, V and C were set before: X stays, V and C clear
    };
    // The flags come from the byte before bit 7 is set: 0x00 gives Z and becomes 0x80, and 0x7F
    // gives no N and becomes 0xFF.
    const row rows[] = {
        {0x00, 0x80, flag_x | flag_z},
        {0x80, 0x80, flag_x | flag_n},
        {0x7F, 0xFF, flag_x},
        {0xC1, 0xC1, flag_x | flag_n},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.copy_to_vm(data_at, &r.before, 1);
        EXPECT_EQ(step(k, {0x4AD0}, flag_x | flag_v | flag_c), 8) << int{r.before};  // TAS (A0)
        EXPECT_EQ(*k.host_ptr(data_at, 1), r.after) << int{r.before};
        EXPECT_EQ(k.condition_codes(), r.ccr) << int{r.before};
        EXPECT_EQ(k.areg_value(0), data_at) << int{r.before};
    }
    kestrel k(1);
    k.set_dreg(0, 0x12345601);
    EXPECT_EQ(step(k, {0x4AC0}), 4);  // TAS D0
    // The register form sets bit 7 of the low byte only: 0x01 becomes 0x81.
    EXPECT_EQ(k.dreg_value(0), 0x12345681u);
}

TEST(ProgramFlow, ReturnsPopWhatTheirFormsSay) {
    struct row {
        const char* what;
        std::uint16_t opcode;
        std::vector<std::uint16_t> frame;  // on the stack at data_at
        std::uint32_t a7_after;
        std::uint8_t ccr_after;
    };
    const row rows[] = {
        {"RTS", 0x4E75, {0x0000, 0x3000}, data_at + 4, 0},
        {"RTR pops the condition codes, then the PC", 0x4E77, {0xFF15, 0x0000, 0x3000}, data_at + 6, 0x15},
        {"RTD #8 pops the PC and frees 8 bytes", 0x4E74, {0x0000, 0x3000}, data_at + 12, 0},
    };
    for (const row& r : rows) {
        kestrel k(1);
        put_code(k, data_at, r.frame);
        // The second word is RTD's displacement of 8, which RTS and RTR leave unused.
        put_words(k, code_at, {r.opcode, 0x0008});
        k.set_slice_cycles(1);
        k.set_areg(7, stack_top);
        k.start_call(code_at);
        // A7 moves to the frame only after start_call, whose own push stays at stack_top - 4.
        k.set_areg(7, data_at);
        // With 0x2700 in the status register, RTR's popped word 0xFF15 replaces only the low byte,
        // giving 0x2715.
        k.set_status_register(0x2700);
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        // Each return costs 16: 1 - 16 + 1 = -14.
        EXPECT_EQ(k.slice_budget(), 2 - 16) << r.what;
        EXPECT_EQ(k.program_counter(), 0x3000u) << r.what;
        EXPECT_EQ(k.areg_value(7), r.a7_after) << r.what;
        EXPECT_EQ(k.status_register(), 0x2700 | r.ccr_after) << r.what;

        // The same return to address 0 ends the run, cleanly.
        kestrel end(1);
        std::vector<std::uint16_t> frame = r.frame;
        // The frame's last word is the popped PC's low word and the high word is already 0, so
        // each form now returns to address 0.
        frame[frame.size() - 1] = 0;
        put_code(end, data_at, frame);
        put_words(end, code_at, {r.opcode, 0x0008});
        end.set_areg(7, stack_top);
        end.start_call(code_at);
        end.set_areg(7, data_at);
        // Returning to 0 stops the run without a fault and run_slice reports 0, yet A7 still moves
        // past the frame as in a normal return.
        EXPECT_EQ(end.run_slice(), 0) << r.what;
        EXPECT_FALSE(end.running()) << r.what;
        EXPECT_EQ(end.fault().kind, fault_kind::none) << r.what;
        EXPECT_EQ(end.areg_value(7), r.a7_after) << r.what;
        EXPECT_EQ(end.run_slice(), 0) << r.what;
    }
}

TEST(ProgramFlow, IllegalPushesItsFrameAndStops) {
    kestrel k(1);
    start_program(k, {0x4AFC, rts});
    k.set_status_register(0x2715);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.fault().kind, fault_kind::illegal_instruction);
    EXPECT_EQ(k.fault().pc, code_at);
    // The 6-byte frame lies just below start_call's return address, with the status word at a7 and
    // the PC of the next word, code_at + 2, above it. The fault itself records the opcode's own
    // address.
    const std::uint32_t a7 = stack_top - 4 - 6;
    EXPECT_EQ(k.areg_value(7), a7);
    EXPECT_EQ(word_at(k, a7), 0x2715u);
    EXPECT_EQ(k.read_long(a7 + 2), code_at + 2);
    EXPECT_EQ(k.run_slice(), 0);
}

// A guest program that calls a subroutine from a DBF loop, marks each pass's count in a byte with BSET,
// then counts a zero-terminated byte list with a BEQ/BRA loop, and stores its results for the host.
TEST(ProgramFlow, GuestProgramWithLoopsAndACall) {
    kestrel k(1);
    put_words(k, data_at + 0x100, {0x0102, 0x0304, 0x0506, 0x0700});  // seven bytes, then 0
    start_program(k, {
        0x7004,                  //        MOVEQ   #4,D0
        0x307C, 0x0000,          //        MOVEA.W #0,A0
        0x43F9, 0x0000, 0x8000,  //        LEA     data_at,A1
        0x6100, 0x0026,          // loop:  BSR.W   add3
        0x01D1,                  //        BSET    D0,(A1)
        0x51C8, 0xFFF8,          //        DBF     D0,loop
        0x45F9, 0x0000, 0x8100,  //        LEA     data_at+0x100,A2
        0x367C, 0x0000,          //        MOVEA.W #0,A3
        0x1C1A,                  // count: MOVE.B  (A2)+,D6
        0x6706,                  //        BEQ.S   done
        0x47EB, 0x0001,          //        LEA     1(A3),A3
        0x60F6,                  //        BRA.S   count
        0x2348, 0x0004,          // done:  MOVE.L  A0,4(A1)
        0x234B, 0x0008,          //        MOVE.L  A3,8(A1)
        rts,                     //        RTS
        0x41E8, 0x0003,          // add3:  LEA     3(A0),A0
        rts,                     //        RTS
    });
    // D0 runs 4, 3, 2, 1, 0, so add3 runs five times. The count loop's BEQ leaves at the eighth
    // byte, the 0, after LEA has stepped A3 once per nonzero byte.
    run_to_end(k);
    ASSERT_FALSE(k.running());
    ASSERT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(*k.host_ptr(data_at, 1), 0x1F);    // BSET saw the counts 4, 3, 2, 1, 0
    EXPECT_EQ(k.read_long(data_at + 4), 15u);    // five calls of add3
    EXPECT_EQ(k.read_long(data_at + 8), 7u);     // the list's length
    EXPECT_EQ(k.dreg_value(0), 0x0000FFFFu);     // DBF left the counter at -1
    // The final RTS popped start_call's zero return address, which both ended the run and restored
    // A7.
    EXPECT_EQ(k.areg_value(7), stack_top);
}

} // namespace
