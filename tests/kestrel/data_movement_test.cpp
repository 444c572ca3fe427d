// data_movement_test.cpp -- MOVE, MOVEA, MOVEQ, LEA, PEA, SWAP, EXT, EXTB, EXG, MOVEM, LINK and UNLK.
#include "guest.h"

#include <gtest/gtest.h>

namespace {

// Runs a program that ends in RTS and expects it to end cleanly with its stack balanced.
void run_program(kestrel& k, std::initializer_list<std::uint16_t> words) {
    start_program(k, words);
    run_to_end(k);
    ASSERT_FALSE(k.running());
    ASSERT_EQ(k.fault().kind, fault_kind::none);
    ASSERT_EQ(k.areg_value(7), stack_top);
}

// Starts a program that the test steps one instruction per run_slice.
void start_stepping(kestrel& k, std::initializer_list<std::uint16_t> words) {
    k.set_slice_cycles(0);
    start_program(k, words);
}

TEST(DataMovement, MoveWithSameRegisterPostIncrementOnBothSides) {
    kestrel k(1);
    put_words(k, data_at, {0x1234, 0x0000});
    k.set_areg(0, data_at);
    run_program(k, {0x30D8, rts});  // MOVE.W (A0)+,(A0)+
    EXPECT_EQ(word_at(k, data_at + 2), 0x1234u);
    EXPECT_EQ(k.areg_value(0), data_at + 4);
}

TEST(DataMovement, ByteStepsOnA7AreOne) {
    kestrel k(1);
    put_words(k, data_at, {0x5AA5});
    start_stepping(k, {0x101F, 0x1227});  // MOVE.B (A7)+,D0 ; MOVE.B -(A7),D1
    k.set_areg(7, data_at);
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.areg_value(7), data_at + 1);
    EXPECT_EQ(k.dreg_value(0), 0x5Au);
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.areg_value(7), data_at);
    EXPECT_EQ(k.dreg_value(1), 0x5Au);
}

TEST(DataMovement, MoveaSignExtendsAndKeepsFlags) {
    kestrel k(1);
    start_stepping(k, {0x307C, 0x8000});  // MOVEA.W #0x8000,A0
    k.set_condition_codes(0x15);
    k.run_slice();
    EXPECT_EQ(k.areg_value(0), 0xFFFF8000u);
    EXPECT_EQ(k.condition_codes(), 0x15);
}

TEST(DataMovement, MoveByteSetsFlagsAndChangesOnlyTheLowByte) {
    kestrel k(1);
    k.set_dreg(0, 0x12345678);
    start_stepping(k, {0x103C, 0x0080});  // MOVE.B #0x80,D0
    k.set_condition_codes(0x17);          // X Z V C set
    k.run_slice();
    EXPECT_EQ(k.dreg_value(0), 0x12345680u);
    EXPECT_EQ(k.condition_codes(), 0x18);  // X kept, N set, Z V C clear
}

TEST(DataMovement, MoveqIgnoresBitEight) {
    kestrel k(1);
    run_program(k, {0x76FF, rts});  // MOVEQ #-1,D3
    EXPECT_EQ(k.dreg_value(3), 0xFFFFFFFFu);
    EXPECT_EQ(k.condition_codes() & 0x0F, 0x08);
    kestrel j(1);
    run_program(j, {0x77FF, rts});
    EXPECT_EQ(j.dreg_value(3), 0xFFFFFFFFu);
}

TEST(DataMovement, LeaIntoA4AndExtbShareAHighByte) {
    kestrel k(1);
    k.set_areg(0, 0x1230);
    k.set_dreg(1, 0x00000080);
    run_program(k, {0x49E8, 0x0008, 0x49C1, rts});  // LEA 8(A0),A4 ; EXTB.L D1
    EXPECT_EQ(k.areg_value(4), 0x1238u);
    EXPECT_EQ(k.dreg_value(1), 0xFFFFFF80u);
    EXPECT_EQ(k.condition_codes() & 0x08, 0x08);
}

TEST(DataMovement, PeaPushesTheAddress) {
    kestrel k(1);
    k.set_areg(5, 0x4000);
    start_stepping(k, {0x486D, 0x0010});  // PEA 16(A5)
    k.run_slice();
    EXPECT_EQ(k.areg_value(7), stack_top - 8);
    EXPECT_EQ(k.read_long(stack_top - 8), 0x4010u);
    EXPECT_EQ(k.areg_value(5), 0x4000u);
}

TEST(DataMovement, SwapExtAndExg) {
    kestrel k(1);
    k.set_dreg(0, 0x123456F0);
    k.set_dreg(1, 0x00008000);
    k.set_dreg(2, 0x12345678);
    k.set_dreg(3, 0xAAAA0000);
    k.set_dreg(4, 4);
    k.set_areg(1, 0x11);
    k.set_areg(2, 0x22);
    // EXT.W D0 ; EXT.L D1 ; SWAP D2 ; EXG D3,D4 ; EXG A1,A2 ; EXG D3,A1
    run_program(k, {0x4880, 0x48C1, 0x4842, 0xC744, 0xC34A, 0xC789, rts});
    EXPECT_EQ(k.dreg_value(0), 0x1234FFF0u);
    EXPECT_EQ(k.dreg_value(1), 0xFFFF8000u);
    EXPECT_EQ(k.dreg_value(2), 0x56781234u);
    EXPECT_EQ(k.dreg_value(4), 0xAAAA0000u);
    EXPECT_EQ(k.areg_value(2), 0x11u);
    EXPECT_EQ(k.dreg_value(3), 0x22u);
    EXPECT_EQ(k.areg_value(1), 4u);
}

TEST(DataMovement, ExtWordSetsNegativeFromTheWord) {
    kestrel k(1);
    k.set_dreg(0, 0x123456F0);
    start_stepping(k, {0x4880});
    k.run_slice();
    EXPECT_EQ(k.dreg_value(0), 0x1234FFF0u);
    EXPECT_EQ(k.condition_codes() & 0x0F, 0x08);
}

TEST(DataMovement, MovemRoundTripThroughTheStack) {
    kestrel k(1);
    k.set_dreg(0, 0x10101010);
    k.set_dreg(1, 0x20202020);
    k.set_areg(0, 0x30303030);
    start_stepping(k, {0x48E7, 0xC080,            // MOVEM.L D0-D1/A0,-(A7)
                       0x7000, 0x7200, 0x307C, 0,  // MOVEQ #0,D0 ; MOVEQ #0,D1 ; MOVEA.W #0,A0
                       0x4CDF, 0x0103, rts});      // MOVEM.L (A7)+,D0-D1/A0
    k.run_slice();
    const std::uint32_t sp = stack_top - 4 - 12;
    EXPECT_EQ(k.areg_value(7), sp);
    EXPECT_EQ(k.read_long(sp), 0x10101010u);
    EXPECT_EQ(k.read_long(sp + 4), 0x20202020u);
    EXPECT_EQ(k.read_long(sp + 8), 0x30303030u);
    run_to_end(k);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.dreg_value(0), 0x10101010u);
    EXPECT_EQ(k.dreg_value(1), 0x20202020u);
    EXPECT_EQ(k.areg_value(0), 0x30303030u);
    EXPECT_EQ(k.areg_value(7), stack_top);
}

TEST(DataMovement, MovemWordsSignExtendAndPostIncrementSkipsItsOwnRegister) {
    kestrel k(1);
    put_words(k, data_at, {0x8001, 0x0000, 0x1111, 0x2222});
    k.set_areg(0, data_at);
    run_program(k, {0x4C98, 0x0001, rts});  // MOVEM.W (A0)+,D0
    EXPECT_EQ(k.dreg_value(0), 0xFFFF8001u);
    EXPECT_EQ(k.areg_value(0), data_at + 2);

    kestrel j(1);
    put_words(j, data_at, {0x8001, 0x0000, 0x1111, 0x2222});
    j.set_areg(0, data_at);
    run_program(j, {0x4CD8, 0x0101, rts});  // MOVEM.L (A0)+,D0/A0
    EXPECT_EQ(j.dreg_value(0), 0x80010000u);
    EXPECT_EQ(j.areg_value(0), data_at + 8);
}

TEST(DataMovement, MovemWithItsOwnAddressRegisterInTheList) {
    // -(An) stores An as it is during the transfer, one long below its value before the instruction.
    kestrel k(1);
    k.set_dreg(0, 0x11111111);
    k.set_areg(0, data_at + 0x10);
    run_program(k, {0x48E0, 0x8080, rts});  // MOVEM.L D0/A0,-(A0)
    EXPECT_EQ(k.read_long(data_at + 0x0C), data_at + 0x0C);
    EXPECT_EQ(k.read_long(data_at + 0x08), 0x11111111u);
    EXPECT_EQ(k.areg_value(0), data_at + 0x08);

    // A control mode loads every listed register, its own address register included.
    kestrel j(1);
    j.write_long(data_at, 0xAAAA5555);
    j.write_long(data_at + 4, 0x00001234);
    j.set_areg(0, data_at);
    run_program(j, {0x4CD0, 0x0101, rts});  // MOVEM.L (A0),D0/A0
    EXPECT_EQ(j.dreg_value(0), 0xAAAA5555u);
    EXPECT_EQ(j.areg_value(0), 0x1234u);
}

TEST(DataMovement, MovemControlModeStoresAscendingLowWords) {
    kestrel k(1);
    k.set_dreg(2, 0xAAAA1234);
    k.set_areg(3, 0xBBBB5678);
    k.set_areg(1, data_at);
    run_program(k, {0x48A9, 0x0804, 0x0010, rts});  // MOVEM.W D2/A3,16(A1)
    EXPECT_EQ(word_at(k, data_at + 16), 0x1234u);
    EXPECT_EQ(word_at(k, data_at + 18), 0x5678u);
    EXPECT_EQ(k.areg_value(1), data_at);
}

TEST(DataMovement, LinkAndUnlinkMakeAndDropAFrame) {
    kestrel k(1);
    k.set_areg(6, 0x6666);
    start_stepping(k, {0x4E56, 0xFFF8, 0x4E5E, rts});  // LINK A6,#-8 ; UNLK A6
    k.run_slice();
    EXPECT_EQ(k.areg_value(6), stack_top - 8);
    EXPECT_EQ(k.read_long(stack_top - 8), 0x6666u);
    EXPECT_EQ(k.areg_value(7), stack_top - 16);
    run_to_end(k);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(k.areg_value(6), 0x6666u);
    EXPECT_EQ(k.areg_value(7), stack_top);
}

// LINK.W and LINK.L push An, point it at the pushed long and move A7 by the displacement; with A7 the pushed
// value is A7 before the push. The condition codes stay.
TEST(DataMovement, LinkWordAndLongAgree) {
    struct row {
        const char* what;
        std::initializer_list<std::uint16_t> code;
        unsigned reg;
        std::int32_t displacement;
    };
    const row rows[] = {
        {"LINK.W A6,#-8", {0x4E56, 0xFFF8}, 6, -8},
        {"LINK.L A6,#-40000", {0x480E, 0xFFFF, 0x63C0}, 6, -40000},
        {"LINK.L A6,#0x12345", {0x480E, 0x0001, 0x2345}, 6, 0x12345},
        {"LINK.W A7,#-8", {0x4E57, 0xFFF8}, 7, -8},
        {"LINK.L A7,#-8", {0x480F, 0xFFFF, 0xFFF8}, 7, -8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        k.set_areg(6, 0x6666);
        start_stepping(k, r.code);
        k.set_condition_codes(0x1F);
        const std::uint32_t sp = k.areg_value(7);  // below the return address start_call pushed
        const std::uint32_t pushed = r.reg == 7 ? sp : 0x6666u;
        k.run_slice();
        EXPECT_EQ(k.fault().kind, fault_kind::none);
        EXPECT_EQ(k.program_counter(), code_at + 2 * static_cast<std::uint32_t>(r.code.size()));
        EXPECT_EQ(k.read_long(sp - 4), pushed);
        if (r.reg != 7) {
            EXPECT_EQ(k.areg_value(r.reg), sp - 4);
        }
        EXPECT_EQ(k.areg_value(7), sp - 4 + static_cast<std::uint32_t>(r.displacement));
        EXPECT_EQ(k.condition_codes(), 0x1F);
    }
}

} // namespace
