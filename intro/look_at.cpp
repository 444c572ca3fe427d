// look_at.cpp -- the camera matrix from an eye point towards a target, world up +z.
#include "intro/fixed_point.h"
#include "intro/wrap32.h"

void mat_look_at(fx_matrix* m, const std::int32_t* eye, std::int32_t tx, std::int32_t ty, std::int32_t tz)
{
    // Target-to-eye vector in 24.8.
    const std::int32_t fx = wrap_shl(wrap_sub(eye[0], tx), 8);
    const std::int32_t fy = wrap_shl(wrap_sub(eye[1], ty), 8);
    const std::int32_t fz = wrap_shl(wrap_sub(eye[2], tz), 8);
    // Distance / 256. Points closer than that have no usable length; dividing by 1 keeps the matrix finite.
    std::int32_t length = isqrt(wrap_add(wrap_add(mul_hi(fx, fx), mul_hi(fy, fy)), mul_hi(fz, fz)));
    if (length < 1)
        length = 1;

    std::int32_t* r = m->m;
    r[8] = wrap_shl(fx / length, 8);
    r[9] = wrap_shl(fy / length, 8);
    r[10] = wrap_shl(fz / length, 8);

    r[0] = wrap_neg(r[9]);
    r[1] = r[8];
    r[2] = 0;

    r[4] = wrap_mul(mul_hi(wrap_neg(r[10]), r[8]), 256);
    r[5] = wrap_mul(mul_hi(wrap_neg(r[10]), wrap_neg(r[9])), -256);
    r[6] = wrap_mul(wrap_sub(mul_hi(wrap_neg(r[9]), wrap_neg(r[9])), mul_hi(r[8], wrap_neg(r[8]))), 256);

    const std::int32_t ex = wrap_shl(eye[0], 8);
    const std::int32_t ey = wrap_shl(eye[1], 8);
    const std::int32_t ez = wrap_shl(eye[2], 8);
    r[3] = wrap_add(wrap_neg(mul_hi(r[9], ex)), mul_hi(r[8], ey));
    r[7] = wrap_sub(wrap_sub(wrap_neg(mul_hi(r[4], ex)), mul_hi(r[5], ey)), mul_hi(r[6], ez));
    r[11] = wrap_add(wrap_add(mul_hi(r[8], ex), mul_hi(r[9], ey)), mul_hi(r[10], ez));
}
