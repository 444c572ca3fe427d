// d3d11_draw.cpp -- the CPU device's rasteriser: triangle lists, texture sampling, blending, sRGB writes.
//
// A textured triangle drawn again with the same geometry reads the same texels with the same weights at the same
// pixels; only the texels' values change. The first draw of such a triangle records what the general rasteriser
// computes at each pixel (a plan), and later draws shade straight from it.
#include "platform/framework/d3d11_pipeline.h"
#include "platform/framework/d3d11_shading.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace {

std::atomic<bool> plans_enabled{true};
constexpr std::size_t plans_kept = 4;  // the program redraws two triangles every frame

struct shaded_vertex {
    double x, y;     // render-target pixels, y downwards
    double z;        // clip-space depth
    colour4 colour;  // the vertex colour
    float u, v;      // texture coordinate
};
static_assert(sizeof(shaded_vertex) == 48 && sizeof(D3D11_TEXTURE_ADDRESS_MODE) == 4, "the sizes plan_key_size counts");

std::uint8_t* pixel_at(ID3D11Texture2D& target, long long x, long long y)
{
    return target.memory.data() + static_cast<std::size_t>(y) * target.row_pitch + static_cast<std::size_t>(x) * 4;
}

// Samples a R8G8B8A8_UNORM texture (the only kind a shader resource view is made for).
colour4 sample(const ID3D11Texture2D& t, const D3D11_SAMPLER_DESC& s, float u, float v)
{
    if (s.Filter == D3D11_FILTER_MIN_MAG_MIP_POINT) {
        const long long w = t.desc.Width;
        const long long h = t.desc.Height;
        const long long x = address(floor_to_integer(clamp_position(double(u) * w)), w, s.AddressU);
        const long long y = address(floor_to_integer(clamp_position(double(v) * h)), h, s.AddressV);
        const std::uint8_t* p = texel(t, x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    return sample_filtered(t, filter_axis(u, t.desc.Width, s.AddressU), filter_axis(v, t.desc.Height, s.AddressV));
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

// A front-facing triangle, clockwise on the screen, and the pixels of the target and viewport that bound it.
struct triangle {
    shaded_vertex v[3];
    double area;                         // of the parallelogram on two edges, in pixels; positive
    bool top_left[3];                    // of the edge opposite each vertex
    long long left, top, right, bottom;  // pixel columns [left, right) and rows [top, bottom)
    bool depth_clip;
};

// The triangle to rasterise, or nothing when it is degenerate, culled or outside the target.
std::optional<triangle> set_up(const ID3D11DeviceContext::pipeline& state, shaded_vertex v0, shaded_vertex v1, shaded_vertex v2,
                               const D3D11_VIEWPORT& viewport, const ID3D11Texture2D& target)
{
    double area = edge(v0, v1, v2.x, v2.y);  // positive: clockwise on the screen
    if (area == 0.0 || !std::isfinite(area))
        return std::nullopt;
    const D3D11_RASTERIZER_DESC* raster = state.rasterizer.get() ? &state.rasterizer.get()->desc : nullptr;
    const bool counter_clockwise_front = raster != nullptr && raster->FrontCounterClockwise;
    const D3D11_CULL_MODE cull = raster != nullptr ? raster->CullMode : D3D11_CULL_BACK;
    const bool front = counter_clockwise_front ? area < 0.0 : area > 0.0;
    if ((cull == D3D11_CULL_BACK && !front) || (cull == D3D11_CULL_FRONT && front))
        return std::nullopt;
    if (area < 0.0) {
        std::swap(v1, v2);
        area = -area;
    }
    const double left = std::max({0.0, double(viewport.TopLeftX), std::min({v0.x, v1.x, v2.x})});
    const double top = std::max({0.0, double(viewport.TopLeftY), std::min({v0.y, v1.y, v2.y})});
    const double right = std::min({double(target.desc.Width), double(viewport.TopLeftX) + viewport.Width, std::max({v0.x, v1.x, v2.x})});
    const double bottom = std::min({double(target.desc.Height), double(viewport.TopLeftY) + viewport.Height, std::max({v0.y, v1.y, v2.y})});
    if (!(left < right && top < bottom))
        return std::nullopt;
    return triangle{{v0, v1, v2},
                    area,
                    {is_top_left(v1, v2), is_top_left(v2, v0), is_top_left(v0, v1)},
                    static_cast<long long>(std::floor(left)),
                    static_cast<long long>(std::floor(top)),
                    static_cast<long long>(std::ceil(right)),
                    static_cast<long long>(std::ceil(bottom)),
                    raster == nullptr || raster->DepthClipEnable};
}

// What the pixel program gets at a covered pixel centre.
struct fragment {
    long long x, y;
    colour4 colour;  // interpolated vertex colour
    float u, v;      // interpolated texture coordinate
};

// Calls visit(fragment) for every pixel whose centre the triangle covers and whose depth is not clipped, row by
// row from the top, each row from the left.
template <typename Visit>
void for_each_fragment(const triangle& t, Visit&& visit)
{
    const shaded_vertex& v0 = t.v[0];
    const shaded_vertex& v1 = t.v[1];
    const shaded_vertex& v2 = t.v[2];
    // Edge k runs from vertex k + 1 to vertex k + 2. Its value at a pixel centre is edge()'s, with the product
    // that depends on the row alone taken once per row.
    const shaded_vertex* const from[3] = {&v1, &v2, &v0};
    const shaded_vertex* const to[3] = {&v2, &v0, &v1};
    double slope[3];
    for (int k = 0; k < 3; ++k)
        slope[k] = to[k]->y - from[k]->y;
    for (long long py = t.top; py < t.bottom; ++py) {
        const double cy = double(py) + 0.5;
        double row_term[3];
        for (int k = 0; k < 3; ++k)
            row_term[k] = (to[k]->x - from[k]->x) * (cy - from[k]->y);
        const auto value = [&](int k, long long px) { return row_term[k] - slope[k] * ((double(px) + 0.5) - from[k]->x); };
        for (long long px = t.left; px < t.right; ++px) {
            const double w[3] = {value(0, px), value(1, px), value(2, px)};
            bool covered = true;
            for (int k = 0; k < 3 && covered; ++k)
                covered = w[k] > 0.0 || (w[k] == 0.0 && t.top_left[k]);
            if (!covered)
                continue;
            const double b0 = w[0] / t.area, b1 = w[1] / t.area, b2 = w[2] / t.area;
            const double z = b0 * v0.z + b1 * v1.z + b2 * v2.z;
            if (t.depth_clip && (z < 0.0 || z > 1.0))
                continue;
            const auto mix = [&](float a, float b, float c) { return static_cast<float>(b0 * a + b1 * b + b2 * c); };
            visit(fragment{px, py,
                           {mix(v0.colour.r, v1.colour.r, v2.colour.r), mix(v0.colour.g, v1.colour.g, v2.colour.g),
                            mix(v0.colour.b, v1.colour.b, v2.colour.b), mix(v0.colour.a, v1.colour.a, v2.colour.a)},
                           mix(v0.u, v1.u, v2.u), mix(v0.v, v1.v, v2.v)});
        }
    }
}

// Shades every covered pixel on its own; texture is null for the untextured pixel program.
void draw_general(const triangle& t, ID3D11Texture2D& target, const ID3D11Texture2D* texture, const D3D11_SAMPLER_DESC* sampler,
                  const D3D11_BLEND_DESC* blend)
{
    const bool srgb = target.desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    for_each_fragment(t, [&](const fragment& f) {
        const colour4 colour = texture != nullptr ? modulate(sample(*texture, *sampler, f.u, f.v), f.colour) : f.colour;
        write_pixel(pixel_at(target, f.x, f.y), srgb, colour, blend);
    });
}

plan_key key_of(const triangle& t, const D3D11_VIEWPORT& viewport, const ID3D11Texture2D& target, const ID3D11Texture2D& texture,
                const D3D11_SAMPLER_DESC& sampler)
{
    plan_key key{};
    std::size_t at = 0;
    const auto add = [&](const auto& value) {
        std::memcpy(key.data() + at, &value, sizeof value);
        at += sizeof value;
    };
    for (const shaded_vertex& v : t.v)
        add(v);
    for (const float f : {viewport.TopLeftX, viewport.TopLeftY, viewport.Width, viewport.Height})
        add(f);
    for (const UINT size : {target.desc.Width, target.desc.Height, texture.desc.Width, texture.desc.Height})
        add(size);
    add(sampler.AddressU);
    add(sampler.AddressV);
    add(t.depth_clip);
    return key;
}

bool same_bits(const colour4& a, const colour4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the general rasteriser's per-pixel work over the triangle and keeps what each pixel would sample.
sampling_plan make_plan(const triangle& t, const plan_key& key, const ID3D11Texture2D& texture, const D3D11_SAMPLER_DESC& sampler)
{
    sampling_plan plan;
    plan.key = key;
    plan.first_column = static_cast<std::int32_t>(t.left);
    plan.columns.assign(static_cast<std::size_t>(t.right - t.left), axis_sample{0, 0, -1});
    for_each_fragment(t, [&](const fragment& f) {
        if (!plan.separable)
            return;
        const axis_sample across = filter_axis(f.u, texture.desc.Width, sampler.AddressU);
        const axis_sample down = filter_axis(f.v, texture.desc.Height, sampler.AddressV);
        axis_sample& column = plan.columns[static_cast<std::size_t>(f.x - t.left)];
        if (column.weight < 0)
            column = across;
        if (plan.rows.empty())
            plan.colour = f.colour;
        const auto x = static_cast<std::int32_t>(f.x);
        if (plan.rows.empty() || plan.rows.back().y != f.y)
            plan.rows.push_back({static_cast<std::int32_t>(f.y), x, x, down});
        plan_row& row = plan.rows.back();
        plan.separable = column == across && row.texels == down && row.x_end == x && same_bits(f.colour, plan.colour);
        ++row.x_end;
    });
    return plan;
}

// The plan for the triangle, made now unless one of the last few draws made it.
const sampling_plan& plan_for(std::vector<sampling_plan>& plans, const triangle& t, const D3D11_VIEWPORT& viewport,
                              const ID3D11Texture2D& target, const ID3D11Texture2D& texture, const D3D11_SAMPLER_DESC& sampler)
{
    const plan_key key = key_of(t, viewport, target, texture, sampler);
    for (const sampling_plan& plan : plans)
        if (plan.key == key)
            return plan;
    if (plans.size() >= plans_kept)
        plans.erase(plans.begin());
    plans.push_back(make_plan(t, key, texture, sampler));
    return plans.back();
}

// The bytes that a single opaque texel writes, by its value, when they do not depend on what the target held:
// every channel is written, and blending is off or scales the target by zero. As each channel is shaded on its
// own, a pixel is the four channels' entries put together; each entry holds its channel's byte in its place
// among the four and zeros in the others.
struct opaque_texel_table {
    std::array<std::uint32_t, 256> red, green, blue;
    std::uint32_t alpha;
};

std::optional<opaque_texel_table> opaque_texel_bytes(bool srgb, colour4 colour, const D3D11_BLEND_DESC* blend)
{
    const auto shade = [&](std::uint8_t value) {
        const std::uint8_t bytes[4] = {value, value, value, 255};
        const std::uint8_t* const texels[4] = {bytes, bytes, bytes, bytes};
        return modulate(filter_texels(texels, 0, 0), colour);
    };
    if (blend != nullptr) {
        const auto& rt = blend->RenderTarget[0];
        const float alpha = shade(0).a;
        // Zero times any target value is the same zero, whatever the target held.
        const auto zero = [&](D3D11_BLEND f) {
            return f != D3D11_BLEND_SRC_COLOR && f != D3D11_BLEND_INV_SRC_COLOR && blend_factor(f, 0.0f, alpha) == 0.0f;
        };
        if (rt.RenderTargetWriteMask != D3D11_COLOR_WRITE_ENABLE_ALL || (rt.BlendEnable && !(zero(rt.DestBlend) && zero(rt.DestBlendAlpha))))
            return std::nullopt;
    }
    const auto channel_word = [](const std::uint8_t* pixel, int channel) {
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        bytes[channel] = pixel[channel];
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        return word;
    };
    opaque_texel_table table{};
    for (int value = 0; value < 256; ++value) {
        std::uint8_t pixel[4] = {0, 0, 0, 0};
        write_pixel(pixel, srgb, shade(static_cast<std::uint8_t>(value)), blend);
        const auto i = static_cast<std::size_t>(value);
        table.red[i] = channel_word(pixel, 0);
        table.green[i] = channel_word(pixel, 1);
        table.blue[i] = channel_word(pixel, 2);
        table.alpha = channel_word(pixel, 3);
    }
    return table;
}

// Shades the plan's pixels with the texture's current texels, as the general rasteriser would.
void draw_planned(const sampling_plan& plan, const ID3D11Texture2D& texture, ID3D11Texture2D& target, const D3D11_BLEND_DESC* blend)
{
    const bool srgb = target.desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    const std::optional<opaque_texel_table> opaque = opaque_texel_bytes(srgb, plan.colour, blend);
    for (const plan_row& row : plan.rows) {
        std::uint8_t* out = pixel_at(target, row.x_begin, row.y);
        const std::uint8_t* texel_row = texel(texture, 0, row.texels.first);
        const axis_sample* column = plan.columns.data() + (row.x_begin - plan.first_column);
        const bool one_texel_row = opaque && row.texels.weight == 0;
        for (std::int32_t x = row.x_begin; x < row.x_end; ++x, ++column, out += 4) {
            if (one_texel_row && column->weight == 0) {
                const std::uint8_t* t = texel_row + std::size_t(column->first) * 4;
                if (t[3] == 255) {
                    const std::uint32_t word = opaque->red[t[0]] | opaque->green[t[1]] | opaque->blue[t[2]] | opaque->alpha;
                    std::memcpy(out, &word, 4);
                    continue;
                }
            }
            write_pixel(out, srgb, modulate(sample_filtered(texture, *column, row.texels), plan.colour), blend);
        }
    }
}

void draw_triangle(ID3D11DeviceContext::pipeline& state, const shaded_vertex& v0, const shaded_vertex& v1, const shaded_vertex& v2,
                   const D3D11_VIEWPORT& viewport)
{
    ID3D11Texture2D& target = *state.target.get()->texture;
    const std::optional<triangle> t = set_up(state, v0, v1, v2, viewport, target);
    if (!t)
        return;
    const bool textured = state.pixel_shader.get()->program == cpu_shader_program::textured_pixel;
    const ID3D11Texture2D* texture = state.texture.get() ? state.texture.get()->texture : nullptr;
    const ID3D11SamplerState* sampler = state.sampler.get();
    if (textured && (texture == nullptr || texture->mapped || texture->memory.empty() || sampler == nullptr))
        return;
    const D3D11_BLEND_DESC* blend = state.blend.get() ? &state.blend.get()->desc : nullptr;
    if (textured && sampler->desc.Filter != D3D11_FILTER_MIN_MAG_MIP_POINT && plans_enabled.load(std::memory_order_relaxed)) {
        const sampling_plan& plan = plan_for(state.plans, *t, viewport, target, *texture, sampler->desc);
        if (plan.separable) {
            draw_planned(plan, *texture, target, blend);
            return;
        }
    }
    draw_general(*t, target, textured ? texture : nullptr, textured ? &sampler->desc : nullptr, blend);
}

} // namespace

void use_sampling_plans(bool enabled) { plans_enabled.store(enabled, std::memory_order_relaxed); }

void draw_triangle_list(ID3D11DeviceContext::pipeline& state, UINT count, UINT start)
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
