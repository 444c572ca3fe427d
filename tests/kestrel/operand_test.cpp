// operand_test.cpp -- effective-address decoding, operand reads and writes, immediates and conditions.
#include "guest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using probe = kestrel_probe;

// Effective-address bytes: size in bits 7-6, mode in 5-3, register in 2-0.
constexpr std::uint32_t ea_byte(std::uint32_t size, std::uint32_t mode, std::uint32_t reg) {
    return size << 6 | mode << 3 | reg;
}

struct indexed_case {
    const char* what;
    std::uint32_t mode_reg;               // mode x 8 + register of the operand
    std::vector<std::uint16_t> ext;       // extension words at the PC
    std::uint32_t expected;               // operand address
    std::uint32_t words_used;             // extension words consumed
};

TEST(Operands, IndexedAndPcRelativeAddresses) {
    // A0 = 0x2000, D0 = 0x0001FFFF (word -1), D1 = 3, A1 = 0x3000; the long at 0x3010 is 0x5000, the
    // pointer the memory-indirect rows read; the extension words start at 0x1000.
    const indexed_case cases[] = {
        {"brief D0.W, displacement 0xFF", 6 * 8 + 0, {0x00FF}, 0x2000 - 1 - 1, 1},
        {"brief D0.L, displacement 4", 6 * 8 + 0, {0x0804}, 0x2000 + 0x0001FFFF + 4, 1},
        {"brief D1.W scale 8", 6 * 8 + 0, {0x1600}, 0x2000 + 24, 1},
        {"brief A1.L", 6 * 8 + 0, {0x9802}, 0x2000 + 0x3000 + 2, 1},
        {"full, base and index suppressed, long bd", 6 * 8 + 0, {0x01F0 | 0x00C0 | 0x0030, 0x0012, 0x3456},
         0x00123456, 3},
        {"full, word bd, no indirection", 6 * 8 + 0, {0x1120, 0x0010}, 0x2000 + 0x10 + 3, 2},
        {"full, pre-indexed, word od", 6 * 8 + 1, {0x1122, 0x000D, 0x0100}, 0x5000 + 0x100, 3},
        {"full, post-indexed, word od", 6 * 8 + 1, {0x1126, 0x0010, 0x0100}, 0x5000 + 3 + 0x100, 3},
        {"full, memory indirect, long od", 6 * 8 + 1, {0x1163, 0x0010, 0x0001, 0x0000}, 0x5000 + 0x10000, 4},
        {"d16(PC) from the extension word", 7 * 8 + 2, {0x0010}, 0x1000 + 0x10, 1},
        {"indexed on PC", 7 * 8 + 3, {0x10FE}, 0x1000 + 3 - 2, 1},
        {"abs.W sign-extends", 7 * 8 + 0, {0x8000}, 0xFFFF8000u, 1},
        {"abs.L", 7 * 8 + 1, {0x0004, 0x0010}, 0x00040010, 2},
        {"d16(An)", 5 * 8 + 0, {0xFFFE}, 0x2000 - 2, 1},
    };
    for (const indexed_case& c : cases) {
        kestrel k(1);
        k.set_areg(0, 0x2000);
        k.set_areg(1, 0x3000);
        k.set_dreg(0, 0x0001FFFF);
        k.set_dreg(1, 3);
        k.write_long(0x3010, 0x5000);
        put_code(k, 0x1000, c.ext);
        probe::set_pc(k, 0x1000);
        probe::decode_ea(k, ea_byte(1, c.mode_reg >> 3, c.mode_reg & 7), 16);
        EXPECT_TRUE(probe::in_memory(k)) << c.what;
        EXPECT_EQ(probe::operand_address(k), c.expected) << c.what;
        EXPECT_EQ(k.program_counter(), 0x1000 + 2 * c.words_used) << c.what;
        EXPECT_EQ(k.fault().kind, fault_kind::none) << c.what;
    }
}

TEST(Operands, PreDecrementStepsBySizeAndByOneForBytesOnA7) {
    kestrel k(1);
    k.set_areg(7, 0x100);
    probe::decode_ea(k, ea_byte(0, 4, 7), 16);
    EXPECT_EQ(k.areg_value(7), 0xFFu);
    k.set_areg(2, 0x100);
    probe::decode_ea(k, ea_byte(2, 4, 2), 16);
    EXPECT_EQ(k.areg_value(2), 0xFCu);
    probe::decode_ea(k, ea_byte(0, 4, 2), 13);  // a double: 8 bytes
    EXPECT_EQ(k.areg_value(2), 0xF4u);
}

TEST(Operands, PostIncrementIsDeferredToItsOwnRegister) {
    kestrel k(1);
    k.set_areg(3, 0x100);
    probe::decode_ea(k, ea_byte(1, 3, 3), 16);
    EXPECT_EQ(k.areg_value(3), 0x100u);
    EXPECT_EQ(probe::postinc_code(k), 2u);
    probe::decode_ea(k, ea_byte(1, 0, 5), 16);  // a later decode reuses the effective-address field
    probe::apply_postinc(k);
    EXPECT_EQ(k.areg_value(3), 0x102u);
    EXPECT_EQ(k.areg_value(5), 0u);
    EXPECT_EQ(probe::postinc_code(k), 0u);
}

TEST(Operands, ReadsSignExtend) {
    kestrel k(1);
    k.set_dreg(0, 0x000000F0);
    EXPECT_EQ(probe::read_operand(k, ea_byte(0, 0, 0)), 0xFFFFFFF0u);
    k.set_areg(0, 0x40);
    put_words(k, 0x40, {0x8000});
    EXPECT_EQ(probe::read_operand(k, ea_byte(1, 2, 0)), 0xFFFF8000u);
    k.set_areg(1, 0x123480FF);
    EXPECT_EQ(probe::read_operand(k, ea_byte(0, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(probe::read_operand(k, ea_byte(2, 1, 1)), 0x123480FFu);
}

TEST(Operands, AddressZeroIsMemory) {
    kestrel k(1);
    put_words(k, 0, {0x1234});
    k.set_areg(4, 0);
    EXPECT_EQ(probe::read_operand(k, ea_byte(1, 2, 4)), 0x1234u);
    EXPECT_TRUE(probe::in_memory(k));
    EXPECT_EQ(probe::write_operand(k, 0xBEEF), 0xBEEF0000u);
    EXPECT_EQ(word_at(k, 0), 0xBEEFu);
}

TEST(Operands, WritesStorePartiallyAndReturnTheValueAtTheTop) {
    kestrel k(1);
    k.set_dreg(3, 0x12345678);
    probe::decode_ea(k, ea_byte(0, 0, 3), 16);
    EXPECT_EQ(probe::write_operand(k, 0xAB), 0xAB000000u);
    EXPECT_EQ(k.dreg_value(3), 0x123456ABu);
    probe::decode_ea(k, ea_byte(1, 1, 3), 16);  // a word into An does not sign-extend
    k.set_areg(3, 0x11112222);
    EXPECT_EQ(probe::write_operand(k, 0x8001), 0x80010000u);
    EXPECT_EQ(k.areg_value(3), 0x11118001u);
    k.set_areg(0, 0x50);
    probe::decode_ea(k, ea_byte(0, 2, 0), 16);
    EXPECT_EQ(probe::write_operand(k, 0xAB), 0xAB000000u);
    EXPECT_EQ(*k.host_ptr(0x50, 1), 0xAB);
    EXPECT_EQ(*k.host_ptr(0x51, 1), 0x00);
}

TEST(Operands, ImmediatesFollowTheirSize) {
    kestrel k(1);
    put_words(k, 0x1000, {0x12AB, 0x3456, 0x789A, 0xBCDE});
    probe::set_pc(k, 0x1000);
    EXPECT_EQ(probe::decode_ea(k, ea_byte(0, 7, 4), 16), 0xABu);  // the word's low byte
    EXPECT_EQ(k.program_counter(), 0x1002u);
    EXPECT_EQ(probe::decode_ea(k, ea_byte(2, 7, 4), 16), 0x3456789Au);
    EXPECT_EQ(k.program_counter(), 0x1006u);
    probe::set_pc(k, 0x1000);
    probe::decode_ea(k, ea_byte(0, 7, 4), 13);  // a double immediate is read in place
    EXPECT_TRUE(probe::in_memory(k));
    EXPECT_EQ(probe::operand_address(k), 0x1000u);
    EXPECT_EQ(k.program_counter(), 0x1008u);
    probe::set_pc(k, 0x1000);
    EXPECT_EQ(probe::fetch_immediate(k, ea_byte(0, 0, 0)), 0xABu);
    EXPECT_EQ(probe::fetch_immediate(k, ea_byte(1, 0, 0)), 0x3456u);
    EXPECT_EQ(probe::fetch_immediate(k, ea_byte(2, 0, 0)), 0x789ABCDEu);
    EXPECT_EQ(k.program_counter(), 0x1008u);
    probe::decode_ea(k, ea_byte(1, 7, 5), 16);  // no operand: nothing consumed
    EXPECT_FALSE(probe::in_memory(k));
    EXPECT_EQ(k.program_counter(), 0x1008u);
}

TEST(Operands, ConditionsFromTheLazySources) {
    struct row {
        std::int32_t n, z, v, c;
        std::uint16_t holding;  // bit per condition code 0-15
    };
    const row rows[] = {
        // N clear, Z set, V clear, C clear: T, LS, CC, EQ, VC, PL, GE, LE
        {0, 0, 0, 0, 0b1001'0101'1001'1001},
        // N set, Z clear, V set, C clear: T, HI, CC, NE, VS, MI, GE, GT
        {-5, 1, 1, 0, 0b0101'1010'0101'0101},
        // N clear, Z clear, V clear, C set: T, LS, CS, NE, VC, PL, GE, GT
        {1, 7, 0, 1, 0b0101'0101'0110'1001},
    };
    for (const row& r : rows) {
        kestrel k(1);
        probe::set_flag_sources(k, r.n, r.z, r.v, r.c);
        for (std::uint32_t code = 0; code < 16; ++code)
            EXPECT_EQ(probe::test_condition(k, code), bool(r.holding >> code & 1)) << "code " << code;
    }
}

TEST(Operands, IndirectionThroughAPointerOutsideTheMemoryFaults) {
    kestrel k(1);
    k.set_areg(0, 0x00F00000);  // outside 1 MB
    put_words(k, 0x1000, {0x0151});  // full format, null displacement, memory indirect, index suppressed
    probe::set_pc(k, 0x1000);
    probe::decode_ea(k, ea_byte(1, 6, 0), 16);
    EXPECT_EQ(k.fault().kind, fault_kind::memory_access);
    EXPECT_EQ(k.fault().address, 0x00F00000u);
}

} // namespace
