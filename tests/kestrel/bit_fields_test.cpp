// bit_fields_test.cpp -- the 68020 bit fields in a data register (wrapping) and in memory (up to five bytes).
#include "guest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The condition-code bits, C in bit 0 up to X in bit 4. Rows start with all five set, and every
// expected result keeps X, so the bit-field instructions never clear it.
constexpr std::uint8_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// Opcodes with the operand D0 or (A0), and the extension word's fields.
constexpr std::uint16_t bftst = 0xE8C0, bfextu = 0xE9C0, bfchg = 0xEAC0, bfexts = 0xEBC0, bfclr = 0xECC0,
                        bfffo = 0xEDC0, bfset = 0xEEC0, bfins = 0xEFC0;
// This sets mode 2 with register 0 in the opcode's effective-address field. Each base opcode has 0
// there, meaning D0, so OR-ing this in turns the operand into (A0).
constexpr std::uint16_t in_a0 = 0x10;  // (A0) in place of D0
// Puts the register in bits 14-12, the offset in 10-6 and the width in 4-0. Both are masked to
// five bits, so a width of 32 is written as 0; {0:0} filling the whole register shows 0 read as
// 32.
constexpr std::uint16_t ext(unsigned dn, unsigned offset, unsigned width) {
    return static_cast<std::uint16_t>(dn << 12 | (offset & 31) << 6 | (width & 31));
}
// Bit 11 marks the offset as a register, and the offset field then holds that register's number,
// 2. Rows OR it into an ext() whose offset is 0, so the two do not mix.
constexpr std::uint16_t offset_in_d2 = 0x0800 | 2 << 6;  // replaces the immediate offset field
// Bit 5 marks the width as a register, numbered 3 in the width field.
constexpr std::uint16_t width_in_d3 = 0x0020 | 3;        // replaces the immediate width field

TEST(BitFields, InADataRegister) {
    struct row {
        const char* what;
        std::uint16_t opcode, extension;
        std::uint32_t d0, d1;              // operand, data register of the instruction
        std::uint32_t d0_after, d1_after;
        std::uint8_t ccr_after;            // from X N Z V C all set before
    };
    // Worked: BFEXTU D0{4:8} of 0x12345678 takes eight bits starting four below bit 31, giving
    // 0x23. Offsets wrap within the register, so {28:8} takes the low nibble and then the top
    // nibble. BFFFO returns the offset plus the leading zeros, so 0x400 from offset 20 gives 21.
    const row rows[] = {
        {"BFEXTU D0{4:8},D1", bfextu, ext(1, 4, 8), 0x12345678, 0, 0x12345678, 0x23, X},
        {"BFEXTS of 0xF, width 4", bfexts, ext(1, 0, 4), 0xF0000000, 0, 0xF0000000, 0xFFFFFFFF, X | N},
        {"BFFFO D0{0:0} of 0 gives the width", bfffo, ext(1, 0, 0), 0, 0, 0, 32, X | Z},
        {"BFFFO D0{0:0} of bit 16", bfffo, ext(1, 0, 0), 0x00010000, 0, 0x00010000, 15, X},
        {"BFFFO counts from the offset", bfffo, ext(1, 20, 8), 0x00000400, 0, 0x00000400, 21, X},
        {"BFEXTU D0{28:8} wraps to bit 31", bfextu, ext(1, 28, 8), 0xA000000B, 0, 0xA000000B, 0xBA, X | N},
        {"BFCHG D0{8:16}", bfchg, ext(1, 8, 16), 0x12345678, 0, 0x12CBA978, 0, X},
        {"BFCLR D0{28:8} wraps", bfclr, ext(1, 28, 8), 0xFFFFFFFF, 0, 0x0FFFFFF0, 0, X | N},
        {"BFSET D0{D2:D3}: offset -4, width 40 mod 32", bfset, offset_in_d2 | width_in_d3, 0, 0, 0xF000000F, 0, X | Z},
        {"BFINS D1,D0{30:4} wraps", bfins, ext(1, 30, 4), 0, 5, 0x40000001, 5, X},
        {"BFINS flags describe the inserted value", bfins, ext(1, 30, 4), 0xFFFFFFFF, 0, 0x3FFFFFFC, 0, X | Z},
        {"BFINS D1,D0{0:0} fills the register", bfins, ext(1, 0, 0), 0, 0x87654321, 0x87654321, 0x87654321, X | N},
        {"BFTST D0{0:0}", bftst, ext(1, 0, 0), 0x80000000, 7, 0x80000000, 7, X | N},
        {"BFEXTU into the operand's own register", bfextu, ext(0, 0, 16), 0xABCD1234, 0, 0xABCD, 0, X | N},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        k.set_dreg(1, r.d1);
        // Used by the D2:D3 row: offset -4 wraps to 28 and width 40 is taken mod 32 as 8, so the
        // low four bits and top four bits are set, giving 0xF000000F.
        k.set_dreg(2, static_cast<std::uint32_t>(-4));
        k.set_dreg(3, 40);
        k.set_condition_codes(X | N | Z | V | C);
        // A field in a register costs 4; the same instructions on (A0) below cost 8.
        EXPECT_EQ(run_instruction(k, {r.opcode, r.extension}), 4) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(k.dreg_value(1), r.d1_after) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr_after) << r.what;
        EXPECT_EQ(k.program_counter(), code_at + 4) << r.what;
    }
}

TEST(BitFields, InMemory) {
    // Sixteen bytes in, so the two bytes before A0 that each row writes lie at data_at + 14.
    constexpr std::uint32_t a0 = data_at + 16;
    struct row {
        const char* what;
        std::uint16_t opcode, extension;
        std::uint32_t d1, d2;                   // data register of the instruction, register offset
        std::vector<std::uint8_t> before;       // the bytes from A0 - 2 on
        std::vector<std::uint8_t> after;
        std::uint32_t d1_after;
        std::uint8_t ccr_after;                 // from X N Z V C all set before
    };
    // Memory offsets count from the top bit of the byte at A0 and may be negative. {-4:8} starts
    // four bits into the byte before, taking the A of 0x5A and the C of 0xC3 for 0xAC. A width of
    // 32 from bit 7 spans five bytes.
    const row rows[] = {
        {"BFINS D1,(A0){12:8} changes bits 12-19 only", bfins | in_a0, ext(1, 12, 8), 0xAB, 0,
         {0x11, 0x11, 0, 0, 0, 0, 0x11}, {0x11, 0x11, 0x00, 0x0A, 0xB0, 0x00, 0x11}, 0xAB, X | N},
        {"BFEXTU (A0){-4:8} starts in the byte before", bfextu | in_a0, ext(1, 0, 8) | offset_in_d2, 0, -4u,
         {0x11, 0x5A, 0xC3, 0x11}, {0x11, 0x5A, 0xC3, 0x11}, 0xAC, X | N},
        {"BFINS D1,(A0){-4:8}", bfins | in_a0, ext(1, 0, 8) | offset_in_d2, 0x37, -4u,
         {0x11, 0x5A, 0xC3, 0x11}, {0x11, 0x53, 0x73, 0x11}, 0x37, X},
        {"BFEXTU (A0){-9:1} is bit 0 of A0 - 2", bfextu | in_a0, ext(1, 0, 1) | offset_in_d2, 0, -9u,
         {0x01, 0x00}, {0x01, 0x00}, 1, X | N},
        {"BFEXTU (A0){7:32} spans five bytes", bfextu | in_a0, ext(1, 7, 0), 0, 0,
         {0xFF, 0xFF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xFF}, {0xFF, 0xFF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xFF},
         0x91A2B3C4, X | N},
        {"BFINS D1,(A0){7:32}", bfins | in_a0, ext(1, 7, 0), 0xFFFFFFFF, 0,
         {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFE, 0}, 0xFFFFFFFF, X | N},
        {"BFFFO (A0){D2:16} with the offset 100 from D2", bfffo | in_a0, ext(1, 0, 16) | offset_in_d2, 0, 100,
         {}, {}, 106, X},
        {"BFCHG (A0){3:2}", bfchg | in_a0, ext(1, 3, 2), 0, 0, {0, 0, 0x18}, {0, 0, 0x00}, 0, X | N},
        {"BFCLR (A0){0:16} of zeros", bfclr | in_a0, ext(1, 0, 16), 0, 0, {9, 9, 0, 0, 9}, {9, 9, 0, 0, 9}, 0, X | Z},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.copy_to_vm(a0 - 2, r.before.data(), static_cast<std::uint32_t>(r.before.size()));
        // Offset 100 is byte 12 from A0 plus 4 bits, and the 16-bit field runs into byte 13. Its
        // 0x20 lies at 13 × 8 + 2 = 106, BFFFO's result. Before is written first and reaches at
        // most A0 + 5, so these bytes do not overlap it.
        const std::uint8_t far[2] = {0x00, 0x20};  // for the BFFFO row: bytes 12 and 13 after A0
        k.copy_to_vm(a0 + 12, far, 2);
        k.set_areg(0, a0);
        k.set_dreg(1, r.d1);
        k.set_dreg(2, r.d2);
        k.set_condition_codes(X | N | Z | V | C);
        EXPECT_EQ(run_instruction(k, {r.opcode, r.extension}), 8) << r.what;
        // Only the listed bytes are checked; the BFFFO row lists none.
        for (std::size_t i = 0; i < r.after.size(); ++i)
            EXPECT_EQ(*k.host_ptr(a0 - 2 + static_cast<std::uint32_t>(i), 1), r.after[i]) << r.what << " byte " << i;
        EXPECT_EQ(k.dreg_value(1), r.d1_after) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr_after) << r.what;
        EXPECT_EQ(k.fault().kind, fault_kind::none) << r.what;
    }
}

TEST(BitFields, AFieldPastTheMemoryFaultsInsteadOfReadingOn) {
    kestrel k(1);
    k.set_areg(0, one_mb - 2);
    // Width 0 means 32, and starting four bits into one_mb - 2 the field needs five bytes, three
    // of them past the end of memory.
    run_instruction(k, {bfset | in_a0, ext(1, 4, 0)});  // five bytes from the last two
    EXPECT_EQ(k.fault().kind, fault_kind::memory_access);
    EXPECT_EQ(*k.host_ptr(one_mb - 2, 1), 0);  // nothing of the field was written
}

TEST(BitFields, CostFourPlusTheAddress) {
    // The cost is 4 plus the address mode's share: (A0) adds 4 (cost 8 in InMemory), 16(A0) adds 8
    // and (0x8000).L adds 12. The low six opcode bits 0x28 and 0x39 select those two modes.
    const cost_row rows[] = {
        {"BFEXTU 16(A0){0:8},D1", {bfextu | 0x28, ext(1, 0, 8), 0x0010}, 12},
        {"BFINS D1,(0x8000).L{0:8}", {bfins | 0x39, ext(1, 0, 8), 0x0000, 0x8000}, 16},
    };
    expect_costs(rows);
}

} // namespace
