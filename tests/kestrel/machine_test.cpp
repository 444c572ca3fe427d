// machine_test.cpp -- construction, the host-side accessors and the faults they raise.
#include "guest.h"

#include <gtest/gtest.h>

namespace {

// A fresh kestrel(2) holds 2 MB with every data and address register at 0 and a default budget of
// 140000. Calling run_slice on a machine that was never started runs nothing and returns 0.
TEST(Machine, StartsStoppedWithZeroedState) {
    kestrel k(2);
    EXPECT_EQ(k.memory_size(), 2 * one_mb);
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.slice_budget(), 140000);
    for (unsigned n = 0; n < 8; ++n) {
        EXPECT_EQ(k.dreg_value(n), 0u);
        EXPECT_EQ(k.areg_value(n), 0u);
    }
    EXPECT_EQ(k.condition_codes(), 0x04);  // all sources 0: only Z reads as set
    EXPECT_EQ(k.read_long(0), 0u);
    EXPECT_EQ(k.read_long(2 * one_mb - 4), 0u);
    EXPECT_EQ(k.run_slice(), 0);
}

// Here size = 255 << 20 = 0x0FF00000, so the top long sits at 0x0FEFFFFC and must read back what
// was written there.
TEST(Machine, LargestMachineReachesItsLastByte) {
    kestrel k(255);
    const std::uint32_t size = 255u << 20;
    ASSERT_EQ(k.memory_size(), size);
    // At construction the long at address 24 already holds size - 16, which is 0x0FEFFFF0 here.
    EXPECT_EQ(k.read_long(24), size - 16);
    k.write_long(size - 4, 0x01020304);
    EXPECT_EQ(k.read_long(size - 4), 0x01020304u);
    // A one-byte span that starts exactly at size is the first byte outside the memory, so it
    // yields nullptr.
    EXPECT_EQ(k.host_ptr(size, 1), nullptr);
}

TEST(Machine, SwapLongReversesBytes) { EXPECT_EQ(kestrel::swap_long(0x12345678), 0x78563412u); }

TEST(Machine, LongsAreBigEndian) {
    kestrel k(1);
    k.write_long(100, 0x11223344);
    const std::uint8_t* p = k.host_ptr(100, 4);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[3], 0x44);
    // Longs need no alignment: the bytes at 101 to 104 are 22 33 44 00, read with the high byte
    // first.
    EXPECT_EQ(k.read_long(101), 0x22334400u);
    EXPECT_EQ(k.fixed_host_ptr(2), k.host_ptr(0, 1) + 0x414E);
}

// start_call drops A7 by 4 and writes 0 over the long already at 0x1FFC, so a final return to
// address 0 ends the run. It then sets the PC to the target.
TEST(Machine, StartCallPushesTheEndingReturnAddress) {
    kestrel k(1);
    k.write_long(0x1FFC, 0xDEADBEEF);
    k.set_areg(7, 0x2000);
    k.start_call(0x400);
    EXPECT_TRUE(k.running());
    EXPECT_EQ(k.areg_value(7), 0x1FFCu);
    EXPECT_EQ(k.read_long(0x1FFC), 0u);
    EXPECT_EQ(k.program_counter(), 0x400u);
}

TEST(Machine, StartCallWithoutAStackFaultsAndStaysStopped) {
    kestrel k(1);
    k.start_call(0x400);  // A7 = 0 on a fresh machine: the push would land below the memory
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.fault().kind, fault_kind::memory_access);
    // 0 - 4 wraps to 0xFFFFFFFC, which is the address the fault records, and A7 stays at 0.
    EXPECT_EQ(k.fault().address, 0xFFFFFFFCu);
    EXPECT_EQ(k.areg_value(7), 0u);
    EXPECT_EQ(k.run_slice(), 0);
}

TEST(Machine, HostAccessesOutsideTheMemoryFaultAndTouchNothing) {
    kestrel k(1);
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct access {
        const char* what;
        void (*run)(kestrel&, const std::uint8_t*);
        std::uint32_t address;
    };
    const access cases[] = {
        {"host_ptr at the end", [](kestrel& m, const std::uint8_t*) { EXPECT_EQ(m.host_ptr(one_mb, 1), nullptr); },
         one_mb},
        {"host_ptr of a span across the end",
         [](kestrel& m, const std::uint8_t*) { EXPECT_EQ(m.host_ptr(one_mb - 16, 17), nullptr); }, one_mb - 16},
        {"host_ptr of a span whose end wraps past 2^32",
         [](kestrel& m, const std::uint8_t*) { EXPECT_EQ(m.host_ptr(16, 0xFFFFFFF8), nullptr); }, 16},
        {"fixed_host_ptr of more than the memory holds",
         [](kestrel& m, const std::uint8_t*) { EXPECT_EQ(m.fixed_host_ptr(one_mb), nullptr); }, 0x414E},
        {"read_long across the end", [](kestrel& m, const std::uint8_t*) { EXPECT_EQ(m.read_long(one_mb - 2), 0u); },
         one_mb - 2},
        {"write_long far out", [](kestrel& m, const std::uint8_t*) { m.write_long(0xFFFFFFFF, 1); }, 0xFFFFFFFF},
        {"copy_to_vm across the end", [](kestrel& m, const std::uint8_t* b) { m.copy_to_vm(one_mb - 4, b, 8); },
         one_mb - 4},
    };
    // Each case restarts a call at 0x100 because the previous fault stopped the machine. The fault
    // then records that PC and the first address of the rejected span. That is 0x414E for
    // fixed_host_ptr, and 16 for the span whose end, 16 + 0xFFFFFFF8, wraps to 8.
    for (const access& c : cases) {
        k.set_areg(7, 0x1000);
        k.start_call(0x100);
        c.run(k, bytes);
        EXPECT_FALSE(k.running()) << c.what;
        EXPECT_EQ(k.fault().kind, fault_kind::memory_access) << c.what;
        EXPECT_EQ(k.fault().address, c.address) << c.what;
        EXPECT_EQ(k.fault().pc, 0x100u) << c.what;
    }
    // copy_to_vm across the end stored none of its 8 bytes, not even the four that would have fit.
    EXPECT_EQ(k.read_long(one_mb - 4), 0u);
}

// Register numbers are taken modulo 8: D9 is D1 and A15 is A7.
TEST(Machine, RegisterNumbersWrapInsteadOfReachingPastTheFile) {
    kestrel k(1);
    k.set_dreg(9, 5);
    k.set_areg(15, 6);
    EXPECT_EQ(k.dreg_value(1), 5u);
    EXPECT_EQ(k.areg_value(7), 6u);
}

} // namespace
