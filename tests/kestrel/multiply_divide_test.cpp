// multiply_divide_test.cpp -- MULU MULS DIVU DIVS and the long forms: flags, overflow, zero divisors, the
// extension word's place, and 64-bit products and quotients against the host's own arithmetic.
#include "guest.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

constexpr std::uint8_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// Word forms with the source in D1 and the destination D0; long forms with the source in D2.
constexpr std::uint16_t mulu_d1_d0 = 0xC0C1, muls_d1_d0 = 0xC1C1, divu_d1_d0 = 0x80C1, divs_d1_d0 = 0x81C1;
constexpr std::uint16_t mul_long_d2 = 0x4C02, div_long_d2 = 0x4C42;
// Extension words: low register (Dl or Dq) in bits 14-12, signed, 64-bit form, high register (Dh or Dr).
constexpr std::uint16_t signed_form = 0x0800, wide_form = 0x0400;
constexpr std::uint16_t ext(unsigned low, unsigned high) { return static_cast<std::uint16_t>(low << 12 | high); }

TEST(MultiplyDivide, WordForms) {
    struct row {
        const char* what;
        std::uint16_t opcode;
        std::uint32_t d0, d1;
        std::uint32_t d0_after;
        std::uint8_t ccr_after;  // from X and C set before
    };
    const row rows[] = {
        {"MULU takes only the low words", mulu_d1_d0, 0x1234FFFF, 0xABCDFFFF, 0xFFFE0001, X | N},
        {"MULU of 0", mulu_d1_d0, 0x12340000, 0xFFFF, 0, X | Z},
        {"MULS #-1 times 2", muls_d1_d0, 2, 0xFFFF, 0xFFFFFFFE, X | N},
        {"MULS of two most negative words", muls_d1_d0, 0x8000, 0x8000, 0x40000000, X},
        {"DIVU 0x105 by 0x10", divu_d1_d0, 0x105, 0x10, 0x00050010, X},
        {"DIVU quotient 0 sets Z", divu_d1_d0, 5, 7, 0x00050000, X | Z},
        {"DIVU quotient 0x8000 sets N", divu_d1_d0, 0x10000, 2, 0x00008000, X | N},
        {"DIVU overflow leaves D0", divu_d1_d0, 0x10000, 1, 0x10000, X | N | V},
        {"DIVU by 0 leaves D0", divu_d1_d0, 1234, 0x10000, 1234, X | V},
        {"DIVS 7 by -2", divs_d1_d0, 7, 0xFFFE, 0x0001FFFD, X | N},
        {"DIVS -7 by 2: remainder of the dividend's sign", divs_d1_d0, -7u, 2, 0xFFFFFFFD, X | N},
        {"DIVS -7 by -2", divs_d1_d0, -7u, 0xFFFE, 0xFFFF0003, X},
        {"DIVS quotient -32768 fits", divs_d1_d0, 0xFFFF8000, 1, 0x00008000, X | N},
        {"DIVS quotient +32768 overflows", divs_d1_d0, 0x8000, 1, 0x8000, X | N | V},
        {"DIVS 0x80000000 by -1 overflows", divs_d1_d0, 0x80000000, 0xFFFF, 0x80000000, X | N | V},
        {"DIVS by 0 leaves D0", divs_d1_d0, 0x80000000, 0, 0x80000000, X | V},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        k.set_dreg(1, r.d1);
        k.set_condition_codes(X | C);
        const bool divide = (r.opcode & 0xF000) == 0x8000;
        EXPECT_EQ(run_instruction(k, {r.opcode}), divide ? 14 : 7) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr_after) << r.what;
        EXPECT_EQ(k.fault().kind, fault_kind::none) << r.what;
        EXPECT_TRUE(k.running()) << r.what;  // a zero divisor does not end the run
    }
}

TEST(MultiplyDivide, LongFormReadsItsExtensionWordBeforeTheImmediate) {
    kestrel k(1);
    k.set_dreg(0, 12345);
    // MULS.L #1103515245,D0: opcode, extension word, then the immediate long.
    EXPECT_EQ(run_instruction(k, {0x4C3C, ext(0, 0) | signed_form, 0x41C6, 0x4E6D}), 8);
    EXPECT_EQ(k.dreg_value(0), static_cast<std::uint32_t>(std::int64_t{12345} * 1103515245));
    EXPECT_EQ(k.program_counter(), code_at + 8);
    EXPECT_EQ(k.condition_codes() & V, V);  // the product needs more than 32 bits
}

TEST(MultiplyDivide, DivslWithADisplacementOnTheStack) {
    kestrel k(1);
    k.set_dreg(1, -100u);
    k.set_areg(7, stack_top);
    k.write_long(stack_top + 4, 7);  // 8(A7) once start_call has pushed its return address
    // DIVSL.L 8(A7),D0:D1: remainder to D0, quotient to D1.
    EXPECT_EQ(run_instruction(k, {0x4C6F, ext(1, 0) | signed_form, 0x0008}), 12);
    EXPECT_EQ(k.dreg_value(1), -14u);
    EXPECT_EQ(k.dreg_value(0), -2u);
    EXPECT_EQ(k.program_counter(), code_at + 6);
}

TEST(MultiplyDivide, LongDivisionEdges) {
    struct row {
        const char* what;
        std::uint16_t extension;
        std::uint32_t d0, d1, d2;  // remainder (or high dividend), quotient (or dividend), divisor
        std::uint32_t d0_after, d1_after;
        std::uint8_t ccr_after;    // from X and C set before
    };
    const row rows[] = {
        {"DIVS.L 100 / -7", ext(1, 0) | signed_form, 0, 100, -7u, 2, -14u, X | N},
        {"DIVS.L -100 / -7", ext(1, 0) | signed_form, 0, -100u, -7u, -2u, 14, X},
        {"DIVS.L 0x80000000 / -1 overflows", ext(1, 0) | signed_form, 5, 0x80000000, 0xFFFFFFFF, 5, 0x80000000,
         X | V},
        {"DIVS.L 64-bit -2^31 / -1 overflows", ext(1, 0) | signed_form | wide_form, 0xFFFFFFFF, 0x80000000,
         0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, X | V},
        {"DIVS.L 64-bit 2^31 / -1 fits", ext(1, 0) | signed_form | wide_form, 0, 0x80000000, 0xFFFFFFFF, 0,
         0x80000000, X | N},
        {"DIVU.L by 0", ext(1, 0), 5, 6, 0, 5, 6, X | V},
        {"DIVS.L by 0", ext(1, 0) | signed_form | wide_form, 5, 6, 0, 5, 6, X | V},
        {"DIVU.L with Dr = Dq keeps the quotient", ext(1, 1), 0, 100, 7, 0, 14, X},
        {"DIVU.L 64-bit quotient too wide", ext(1, 0) | wide_form, 7, 0, 7, 7, 0, X | V},
        {"DIVU.L 0 / 3", ext(1, 0), 9, 0, 3, 0, 0, X | Z},
    };
    for (const row& r : rows) {
        kestrel k(1);
        k.set_dreg(0, r.d0);
        k.set_dreg(1, r.d1);
        k.set_dreg(2, r.d2);
        k.set_condition_codes(X | C);
        EXPECT_EQ(run_instruction(k, {div_long_d2, r.extension}), 4) << r.what;
        EXPECT_EQ(k.dreg_value(0), r.d0_after) << r.what;
        EXPECT_EQ(k.dreg_value(1), r.d1_after) << r.what;
        EXPECT_EQ(k.condition_codes(), r.ccr_after) << r.what;
        EXPECT_TRUE(k.running()) << r.what;
    }
}

TEST(MultiplyDivide, LongMultiplyFlags) {
    kestrel k(1);
    k.set_dreg(1, 0x10000);
    k.set_dreg(2, 0x10000);
    run_instruction(k, {mul_long_d2, ext(1, 0)});  // MULU.L D2,D1: 2^32 does not fit
    EXPECT_EQ(k.dreg_value(1), 0u);
    EXPECT_EQ(k.condition_codes() & (N | Z | V | C), V);  // Z looks at the whole product
    k.set_dreg(1, 0xFFFFFFFF);
    k.set_dreg(2, 0xFFFFFFFF);
    run_instruction(k, {mul_long_d2, ext(1, 1) | signed_form | wide_form});  // MULS.L D2,D1:D1: -1 x -1
    EXPECT_EQ(k.dreg_value(1), 0u);  // the high long is stored last
    EXPECT_EQ(k.condition_codes() & (N | Z | V | C), 0);
}

// A long read as a signed number.
constexpr std::int64_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The 64-bit form's extension word for D0:D1 (Dh or Dr = D0, Dl or Dq = D1).
constexpr std::uint16_t wide_d0_d1(bool is_signed) {
    return static_cast<std::uint16_t>(ext(1, 0) | wide_form | (is_signed ? signed_form : 0));
}

// Random operands: each long form's registers against the host's 64-bit arithmetic.
TEST(MultiplyDivide, RandomOperandsMatchHostArithmetic) {
    std::mt19937 random(1968);
    kestrel k(1);
    for (int i = 0; i < 4000; ++i) {
        const bool is_signed = i % 2;
        const std::uint32_t a = random(), b = random();
        const std::uint64_t product = is_signed ? static_cast<std::uint64_t>(as_signed(a) * as_signed(b))
                                                : std::uint64_t{a} * b;
        k.set_dreg(1, a);
        k.set_dreg(2, b);
        run_instruction(k, {mul_long_d2, wide_d0_d1(is_signed)});
        ASSERT_EQ(std::uint64_t{k.dreg_value(0)} << 32 | k.dreg_value(1), product) << a << " x " << b;
        ASSERT_EQ(k.condition_codes() & (N | Z), (product >> 63 ? N : 0) | (product == 0 ? Z : 0));
        // The 32-bit form keeps the low long and reports whether the product fitted it.
        k.set_dreg(1, a);
        run_instruction(k, {mul_long_d2, static_cast<std::uint16_t>(wide_d0_d1(is_signed) & ~wide_form)});
        const std::uint32_t low = static_cast<std::uint32_t>(product);
        ASSERT_EQ(k.dreg_value(1), low);
        const bool fits = is_signed ? as_signed(low) == static_cast<std::int64_t>(product) : product >> 32 == 0;
        ASSERT_EQ(k.condition_codes() & V, fits ? 0 : V) << a << " x " << b;
    }
    int fitted = 0, overflowed = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool is_signed = i % 2;
        // Half the divisors are small and half the high longs are below the divisor, so both outcomes come up.
        std::uint32_t divisor = i % 4 < 2 ? random() : random() % 1000;
        if (divisor == 0) divisor = 1;
        const std::uint32_t high = i % 8 < 4 ? random() : (is_signed ? random() % 64 - 32 : random() % divisor);
        const std::uint32_t low = random();
        k.set_dreg(0, high);
        k.set_dreg(1, low);
        k.set_dreg(2, divisor);
        k.set_condition_codes(C);
        run_instruction(k, {div_long_d2, wide_d0_d1(is_signed)});
        const std::uint64_t dividend = std::uint64_t{high} << 32 | low;
        std::uint64_t quotient = 0, remainder = 0;
        bool fits = false;
        if (is_signed) {
            const std::int64_t n = static_cast<std::int64_t>(dividend), d = as_signed(divisor);
            if (!(n == std::numeric_limits<std::int64_t>::min() && d == -1)) {
                const std::int64_t q = n / d;
                fits = q >= std::numeric_limits<std::int32_t>::min() && q <= std::numeric_limits<std::int32_t>::max();
                quotient = static_cast<std::uint64_t>(q);
                remainder = static_cast<std::uint64_t>(n % d);
            }
        } else {
            quotient = dividend / divisor;
            remainder = dividend % divisor;
            fits = quotient <= 0xFFFFFFFF;
        }
        if (fits) {
            ++fitted;
            ASSERT_EQ(k.dreg_value(1), static_cast<std::uint32_t>(quotient)) << dividend << " / " << divisor;
            ASSERT_EQ(k.dreg_value(0), static_cast<std::uint32_t>(remainder)) << dividend << " / " << divisor;
            const std::uint32_t q = static_cast<std::uint32_t>(quotient);
            ASSERT_EQ(k.condition_codes(), (q >> 31 ? N : 0) | (q == 0 ? Z : 0));
        } else {
            ++overflowed;
            ASSERT_EQ(k.dreg_value(0), high);
            ASSERT_EQ(k.dreg_value(1), low);
            ASSERT_EQ(k.condition_codes() & (V | C), V);
        }
    }
    EXPECT_GT(fitted, 1000);
    EXPECT_GT(overflowed, 1000);
}

} // namespace
