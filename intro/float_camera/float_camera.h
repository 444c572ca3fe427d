// float_camera.h -- single-precision vectors, a 4 x 4 matrix, a float look-at, and its conversion to an fx_matrix.
#pragma once

#include <cstdint>

#include "intro/fixed_point.h"

// A point or direction in single precision; a plain value, copied freely.
struct vec3f {
    float x, y, z;  // components, in whatever unit the caller works in

    vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    vec3f cross(const vec3f& b) const;  // (y b.z - z b.y, z b.x - x b.z, x b.y - y b.x)
    float dot(const vec3f& b) const;    // (x b.x + y b.y) + z b.z
    float length_sq() const;            // (x x + y y) + z z
    // Scales to length 1 by 1 / sqrt(length_sq()); a zero or not-a-number length leaves the vector as it is.
    vec3f& normalize();
};

vec3f operator-(const vec3f& a, const vec3f& b);  // component by component

// Four rows of four floats; row i starts at float 4i. Default construction leaves the values unset.
struct mat4f {
    float v[16];  // row-major

    // Row i's four floats. Only the low two bits of i count, so no index reaches outside the sixteen.
    float* operator[](std::uint8_t i) { return v + 4 * (i & 3); }
    const float* operator[](std::uint8_t i) const { return v + 4 * (i & 3); }
};

// Camera rows from eye towards target: row 0 = right = forward x world_up, row 1 = up = right x forward (both
// unnormalised), row 2 = -forward (forward the unit vector from eye to target), row 3 = the negated dot
// products of right, up and forward with the eye. The fourth float of every row is 0.
mat4f float_look_at(vec3f eye, vec3f target, vec3f world_up);

// out = the float look-at from eye (integer units) towards the world origin, world up +z, as 8.24 rotation
// rows and integer-unit translations. Each conversion truncates toward zero, saturating at the 32-bit limits.
void camera_from_float(const std::int32_t* eye, fx_matrix* out);

// The integer nearest v toward zero, INT32_MIN or INT32_MAX beyond them, 0 for a NaN.
std::int32_t truncate_saturated(float v);

// How many times camera_from_float's look target has been constructed: 0 before the first call, then 1.
int look_target_constructions();

void vector_idle_a();  // does nothing
void vector_idle_b();  // does nothing
