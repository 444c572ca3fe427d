// bit_operations_test.cpp -- BTST, BCHG, BCLR and BSET: bit numbering, Z from the bit before, costs, operand order.
#include "guest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint8_t x_n_v_c = 0x1B;  // every flag but Z: the bit operations must leave them alone

TEST(BitOperations, TestChangeClearAndSet) {
    struct row {
        const char* what;
        std::vector<std::uint16_t> code;
        std::uint32_t d0, d1;          // D0 and D1 before
        std::uint8_t byte;             // the byte at A0 before
        std::uint32_t d0_after;        // D0 after
        std::uint8_t byte_after;       // the byte at A0 after
        bool z;                        // Z after: the tested bit was 0
        int cycles;
    };
    const row rows[] = {
        {"BTST #3,D0 with bit 3 set", {0x0800, 3}, 8, 0, 0, 8, 0, false, 10},
        {"BTST #3,D0 with D0 = 0", {0x0800, 3}, 0, 0, 0, 0, 0, true, 10},
        {"BTST #35,D0 tests bit 3", {0x0800, 35}, 8, 0, 0, 8, 0, false, 10},
        {"BTST #35,(A0) tests bit 3", {0x0810, 35}, 0, 0, 0x08, 0, 0x08, false, 12},
        {"BTST #8,(A0) tests bit 0", {0x0810, 8}, 0, 0, 0xFE, 0, 0xFE, true, 12},
        {"BTST D1,D0 bit 31", {0x0300}, 0x80000000u, 31, 0, 0x80000000u, 0, false, 6},
        {"BTST D1,(A0)", {0x0310}, 0, 2, 0x04, 0, 0x04, false, 8},
        {"BTST D0,#8 tests the immediate's low byte", {0x013C, 0xFF08}, 3, 0, 0, 3, 0, false, 8},
        {"BCHG #31,D0", {0x0840, 31}, 0x80000001u, 0, 0, 1, 0, false, 12},
        {"BCHG D1,(A0) sets a clear bit", {0x0350}, 0, 4, 0x00, 0, 0x10, true, 12},
        {"BCLR #0,(A0) with 0xFF", {0x0890, 0}, 0, 0, 0xFF, 0, 0xFE, false, 16},
        {"BCLR D1,D0 with D1 = 33 clears bit 1", {0x0380}, 0xFFFFFFFFu, 33, 0, 0xFFFFFFFDu, 0, false, 10},
        {"BCLR #5,D0 of a clear bit", {0x0880, 5}, 0, 0, 0, 0, 0, true, 14},
        {"BSET D1,(A0) with D1 = 9 sets bit 1", {0x03D0}, 0, 9, 0x00, 0, 0x02, true, 12},
        {"BSET #7,(A0) of a set bit", {0x08D0, 7}, 0, 0, 0x80, 0, 0x80, false, 16},
        {"BSET D1,D0", {0x03C0}, 0x10, 16, 0, 0x10010, 0, true, 8},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        k.set_dreg(1, r.d1);
        k.set_areg(0, data_at);
        const std::uint8_t next = 0x5A;  // the byte after the operand: never touched
        k.copy_to_vm(data_at, &r.byte, 1);
        k.copy_to_vm(data_at + 1, &next, 1);
        const std::uint32_t at = put_code(k, code_at, r.code);
        put_words(k, at, {rts});
        k.set_slice_cycles(1);
        k.set_areg(7, stack_top);
        k.start_call(code_at);
        k.set_condition_codes(r.z ? x_n_v_c : x_n_v_c | 0x04);  // Z starts opposite to what it must become
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        EXPECT_EQ(k.program_counter(), at) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(*k.host_ptr(data_at, 1), r.byte_after) << r.what;
        EXPECT_EQ(*k.host_ptr(data_at + 1, 1), next) << r.what;
        EXPECT_EQ(k.condition_codes(), r.z ? x_n_v_c | 0x04 : x_n_v_c) << r.what;
        EXPECT_EQ(k.slice_budget(), 2 - r.cycles) << r.what;
    }
}

TEST(BitOperations, BitNumberWordComesBeforeTheOperandsExtension) {
    kestrel k(1);
    k.set_areg(0, data_at);
    start_program(k, {0x08E8, 0x0001, 0x0010, rts});  // BSET #1,16(A0)
    run_to_end(k);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_EQ(word_at(k, data_at), 0u);
    EXPECT_EQ(word_at(k, data_at + 0x10), 0x0200u);
}

TEST(BitOperations, PostIncrementStepsByOneByte) {
    kestrel k(1);
    k.set_areg(0, data_at);
    k.set_dreg(1, 1);
    start_program(k, {0x03D8, 0x03D8, rts});  // BSET D1,(A0)+ twice
    run_to_end(k);
    EXPECT_EQ(k.areg_value(0), data_at + 2);
    EXPECT_EQ(word_at(k, data_at), 0x0202u);
}

} // namespace
