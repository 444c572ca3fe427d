// colour_tables.cpp -- the shade table (materials by intensity) and the blend table (new over old by level).
#include "intro/palette.h"

// Builds two lookup tables from master_palette, mapping each computed colour back to a palette
// index with nearest_colour. For each material, the shade table holds its colour scaled from black
// at level 0 up to full at the top level. For each level, the blend table holds the index of a new
// colour mixed over an old one.
std::uint8_t shade_table[shade_materials * shade_levels] = {};
// Indexed as level * 65536 + new_index * 256 + old_index, matching how v is split below.
std::uint8_t blend_table[blend_levels * 65536] = {};

void build_shade_table()
{
    for (int m = 0; m < shade_materials; ++m) {
        const std::uint8_t* base = master_palette.rgb[m];
        for (int l = 0; l < shade_levels; ++l) {
            std::uint8_t rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<std::uint8_t>(base[c] * l / (shade_levels - 1));
            shade_table[m * shade_levels + l] = static_cast<std::uint8_t>(nearest_colour(rgb));
        }
    }
}

void build_blend_table()
{
    for (int level = 0; level < blend_levels; ++level) {
        for (int v = 0; v < 65536; ++v) {
            // The low byte of v picks the old colour and the high byte the new one. At level 0 the
            // old colour weighs 16/16 and the new 1/16; at level 15 the old weighs 1/16 and the
            // new 16/16, so two channels of 255 mix to 270 before clamping.
            const std::uint8_t* old_rgb = master_palette.rgb[v & 255];
            const std::uint8_t* new_rgb = master_palette.rgb[(v >> 8) & 255];
            std::uint8_t rgb[3];
            for (int c = 0; c < 3; ++c) {
                // Weights (level + 1)/16 and (16 - level)/16 add to 17/16, hence the clamp.
                const int mixed = ((16 - level) * old_rgb[c] + (level + 1) * new_rgb[c]) >> 4;
                rgb[c] = static_cast<std::uint8_t>(mixed > 255 ? 255 : mixed);
            }
            blend_table[level * 65536 + v] = static_cast<std::uint8_t>(nearest_colour(rgb));
        }
    }
}
