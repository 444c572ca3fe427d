// matrix.cpp -- rotation, translation, copy and product of fx_matrix transforms.
#include "intro/fixed_point.h"
#include "intro/wrap32.h"

namespace {

// Rows of a rotation: sine and cosine of an angle word in 16-bit turns.
struct sin_cos {
    std::int32_t s, c;  // 8.24
};

sin_cos turn_sin_cos(std::uint32_t angle)
{
    // The low 16 bits of the angle, shifted up 8, are a fraction of a turn in 8.24, and fx_mul
    // scales fx_two_pi by it: angle 0x4000 gives 0x400000, a quarter, so the angle is a quarter of
    // fx_two_pi.
    const std::int32_t radians = fx_mul(fx_two_pi, static_cast<std::int32_t>((angle & 0xFFFFu) << 8));
    return {fx_sin(radians), fx_cos(radians)};
}

// Each row is four words, three rotation entries then a translation, which set_rows leaves at
// zero.
void set_rows(fx_matrix* m, std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t b0, std::int32_t b1,
              std::int32_t b2, std::int32_t c0, std::int32_t c1, std::int32_t c2)
{
    *m = fx_matrix{{a0, a1, a2, 0, b0, b1, b2, 0, c0, c1, c2, 0}};
}

// Sum of three signed 64-bit products, wrapping at 64 bits.
std::int64_t dot3(std::int32_t a0, std::int32_t b0, std::int32_t a1, std::int32_t b1, std::int32_t a2,
                  std::int32_t b2)
{
    // Summing as unsigned keeps the wrap of the 64-bit total well defined.
    const std::uint64_t sum = static_cast<std::uint64_t>(static_cast<std::int64_t>(a0) * b0) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(a1) * b1) +
                              static_cast<std::uint64_t>(static_cast<std::int64_t>(a2) * b2);
    return static_cast<std::int64_t>(sum);
}

} // namespace

void mat_rot_x(fx_matrix* m, std::uint32_t angle)
{
    const sin_cos r = turn_sin_cos(angle);
    set_rows(m, fx_one, 0, 0, 0, r.c, r.s, 0, wrap_neg(r.s), r.c);
}

void mat_rot_y(fx_matrix* m, std::uint32_t angle)
{
    const sin_cos r = turn_sin_cos(angle);
    set_rows(m, r.c, 0, wrap_neg(r.s), 0, fx_one, 0, r.s, 0, r.c);
}

void mat_rot_z(fx_matrix* m, std::uint32_t angle)
{
    const sin_cos r = turn_sin_cos(angle);
    set_rows(m, r.c, r.s, 0, wrap_neg(r.s), r.c, 0, 0, 0, fx_one);
}

void mat_translate(fx_matrix* m, std::int32_t tx, std::int32_t ty, std::int32_t tz)
{
    *m = fx_matrix{{fx_one, 0, 0, tx, 0, fx_one, 0, ty, 0, 0, fx_one, tz}};
}

void mat_copy(fx_matrix* dst, const fx_matrix* src)
{
    *dst = *src;
}

// Replaces a with a x b: each row of a is dotted with b's three rotation columns, and the 8.24 x
// 8.24 products are shifted down 24 bits back to 8.24.
void mat_mul(fx_matrix* a, const fx_matrix* b)
{
    const std::int32_t* bm = b->m;
    for (int k = 0; k < 3; ++k) {
        std::int32_t* row = a->m + 4 * k;
        std::int32_t line[3];  // the new rotation entries, 8.24, kept apart until the old row is used up
        for (int j = 0; j < 3; ++j)
            line[j] = static_cast<std::int32_t>(dot3(row[0], bm[j], row[1], bm[4 + j], row[2], bm[8 + j]) >> 24);
        // The old rotation row times b's translation column, shifted down 24, is added to a's
        // translation; a row 1.0, 0, 0 against tx gives (tx << 24) >> 24 = tx.
        const std::int64_t translation = dot3(row[0], bm[3], row[1], bm[7], row[2], bm[11]);
        row[0] = line[0];
        row[1] = line[1];
        row[2] = line[2];
        row[3] = wrap_add(row[3], static_cast<std::int32_t>(translation >> 24));
    }
}
