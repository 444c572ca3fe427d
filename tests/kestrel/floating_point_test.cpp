// floating_point_test.cpp -- line F: source formats, operations, moves out, register lists, lengths and cycles.
#include "guest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using words = std::vector<std::uint16_t>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The four big-endian words of a double.
words double_words(double v) {
    // std::bit_cast keeps the IEEE bit pattern, and the words come out most significant first, the
    // order guest memory holds them in: 1.5 (0x3FF8000000000000) becomes {0x3FF8, 0, 0, 0}.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return {static_cast<std::uint16_t>(bits >> 48), static_cast<std::uint16_t>(bits >> 32),
            static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits)};
}

// The first vector is taken by value, so the caller's copy stays as it was. The tests use this to
// append an RTS to a row's code, or a filler tail after a double.
words concat(words a, const words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Places code at code_at and starts it, the stack at stack_top, one instruction per run_slice.
void load(kestrel& k, const words& code) {
    // The stack is reset before start_call, so the return address the call pushes sits just below
    // stack_top. set_slice_cycles(0) comes last and makes each run_slice run exactly one
    // instruction, which step depends on.
    put_code(k, code_at, code);
    k.set_areg(7, stack_top);
    k.start_call(code_at);
    k.set_slice_cycles(0);
}

// Runs one instruction that must not fault; returns the bytes it consumed.
std::uint32_t step(kestrel& k) {
    EXPECT_EQ(k.run_slice(), 1);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
    // The length is measured from code_at, not from the previous PC, so successive steps give
    // running offsets, such as 4, 10, 14 and 18 in SourceAddressingModes.
    return k.program_counter() - code_at;
}

std::uint64_t double_at(kestrel& k, std::uint32_t address) {
    // The high long is read first, which rebuilds the same 64-bit pattern that bits_of gives. A
    // stored double can then be compared bit for bit, so -0.0 and 0.0 stay distinct.
    return std::uint64_t{k.read_long(address)} << 32 | k.read_long(address + 4);
}

// Rows compare bits rather than doubles wherever == would treat +0 and -0 as equal, as in the
// negation rows and the round trip that includes -0.0.
std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

// Each row's length is the opcode, the command word and the immediate's bytes, e.g. .w gives 2 + 2
// + 2 = 6. .b still takes a whole word and uses only its low byte, so 0x12FD gives -3. .x takes 12
// bytes but reads only the first 8 as a double.
TEST(FloatingPoint, ImmediateSourcesOfEveryFormat) {
    struct row {
        const char* what;
        words code;
        unsigned fp;
        double expected;  // 7.0 for the sources that leave the register as it was
        std::uint32_t length;
    };
    const row rows[] = {
        {"fmove.l #16777217,%fp0", {0xF23C, 0x4000, 0x0100, 0x0001}, 0, 16777217.0, 8},
        {"fmove.s #1.0,%fp1", {0xF23C, 0x4480, 0x3F80, 0x0000}, 1, 1.0, 8},
        {"fmove.x #,%fp2: a double in the first 8 bytes", {0xF23C, 0x4900, 0x3FF8, 0, 0, 0, 0xABCD, 0xEF01}, 2, 1.5, 16},
        {"fmove.p #,%fp3: not converted", {0xF23C, 0x4D80, 0x1234, 0, 0, 0, 0, 0}, 3, 7.0, 16},
        {"fmove.w #-5,%fp4", {0xF23C, 0x5200, 0xFFFB}, 4, -5.0, 6},
        {"fmove.d #1.5,%fp5", {0xF23C, 0x5680, 0x3FF8, 0, 0, 0}, 5, 1.5, 12},
        {"fmove.b #-3,%fp6: the word's low byte", {0xF23C, 0x5B00, 0x12FD}, 6, -3.0, 6},
        {"specifier 7 immediate: nothing read", {0xF23C, 0x5C00}, 0, 7.0, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        // The register is preset to 7.0 before loading, so formats that are not converted show up
        // as an unchanged register.
        k.set_fpreg(r.fp, 7.0);
        load(k, r.code);
        EXPECT_EQ(step(k), r.length);
        EXPECT_EQ(k.fpreg_value(r.fp), r.expected);
    }
}

// Without extension words every row is 4 bytes. .l, .w and .b sign-extend their part of D1:
// 0x1234FFFE as a word is -2. .s, .d and .x all read D1 as the bits of a single, so 0x40400000
// gives 3.0 and 0xBF000000 gives -0.5.
TEST(FloatingPoint, DataRegisterSources) {
    struct row {
        const char* what;
        std::uint16_t command;  // with F201: D1 into FP0
        std::uint32_t d1;
        double expected;
    };
    const row rows[] = {
        {"fmove.l %d1: signed long", 0x4000, 0xFFFFFFFE, -2.0},
        {"fmove.w %d1: signed low word", 0x5000, 0x1234FFFE, -2.0},
        {"fmove.b %d1: signed low byte", 0x5800, 0x123456FE, -2.0},
        {"fmove.s %d1: bits of a single", 0x4400, 0x3F800000, 1.0},
        {"fmove.d %d1: bits of a single", 0x5400, 0x40400000, 3.0},
        {"fmove.x %d1: bits of a single", 0x4800, 0xBF000000, -0.5},
        {"fmove.p %d1: not converted", 0x4C00, 0x40400000, 7.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        k.set_fpreg(0, 7.0);
        k.set_dreg(1, r.d1);
        load(k, {0xF201, r.command});
        EXPECT_EQ(step(k), 4u);
        EXPECT_EQ(k.fpreg_value(0), r.expected);
    }
}

// (A0)+ advances by each format's size: 4 for L and S, 12 for X and P, 2 for W, 8 for D, 1 for B,
// and 0 for specifier 7. The X row puts a double plus four filler bytes in memory; the filler is
// stepped over but ignored. The B row reads only the first byte, 0x80, giving -128.
TEST(FloatingPoint, MemorySourcesStepByTheirFormatLength) {
    struct row {
        const char* what;
        std::uint16_t command;  // with F218: (A0)+ into FP0
        words memory;
        double expected;
        std::uint32_t step;
    };
    const row rows[] = {
        {"L", 0x4000, {0xFFFF, 0xFFFF}, -1.0, 4},
        {"S", 0x4400, {0xC000, 0x0000}, -2.0, 4},
        {"X", 0x4800, concat(double_words(2.5), {0x1111, 0x1111}), 2.5, 12},
        {"P", 0x4C00, {0x1234, 0, 0, 0, 0, 0}, 7.0, 12},
        {"W", 0x5000, {0x8000}, -32768.0, 2},
        {"D", 0x5400, double_words(-0.25), -0.25, 8},
        {"B", 0x5800, {0x80FF}, -128.0, 1},
        {"specifier 7", 0x5C00, {0x3FF0}, 7.0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        k.set_fpreg(0, 7.0);
        k.set_areg(0, data_at);
        put_code(k, data_at, r.memory);
        load(k, {0xF218, r.command});
        EXPECT_EQ(step(k), 4u);
        EXPECT_EQ(k.fpreg_value(0), r.expected);
        EXPECT_EQ(k.areg_value(0), data_at + r.step);
    }
}

// A0 starts 8 bytes in, so -(A0) drops it to data_at and reads 1.25. Then 8(A1) reads -8.0, and
// fadd (A1) adds 1.25 to give -6.75. The 8(A1) instruction is 6 bytes long, so the offsets run 4,
// 10, 14, 18.
TEST(FloatingPoint, SourceAddressingModes) {
    kestrel k(1);
    put_code(k, data_at, concat(double_words(1.25), double_words(-8.0)));
    k.set_areg(0, data_at + 8);
    k.set_areg(1, data_at);
    // fmove.d -(%a0),%fp0 ; fmove.d 8(%a1),%fp1 ; fadd.d (%a1),%fp1 ; fcmp.d (%a1)+,%fp1 (no such
    // operation here: the register keeps its value, but the operand is still decoded and stepped)
    load(k, {0xF220, 0x5400, 0xF229, 0x5480, 0x0008, 0xF211, 0x54A2, 0xF219, 0x54B8});
    EXPECT_EQ(step(k), 4u);
    EXPECT_EQ(k.fpreg_value(0), 1.25);
    EXPECT_EQ(k.areg_value(0), data_at);
    EXPECT_EQ(step(k), 10u);
    EXPECT_EQ(k.fpreg_value(1), -8.0);
    EXPECT_EQ(step(k), 14u);
    EXPECT_EQ(k.fpreg_value(1), -6.75);
    EXPECT_EQ(step(k), 18u);
    EXPECT_EQ(k.fpreg_value(1), -6.75);
    EXPECT_EQ(k.areg_value(1), data_at + 8);
}

// OR-ing the opmode into 0x0500 selects FP1 as source and FP2 as destination. Opmodes this code
// does not carry out leave FP2 at 9. FINT rounds down here (-2.5 gives -3.0), while FINTRZ
// truncates (-2.5 gives -2.0). The arithmetic rows use 9 and 2.25: 9 / 2.25 = 4 and 9 - 2.25 =
// 6.75.
TEST(FloatingPoint, EveryOpmodeBetweenRegisters) {
    struct row {
        std::uint16_t opmode;  // FP1 (source) to FP2 (destination)
        double d, s, expected;
    };
    const row rows[] = {
        {0x00, 9, 2.25, 2.25},        {0x40, 9, 2.25, 2.25},        {0x44, 9, 2.25, 2.25},  // moves
        {0x01, 9, 2.5, 2.0},          {0x01, 9, -2.5, -3.0},        {0x01, 9, 2.0, 2.0},    // FINT: floor
        {0x03, 9, 2.5, 2.0},          {0x03, 9, -2.5, -2.0},                                // FINTRZ
        {0x04, 9, 2.25, 1.5},         {0x41, 9, 2.25, 1.5},         {0x45, 9, 2.25, 1.5},   // square roots
        {0x0E, 9, 0.5, std::sin(0.5)},                                                      // FSIN
        {0x18, 9, -2.25, 2.25},       {0x58, 9, -2.25, 2.25},       {0x5C, 9, -2.25, 2.25}, // absolute values
        {0x1A, 9, 2.25, -2.25},       {0x5A, 9, -2.25, 2.25},       {0x5E, 9, 2.25, -2.25}, // negations
        {0x20, 9, 2.25, 4.0},         {0x60, 9, 2.25, 4.0},         {0x64, 9, 2.25, 4.0},   // d / s
        {0x22, 9, 2.25, 11.25},       {0x62, 9, 2.25, 11.25},       {0x66, 9, 2.25, 11.25}, // d + s
        {0x23, 9, 2.25, 20.25},       {0x63, 9, 2.25, 20.25},       {0x67, 9, 2.25, 20.25}, // d * s
        {0x28, 9, 2.25, 6.75},        {0x68, 9, 2.25, 6.75},        {0x6C, 9, 2.25, 6.75},  // d - s
        {0x02, 9, 2.25, 9},           {0x30, 9, 2.25, 9},           {0x38, 9, 2.25, 9},     // FSINH FSINCOS FCMP
        {0x3A, 9, 2.25, 9},           {0x7F, 9, 2.25, 9},                                   // FTST, unassigned
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "opmode 0x" << std::hex << r.opmode << " s " << r.s);
        kestrel k(1);
        k.set_fpreg(1, r.s);
        k.set_fpreg(2, r.d);
        // All five condition bits are set first, so clearing any of them would show.
        k.set_condition_codes(0x1F);
        load(k, {0xF200, static_cast<std::uint16_t>(0x0500 | r.opmode)});
        EXPECT_EQ(step(k), 4u);
        EXPECT_EQ(k.fpreg_value(2), r.expected);
        EXPECT_EQ(k.fpreg_value(1), r.s);
        EXPECT_EQ(k.condition_codes(), 0x1F);  // no instruction here touches the integer flags
    }
}

// Division by a zero of either sign takes the dividend's sign, so -1 / -0 gives -inf, not +inf. 0
// / 0 and NaN / 0 give NaN, inf / 0 stays inf, and 1 / inf gives 0.
TEST(FloatingPoint, DivisionByEitherZeroFollowsTheDividendSign) {
    struct row {
        double d, s, expected;
    };
    const row rows[] = {
        {1.0, 0.0, inf}, {-1.0, 0.0, -inf}, {1.0, -0.0, inf}, {-1.0, -0.0, -inf},
        {0.0, 0.0, nan}, {-0.0, -0.0, nan}, {nan, 0.0, nan},  {inf, 0.0, inf},
        {1.0, inf, 0.0}, {-3.0, 2.0, -1.5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.d << " / " << r.s);
        kestrel k(1);
        k.set_fpreg(1, r.s);
        k.set_fpreg(2, r.d);
        load(k, {0xF200, 0x0520});  // fdiv.x %fp1,%fp2
        step(k);
        // NaN never compares equal, so NaN rows are checked with std::isnan instead of EXPECT_EQ.
        if (std::isnan(r.expected))
            EXPECT_TRUE(std::isnan(k.fpreg_value(2)));
        else
            EXPECT_EQ(k.fpreg_value(2), r.expected);
    }
}

// With a = 1 + 2^-30, a * a = 1 + 2^-29 + 2^-60. Rounding to double drops the 2^-60 term, which is
// the expected result. Rounding to single would give 1.0, so the fs variants here keep double
// precision.
TEST(FloatingPoint, RoundingVariantsKeepDoublePrecisionAndNegationFlipsTheSign) {
    const double a = 1 + std::ldexp(1.0, -30);
    struct row {
        std::uint16_t command;  // FP1 to FP2
        double d, s, expected;
    };
    const row rows[] = {
        {0x0563, a, a, 1 + std::ldexp(1.0, -29)},           // fsmul: not rounded to single (1.0)
        {0x0562, 1.0, std::ldexp(1.0, -40), 1 + std::ldexp(1.0, -40)},  // fsadd
        {0x0560, 1.0, 3.0, 1.0 / 3.0},                      // fsdiv
        {0x0541, 0.0, 2.0, std::sqrt(2.0)},                 // fssqrt
        {0x051A, 1.0, 0.0, -0.0},                           // fneg of +0
        {0x051A, 1.0, -0.0, 0.0},                           // fneg of -0
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.command);
        kestrel k(1);
        k.set_fpreg(1, r.s);
        k.set_fpreg(2, r.d);
        load(k, {0xF200, r.command});
        step(k);
        // A bit comparison is needed because fneg must turn +0 into -0, which == could not tell
        // apart.
        EXPECT_EQ(bits_of(k.fpreg_value(2)), bits_of(r.expected));
    }
}

// .l truncates toward zero (-2.9 gives 0xFFFFFFFE) and clamps to 0x7FFFFFFF or 0x80000000. NaN
// gives 0x80000000 as a long but 0 as a word or byte. .w and .b replace only D0's low word or
// byte, so the rest of 0x12345678 survives. .d and .x keep only the double's low 32 bits.
TEST(FloatingPoint, MovesOutToADataRegisterTruncateAndSaturate) {
    struct row {
        const char* what;
        std::uint16_t command;  // with F200: FP0 out to D0
        double value;
        std::uint32_t d0_after;  // D0 is 0x12345678 before
    };
    // The float maximum has an ulp of 2^104, so half an ulp is 2^103. Adding 2^102 rounds back
    // down to the maximum. Adding 2^103 is an exact tie, and ties to even round the all-ones
    // mantissa up to infinity.
    const float single_max = std::numeric_limits<float>::max();
    const row rows[] = {
        {"L -2.9 truncates", 0x6000, -2.9, 0xFFFFFFFE},
        {"L 3e9 saturates", 0x6000, 3.0e9, 0x7FFFFFFF},
        {"L 2^31 saturates", 0x6000, 2147483648.0, 0x7FFFFFFF},
        {"L 2^31 - 0.5 fits", 0x6000, 2147483647.5, 0x7FFFFFFF},
        {"L -2^31 fits", 0x6000, -2147483648.0, 0x80000000},
        {"L -3e9 saturates", 0x6000, -3.0e9, 0x80000000},
        {"L NaN", 0x6000, nan, 0x80000000},
        {"L -inf", 0x6000, -inf, 0x80000000},
        {"W -1.5 into the low word", 0x7000, -1.5, 0x1234FFFF},
        {"W 40000 saturates", 0x7000, 40000.0, 0x12347FFF},
        {"W -40000 saturates", 0x7000, -40000.0, 0x12348000},
        {"W -32768.5 saturates", 0x7000, -32768.5, 0x12348000},
        {"W NaN stores 0", 0x7000, nan, 0x12340000},
        {"B 200 saturates", 0x7800, 200.0, 0x1234567F},
        {"B -129 saturates", 0x7800, -129.0, 0x12345680},
        {"B -1.5 into the low byte", 0x7800, -1.5, 0x123456FF},
        {"B NaN stores 0", 0x7800, nan, 0x12345600},
        {"S 1.0", 0x6400, 1.0, 0x3F800000},
        {"S rounds to nearest", 0x6400, 1 + std::ldexp(1.0, -30), 0x3F800000},
        {"S largest single", 0x6400, single_max, 0x7F7FFFFF},
        {"S just under the overflow threshold", 0x6400, single_max + std::ldexp(1.0, 102), 0x7F7FFFFF},
        {"S overflows to infinity", 0x6400, single_max + std::ldexp(1.0, 103), 0x7F800000},
        {"S -1e300 is minus infinity", 0x6400, -1e300, 0xFF800000},
        {"D: low half of the double", 0x7400, std::bit_cast<double>(0x3FF00000DEADBEEFull), 0xDEADBEEF},
        {"X: low half of the double", 0x6800, std::bit_cast<double>(0x3FF0000012345679ull), 0x12345679},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        k.set_fpreg(0, r.value);
        k.set_dreg(0, 0x12345678);
        load(k, {0xF200, r.command});
        EXPECT_EQ(step(k), 4u);
        EXPECT_EQ(k.dreg_value(0), r.d0_after);
    }
}

// The 0xAAAA filler shows exactly which bytes are written. B 200 writes only 0x7F into the first
// byte, and X writes its double into the first 8 of its 12 bytes. P and specifier 7 write nothing,
// and the control mode (A0) leaves A0 where it was.
TEST(FloatingPoint, MovesOutToMemoryInEveryFormat) {
    struct row {
        const char* what;
        std::uint16_t command;  // with F210: FP0 out to (A0)
        double value;
        words expected;  // the 16 bytes from A0 on, which start as 0xAAAA words
    };
    constexpr std::uint16_t a = 0xAAAA;
    const row rows[] = {
        {"W -1.5", 0x7000, -1.5, {0xFFFF, a, a, a, a, a, a, a}},
        {"W 40000", 0x7000, 40000.0, {0x7FFF, a, a, a, a, a, a, a}},
        {"W -40000", 0x7000, -40000.0, {0x8000, a, a, a, a, a, a, a}},
        {"W NaN", 0x7000, nan, {0x0000, a, a, a, a, a, a, a}},
        {"L 3e9", 0x6000, 3.0e9, {0x7FFF, 0xFFFF, a, a, a, a, a, a}},
        {"L NaN", 0x6000, nan, {0x8000, 0x0000, a, a, a, a, a, a}},
        {"B 200", 0x7800, 200.0, {0x7FAA, a, a, a, a, a, a, a}},
        {"B NaN", 0x7800, nan, {0x00AA, a, a, a, a, a, a, a}},
        {"S 1.0", 0x6400, 1.0, {0x3F80, 0x0000, a, a, a, a, a, a}},
        {"D 1.5", 0x7400, 1.5, {0x3FF8, 0, 0, 0, a, a, a, a}},
        {"X 1.5: the last 4 of 12 bytes untouched", 0x6800, 1.5, {0x3FF8, 0, 0, 0, a, a, a, a}},
        {"P: nothing stored", 0x6C00, 1.5, {a, a, a, a, a, a, a, a}},
        {"specifier 7: nothing stored", 0x7C00, 1.5, {a, a, a, a, a, a, a, a}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        put_code(k, data_at, words(8, a));
        k.set_areg(0, data_at);
        k.set_fpreg(0, r.value);
        load(k, {0xF210, r.command});
        EXPECT_EQ(step(k), 4u);
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(word_at(k, data_at + 2 * i), r.expected[i]) << "word " << i;
        EXPECT_EQ(k.areg_value(0), data_at);
    }
}

// The four stores step A0 or A7 by their format size: .d (A0)+ adds 8, .x -(SP) subtracts 12, and
// .b (SP)+ adds 1, leaving sp - 11. -2.5 truncates to -2, which is 0xFE as a byte and 0xFFFFFFFE
// as the long stored at data_at + 8.
TEST(FloatingPoint, MovesOutStepTheirAddressRegisterByTheFormat) {
    kestrel k(1);
    k.set_areg(0, data_at);
    k.set_fpreg(0, -2.5);
    // fmove.d %fp0,(%a0)+ ; fmove.x %fp0,-(%sp) ; fmove.b %fp0,(%sp)+ ; fmove.l %fp0,(%a0)
    load(k, {0xF218, 0x7400, 0xF227, 0x6800, 0xF21F, 0x7800, 0xF210, 0x6000});
    const std::uint32_t sp = k.areg_value(7);
    step(k);
    EXPECT_EQ(k.areg_value(0), data_at + 8);
    EXPECT_EQ(double_at(k, data_at), bits_of(-2.5));
    step(k);
    EXPECT_EQ(k.areg_value(7), sp - 12);
    EXPECT_EQ(double_at(k, sp - 12), bits_of(-2.5));
    step(k);
    EXPECT_EQ(k.areg_value(7), sp - 11);
    EXPECT_EQ(word_at(k, sp - 12) >> 8, 0xFEu);
    step(k);
    EXPECT_EQ(k.read_long(data_at + 8), 0xFFFFFFFEu);
}

// Both instructions name FP2, but the predecrement mask uses bit 2 (0x04) and the postincrement
// mask bit 5 (0x20), i.e. bit 7 - n. Each register takes a 12-byte slot.
TEST(FloatingPoint, RegisterListMasksFollowTheMode) {
    kestrel k(1);
    for (unsigned n = 0; n < 8; ++n) k.set_fpreg(n, n + 0.5);
    // fmovem.x %fp2,-(%sp) ; fmovem.x (%sp)+,%fp2
    load(k, {0xF227, 0xE004, 0xF21F, 0xD020});
    const std::uint32_t sp = k.areg_value(7);
    EXPECT_EQ(step(k), 4u);
    EXPECT_EQ(k.areg_value(7), sp - 12);
    EXPECT_EQ(double_at(k, sp - 12), bits_of(2.5));
    // FP2 is cleared between the two steps so that the reload is visible. The step returns 8
    // because offsets are counted from code_at.
    k.set_fpreg(2, 0.0);
    EXPECT_EQ(step(k), 8u);
    EXPECT_EQ(k.fpreg_value(2), 2.5);
    EXPECT_EQ(k.areg_value(7), sp);
    for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(k.fpreg_value(n), n + 0.5);
}

// Eight 12-byte slots move A7 by 96. FP7 lands at the lowest address and FP0 at sp - 12. The
// values include -0.0, inf and extreme exponents, and all are compared as bits.
TEST(FloatingPoint, RegisterListRoundTripOfAllEight) {
    kestrel k(1);
    const double values[8] = {1.0, -2.0, 0.1, -0.0, inf, 1e300, -1e-300, 3.0};
    for (unsigned n = 0; n < 8; ++n) k.set_fpreg(n, values[n]);
    // fmovem.x %fp0-%fp7,-(%sp) ; fmovem.x (%sp)+,%fp0-%fp7
    load(k, {0xF227, 0xE0FF, 0xF21F, 0xD0FF});
    const std::uint32_t sp = k.areg_value(7);
    step(k);
    EXPECT_EQ(k.areg_value(7), sp - 96);
    EXPECT_EQ(double_at(k, sp - 96), bits_of(values[7]));  // FP7 in the lowest slot, FP0 in the highest
    EXPECT_EQ(double_at(k, sp - 12), bits_of(values[0]));
    for (unsigned n = 0; n < 8; ++n) k.set_fpreg(n, 42.0);
    step(k);
    EXPECT_EQ(k.areg_value(7), sp);
    for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(bits_of(k.fpreg_value(n)), bits_of(values[n])) << "FP" << n;
}

// In control mode, FP7's value goes to the lower slot and FP0's 12 bytes above it. Each slot
// leaves its last 4 bytes at 0xAAAAAAAA, and A0 is unchanged after both the store and the load.
TEST(FloatingPoint, RegisterListInControlModeLeavesTheAddressRegister) {
    kestrel k(1);
    put_code(k, data_at, words(12, 0xAAAA));
    k.set_areg(0, data_at);
    k.set_fpreg(0, 0.5);
    k.set_fpreg(7, -7.0);
    // fmovem.x %fp0/%fp7,(%a0) ; fmovem.x (%a0),%fp0/%fp7
    load(k, {0xF210, 0xF081, 0xF210, 0xD081});
    step(k);
    EXPECT_EQ(double_at(k, data_at), bits_of(-7.0));
    EXPECT_EQ(k.read_long(data_at + 8), 0xAAAAAAAAu);  // the slot's last 4 bytes are left alone
    EXPECT_EQ(double_at(k, data_at + 12), bits_of(0.5));
    EXPECT_EQ(k.read_long(data_at + 20), 0xAAAAAAAAu);
    EXPECT_EQ(k.areg_value(0), data_at);
    k.set_fpreg(0, 0.0);
    k.set_fpreg(7, 0.0);
    step(k);
    EXPECT_EQ(k.fpreg_value(0), 0.5);
    EXPECT_EQ(k.fpreg_value(7), -7.0);
    EXPECT_EQ(k.areg_value(0), data_at);
}

// Every data, address and FP register gets a distinct value, and 64 words of 0x5555 cover the A0
// targets. Each row must consume exactly its own words and change no register, memory word or
// flag. The following RTS slice must then run without a fault, which shows the PC ended where the
// length says.
TEST(FloatingPoint, ConditionalsAndControlLoadsConsumeTheirWordsAndChangeNothing) {
    struct row {
        const char* what;
        words code;
        std::uint32_t length;
    };
    const row rows[] = {
        {"fbeq.w", {0xF281, 0x0002}, 4},
        {"fbeq.l", {0xF2C1, 0xFFFF, 0xFFFC}, 6},
        {"fnop", {0xF280, 0x0000}, 4},
        {"fseq %d0", {0xF240, 0x0001}, 4},
        {"fseq -(%a0)", {0xF260, 0x0001}, 4},
        {"fseq (%a0)+", {0xF258, 0x0001}, 4},
        {"fseq 16(%a0)", {0xF268, 0x0001, 0x0010}, 6},
        {"fseq 4(%a0,%d0.l)", {0xF270, 0x0001, 0x0804}, 6},
        {"fseq ([0x12345678,%a0,%d0.w],0x10)", {0xF270, 0x0001, 0x0132, 0x1234, 0x5678, 0x0010}, 12},
        {"fseq 0x1234.w", {0xF278, 0x0001, 0x1234}, 6},
        {"fseq 0x12345678", {0xF279, 0x0001, 0x1234, 0x5678}, 8},
        {"fdbeq %d0", {0xF248, 0x0001, 0xFFFC}, 6},
        {"ftrapeq", {0xF27C, 0x0001}, 4},
        {"ftrapeq.w #1", {0xF27A, 0x0001, 0x0001}, 6},
        {"ftrapeq.l #1", {0xF27B, 0x0001, 0x0000, 0x0001}, 8},
        {"fmove.l #0,%fpcr", {0xF23C, 0x9000, 0x0000, 0x0000}, 8},
        {"fmovem.l #,#,%fpsr/%fpcr: one long per register", {0xF23C, 0x9800, 0, 1, 0, 2}, 12},
        {"fmovem.l #,#,#,%fpcr/%fpsr/%fpiar", {0xF23C, 0x9C00, 0, 1, 0, 2, 0, 3}, 16},
        {"fmove.l 8(%a0),%fpcr", {0xF228, 0x9000, 0x0008}, 6},
        {"fmove.l %d0,%fpcr", {0xF200, 0x9000}, 4},
        {"fmovecr with an unassigned offset", {0xF200, 0x5C01}, 4},
        {"unassigned type 6", {0xF380, 0x0000}, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        for (unsigned n = 0; n < 8; ++n) {
            k.set_dreg(n, 0x100 * n);
            k.set_areg(n, data_at + 0x100 * n);
            k.set_fpreg(n, n);
        }
        put_code(k, data_at, words(64, 0x5555));
        k.set_condition_codes(0x1B);
        load(k, concat(r.code, {rts}));
        // A7 is read after load, so the comparison accounts for the return address that start_call
        // pushed.
        const std::uint32_t sp = k.areg_value(7);
        EXPECT_EQ(step(k), r.length);
        for (unsigned n = 0; n < 8; ++n) {
            EXPECT_EQ(k.dreg_value(n), 0x100 * n);
            EXPECT_EQ(k.areg_value(n), n == 7 ? sp : data_at + 0x100 * n);
            EXPECT_EQ(k.fpreg_value(n), n);
        }
        for (std::uint32_t i = 0; i < 64; ++i) ASSERT_EQ(word_at(k, data_at + 2 * i), 0x5555u);
        EXPECT_EQ(k.condition_codes(), 0x1B);
        EXPECT_EQ(k.run_slice(), 0);  // the next instruction is the RTS
        EXPECT_EQ(k.fault().kind, fault_kind::none);
    }
}

// The 8-byte load is followed by a 2-byte MOVEQ, giving offsets 8 then 10. The flags set
// beforehand survive, and D0 shows that the next instruction really ran.
TEST(FloatingPoint, LoadingTheControlRegisterLeavesFlagsAndTheNextInstruction) {
    kestrel k(1);
    k.set_condition_codes(0x15);
    load(k, {0xF23C, 0x9000, 0x0000, 0x0000, 0x7005, rts});  // fmove.l #0,%fpcr ; moveq #5,%d0
    EXPECT_EQ(step(k), 8u);
    EXPECT_EQ(k.condition_codes(), 0x15);
    EXPECT_EQ(step(k), 10u);
    EXPECT_EQ(k.dreg_value(0), 5u);
}

// Memory near data_at and below the stack is filled with ones, so stored zeros stand out. Each
// control register reads as 0 and takes 4 bytes: one long to (A0)+ leaves the next long at
// 0xFFFFFFFF, and three registers to -(SP) move A7 by 12. Loading them back restores A7, and the
// FPIAR move zeroes A1 from 0x1234.
TEST(FloatingPoint, ControlRegisterStoresWriteZeroAndStepByFourPerRegister) {
    kestrel k(1);
    put_code(k, data_at, words(4, 0xFFFF));
    put_code(k, stack_top - 32, words(16, 0xFFFF));
    k.set_areg(0, data_at);
    k.set_areg(1, 0x1234);
    k.set_dreg(0, 0xFFFFFFFF);
    // fmove.l %fpcr,%d0 ; fmove.l %fpsr,(%a0)+ ; fmovem.l %fpiar/%fpsr/%fpcr,-(%sp) ;
    // fmovem.l (%sp)+,%fpiar/%fpsr/%fpcr ; fmove.l %fpiar,%a1
    load(k, {0xF200, 0xB000, 0xF218, 0xA800, 0xF227, 0xBC00, 0xF21F, 0x9C00, 0xF209, 0xA400, rts});
    const std::uint32_t sp = k.areg_value(7);
    step(k);
    EXPECT_EQ(k.dreg_value(0), 0u);
    step(k);
    EXPECT_EQ(k.read_long(data_at), 0u);
    EXPECT_EQ(k.read_long(data_at + 4), 0xFFFFFFFFu);
    EXPECT_EQ(k.areg_value(0), data_at + 4);
    step(k);
    EXPECT_EQ(k.areg_value(7), sp - 12);
    for (std::uint32_t i = 0; i < 12; i += 4) EXPECT_EQ(k.read_long(sp - 12 + i), 0u);
    EXPECT_EQ(k.read_long(sp - 16), 0xFFFFFFFFu);
    step(k);
    EXPECT_EQ(k.areg_value(7), sp);
    step(k);
    EXPECT_EQ(k.areg_value(1), 0u);
    EXPECT_EQ(k.run_slice(), 0);
    EXPECT_EQ(k.fault().kind, fault_kind::none);
}

// 0x5D80 | offset selects FP3 as destination. Offsets 0x3C and 0x3F both give infinity here. The
// unassigned offsets 0x01, 0x2F, 0x40 and 0x7F leave FP3 at its preset 7.0.
TEST(FloatingPoint, ConstantRomLoads) {
    struct row {
        std::uint16_t offset;
        double expected;  // 7.0 where the register is left alone
    };
    const row rows[] = {
        {0x00, std::numbers::pi}, {0x0B, std::log10(2.0)}, {0x0C, std::numbers::e},
        {0x0D, std::numbers::log2e}, {0x0E, std::numbers::log10e}, {0x0F, 0.0},
        {0x30, std::numbers::ln2}, {0x31, std::numbers::ln10}, {0x32, 1.0},
        {0x33, 10.0}, {0x34, 100.0}, {0x35, 1e4}, {0x36, 1e8}, {0x37, 1e16},
        {0x38, 1e32}, {0x3B, 1e256}, {0x3C, inf}, {0x3F, inf},
        {0x01, 7.0}, {0x2F, 7.0}, {0x40, 7.0}, {0x7F, 7.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << r.offset);
        kestrel k(1);
        k.set_fpreg(3, 7.0);
        load(k, {0xF200, static_cast<std::uint16_t>(0x5D80 | r.offset)});  // fmovecr #offset,%fp3
        EXPECT_EQ(step(k), 4u);
        EXPECT_EQ(k.fpreg_value(3), r.expected);
    }
}

// With specifier 7 the displacement word is still consumed (offset 6) and the operand is decoded,
// yet (A0)+ does not move A0 and FP0 keeps 7.0.
TEST(FloatingPoint, SpecifierSevenOnOtherOperandsLeavesTheRegister) {
    kestrel k(1);
    k.set_fpreg(0, 7.0);
    k.set_areg(0, data_at);
    load(k, {0xF228, 0x5C0F, 0x0010, 0xF218, 0x5C0F});  // specifier 7 on 16(%a0), then on (%a0)+
    EXPECT_EQ(step(k), 6u);
    EXPECT_EQ(step(k), 10u);
    EXPECT_EQ(k.fpreg_value(0), 7.0);
    EXPECT_EQ(k.areg_value(0), data_at);
}

// A0 sits 4 bytes before one_mb, so the 8-byte double and the 96-byte list both run past the end
// of memory. The slice reports 0 with a memory_access fault, and every FP register keeps its
// preset: nothing is loaded partway before the fault.
TEST(FloatingPoint, RefusedReadsLeaveTheRegisters) {
    struct row {
        const char* what;
        words code;
    };
    const row rows[] = {
        {"fmove.d (%a0),%fp0 across the end of memory", {0xF210, 0x5400}},
        {"fmovem.x (%a0),%fp0-%fp7 across the end of memory", {0xF210, 0xD0FF}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        kestrel k(1);
        for (unsigned n = 0; n < 8; ++n) k.set_fpreg(n, n + 1.0);
        k.set_areg(0, one_mb - 4);
        load(k, r.code);
        EXPECT_EQ(k.run_slice(), 0);
        EXPECT_EQ(k.fault().kind, fault_kind::memory_access);
        for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(k.fpreg_value(n), n + 1.0);
    }
}

// Register-only forms cost 4. (A0)+ adds 4, 8(A0) adds 8 and -(SP) adds 6. Even fseq 16(%a0) costs
// only 4.
TEST(FloatingPoint, CyclesAreFourPlusTheOperandAddress) {
    const cost_row rows[] = {
        {"fadd.x %fp1,%fp2", {0xF200, 0x0522}, 4},
        {"fmove.d (%a0)+,%fp1", {0xF218, 0x5480}, 8},
        {"fmove.d 8(%a0),%fp1", {0xF228, 0x5480, 0x0008}, 12},
        {"fmove.l #16777217,%fp0", {0xF23C, 0x4000, 0x0100, 0x0001}, 8},
        {"fmove.x %fp0,-(%sp)", {0xF227, 0x6800}, 10},
        {"fmove.l %fp0,%d0", {0xF200, 0x6000}, 4},
        {"fmovem.x %fp0-%fp7,-(%sp)", {0xF227, 0xE0FF}, 10},
        {"fmovem.x %fp2,-(%sp)", {0xF227, 0xE004}, 10},
        {"fmove.l #0,%fpcr", {0xF23C, 0x9000, 0x0000, 0x0000}, 8},
        {"fbeq.w", {0xF281, 0x0002}, 4},
        {"fseq 16(%a0)", {0xF268, 0x0001, 0x0010}, 4},
        {"fmovecr #0,%fp1", {0xF200, 0x5C80}, 4},
    };
    expect_costs(rows);
}

// The mask 0x1C saves FP2 to FP4. DBF runs the loop ten times, from D1 = 9 down to -1, summing i *
// i for i = 1..10 into 385. sqrt(385) is about 19.6214, times 100 is 1962.14, and FINTRZ truncates
// that to 1962. The two pops put the double's high long in D2 and its low long in D3.
TEST(FloatingPoint, GuestRoutineSumsSquaresAndRestoresTheRegistersItSaved) {
    kestrel k(1);
    k.set_fpreg(2, -1.0);
    k.set_fpreg(3, -2.0);
    k.set_fpreg(4, -3.0);
    start_program(k, {
        0xF227, 0xE01C,                  // fmovem.x %fp2-%fp4,-(%sp)
        0x7209,                          // moveq #9,%d1
        0xF23C, 0x4100, 0x0000, 0x0000,  // fmove.l #0,%fp2
        0xF23C, 0x4200, 0x0000, 0x0001,  // fmove.l #1,%fp4
        0xF200, 0x1180,                  // loop: fmove.x %fp4,%fp3
        0xF200, 0x11A3,                  // fmul.x %fp4,%fp3
        0xF200, 0x0D22,                  // fadd.x %fp3,%fp2
        0xF23C, 0x5A22, 0x0001,          // fadd.b #1,%fp4
        0x51C9, 0xFFEC,                  // dbf %d1,loop
        0xF200, 0x0804,                  // fsqrt.x %fp2,%fp0
        0xF23C, 0x5023, 0x0064,          // fmul.w #100,%fp0
        0xF200, 0x0003,                  // fintrz.x %fp0,%fp0
        0xF200, 0x6000,                  // fmove.l %fp0,%d0
        0xF227, 0x7500,                  // fmove.d %fp2,-(%sp)
        0x241F, 0x261F,                  // move.l (%sp)+,%d2 ; move.l (%sp)+,%d3
        0xF21F, 0xD038,                  // fmovem.x (%sp)+,%fp2-%fp4
        rts,
    });
    run_to_end(k);
    ASSERT_EQ(k.fault().kind, fault_kind::none);
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.dreg_value(0), 1962u);  // trunc(100 sqrt(385))
    EXPECT_EQ(std::uint64_t{k.dreg_value(2)} << 32 | k.dreg_value(3), bits_of(385.0));
    EXPECT_EQ(k.fpreg_value(2), -1.0);
    EXPECT_EQ(k.fpreg_value(3), -2.0);
    EXPECT_EQ(k.fpreg_value(4), -3.0);
    EXPECT_EQ(k.areg_value(7), stack_top);
}

// Setting register 9 lands in FP1. FP0 is never written and still reads 0.0, the value a fresh
// kestrel starts with.
TEST(FloatingPoint, RegisterAccessorsTakeTheNumberModuloEight) {
    kestrel k(1);
    k.set_fpreg(9, -1.25);
    EXPECT_EQ(k.fpreg_value(1), -1.25);
    EXPECT_EQ(k.fpreg_value(9), -1.25);
    EXPECT_EQ(k.fpreg_value(0), 0.0);
}

} // namespace
