// srgb.cpp -- sRGB encoding through a 16-bit table, so that every value c / 255 encodes exactly.
#include "platform/framework/srgb.h"

#include <array>
#include <cmath>

namespace {

constexpr int table_steps = 65535;  // linear values are looked up at multiples of 1 / 65535; c / 255 is one

double encode_exact(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

const std::array<std::uint8_t, table_steps + 1>& encode_table()
{
    static const auto table = [] {
        std::array<std::uint8_t, table_steps + 1> t{};
        for (int i = 0; i <= table_steps; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(encode_exact(i / double(table_steps)) * 255.0));
        return t;
    }();
    return table;
}

const std::array<float, 256>& decode_table()
{
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double e = i / 255.0;
            t[static_cast<std::size_t>(i)] = static_cast<float>(e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

} // namespace

std::uint8_t srgb_encode(float linear)
{
    if (!(linear > 0.0f))
        return 0;  // also NaN
    if (linear >= 1.0f)
        return 255;
    return encode_table()[static_cast<std::size_t>(std::lround(linear * float(table_steps)))];
}

float srgb_decode(std::uint8_t encoded)
{
    return decode_table()[encoded];
}
