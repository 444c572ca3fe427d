// slice_loop_test.cpp -- slices and their budget, instruction costs, the run's end, and faults.
#include "guest.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A machine never given start_call runs nothing: run_slice returns 0 and leaves registers and the
// stored budget as they were.
TEST(SliceLoop, StoppedMachineReturnsZeroAndChangesNothing) {
    kestrel k(1);
    k.set_dreg(2, 7);
    k.set_slice_cycles(500);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.dreg_value(2), 7u);
    EXPECT_EQ(k.slice_budget(), 500);
}

// With no cycles per slice, each call still runs one instruction and reports 1. The fourth call
// runs the RTS, whose return to address 0 ends the run, so it and every later call return 0.
TEST(SliceLoop, ZeroBudgetRunsOneInstructionPerCall) {
    kestrel k(1);
    k.set_slice_cycles(0);
    start_program(k, {0x7001, 0x7202, 0x7403, rts});
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.dreg_value(0), 1u);
    EXPECT_EQ(k.dreg_value(1), 0u);
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.dreg_value(1), 2u);
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.dreg_value(2), 3u);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.run_slice(), 0);
}

TEST(SliceLoop, OverrunIsCarriedIntoTheNextSlice) {
    // 34998 MOVEQs (4 cycles) and one EXG (6) leave 2 of 140000; MOVE.W -(A0),D0 (10) overruns by 8.
    kestrel k(1);
    std::vector<std::uint8_t> code;
    for (int i = 0; i < 34998; ++i) code.insert(code.end(), {0x70, 0x01});
    // EXG D0,D1, then MOVE.W -(A0),D0, then RTS follow the MOVEQs.
    code.insert(code.end(), {0xC1, 0x41, 0x30, 0x20, 0x4E, 0x75});
    k.copy_to_vm(code_at, code.data(), static_cast<std::uint32_t>(code.size()));
    k.set_areg(0, data_at);
    k.set_areg(7, stack_top);
    k.start_call(code_at);
    EXPECT_EQ(k.run_slice(), 1);
    // That is 140000 - 8: the budget for the next slice is refilled with the 8-cycle overrun
    // already taken off (2 - 10 + 140000).
    EXPECT_EQ(k.slice_budget(), 139992);
    // A0 down by 2 shows the MOVE.W ran in the first slice although only 2 cycles were left for
    // it.
    EXPECT_EQ(k.areg_value(0), data_at - 2);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.slice_budget(), 139992);  // the ending call stores nothing
}

// Free instructions cannot hold the host: a slice of 10 cycles ends after 10 instructions, keeping what its
// budget has left (when no cycle was spent, none is added).
TEST(SliceLoop, TheInstructionCapEndsSlicesOfFreeInstructions) {
    struct row {
        const char* what;
        std::uint8_t first_opcode_byte;  // of the first word; every other word is line A, free
        std::int32_t budget_left;
    };
    const row rows[] = {{"only line A", 0xA0, 10}, {"MOVEQ (4 cycles) first", 0x70, 6}};
    for (const row& r : rows) {
        kestrel k(1);
        std::vector<std::uint8_t> code(2000);
        // Each even byte set to 0xA0, with its odd byte left 0, makes every word 0xA000, a free
        // line A word. With a 10-cycle slice, only the 10-instruction cap ends it, 20 bytes on.
        for (std::size_t i = 0; i < code.size(); i += 2) code[i] = 0xA0;
        code[0] = r.first_opcode_byte;
        k.copy_to_vm(code_at, code.data(), static_cast<std::uint32_t>(code.size()));
        k.set_slice_cycles(10);
        k.set_areg(7, stack_top);
        k.start_call(code_at);
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        EXPECT_EQ(k.program_counter(), code_at + 20) << r.what;
        EXPECT_EQ(k.slice_budget(), r.budget_left) << r.what;
        EXPECT_EQ(k.run_slice(), 1) << r.what;  // ten more, all free
        EXPECT_EQ(k.program_counter(), code_at + 40) << r.what;
        // The second slice spent nothing, so nothing was added and the budget still reads its
        // first value, 10 or 10 - 4 = 6.
        EXPECT_EQ(k.slice_budget(), r.budget_left) << r.what;
    }
}

TEST(SliceLoop, ExtremeBudgetsNeitherOverflowNorHang) {
    kestrel k(1);
    // At the int32 minimum, a slice still runs an instruction and reports 1, and the budget reads
    // back as that same minimum.
    k.set_slice_cycles(std::numeric_limits<std::int32_t>::min());
    start_program(k, {0x4E71, 0x4E71, rts});
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.slice_budget(), std::numeric_limits<std::int32_t>::min());
    kestrel j(1);
    // At the maximum, the whole program, NOP then RTS, runs in one call; that call ends the run
    // and returns 0.
    j.set_slice_cycles(std::numeric_limits<std::int32_t>::max());
    start_program(j, {0x4E71, rts});
    EXPECT_EQ(j.run_slice(), 0);
}

TEST(SliceLoop, ReturnToAddressZeroEndsTheRun) {
    kestrel k(1);
    // A lone RTS returning to 0 stops the machine with no fault and A7 back at stack_top. The
    // budget keeps 1000 because the ending call stores nothing.
    k.set_slice_cycles(1000);
    start_program(k, {rts});
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.areg_value(7), stack_top);
    EXPECT_EQ(k.slice_budget(), 1000);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.run_slice(), 0);
}

TEST(SliceLoop, ReturnsToNonZeroAddressesContinue) {
    kestrel k(1);
    put_words(k, 0x2000, {0x7005, rts});  // MOVEQ #5,D0 ; RTS
    // PEA (0x2000).W pushes the subroutine, RTS "calls" it, it returns to 0.
    k.set_slice_cycles(0);
    start_program(k, {0x4878, 0x2000, rts});
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.run_slice(), 1);
    // After two one-instruction calls, PC is at the subroutine. With zero cycles per slice, each
    // refill adds nothing, so both costs stay subtracted.
    EXPECT_EQ(k.program_counter(), 0x2000u);
    EXPECT_EQ(k.slice_budget(), -(16 + 16));  // PEA (xxx).W 16, RTS 16, carried with no refill
    // run_to_end then runs MOVEQ #5,D0 and the subroutine's RTS, which returns to 0.
    run_to_end(k);
    EXPECT_EQ(k.dreg_value(0), 5u);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
}

TEST(SliceLoop, InstructionCosts) {
    // Each row gives a name, the instruction words and the cycles expected for them, and
    // expect_costs checks every row.
    const cost_row rows[] = {
        {"MOVE.B D0,D1", {0x1200}, 4},
        {"MOVE.W (A0),D0", {0x3010}, 8},
        {"MOVE.L D0,D1", {0x2200}, 8},
        {"MOVE.L (A0)+,-(A1)", {0x2318}, 18},
        {"MOVE.W #1,(xxx).L", {0x33FC, 1, 0, 0x9000}, 20},
        {"MOVEA.L d16(A0),A1", {0x2268, 4}, 16},
        {"MOVEQ", {0x7001}, 4},
        {"LEA 8(A0),A1", {0x43E8, 8}, 8},
        {"LEA (d8,A0,D0),A1", {0x43F0, 0x0000}, 10},
        {"PEA (A0)", {0x4850}, 12},
        {"SWAP", {0x4840}, 4},
        {"EXT.W", {0x4880}, 4},
        {"EXTB.L", {0x49C0}, 0},
        {"EXG", {0xC141}, 6},
        {"MOVEM.L D0-D1,-(A7)", {0x48E7, 0xC000}, 6},
        {"MOVEM.L (A0),D0-D1", {0x4CD0, 0x0003}, 28},
        {"MOVEM.W (A0)+,D0-D2", {0x4C98, 0x0007}, 24},
        {"NOP", {0x4E71}, 16},
        {"TRAP #0", {0x4E40}, 0},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}, 0},
        {"LINK.L A6,#-8", {0x480E, 0xFFFF, 0xFFF8}, 4},  // LINK's cost and its second displacement word
        {"UNLK A6", {0x4E5E}, 0},
        {"line A", {0xA000}, 0},
    };
    expect_costs(rows);
}

TEST(SliceLoop, GuestAccessesOutsideTheMemoryFault) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        std::uint32_t a0;
        std::uint32_t fault_address;
        std::uint32_t fault_pc;  // the faulting instruction's opcode, whatever extension words it read
    };
    // The long store at one_mb - 2 faults at its first byte. Predecrementing 2 by 4 wraps to
    // 0xFFFFFFFE. MOVEM of all 16 longs from one_mb - 8 reads two and faults at one_mb. MOVEA.L
    // puts A7 at 2, so PEA's push faults at 0xFFFFFFFE with pc on the PEA.
    const row rows[] = {
        {"long store across the end", {0x2080}, one_mb - 2, one_mb - 2, code_at},                  // MOVE.L D0,(A0)
        {"word load far above", {0x3010}, 0x80000000u, 0x80000000u, code_at},                       // MOVE.W (A0),D0
        {"pre-decrement below zero", {0x2100}, 2, 0xFFFFFFFEu, code_at},                            // MOVE.L D0,-(A0)
        {"absolute long", {0x23C0, 0x00FF, 0xFFF0}, 0, 0x00FFFFF0u, code_at},                       // MOVE.L D0,(xxx).L
        {"MOVEM running off the end", {0x4CD0, 0xFFFF}, one_mb - 8, one_mb, code_at},              // MOVEM.L (A0),all
        {"PEA with the stack outside", {0x2E48, 0x4850}, 2, 0xFFFFFFFEu, code_at + 2},             // MOVEA.L A0,A7 ; PEA (A0)
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, 0xCAFEBABE);
        k.set_areg(0, r.a0);
        put_code(k, code_at, r.code);
        k.set_areg(7, stack_top);
        k.start_call(code_at);
        // A fault ends the run, so the call returns 0.
        EXPECT_EQ(k.run_slice(), 0) << r.what;
        EXPECT_EQ(k.fault().kind, fault_kind::memory_access) << r.what;
        EXPECT_EQ(k.fault().address, r.fault_address) << r.what;
        EXPECT_EQ(k.fault().pc, r.fault_pc) << r.what;
        // The last long of memory stays 0, so the store across the end wrote none of its bytes.
        EXPECT_EQ(k.read_long(one_mb - 4), 0u) << r.what;
    }
}

// The last three bytes lie past the fast limit: their accesses and fetches take the checked path, and succeed.
TEST(SliceLoop, GuestAccessesReachTheLastBytes) {
    kestrel k(1);
    k.write_long(one_mb - 4, 0x11223344);
    k.set_areg(0, one_mb - 4);
    k.set_areg(1, one_mb - 2);
    k.set_areg(2, one_mb - 1);
    k.set_dreg(2, 0xAB);
    start_program(k, {0x2010, 0x3211, 0x1482, rts});  // MOVE.L (A0),D0 ; MOVE.W (A1),D1 ; MOVE.B D2,(A2)
    run_to_end(k);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.dreg_value(0), 0x11223344u);
    // The word at one_mb - 2 is the low half 0x3344, and the byte store replaces only the very
    // last byte with 0xAB.
    EXPECT_EQ(k.dreg_value(1), 0x3344u);
    EXPECT_EQ(k.read_long(one_mb - 4), 0x112233ABu);

    // An RTS in the last word is fetched through the checked path and returns to 0 with no fault.
    put_words(k, one_mb - 2, {rts});
    k.set_areg(7, stack_top);
    k.start_call(one_mb - 2);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.areg_value(7), stack_top);
}

TEST(SliceLoop, FetchOutsideTheMemoryFaults) {
    kestrel k(1);
    k.set_areg(7, stack_top);
    // Starting at one_mb - 1 leaves no room for a whole opcode word. The first fetch faults, with
    // pc and address both that byte.
    k.start_call(one_mb - 1);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.fault().kind, fault_kind::memory_access);
    EXPECT_EQ(k.fault().pc, one_mb - 1);
    EXPECT_EQ(k.fault().address, one_mb - 1);
}

TEST(SliceLoop, AddressMaskFoldsGuestAddresses) {
    kestrel k(1);
    // The mask 0x000FFFFF drops the 0xAB high byte from A0, so the store lands at data_at.
    k.set_address_mask(0x000FFFFF);
    k.set_areg(0, 0xAB000000u | data_at);
    k.set_dreg(0, 0x11223344);
    start_program(k, {0x2080, rts});  // MOVE.L D0,(A0)
    run_to_end(k);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.read_long(data_at), 0x11223344u);
}

} // namespace
