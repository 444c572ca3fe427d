// keyframe.h -- moving an object along a list of keys with quarter-sine easing, and its matrix without a camera.
#pragma once

#include <cstdint>

#include "intro/object_pipeline.h"

// One key of an object's path: nine words in this order.
struct keyframe {
    std::int32_t x, y, z;                     // position in integer units
    std::int32_t time;                        // ms on the object's clock (not interpolated)
    std::int32_t angle_x, angle_y, angle_z;   // rotations in 16-bit turns
    std::int32_t extra;                       // goes to the object's extra
    std::int32_t ease;                        // span ending at this key: 0 linear, > 0 ease out, < 0 ease in
};
static_assert(sizeof(keyframe) == 9 * sizeof(std::int32_t));

// Sets position, angles and extra for the object's clock from the count keys, which should ascend in time.
// Between the last key at or before the clock and the next one the words are interpolated; a clock before
// the first key sits on the first key, one at or after the last key on the last. Equal or falling times
// never divide by zero: a span of no length is passed over, so the object sits on its later key.
// No keys (count 0 or less) leave the object unchanged.
void animate_object(mesh_object* object, const keyframe* keys, int count);

// Eased progress over a span: span x sin(pi/2 x u / span) and span x (1 - cos(pi/2 x u / span)),
// 0 to about span for 0 <= u <= span. A span of 0 has no progress to make and gives 0.
std::int32_t ease_out(std::int32_t u, std::int32_t span);
std::int32_t ease_in(std::int32_t u, std::int32_t span);

// matrix = translate(position) x rot_x x rot_y x rot_z x translate(dx, dy, dz), no camera: a point is moved
// by (dx, dy, dz), rotated about z, y and x, then placed at position.
void object_matrix(mesh_object* object, std::int32_t dx, std::int32_t dy, std::int32_t dz);
