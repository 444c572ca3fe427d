// keyframe.cpp -- key interpolation with quarter-sine easing, and an object's matrix from its placement alone.
#include "intro/keyframes/keyframe.h"

#include "intro/wrap32.h"

namespace {

constexpr std::int64_t half_pi_16_16 = 102943;  // pi/2 in 16.16

// pi/2 x u / span as an 8.24 angle: the product and the quotient in 64 bits, the quotient kept to 32 bits
// before its shift into 8.24, so that any u and span give a defined word. span is not 0.
std::int32_t ease_angle(std::int32_t u, std::int32_t span)
{
    const std::int64_t quotient = std::int64_t{u} * half_pi_16_16 / span;
    return wrap_shl(static_cast<std::int32_t>(quotient), 8);
}

// p + (k - p) x u / span: difference and product in 64 bits, the division truncating toward zero, the sum
// stored as a 32-bit word. Where the 32-bit product holds, this is the 32-bit result; where it would not
// (long spans, angles far apart) it is still the exact value between the keys. span is above 0.
std::int32_t between(std::int32_t p, std::int32_t k, std::int32_t u, std::int32_t span)
{
    const std::int64_t step = (std::int64_t{k} - p) * u / span;
    return static_cast<std::int32_t>(p + step);
}

// Sets the object's eight animated words at progress u of span from key p towards key k.
void place(mesh_object* object, const keyframe& p, const keyframe& k, std::int32_t u, std::int32_t span)
{
    object->position[0] = between(p.x, k.x, u, span);
    object->position[1] = between(p.y, k.y, u, span);
    object->position[2] = between(p.z, k.z, u, span);
    object->angles[0] = static_cast<std::uint32_t>(between(p.angle_x, k.angle_x, u, span));
    object->angles[1] = static_cast<std::uint32_t>(between(p.angle_y, k.angle_y, u, span));
    object->angles[2] = static_cast<std::uint32_t>(between(p.angle_z, k.angle_z, u, span));
    object->extra = between(p.extra, k.extra, u, span);
}

} // namespace

void animate_object(mesh_object* object, const keyframe* keys, int count)
{
    if (keys == nullptr || count <= 0)
        return;
    // The first key later than the clock; the key before it is at or before the clock whatever order the
    // times are in, so the span is never empty.
    int next = 0;
    while (next < count && keys[next].time <= object->clock)
        ++next;
    if (next == 0 || next == count) {
        const keyframe& end = keys[next == 0 ? 0 : count - 1];
        place(object, end, end, 0, 1);
        return;
    }
    const keyframe& p = keys[next - 1];
    const keyframe& k = keys[next];
    std::int64_t u = std::int64_t{object->clock} - p.time;  // 0 <= u < span
    std::int64_t span = std::int64_t{k.time} - p.time;
    // Keys at the two ends of the clock's range are more than 2^31 - 1 ms apart: such a span is measured in
    // 2 ms steps so that the easing's 32-bit arguments and the interpolation product still hold it.
    if (span > INT32_MAX) {
        u >>= 1;
        span >>= 1;
    }
    auto progress = static_cast<std::int32_t>(u);
    const auto span32 = static_cast<std::int32_t>(span);
    if (k.ease < 0)
        progress = ease_in(progress, span32);
    else if (k.ease > 0)
        progress = ease_out(progress, span32);
    place(object, p, k, progress, span32);
}

std::int32_t ease_out(std::int32_t u, std::int32_t span)
{
    if (span == 0)
        return 0;
    const std::int32_t s = fx_sin(ease_angle(u, span));
    return static_cast<std::int32_t>((std::int64_t{s >> 8} * span) >> 16);  // 64-bit: spans past 32,768 ms fit
}

std::int32_t ease_in(std::int32_t u, std::int32_t span)
{
    if (span == 0)
        return 0;
    const std::int64_t s = fx_sin(wrap_sub(ease_angle(u, span), fx_half_pi));  // minus the cosine
    return static_cast<std::int32_t>((((s + fx_one) >> 8) * span) >> 16);
}

void object_matrix(mesh_object* object, std::int32_t dx, std::int32_t dy, std::int32_t dz)
{
    fx_matrix matrix2;
    placement_matrix(object, &object->matrix);
    mat_translate(&matrix2, dx, dy, dz);
    mat_mul(&object->matrix, &matrix2);
}
