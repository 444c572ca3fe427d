// xm_pitch.cpp -- fixed-point powers of two and the linear and Amiga frequency tables built on them.
#include "sound/xm/xm_pitch.h"

#include <algorithm>

const std::uint32_t xm_exp2_table[33] = {
    0,          1518500249, 1276901416, 1170923761, 1121280435, 1097253708, 1085434105,
    1079572135, 1076653033, 1075196443, 1074468887, 1074105294, 1073923543, 1073832680,
    1073787251, 1073764537, 1073753180, 1073747502, 1073744663, 1073743243, 1073742533,
    1073742178, 1073742001, 1073741912, 1073741868, 1073741846, 1073741835, 1073741829,
    1073741826, 1073741825, 1073741824, 1073741824, 1073741824,
};

namespace {

// Multiplies value by 2^(c / 2^32), one table factor per set bit of the fraction c, truncating each step.
std::uint32_t apply_fraction(std::uint32_t value, std::uint32_t c)
{
    for (int k = 1; c != 0; ++k, c <<= 1) {
        if (c & 0x80000000u)
            value = static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * xm_exp2_table[k]) >> 30);
    }
    return value;
}

// r / d as a 32-bit binary fraction, truncated (r < d).
std::uint32_t fraction_bits(std::uint32_t r, std::uint32_t d)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) << 32) / d);
}

} // namespace

std::uint32_t xm_exp2_q24(std::int32_t n, std::uint32_t d)
{
    const bool negative = n < 0;
    if (d == 0)
        return negative ? 0 : UINT32_MAX;
    const std::uint32_t m = negative ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    const std::uint32_t q = m / d;
    // 2^8 in 8.24 no longer fits 32 bits: beyond it the exponent is held at the edge of the range.
    if (q >= 8)
        return negative ? static_cast<std::uint32_t>((std::uint64_t{1} << 48) / UINT32_MAX) : UINT32_MAX;
    const std::uint32_t result = apply_fraction(std::uint32_t{1} << (24 + q), fraction_bits(m % d, d));
    if (negative)
        return static_cast<std::uint32_t>((std::uint64_t{1} << 48) / result);
    return result;
}

std::uint32_t xm_exp2_q16(std::uint32_t n, std::uint32_t d)
{
    if (d == 0)
        return UINT32_MAX;
    const std::uint32_t q = n / d;
    if (q >= 16)
        return UINT32_MAX;
    return apply_fraction(std::uint32_t{1} << (16 + q), fraction_bits(n % d, d));
}

std::uint32_t xm_linear_frequency(std::int32_t period)
{
    // Periods from -1535 up keep the exponent below 8 octaves (about 1.07 MHz at the top).
    period = std::max(period, -1535);
    const std::uint64_t power = xm_exp2_q24(4608 - period, 768); // 8.24; period is at most INT32_MAX
    return static_cast<std::uint32_t>((power * 2140928u) >> 32);  // 2140928 = 8363 x 256
}

std::int32_t xm_amiga_period(std::int32_t note)
{
    note = std::clamp(note, 0, 132);
    const std::uint64_t power = xm_exp2_q16(static_cast<std::uint32_t>(132 - note), 12); // 16.16
    return static_cast<std::int32_t>((power * 876544u) >> 32);                         // 876544 = 13.375 x 65536
}

std::int32_t xm_amiga_note_period(std::int32_t note, std::int32_t finetune)
{
    const std::int32_t c = xm_amiga_period(note);
    if (finetune < 0 && note != 0) {
        const std::int32_t d = xm_amiga_period(note - 1);
        return c + (-finetune * (d - c)) / 128;
    }
    if (finetune > 0 && note != 0) {
        const std::int32_t e = xm_amiga_period(note + 1);
        return c + ((e - c) * finetune) / 128;
    }
    return c;
}
