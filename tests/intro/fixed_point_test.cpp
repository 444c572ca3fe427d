// fixed_point_test.cpp -- products, sine, square root, random words, matrices and packed normals.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "intro/fixed_point.h"

namespace {

TEST(FixedPoint, SineAndCosineValues)
{
    struct row {
        std::int32_t angle;
        std::int32_t sine;
    };
    const row cases[] = {
        {0, 0},
        {fx_half_pi, 16777214},          // 0xFFFFFE, not 1.0
        {-fx_half_pi, -16777216},
        {fx_pi, -4},
        {fx_three_half_pi, -16777218},
        {fx_two_pi - 1, -2},
        {3 * fx_pi, -2},                 // folds once, to pi
    };
    for (const row& c : cases)
        EXPECT_EQ(fx_sin(c.angle), c.sine) << "angle " << c.angle;
    EXPECT_EQ(fx_cos(0), 16777214);
    EXPECT_EQ(fx_cos(-fx_half_pi), fx_sin(0));
    // One fold only: 3 pi + pi/2 stays beyond pi and gives no sine (the true one would be -1.0, -16777216).
    EXPECT_EQ(fx_sin(3 * fx_pi + fx_half_pi), -72980903);
}

TEST(FixedPoint, SineStaysWithinItsErrorOverOneTurn)
{
    for (std::int32_t x = -fx_pi; x <= fx_pi; x += 65537) {
        const double truth = std::sin(x / 16777216.0) * 16777216.0;
        EXPECT_NEAR(fx_sin(x), truth, 0.0012 * 16777216.0) << "angle " << x;
    }
}

TEST(FixedPoint, SineOfAnyWordIsDefinedAndBoundedInItsRange)
{
    // Every word computes without overflow (the sanitizers trap any); inside -3 pi..3 pi the sine never leaves
    // -1.0..1.0 by more than its two-unit rounding, outside it the words are what the fold leaves.
    for (std::int64_t x = INT32_MIN; x <= INT32_MAX; x += 4099) {
        const std::int32_t sine = fx_sin(static_cast<std::int32_t>(x));
        if (x >= -3 * std::int64_t{fx_pi} && x <= 3 * std::int64_t{fx_pi}) {
            ASSERT_GE(sine, -16777218) << "angle " << x;
            ASSERT_LE(sine, 16777216) << "angle " << x;
        }
    }
    struct row {
        std::int32_t angle, sine, cosine_of_sine;
    };
    const row far_out[] = {
        {INT_MIN, 1145157452, 1963672121},
        {INT_MAX, -1145153633, -731167041},
        {INT_MAX - fx_half_pi, -2127953834, 2119998603},
        {-INT_MAX, 1145153591, 1972940246},
    };
    for (const row& r : far_out) {
        EXPECT_EQ(fx_sin(r.angle), r.sine) << "angle " << r.angle;
        EXPECT_EQ(fx_cos(fx_sin(r.angle)), r.cosine_of_sine) << "angle " << r.angle;
    }
}

TEST(FixedPoint, IntegerSquareRoot)
{
    const std::int32_t cases[][2] = {{0, 0},          {3, 1},           {4, 2},         {65535, 255},
                                     {65536, 256},    {2147483647, 46340}, {99, 9},     {100, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(isqrt(c[0]), c[1]) << "isqrt(" << c[0] << ")";
    EXPECT_EQ(isqrt(-5), 0);  // no root, and no endless search for a start bit
    EXPECT_EQ(isqrt(INT_MIN), 0);
}

TEST(FixedPoint, RandomWordsFromTheStartState)
{
    rand_seed = 0;
    EXPECT_EQ(lcg_rand(), 0x9EC30026u);
    EXPECT_EQ(lcg_rand(), 0x8E7A1E27u);
    EXPECT_EQ(lcg_rand(), 0x5B55D2F6u);
    rand_seed = 0;
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(rand_below(10), 10u);
    rand_seed = 0;
}

TEST(FixedPoint, Products)
{
    EXPECT_EQ(mul_hi(-1, 1), -1);
    EXPECT_EQ(mul_hi(INT_MIN, INT_MIN), 0x40000000);
    EXPECT_EQ(umul_hi(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(fx_mul(-1, 1), -1);
    EXPECT_EQ(fx_mul(0x40000000, 0x40000000), 0);  // bits 24..55 of 2^60: only bit 60 set, beyond 55
    EXPECT_EQ(q31_mul(1 << 30, 1 << 30), 1 << 29);
    EXPECT_EQ(q31_mul(-1, 1), -1);
    for (const std::int32_t x : {0, 1, -1, 12345678, -98765432, INT_MAX, INT_MIN})
        EXPECT_EQ(fx_mul(fx_one, x), x) << x;

    std::int32_t hi = 0;
    std::uint32_t lo = 0;
    mul_64(-3, 0x40000000, &hi, &lo);  // -3 * 2^30 = -0xC0000000
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(lo, 0x40000000u);
}

void expect_matrix(const fx_matrix& m, const std::vector<std::int32_t>& want)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], want[i]) << "word m" << i;
}

TEST(FixedPoint, RotationUsesTheLow16BitsOfTheAngle)
{
    fx_matrix a{}, b{};
    mat_rot_z(&a, 0x10000);
    mat_rot_z(&b, 0);
    expect_matrix(a, {16777214, 0, 0, 0, 0, 16777214, 0, 0, 0, 0, fx_one, 0});
    expect_matrix(b, {16777214, 0, 0, 0, 0, 16777214, 0, 0, 0, 0, fx_one, 0});

    // A quarter turn, 0x4000 of 0x10000: the angle is 26353589 (just under pi / 2 in 8.24), so c is -4 and
    // s is 16777214, just under 1.0.
    mat_rot_x(&a, 0x4000);
    const std::int32_t s = 16777214, c = -4;
    expect_matrix(a, {fx_one, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0});
    mat_rot_y(&a, 0x4000);
    expect_matrix(a, {c, 0, -s, 0, 0, fx_one, 0, 0, s, 0, c, 0});
}

TEST(FixedPoint, MatrixProducts)
{
    fx_matrix a{}, b{};
    mat_translate(&a, 1, 2, 3);
    mat_translate(&b, 10, 20, 30);
    mat_mul(&a, &b);
    expect_matrix(a, {fx_one, 0, 0, 11, 0, fx_one, 0, 22, 0, 0, fx_one, 33});

    // b is applied first: its translation goes through a's rotation and is floored after the shift.
    mat_rot_z(&a, 0);
    mat_translate(&b, 5, 6, 7);
    mat_mul(&a, &b);
    expect_matrix(a, {16777214, 0, 0, 4, 0, 16777214, 0, 5, 0, 0, fx_one, 7});

    // Each row uses its own old entries for all three columns.
    a = fx_matrix{{0, fx_one, 0, 0, fx_one, 0, 0, 0, 0, 0, fx_one, 0}};  // swaps x and y
    b = fx_matrix{{0, fx_one, 0, 100, fx_one, 0, 0, 200, 0, 0, fx_one, 300}};
    mat_mul(&a, &b);
    expect_matrix(a, {fx_one, 0, 0, 200, 0, fx_one, 0, 100, 0, 0, fx_one, 300});

    fx_matrix copy{};
    mat_copy(&copy, &a);
    expect_matrix(copy, {fx_one, 0, 0, 200, 0, fx_one, 0, 100, 0, 0, fx_one, 300});
}

TEST(FixedPoint, LookAt)
{
    fx_matrix m{};
    const std::int32_t eye[3] = {500, -1024, 300};
    mat_look_at(&m, eye, 500, 0, 300);
    // Distance 1024 gives L = 4 exactly, so the rows are exact; translations are +, -, + of row . eye.
    expect_matrix(m, {fx_one, 0, 0, 500, 0, 0, fx_one, -300, 0, -fx_one, 0, 1024});

    const std::int32_t eye2[3] = {0, 0, 2048};
    mat_look_at(&m, eye2, 0, 0, 0);  // straight down the up axis: row 0 and row 1 have no length
    expect_matrix(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, fx_one, 2048});
}

TEST(FixedPoint, LookAtWithEyeOnOrNearTheTargetStaysFinite)
{
    const std::int32_t eye[3] = {100, 200, 300};
    fx_matrix m{};
    mat_look_at(&m, eye, 100, 200, 300);  // no direction at all
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(m.m[i], 0) << "word m" << i;

    mat_look_at(&m, eye, 0, 200, 300);  // 100 units apart: measured as 256, row 2 still points at the eye
    EXPECT_GT(m.m[8], 0);
    EXPECT_EQ(m.m[9], 0);
    EXPECT_EQ(m.m[10], 0);
}

TEST(FixedPoint, PackedNormalsOfVoxelAndSmallFaces)
{
    constexpr std::int32_t s = 16384 * 256;  // voxel edge in 24.8
    const mesh_vertex vertices[] = {
        {0, 0, 0, 0}, {s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0},
        {4096 * 256, 0, 0, 0}, {0, 4096 * 256, 0, 0},
    };
    struct row {
        std::uint16_t a, b, c;
        std::uint16_t word;
    };
    const row cases[] = {
        {0, 2, 3, 0x3C00},  // +x
        {0, 3, 2, 0x4000},  // -x
        {0, 3, 1, 0x01E0},  // +y
        {0, 1, 3, 0x0200},  // -y
        {0, 1, 2, 0x000F},  // +z
        {0, 2, 1, 0x0010},  // -z
        {0, 4, 5, 0x000F},  // smaller face: a real length, 16 clamped to 15
    };
    std::vector<mesh_face> faces;
    for (const row& c : cases)
        faces.push_back({c.a, c.b, c.c, 0xFFFF});
    face_normals(faces.data(), vertices, static_cast<int>(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i)
        EXPECT_EQ(faces[i].w, cases[i].word) << "face " << i;

    mesh_face untouched = {0, 2, 3, 0x1234};
    face_normals(&untouched, vertices, 0);
    EXPECT_EQ(untouched.w, 0x1234);
}

TEST(FixedPoint, FillDwordsWritesOnlyTheGivenBytes)
{
    std::uint32_t words[4] = {1, 2, 3, 4};
    fill_dwords(words, 0xDEADBEEF, 8);
    EXPECT_EQ(words[0], 0xDEADBEEFu);
    EXPECT_EQ(words[1], 0xDEADBEEFu);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 4u);
}

} // namespace
