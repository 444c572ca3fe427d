// maths_routines_test.cpp -- the hand-written floating-point and 64-bit integer routines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "intro/maths_routines/fpu_maths.h"
#include "intro/maths_routines/int64_maths.h"

namespace {

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// Distance in units in the last place between two finite doubles of the same sign.
std::uint64_t ulps_apart(double a, double b)
{
    const auto ia = std::bit_cast<std::int64_t>(a);
    const auto ib = std::bit_cast<std::int64_t>(b);
    return ia > ib ? static_cast<std::uint64_t>(ia - ib) : static_cast<std::uint64_t>(ib - ia);
}

// A random 64-bit value of a random width (1 to 64 bits) and sign, so that both halves of the routines run.
std::int64_t random_operand(std::mt19937_64& random)
{
    const int width = static_cast<int>(random() % 64) + 1;
    const std::uint64_t bits = random() >> (64 - width);
    return static_cast<std::int64_t>(random() & 1 ? 0 - bits : bits);
}

} // namespace

TEST(FpuMaths, TableOfCases)
{
    struct row {
        double (*routine)(double, double);
        double x, y, expected;
    };
    const auto power = [](double x, double y) { return fpu_pow(x, y); };
    const auto remainder = [](double x, double y) { return fpu_fmod(x, y); };
    const auto root = [](double x, double) { return fpu_sqrt(x); };
    const auto hyperbolic = [](double x, double) { return fpu_sinh(x); };
    const row rows[] = {
        {power, 2, 10, 1024},
        {power, -2, 3, -8},
        {power, -2, 0.5, 0},                // no real power of a fraction of a negative number
        {power, -2, 4, 16},
        {power, -1, 4294967297.0, -1},      // an odd power beyond 32 bits keeps its sign
        {power, -1, 1e300, 1},              // every double this large is even
        {power, -2, 33, -8589934592.0},
        {power, 2, -3, 0.125},
        {power, 10, 3, 1000},
        {power, 0, 3, 0},                   // 0 to a positive power
        {power, 0, 0, 0},                   // the routine returns x itself for y <= 0
        {power, 0, -2, 0},
        {power, 2, 1e6, INFINITY},
        {power, 2, -1e6, 0},
        {power, -2, INFINITY, INFINITY},    // an infinite power counts as even
        {power, -2, -INFINITY, 0},          // +0, not -0
        {power, -0.5, INFINITY, 0},
        {power, -0.5, -INFINITY, INFINITY},
        {remainder, -7, 3, -1},
        {remainder, 7, -3, 1},
        {remainder, 7.5, 2, 1.5},
        {remainder, 1e300, 7, std::fmod(1e300, 7)},
        {root, 4, 0, 2},
        {root, 0, 0, 0},
        {root, 1e-300, 0, 1e-150},
        {hyperbolic, 0, 0, 0},
        {hyperbolic, 1e-20, 0, 1e-20},          // small arguments keep their digits
        {hyperbolic, 1000, 0, INFINITY},
    };
    for (const row& r : rows) {
        const double result = r.routine(r.x, r.y);
        EXPECT_EQ(result, r.expected) << "x " << r.x << ", y " << r.y;
        EXPECT_EQ(std::signbit(result), std::signbit(r.expected)) << "sign of x " << r.x << ", y " << r.y;
    }
    EXPECT_TRUE(std::isnan(fpu_sqrt(-1)));
    EXPECT_TRUE(std::isnan(fpu_fmod(1, 0)));
}

TEST(FpuMaths, PowIsExactForPowersOfTwoAndSmallIntegerPowers)
{
    for (int n = -1074; n <= 1023; ++n)
        ASSERT_EQ(fpu_pow(2, n), std::ldexp(1.0, n)) << "2^" << n;
    for (int base = 2; base <= 40; ++base) {
        double power = 1;  // exact while below 2^53
        for (int n = 0; power < 0x1p53; ++n, power *= base) {
            ASSERT_EQ(fpu_pow(base, n), power) << base << "^" << n;
            ASSERT_EQ(fpu_pow(-base, n), n % 2 ? -power : power) << "-" << base << "^" << n;
        }
    }
}

TEST(FpuMaths, PowAndSinhAreWithinTwoUlpsOfTheLibrary)
{
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> base(0, 1000);
    std::uniform_real_distribution<double> exponent(-100, 100);
    std::uniform_real_distribution<double> angle(-700, 700);
    std::uniform_real_distribution<double> scale(-60, 0);
    for (int i = 0; i < 20000; ++i) {
        const double x = base(random);
        const double y = exponent(random);
        const double expected = std::pow(x, y);
        if (std::isnormal(expected)) {
            ASSERT_LE(ulps_apart(fpu_pow(x, y), expected), 2u) << x << " ^ " << y;
        }
        const double a = angle(random);
        ASSERT_LE(ulps_apart(fpu_sinh(a), std::sinh(a)), 2u) << "sinh " << a;
        const double small = std::exp2(scale(random)) * (i % 2 ? 1 : -1);  // near 0, where e^x - e^-x cancels
        ASSERT_LE(ulps_apart(fpu_sinh(small), std::sinh(small)), 2u) << "sinh " << small;
    }
}

TEST(FpuMaths, FtolTruncatesAndGivesTheIndefiniteValueOutsideTheRange)
{
    const struct {
        double x;
        std::int64_t expected;
    } rows[] = {
        {-2.7, -2},
        {2.7, 2},
        {-0.5, 0},
        {0x1p62, std::int64_t{1} << 62},
        {-0x1p63, int64_min},              // the one representable value at the edge
        {0x1p63 - 1024, int64_max - 1023},  // the largest double below 2^63
        {0x1p63, int64_min},
        {1e30, int64_min},
        {-1e30, int64_min},
        {INFINITY, int64_min},
        {-INFINITY, int64_min},
        {NAN, int64_min},
    };
    for (const auto& r : rows)
        EXPECT_EQ(fpu_ftol(r.x), r.expected) << r.x;
}

TEST(Int64Maths, TableOfDivisions)
{
    const struct {
        std::int64_t a, b, quotient, remainder;
    } rows[] = {
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {7, 2, 3, 1},
        {-7, -2, 3, -1},
        {5, 0, 0, 5},                                // division by zero: quotient 0, the dividend remains
        {int64_min, 0, 0, int64_min},
        {int64_min, -1, int64_min, 0},               // the one quotient that does not fit
        {int64_min, 1, int64_min, 0},
        {int64_max, int64_min, 0, int64_max},
        {int64_min, int64_min, 1, 0},
        {(std::int64_t{1} << 40) + 5, std::int64_t{1} << 33, 128, 5},  // divisors of 2^32 and more
        {int64_max, std::int64_t{1} << 32, 0x7FFFFFFF, 0xFFFFFFFF},
        {-int64_max, 0x100000001, -0x7FFFFFFF, -0x80000000LL},
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(int64_div(r.a, r.b), r.quotient) << r.a << " / " << r.b;
        EXPECT_EQ(int64_rem(r.a, r.b), r.remainder) << r.a << " % " << r.b;
    }
}

TEST(Int64Maths, MultiplyDivideAndRemainderMatchPlainArithmeticOnRandomOperands)
{
    std::mt19937_64 random(64);
    for (int i = 0; i < 200000; ++i) {
        const std::int64_t a = random_operand(random);
        const std::int64_t b = random_operand(random);
        const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
        ASSERT_EQ(int64_mul(a, b), product) << a << " * " << b;
        if (b == 0 || (a == int64_min && b == -1))
            continue;  // the table covers these
        ASSERT_EQ(int64_div(a, b), a / b) << a << " / " << b;
        ASSERT_EQ(int64_rem(a, b), a % b) << a << " % " << b;
    }
}
