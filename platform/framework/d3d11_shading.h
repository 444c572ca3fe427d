// d3d11_shading.h -- the pixel end of the CPU device: texture filtering, the pixel program's colour and the
// blended, sRGB-encoded write into the target. Both the general rasteriser and the planned draws of repeated
// triangles shade through these, so the two give the same bytes.
#pragma once

#include "platform/framework/d3d11.h"
#include "platform/framework/srgb.h"

#include <algorithm>
#include <cstdint>
#include <utility>

struct colour4 {
    float r, g, b, a;  // linear, 0 .. 1 when they come from textures
};

constexpr int subtexel_steps = 256;  // filter weights are quantised to 1/256 of a texel, as on graphics hardware

// floor for |x| < 2^53, without a library call.
inline long long floor_to_integer(double x)
{
    const long long truncated = static_cast<long long>(x);
    return double(truncated) > x ? truncated - 1 : truncated;
}

// lround for 0 <= x < 2^31: x minus its whole part is exact, so the half-way test is too.
inline int round_non_negative(double x)
{
    const int whole = static_cast<int>(x);
    return x - double(whole) >= 0.5 ? whole + 1 : whole;
}

inline int round_non_negative(float x)
{
    if (!(x >= 0.0f))
        return 0;  // NaN, which lround leaves to the machine; its answer there ends in a zero byte
    const int whole = static_cast<int>(x);
    return x - float(whole) >= 0.5f ? whole + 1 : whole;
}

// A texel position kept where whole numbers hold it; NaN, which has no texel, goes to the low end.
inline double clamp_position(double position)
{
    return position >= -1e9 ? std::min(position, 1e9) : -1e9;
}

inline long long address(long long i, long long size, D3D11_TEXTURE_ADDRESS_MODE mode)
{
    if (i >= 0 && i < size)
        return i;  // both modes leave it; spares the division
    if (mode == D3D11_TEXTURE_ADDRESS_CLAMP)
        return std::clamp(i, 0LL, size - 1);
    const long long r = i % size;
    return r < 0 ? r + size : r;
}

inline const std::uint8_t* texel(const ID3D11Texture2D& t, long long x, long long y)
{
    return t.memory.data() + static_cast<std::size_t>(y) * t.row_pitch + static_cast<std::size_t>(x) * 4;
}

// Where a filtered sample falls along one texture axis: the two texels it reads and the weight of the second.
struct axis_sample {
    std::int32_t first, second;  // texel indices, already wrapped or clamped
    std::int32_t weight;         // of second, in 1/256; first gets the rest
    bool operator==(const axis_sample&) const = default;
};

// Splits a texture coordinate into the texel left of (above) the sample point and the 1/256 weight of the one
// right of (below) it.
inline axis_sample filter_axis(float coordinate, UINT size, D3D11_TEXTURE_ADDRESS_MODE mode)
{
    const double position = clamp_position(double(coordinate) * size - 0.5);
    long long first = floor_to_integer(position);
    int weight = round_non_negative((position - double(first)) * subtexel_steps);
    if (weight == subtexel_steps) {
        ++first;
        weight = 0;
    }
    return {static_cast<std::int32_t>(address(first, size, mode)), static_cast<std::int32_t>(address(first + 1, size, mode)),
            weight};
}

// Mixes four R8G8B8A8 texels (the sample's top-left, top-right, bottom-left and bottom-right) by the weights of
// the right column and the bottom row.
inline colour4 filter_texels(const std::uint8_t* const texels[4], int weight_x, int weight_y)
{
    const int weights[4] = {(subtexel_steps - weight_x) * (subtexel_steps - weight_y), weight_x * (subtexel_steps - weight_y),
                            (subtexel_steps - weight_x) * weight_y, weight_x * weight_y};
    long long sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (weights[i] == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            sums[c] += static_cast<long long>(weights[i]) * texels[i][c];
    }
    // Whole sums keep a single texel exact: (65536 c) / (65536 x 255) is c / 255 to the last bit.
    const float scale = float(subtexel_steps * subtexel_steps) * 255.0f;
    return {float(sums[0]) / scale, float(sums[1]) / scale, float(sums[2]) / scale, float(sums[3]) / scale};
}

// A linear (or anisotropic) sample of a R8G8B8A8_UNORM texture.
inline colour4 sample_filtered(const ID3D11Texture2D& t, axis_sample x, axis_sample y)
{
    const std::uint8_t* const texels[4] = {texel(t, x.first, y.first), texel(t, x.second, y.first), texel(t, x.first, y.second),
                                           texel(t, x.second, y.second)};
    return filter_texels(texels, x.weight, y.weight);
}

// What the textured pixel program makes of a sample and the interpolated vertex colour.
inline colour4 modulate(colour4 sample, colour4 colour)
{
    return {sample.r * colour.r, sample.g * colour.g, sample.b * colour.b, sample.a * colour.a};
}

inline float blend_factor(D3D11_BLEND factor, float source_channel, float source_alpha)
{
    switch (factor) {
    case D3D11_BLEND_ZERO: return 0.0f;
    case D3D11_BLEND_ONE: return 1.0f;
    case D3D11_BLEND_SRC_COLOR: return source_channel;
    case D3D11_BLEND_INV_SRC_COLOR: return 1.0f - source_channel;
    case D3D11_BLEND_SRC_ALPHA: return source_alpha;
    case D3D11_BLEND_INV_SRC_ALPHA: return 1.0f - source_alpha;
    }
    return 0.0f;
}

// One channel as the target stores it, from 0 .. 1 (clamped): sRGB-encoded colour in an sRGB target, else plain.
inline std::uint8_t encode_channel(float value, bool srgb, int channel)
{
    const float v = std::clamp(value, 0.0f, 1.0f);
    return srgb && channel < 3 ? srgb_encode(v) : static_cast<std::uint8_t>(round_non_negative(v * 255.0f));
}

// Blends a pixel program's colour into the four target bytes at p and writes the channels the mask lets through.
// Each channel's bytes depend on that channel of the source and the target and on the source alpha only.
inline void write_pixel(std::uint8_t* p, bool srgb, colour4 source, const D3D11_BLEND_DESC* blend)
{
    float out[4] = {source.r, source.g, source.b, source.a};
    std::uint8_t mask = D3D11_COLOR_WRITE_ENABLE_ALL;
    if (blend != nullptr) {
        const auto& rt = blend->RenderTarget[0];
        mask = rt.RenderTargetWriteMask;
        if (rt.BlendEnable) {
            const float src[4] = {source.r, source.g, source.b, source.a};
            for (int c = 0; c < 4; ++c) {
                const float dst = srgb && c < 3 ? srgb_decode(p[c]) : p[c] / 255.0f;
                const D3D11_BLEND sf = c < 3 ? rt.SrcBlend : rt.SrcBlendAlpha;
                const D3D11_BLEND df = c < 3 ? rt.DestBlend : rt.DestBlendAlpha;
                out[c] = src[c] * blend_factor(sf, src[c], source.a) + dst * blend_factor(df, src[c], source.a);
            }
        }
    }
    for (int c = 0; c < 4; ++c)
        if ((mask & (1 << c)) != 0)
            p[c] = encode_channel(out[c], srgb, c);
}
