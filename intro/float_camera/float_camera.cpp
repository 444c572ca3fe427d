// float_camera.cpp -- single-precision vector maths, the float look-at, and its conversion to an fx_matrix.
#include "intro/float_camera/float_camera.h"

#include <atomic>
#include <cmath>

namespace {

constexpr float eye_scale = 0.00390625f;      // 1/256: the float camera works in steps of 256 integer units
constexpr float fx_scale = 16777216.0f;      // 2^24: a float rotation entry to 8.24
constexpr float translation_scale = 256.0f;  // those steps back to integer units

std::atomic<int> look_target_count{0};  // constructions of look_target

// The target every float camera looks at; counting each construction shows it happens once.
vec3f make_look_target()
{
    look_target_count.fetch_add(1);
    return vec3f(0.0f, 0.0f, 0.0f);
}

void set_row(mat4f& m, std::uint8_t row, float a, float b, float c)
{
    float* r = m[row];
    r[0] = a;
    r[1] = b;
    r[2] = c;
    r[3] = 0.0f;
}

} // namespace

vec3f vec3f::cross(const vec3f& b) const
{
    return vec3f(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
}

float vec3f::dot(const vec3f& b) const
{
    return (x * b.x + y * b.y) + z * b.z;
}

float vec3f::length_sq() const
{
    return (x * x + y * y) + z * z;
}

vec3f& vec3f::normalize()
{
    const float l = length_sq();
    if (l > 0.0f) {  // false for 0 and for NaN
        const float k = 1.0f / std::sqrt(l);
        x *= k;
        y *= k;
        z *= k;
    }
    return *this;
}

vec3f operator-(const vec3f& a, const vec3f& b)
{
    return vec3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

mat4f float_look_at(vec3f eye, vec3f target, vec3f world_up)
{
    vec3f forward = target - eye;
    forward.normalize();
    const vec3f right = forward.cross(world_up);
    const vec3f up = right.cross(forward);
    mat4f camToWorld;
    set_row(camToWorld, 0, right.x, right.y, right.z);
    set_row(camToWorld, 1, up.x, up.y, up.z);
    set_row(camToWorld, 2, -forward.x, -forward.y, -forward.z);
    set_row(camToWorld, 3, -right.dot(eye), -up.dot(eye), -forward.dot(eye));
    return camToWorld;
}

std::int32_t truncate_saturated(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)  // 2^31, the first float past INT32_MAX
        return INT32_MAX;
    if (v < -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

void camera_from_float(const std::int32_t* eye, fx_matrix* out)
{
    static const vec3f look_target = make_look_target();  // the first call builds it; racing callers wait
    const vec3f scaled_eye(static_cast<float>(eye[0]) * eye_scale, static_cast<float>(eye[1]) * eye_scale,
                           static_cast<float>(eye[2]) * eye_scale);
    const mat4f m = float_look_at(scaled_eye, look_target, vec3f(0.0f, 0.0f, 1.0f));
    for (std::uint8_t r = 0; r < 3; ++r) {
        std::int32_t* row = out->m + 4 * r;
        for (int c = 0; c < 3; ++c)
            row[c] = truncate_saturated(m[r][c] * fx_scale);
        row[3] = truncate_saturated(m[3][r] * translation_scale);
    }
}

int look_target_constructions()
{
    return look_target_count.load();
}

void vector_idle_a() {}

void vector_idle_b() {}
