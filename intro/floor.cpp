// floor.cpp -- the fogged perspective floor over a plasma texture that repaints the whole screen each frame.
#include "intro/floor.h"

#include <cstring>

#include "intro/fixed_point.h"
#include "intro/logo_objects.h"
#include "intro/palette.h"
#include "intro/plasma.h"
#include "intro/runtime.h"
#include "intro/wrap32.h"

std::uint8_t floor_textures[floor_texture_count * floor_texture_bytes];

namespace {

constexpr int plain_shade_base = 180;  // shade 0 of the floor; indices 181..195 are base colour 8's shades

// Packed texel walk: one OR and one shift of u and v give the strip-layout byte offset, and the
// always-set filler bits carry the fraction across the gaps so a step is one add and one mask.
constexpr std::uint32_t packed_u_mask = 0x00FCFFFFu;  // fraction 0..15, column 18..23
constexpr std::uint32_t packed_v_mask = 0x0F03FFFFu;  // fraction 0..15, row bits 0-1 at 16..17, 2-5 at 24..27

// 16.16 u to its packed form: fraction, then the column modulo 64 from bit 18.
std::uint32_t pack_u(std::uint32_t u)
{
    return (u & 0xFFFFu) | (((u >> 16) & 63u) << 18);
}

// 16.16 du to its packed form: bits 16-17 set so a fraction carry reaches bit 18.
std::uint32_t pack_du(std::uint32_t du)
{
    return (du & 0xFFFFu) | 0x30000u | ((du >> 16) << 18);
}

// 16.16 v to its packed form: fraction and row bits 0-1 in place, row bits 2-5 from bit 24.
std::uint32_t pack_v(std::uint32_t v)
{
    return (v & 0x3FFFFu) | (((v >> 18) & 15u) << 24);
}

// 16.16 dv to its packed form: bits 18-23 set so a carry out of bit 17 reaches bit 24.
std::uint32_t pack_dv(std::uint32_t dv)
{
    return (dv & 0x3FFFFu) | 0xFC0000u | ((dv >> 18) << 24);
}

} // namespace

void draw_floor_row(std::uint8_t* row, const std::uint8_t* texture, std::uint32_t u, std::uint32_t v,
                    std::uint32_t du, std::uint32_t dv)
{
    std::uint32_t pu = pack_u(u), pv = pack_v(v);
    const std::uint32_t pdu = pack_du(du), pdv = pack_dv(dv);
    for (int x = 0; x < screen_width; ++x) {
        row[x] = texture[(pu | pv) >> 16];
        pu = (pu + pdu) & packed_u_mask;
        pv = (pv + pdv) & packed_v_mask;
    }
}

void make_floor_texture()
{
    plasma_height_map(floor_textures);
    // Texture 0 lies over the start of the map; in this order every height is read before it is overwritten.
    for (int r = 0; r < floor_texture_size; ++r) {
        for (int c = 0; c < floor_texture_size; ++c) {
            int index = (floor_textures[(4 * r) * plasma_size + 4 * c] >> 4) + plain_shade_base;
            if (index == plain_shade_base)
                index = plain_shade_base + 1;
            floor_textures[floor_texel_offset(c, r)] = static_cast<std::uint8_t>(index);
        }
    }
    for (int level = 0; level < floor_texture_count - 1; ++level) {
        const std::uint8_t* fog_over = &blend_table[level * 65536 + palette_black * 256];
        std::uint8_t* fogged = &floor_textures[(level + 1) * floor_texture_bytes];
        for (int b = 0; b < floor_texture_bytes; ++b)
            fogged[b] = fog_over[floor_textures[b]];
    }
}

void start_floor()
{
    add_frame_callback(draw_floor);
}

void draw_floor()
{
    fx_matrix camera;
    mat_look_at(&camera, camera_pos, 0, 0, floor_target_z);
    const std::int32_t* m = camera.m;
    const std::int32_t k = m[10] >> 12;
    const std::uint32_t u_origin = 0u - (static_cast<std::uint32_t>(m[3]) << 8);
    const std::uint32_t v_origin = 0u - (static_cast<std::uint32_t>(m[7]) << 8);
    const std::int32_t right_x = wrap_shl(m[0], 6);
    const std::int32_t down_x = wrap_shl(m[4], 6);

    for (int y = 0; y < screen_height; ++y) {
        std::uint8_t* row = &target_screen->pixel[y * screen_width];
        const std::int32_t d = y * k;  // grows with depth; bits 12..15 pick the fog level
        if (d >= floor_fog_limit) {
            std::memset(row, palette_black, screen_width);
            continue;
        }
        const std::int32_t w = 65536 - d;
        const std::uint32_t du = static_cast<std::uint32_t>(right_x / w);
        const std::uint32_t dv = static_cast<std::uint32_t>(down_x / w);
        const std::uint32_t uy = static_cast<std::uint32_t>(y);
        const std::uint32_t u = u_origin + dv * uy - du * screen_half_width;
        const std::uint32_t v = v_origin - du * uy - dv * screen_half_width;
        const std::uint8_t* texture = &floor_textures[((d >> 12) & 15) * floor_texture_bytes];
        draw_floor_row(row, texture, u, v, du, dv);
    }
}
