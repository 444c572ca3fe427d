// keyframe_test.cpp -- easing, key interpolation and its bounds, the camera-free object matrix, and a keyed object drawn.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "intro/keyframes/keyframe.h"
#include "intro/object_pipeline.h"
#include "intro/runtime.h"

namespace {

constexpr std::int32_t quarter_turn = 0x4000;  // 16-bit turns

// A key at time t placed at (x, y, z) with the given ease; angles and extra zero.
keyframe key(std::int32_t t, std::int32_t x, std::int32_t ease = 0, std::int32_t y = 0, std::int32_t z = 0)
{
    return keyframe{x, y, z, t, 0, 0, 0, 0, ease};
}

// The object's position after animating it at clock through keys.
std::int32_t animated_x(const std::vector<keyframe>& keys, std::int32_t clock)
{
    mesh_object object{};
    object.clock = clock;
    animate_object(&object, keys.data(), static_cast<int>(keys.size()));
    return object.position[0];
}

TEST(Keyframe, EaseValues)
{
    struct row {
        std::int32_t u, span, out, in;
    };
    const row rows[] = {
        {0, 1000, 0, 0},     {250, 1000, 382, 75},  {500, 1000, 707, 292}, {750, 1000, 924, 617},
        {999, 1000, 999, 998}, {1000, 1000, 999, 999}, {50, 100, 70, 29},
    };
    for (const row& r : rows) {
        EXPECT_EQ(ease_out(r.u, r.span), r.out) << "u " << r.u << " span " << r.span;
        EXPECT_EQ(ease_in(r.u, r.span), r.in) << "u " << r.u << " span " << r.span;
    }
}

TEST(Keyframe, EaseHoldsSpansPastTheLast32BitProduct)
{
    // Spans beyond 32,768 ms up to the largest 32-bit one keep their shape: about span x sin 45 degrees and
    // span x (1 - cos 45 degrees) half way.
    for (const std::int32_t span : {32768, 40000, 1000000, INT_MAX}) {
        EXPECT_NEAR(ease_out(span / 2, span), span * std::sin(M_PI / 4), span * 0.002) << "span " << span;
        EXPECT_NEAR(ease_in(span / 2, span), span * (1 - std::cos(M_PI / 4)), span * 0.002) << "span " << span;
    }
    // A span of 0 has nothing to ease; progress outside 0..span and negative spans compute without fault.
    EXPECT_EQ(ease_out(5, 0), 0);
    EXPECT_EQ(ease_in(5, 0), 0);
    for (const std::int32_t u : {INT_MIN, -1, INT_MAX})
        for (const std::int32_t span : {INT_MIN, -1, 1, INT_MAX}) {
            (void)ease_out(u, span);
            (void)ease_in(u, span);
        }
}

TEST(Keyframe, InterpolatesWithTheLaterKeysEase)
{
    struct row {
        std::int32_t ease;  // of the second key
        std::int32_t clock;
        std::int32_t x;
    };
    const row rows[] = {
        {0, 250, 250}, {1, 250, 382}, {-1, 250, 75}, {7, 250, 382}, {-7, 250, 75},
        {0, 0, 0},     {1, 999, 999}, {-1, 999, 998},
    };
    for (const row& r : rows)
        EXPECT_EQ(animated_x({key(0, 0), key(1000, 1000, r.ease)}, r.clock), r.x)
            << "ease " << r.ease << " clock " << r.clock;
}

TEST(Keyframe, SetsEveryAnimatedWordAndSitsOnAKeyAtItsTime)
{
    const std::vector<keyframe> keys = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {100, -200, 300, 1000, 0x1000, 0x2000, -0x3000, 40, 1},  // eased out from the first key
        {300, -400, 500, 2000, 0x2000, 0x3000, 0x1000, -60, 0},
    };
    struct row {
        std::int32_t clock;
        std::int32_t position[3];
        std::uint32_t angles[3];
        std::int32_t extra;
    };
    const row rows[] = {
        // On the middle key: u = 0 of the span after it, whatever that span's ease.
        {1000, {100, -200, 300}, {0x1000, 0x2000, static_cast<std::uint32_t>(-0x3000)}, 40},
        // Half way to the last key, linear.
        {1500, {200, -300, 400}, {0x1800, 0x2800, static_cast<std::uint32_t>(-0x1000)}, -10},
    };
    for (const row& r : rows) {
        mesh_object object{};
        object.clock = r.clock;
        animate_object(&object, keys.data(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(object.position[i], r.position[i]) << "clock " << r.clock << " word " << i;
            EXPECT_EQ(object.angles[i], r.angles[i]) << "clock " << r.clock << " angle " << i;
        }
        EXPECT_EQ(object.extra, r.extra) << "clock " << r.clock;
        EXPECT_EQ(object.clock, r.clock) << "the clock is the caller's";
    }
}

TEST(Keyframe, NeverReadsOutsideTheKeysOrDividesByZero)
{
    struct row {
        const char* what;
        std::vector<keyframe> keys;
        std::int32_t clock;
        std::int32_t x;
    };
    const std::vector<keyframe> two = {key(100, 10), key(200, 20)};
    const row rows[] = {
        {"before the first key", two, 99, 10},
        {"far before the first key", two, INT_MIN, 10},
        {"on the last key", two, 200, 20},
        {"after the last key", two, INT_MAX, 20},
        {"a single key", {key(100, 7)}, 0, 7},
        {"equal times: the later key of the empty span", {key(0, 0), key(100, 10), key(100, 20), key(200, 30)}, 100, 20},
        {"equal times at the end", {key(0, 0), key(100, 10), key(100, 20)}, 150, 20},
        {"a falling time is passed over", {key(0, 0), key(200, 20), key(100, 50), key(300, 70)}, 150, 15},
        {"after a falling time", {key(0, 0), key(200, 20), key(100, 50), key(300, 70)}, 250, 65},
        {"all times equal", {key(5, 1), key(5, 2), key(5, 3)}, 5, 3},
    };
    for (const row& r : rows)
        EXPECT_EQ(animated_x(r.keys, r.clock), r.x) << r.what;

    // No keys at all: the object is left as it was.
    mesh_object object{};
    object.position[0] = 123;
    animate_object(&object, nullptr, 0);
    animate_object(&object, two.data(), 0);
    animate_object(&object, two.data(), -1);
    EXPECT_EQ(object.position[0], 123);
}

TEST(Keyframe, InterpolationProductHolds64Bits)
{
    struct row {
        const char* what;
        keyframe from, to;
        std::int32_t clock;
        std::int32_t x;
    };
    const row rows[] = {
        // Where the 32-bit product fits: the same, truncating toward zero.
        {"negative step truncates toward zero", key(0, 0), key(1000, -7), 500, -3},
        {"32-bit product at its limit", key(0, 0), key(2, 1073741823), 1, 536870911},
        // Where it would overflow.
        {"long span", key(0, 0), key(2000000000, 1000000), 1000000000, 500000},
        {"keys at both ends of the word", key(0, INT_MIN), key(1000, INT_MAX), 500, -1},
        // ease_out(999, 1000) = 999: INT_MIN + (2^32 - 1) x 999 / 1000, truncated.
        {"keys at both ends, eased", key(0, INT_MIN), key(1000, INT_MAX, 1), 999, 2143188679},
        {"times at both ends of the clock", key(INT_MIN, 0), key(INT_MAX, 1000), 0, 500},
        {"times at both ends, eased in", key(INT_MIN, 0), key(INT_MAX, 1000, -1), 0, 292},
    };
    for (const row& r : rows)
        EXPECT_EQ(animated_x({r.from, r.to}, r.clock), r.x) << r.what;
}

// A 24.8 point through an fx_matrix, in integer units, as the pipeline applies a row.
struct point {
    std::int32_t x, y, z;
};
point apply(const fx_matrix& m, point p)
{
    auto row = [&](int r) {
        return mul_hi(m.m[4 * r], p.x * 256) + mul_hi(m.m[4 * r + 1], p.y * 256) + mul_hi(m.m[4 * r + 2], p.z * 256) +
               m.m[4 * r + 3];
    };
    return {row(0), row(1), row(2)};
}

TEST(Keyframe, ObjectMatrixTranslatesThenRotatesZYXThenPlaces)
{
    struct row {
        const char* what;
        std::uint32_t ax, ay, az;  // angles
        point d;                    // the extra translation
        point position;
        point p, expected;
    };
    const point none{0, 0, 0};
    const row rows[] = {
        {"translations only", 0, 0, 0, {10, 20, 30}, {100, 200, 300}, none, {110, 220, 330}},
        {"z moves +x to -y", 0, 0, quarter_turn, none, {5, 6, 7}, {1000, 0, 0}, {5, -994, 7}},
        {"y moves +x to +z", 0, quarter_turn, 0, none, none, {1000, 0, 0}, {0, 0, 1000}},
        {"x moves +y to -z", quarter_turn, 0, 0, none, none, {0, 1000, 0}, {0, 0, -1000}},
        // z before x: +x goes to -y, which x turns to +z (x before z would give -y).
        {"z then x", quarter_turn, 0, quarter_turn, none, {5, 6, 7}, {1000, 0, 0}, {5, 6, 1007}},
        // The extra translation comes before the rotation: (0, 1000) + (1000, 0) turns to (1000, -1000).
        {"translation before rotation", 0, 0, quarter_turn, {1000, 0, 0}, none, {0, 1000, 0}, {1000, -1000, 0}},
    };
    for (const row& r : rows) {
        mesh_object object{};
        object.angles[0] = r.ax;
        object.angles[1] = r.ay;
        object.angles[2] = r.az;
        object.position[0] = r.position.x;
        object.position[1] = r.position.y;
        object.position[2] = r.position.z;
        object_matrix(&object, r.d.x, r.d.y, r.d.z);
        const point q = apply(object.matrix, r.p);
        // The fixed-point sine of a quarter turn is 1 - 2^-23, and mul_hi floors: a unit or two short.
        EXPECT_NEAR(q.x, r.expected.x, 2) << r.what;
        EXPECT_NEAR(q.y, r.expected.y, 2) << r.what;
        EXPECT_NEAR(q.z, r.expected.z, 2) << r.what;
    }
}

class KeyedObjectDrawn : public testing::Test {
protected:
    void SetUp() override
    {
        arena_top = arena;
        reset_draw_list();
    }
    void TearDown() override { reset_draw_list(); }
};

TEST_F(KeyedObjectDrawn, LandsWhereItsKeysSay)
{
    // One vertex at the object's origin, seen from (0, -65536, 0) looking at the world origin: it projects
    // at column x / 512 and row z / 512 (view depth 131,072 with the pipeline's offset).
    mesh_vertex vertex{0, 0, 0, 0};
    mesh_object object{};
    object.vertex_count = 1;
    object.vertices = &vertex;
    object.enabled = 1;
    const std::vector<keyframe> keys = {key(0, -8192, 0, 0, 0), key(1000, 8192, 0, 0, 8192)};
    const std::int32_t eye[3] = {0, -65536, 0};

    struct row {
        std::int32_t clock, column, screen_row;
    };
    const row rows[] = {{-100, -16, 0}, {0, -16, 0}, {250, -8, 4}, {500, 0, 8}, {1000, 16, 16}, {5000, 16, 16}};
    for (const row& r : rows) {
        reset_draw_list();
        object.clock = r.clock;
        animate_object(&object, keys.data(), static_cast<int>(keys.size()));
        object_view_matrix(&object, eye, 0, 0, 0);
        emit_object(&object, 0);
        ASSERT_EQ(vertex_pool_write - vertex_pool, 1);
        EXPECT_EQ(vertex_pool[0].x, r.column) << "clock " << r.clock;
        EXPECT_EQ(vertex_pool[0].y, r.screen_row) << "clock " << r.clock;
        EXPECT_EQ(vertex_pool[0].z, 131072) << "clock " << r.clock;
    }
}

} // namespace
