// d3d11_draw.cpp -- the CPU device's rasteriser: triangle lists, texture sampling, blending, sRGB writes.
#include "platform/framework/d3d11_pipeline.h"
#include "platform/framework/srgb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

struct colour4 {
    float r, g, b, a;  // linear, 0 .. 1 when they come from textures
};

struct shaded_vertex {
    double x, y;     // render-target pixels, y downwards
    double z;        // clip-space depth
    colour4 colour;  // the vertex colour
    float u, v;      // texture coordinate
};

constexpr int subtexel_steps = 256;  // filter weights are quantised to 1/256 of a texel, as on graphics hardware

long long address(long long i, long long size, D3D11_TEXTURE_ADDRESS_MODE mode)
{
    if (mode == D3D11_TEXTURE_ADDRESS_CLAMP)
        return std::clamp(i, 0LL, size - 1);
    const long long r = i % size;
    return r < 0 ? r + size : r;
}

const std::uint8_t* texel(const ID3D11Texture2D& t, long long x, long long y)
{
    return t.memory.data() + static_cast<std::size_t>(y) * t.row_pitch + static_cast<std::size_t>(x) * 4;
}

// Splits a texture coordinate into the texel left of (above) the sample point and the 1/256 weight of
// the one right of (below) it.
std::pair<long long, int> filter_position(float coordinate, UINT size)
{
    const double position = std::clamp(double(coordinate) * size - 0.5, -1e9, 1e9);
    long long first = static_cast<long long>(std::floor(position));
    int weight = static_cast<int>(std::lround((position - double(first)) * subtexel_steps));
    if (weight == subtexel_steps) {
        ++first;
        weight = 0;
    }
    return {first, weight};
}

// Samples a R8G8B8A8_UNORM texture (the only kind a shader resource view is made for).
colour4 sample(const ID3D11Texture2D& t, const D3D11_SAMPLER_DESC& s, float u, float v)
{
    const long long w = t.desc.Width;
    const long long h = t.desc.Height;
    if (s.Filter == D3D11_FILTER_MIN_MAG_MIP_POINT) {
        const long long x = address(static_cast<long long>(std::floor(std::clamp(double(u) * w, -1e9, 1e9))), w, s.AddressU);
        const long long y = address(static_cast<long long>(std::floor(std::clamp(double(v) * h, -1e9, 1e9))), h, s.AddressV);
        const std::uint8_t* p = texel(t, x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    const auto [x0, wx] = filter_position(u, t.desc.Width);
    const auto [y0, wy] = filter_position(v, t.desc.Height);
    const long long xs[2] = {address(x0, w, s.AddressU), address(x0 + 1, w, s.AddressU)};
    const long long ys[2] = {address(y0, h, s.AddressV), address(y0 + 1, h, s.AddressV)};
    const int weights_x[2] = {subtexel_steps - wx, wx};
    const int weights_y[2] = {subtexel_steps - wy, wy};
    long long sums[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int weight = weights_x[i] * weights_y[j];
            if (weight == 0)
                continue;
            const std::uint8_t* p = texel(t, xs[i], ys[j]);
            for (int c = 0; c < 4; ++c)
                sums[c] += static_cast<long long>(weight) * p[c];
        }
    }
    // Whole sums keep a single texel exact: (65536 c) / (65536 x 255) is c / 255 to the last bit.
    const float scale = float(subtexel_steps * subtexel_steps) * 255.0f;
    return {float(sums[0]) / scale, float(sums[1]) / scale, float(sums[2]) / scale, float(sums[3]) / scale};
}

float blend_factor(D3D11_BLEND factor, float source_channel, float source_alpha)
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

void write_pixel(ID3D11Texture2D& target, long long x, long long y, colour4 source, const D3D11_BLEND_DESC* blend)
{
    std::uint8_t* p = target.memory.data() + static_cast<std::size_t>(y) * target.row_pitch + static_cast<std::size_t>(x) * 4;
    const bool srgb = target.desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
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
    for (int c = 0; c < 4; ++c) {
        if ((mask & (1 << c)) == 0)
            continue;
        const float v = std::clamp(out[c], 0.0f, 1.0f);
        p[c] = srgb && c < 3 ? srgb_encode(v) : static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
}

// Reads one vertex through the input layout; false when it lies outside the buffer.
bool fetch_vertex(const ID3D11DeviceContext::pipeline& state, UINT index, const D3D11_VIEWPORT& viewport, shaded_vertex& out)
{
    const ID3D11Buffer& buffer = *state.vertex_buffer.get();
    const ID3D11InputLayout& layout = *state.input_layout.get();
    const std::size_t base = std::size_t{state.vertex_offset} + std::size_t{index} * state.vertex_stride;
    const auto read = [&](UINT offset, float* values, int count) {
        const std::size_t at = base + offset;
        if (at + sizeof(float) * static_cast<std::size_t>(count) > buffer.memory.size())
            return false;
        std::memcpy(values, buffer.memory.data() + at, sizeof(float) * static_cast<std::size_t>(count));
        return true;
    };
    float position[3], colour[4], texcoord[2];
    if (!read(layout.position_offset, position, 3) || !read(layout.colour_offset, colour, 4) ||
        !read(layout.texcoord_offset, texcoord, 2))
        return false;
    // The pass-through vertex program: clip space (x, y, z, 1), so no perspective division is needed.
    out.x = viewport.TopLeftX + (double(position[0]) + 1.0) * 0.5 * viewport.Width;
    out.y = viewport.TopLeftY + (1.0 - double(position[1])) * 0.5 * viewport.Height;
    out.z = position[2];
    out.colour = {colour[0], colour[1], colour[2], colour[3]};
    out.u = texcoord[0];
    out.v = texcoord[1];
    return true;
}

double edge(const shaded_vertex& a, const shaded_vertex& b, double px, double py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Pixels exactly on an edge belong to the triangle only when it is a top or a left edge.
bool is_top_left(const shaded_vertex& a, const shaded_vertex& b)
{
    return b.y < a.y || (a.y == b.y && b.x > a.x);
}

void draw_triangle(const ID3D11DeviceContext::pipeline& state, shaded_vertex v0, shaded_vertex v1, shaded_vertex v2,
                   const D3D11_VIEWPORT& viewport)
{
    double area = edge(v0, v1, v2.x, v2.y);  // positive: clockwise on the screen
    if (area == 0.0 || !std::isfinite(area))
        return;
    const D3D11_RASTERIZER_DESC* raster = state.rasterizer.get() ? &state.rasterizer.get()->desc : nullptr;
    const bool counter_clockwise_front = raster != nullptr && raster->FrontCounterClockwise;
    const D3D11_CULL_MODE cull = raster != nullptr ? raster->CullMode : D3D11_CULL_BACK;
    const bool front = counter_clockwise_front ? area < 0.0 : area > 0.0;
    if ((cull == D3D11_CULL_BACK && !front) || (cull == D3D11_CULL_FRONT && front))
        return;
    if (area < 0.0) {
        std::swap(v1, v2);
        area = -area;
    }
    const bool depth_clip = raster == nullptr || raster->DepthClipEnable;
    ID3D11Texture2D& target = *state.target.get()->texture;
    const double left = std::max({0.0, double(viewport.TopLeftX), std::min({v0.x, v1.x, v2.x})});
    const double top = std::max({0.0, double(viewport.TopLeftY), std::min({v0.y, v1.y, v2.y})});
    const double right = std::min({double(target.desc.Width), double(viewport.TopLeftX) + viewport.Width, std::max({v0.x, v1.x, v2.x})});
    const double bottom = std::min({double(target.desc.Height), double(viewport.TopLeftY) + viewport.Height, std::max({v0.y, v1.y, v2.y})});
    if (!(left < right && top < bottom))
        return;
    const bool top_left[3] = {is_top_left(v1, v2), is_top_left(v2, v0), is_top_left(v0, v1)};
    const ID3D11PixelShader& pixel_shader = *state.pixel_shader.get();
    const bool textured = pixel_shader.program == cpu_shader_program::textured_pixel;
    const ID3D11Texture2D* texture = state.texture.get() ? state.texture.get()->texture : nullptr;
    const ID3D11SamplerState* sampler = state.sampler.get();
    if (textured && (texture == nullptr || texture->mapped || texture->memory.empty() || sampler == nullptr))
        return;
    const D3D11_BLEND_DESC* blend = state.blend.get() ? &state.blend.get()->desc : nullptr;

    for (long long py = static_cast<long long>(std::floor(top)); py < static_cast<long long>(std::ceil(bottom)); ++py) {
        const double cy = double(py) + 0.5;
        for (long long px = static_cast<long long>(std::floor(left)); px < static_cast<long long>(std::ceil(right)); ++px) {
            const double cx = double(px) + 0.5;
            const double w[3] = {edge(v1, v2, cx, cy), edge(v2, v0, cx, cy), edge(v0, v1, cx, cy)};
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k)
                inside = w[k] > 0.0 || (w[k] == 0.0 && top_left[k]);
            if (!inside)
                continue;
            const double b0 = w[0] / area, b1 = w[1] / area, b2 = w[2] / area;
            const double z = b0 * v0.z + b1 * v1.z + b2 * v2.z;
            if (depth_clip && (z < 0.0 || z > 1.0))
                continue;
            const auto mix = [&](float a, float b, float c) { return static_cast<float>(b0 * a + b1 * b + b2 * c); };
            colour4 colour{mix(v0.colour.r, v1.colour.r, v2.colour.r), mix(v0.colour.g, v1.colour.g, v2.colour.g),
                           mix(v0.colour.b, v1.colour.b, v2.colour.b), mix(v0.colour.a, v1.colour.a, v2.colour.a)};
            if (textured) {
                const colour4 s = sample(*texture, sampler->desc, mix(v0.u, v1.u, v2.u), mix(v0.v, v1.v, v2.v));
                colour = {s.r * colour.r, s.g * colour.g, s.b * colour.b, s.a * colour.a};
            }
            write_pixel(target, px, py, colour, blend);
        }
    }
}

} // namespace

void draw_triangle_list(const ID3D11DeviceContext::pipeline& state, UINT count, UINT start)
{
    if (state.vertex_shader.get() == nullptr || state.pixel_shader.get() == nullptr || state.input_layout.get() == nullptr ||
        state.vertex_buffer.get() == nullptr || state.target.get() == nullptr ||
        state.topology != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST || state.vertex_buffer.get()->mapped ||
        state.target.get()->texture->memory.empty())
        return;
    const ID3D11Texture2D& target = *state.target.get()->texture;
    D3D11_VIEWPORT viewport = state.viewport;
    if (!(viewport.Width > 0.0f && viewport.Height > 0.0f))
        viewport = {0.0f, 0.0f, float(target.desc.Width), float(target.desc.Height), 0.0f, 1.0f};
    for (UINT first = 0; first + 3 <= count; first += 3) {
        shaded_vertex v[3];
        for (UINT k = 0; k < 3; ++k)
            if (!fetch_vertex(state, start + first + k, viewport, v[k]))
                return;
        draw_triangle(state, v[0], v[1], v[2], viewport);
    }
}
