// float_camera_test.cpp -- float vectors, the float look-at, and its fx_matrix conversion against the fixed-point camera.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include "intro/fixed_point.h"
#include "intro/float_camera/float_camera.h"

namespace {

void expect_vec(const vec3f& v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// Rows 0 to 2 of an fx_matrix, with the translation last in each.
void expect_rows(const fx_matrix& m, const std::int32_t (&rows)[12])
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], rows[i]) << "word " << i;
}

TEST(FloatCamera, VectorOperations)
{
    const vec3f a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.0f, 0.5f);
    expect_vec(a - b, 5.0f, -3.0f, 2.5f, "a - b");
    expect_vec(a.cross(b), 2.0f * 0.5f - 3.0f * 5.0f, 3.0f * -4.0f - 1.0f * 0.5f, 1.0f * 5.0f - 2.0f * -4.0f, "a x b");
    expect_vec(vec3f(1, 0, 0).cross(vec3f(0, 1, 0)), 0, 0, 1, "x cross y");
    EXPECT_FLOAT_EQ(a.dot(b), -4.0f + 10.0f + 1.5f);
    EXPECT_FLOAT_EQ(b.length_sq(), 16.0f + 25.0f + 0.25f);

    vec3f v(3.0f, 0.0f, 4.0f);
    EXPECT_EQ(&v.normalize(), &v);
    expect_vec(v, 0.6f, 0.0f, 0.8f, "(3, 0, 4) normalised");
    vec3f zero(0.0f, 0.0f, 0.0f);
    zero.normalize();
    expect_vec(zero, 0.0f, 0.0f, 0.0f, "zero stays zero");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vec3f undefined(nan, 1.0f, 2.0f);
    undefined.normalize();
    EXPECT_TRUE(std::isnan(undefined.x));
    EXPECT_EQ(undefined.y, 1.0f) << "a NaN length leaves the vector unscaled";
    EXPECT_EQ(undefined.z, 2.0f);
}

TEST(FloatCamera, RowAccessStaysInsideTheSixteenFloats)
{
    mat4f m;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m[static_cast<std::uint8_t>(i)], m.v + 4 * i);
    for (const std::uint8_t i : {4, 7, 200, 255}) {
        EXPECT_GE(m[i], m.v) << int{i};
        EXPECT_LE(m[i], m.v + 12) << int{i};
    }
    const mat4f& c = m;
    EXPECT_EQ(c[255], m[255]);
}

TEST(FloatCamera, LookAtRowsAndTheirSigns)
{
    // Looking along +y from (10, -3, 2): right = +x, up = +z, forward = +y.
    const mat4f m = float_look_at(vec3f(10.0f, -3.0f, 2.0f), vec3f(10.0f, 5.0f, 2.0f), vec3f(0.0f, 0.0f, 1.0f));
    const float expected[16] = {
        1, 0, 0, 0,    // right
        0, 0, 1, 0,    // up
        0, -1, 0, 0,   // minus forward
        -10, -2, 3, 0  // -(right . eye), -(up . eye), -(forward . eye): not the dot of minus forward
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.v[i], expected[i]) << "float " << i;

    // Up along the view: right and up have no direction and come out zero; the fourth floats are 0.
    const mat4f p = float_look_at(vec3f(0.0f, 0.0f, 5.0f), vec3f(0.0f, 0.0f, 0.0f), vec3f(0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.v[i], 0.0f) << "float " << i;
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(p[static_cast<std::uint8_t>(r)][3], 0.0f) << "row " << r;
    EXPECT_FLOAT_EQ(p[2][2], 1.0f);
    EXPECT_FLOAT_EQ(p[3][2], 5.0f);
}

TEST(FloatCamera, CameraFromFloatValues)
{
    struct row {
        const char* what;
        std::int32_t eye[3];
        std::int32_t out[12];
    };
    const row rows[] = {
        {"looking along +y", {0, -65536, 0}, {16777216, 0, 0, 0, 0, 0, 16777216, 0, 0, -16777216, 0, 65536}},
        {"an eye on the origin", {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 2^31 / 256 away: the depth translation is 2^31, one past the largest word.
        {"far along -x", {INT_MIN, 0, 0}, {0, -16777216, 0, 0, 0, 0, 16777216, 0, -16777216, 0, 0, INT_MAX}},
        {"far along +x", {INT_MAX, 0, 0}, {0, 16777216, 0, 0, 0, 0, 16777216, 0, 16777216, 0, 0, INT_MAX}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fx_matrix out{};
        camera_from_float(r.eye, &out);
        expect_rows(out, r.out);
    }
}

TEST(FloatCamera, ConversionSaturatesAndTurnsNaNIntoZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        float v;
        std::int32_t out;
    };
    const row rows[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT_MAX},
        {-2147483648.0f, INT_MIN},
        {-2147483904.0f, INT_MIN},  // the first float below -2^31
        {1e30f, INT_MAX},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(truncate_saturated(r.v), r.out) << r.v;
}

TEST(FloatCamera, AgreesWithTheFixedPointCameraAllRound)
{
    // Eyes on a sphere of radius 2^22 around the origin, every 15 degrees of azimuth and elevation (at the
    // poles both cameras give rows 0 and 1 of zero). Both cameras build the same rows: right = forward x +z,
    // up = right x forward, and the unit vector from the target to the eye. Their translations differ in sign
    // on row 0 (the float camera negates right . eye, the fixed one does not), but with the target at the
    // origin the eye lies along the viewing axis, at right angles to row 0, so that translation is 0 in both.
    // The fixed-point camera measures the distance in steps of 256 units, 16384 of them here: its unit
    // vectors are good to about 1 part in 16384 (the worst seen is 806 in 8.24, 197 units of translation).
    // The tolerance allows twice that.
    constexpr double radius = 4194304.0;
    constexpr std::int32_t row_tolerance = 16777216 / 8192;  // 8.24: 1/8192 of a unit
    constexpr std::int32_t translation_tolerance = 4194304 / 8192;  // integer units: 1/8192 of the distance
    for (int elevation = -90; elevation <= 90; elevation += 15)
        for (int azimuth = 0; azimuth < 360; azimuth += 15) {
            const double e = elevation * M_PI / 180, a = azimuth * M_PI / 180;
            const std::int32_t eye[3] = {static_cast<std::int32_t>(std::lround(radius * std::cos(e) * std::cos(a))),
                                         static_cast<std::int32_t>(std::lround(radius * std::cos(e) * std::sin(a))),
                                         static_cast<std::int32_t>(std::lround(radius * std::sin(e)))};
            fx_matrix fixed{}, floating{};
            mat_look_at(&fixed, eye, 0, 0, 0);
            camera_from_float(eye, &floating);
            for (int i = 0; i < 12; ++i) {
                const std::int32_t difference = std::abs(fixed.m[i] - floating.m[i]);
                EXPECT_LE(difference, i % 4 == 3 ? translation_tolerance : row_tolerance)
                    << "elevation " << elevation << " azimuth " << azimuth << " word " << i << ": fixed "
                    << fixed.m[i] << ", float " << floating.m[i];
            }
        }
}

TEST(FloatCamera, LookTargetIsConstructedOnceUnderRacingFirstCalls)
{
    // The test runner starts each test in a process of its own, so these calls are the first ones there.
    constexpr int threads = 8;
    std::latch start(threads);
    std::vector<fx_matrix> results(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const std::int32_t eye[3] = {0, -65536, 0};
            start.arrive_and_wait();
            camera_from_float(eye, &results[t]);
        });
    for (std::thread& t : pool)
        t.join();
    EXPECT_EQ(look_target_constructions(), 1);
    for (const fx_matrix& m : results)
        EXPECT_EQ(m.m[11], 65536);
}

} // namespace
