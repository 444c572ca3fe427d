// palette_build.cpp -- builds the 256-colour master palette and its brightness index.
#include <cstring>

#include "intro/palette.h"

rgb_palette master_palette = {};
std::int32_t palette_fill = 0;  // bytes filled, 3 per colour
luma_index_table luma_index = {};

namespace {

constexpr std::uint32_t packed(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

constexpr int palette_bytes = 768;
constexpr int grey_steps = 64;
constexpr int base_colour_count = 12;
// Each link starts from the previous link's last colour, and its first step is that colour itself,
// so four colours per link add three darker ones and five links give fifteen per base colour.
constexpr int chain_link_steps[] = {24, 20, 16, 12, 8};  // each link of a base colour's shade chain
constexpr int chain_link_count = 4;                      // colours per link, its start colour included

std::uint8_t* palette_bytes_at(int offset)
{
    return &master_palette.rgb[0][0] + offset;
}

// Appends a colour at palette_fill and returns its byte offset; a full palette keeps its 256 colours.
int append_colour(const std::uint8_t* rgb)
{
    // When full, the colour is dropped and the offset of the last colour, 765, is returned.
    if (palette_fill + 3 > palette_bytes)
        return palette_fill - 3;
    const int offset = palette_fill;
    std::memcpy(palette_bytes_at(offset), rgb, 3);
    palette_fill += 3;
    return offset;
}

// The weights sum to 254, so white gives 64,770 >> 8 = 253 and no luma exceeds 253.
std::uint8_t luma_of(const std::uint8_t* rgb)
{
    return static_cast<std::uint8_t>(
        (luma_weights[0] * rgb[0] + luma_weights[1] * rgb[1] + luma_weights[2] * rgb[2]) >> 8);
}

void build_luma_index()
{
    luma_index_table& t = luma_index;
    // Clearing first lets a zero window mark a luma with no colours for the passes below.
    t = {};
    for (int i = 0; i < 256; ++i)
        t.luma[i] = luma_of(master_palette.rgb[i]);

    int position = 0;
    for (int l = 0; l < 256; ++l) {
        const int first = position;
        // One counting pass per luma, so by_luma lists all 256 indices by ascending luma and,
        // within a luma, by ascending index.
        for (int i = 0; i < 256; ++i) {
            if (t.luma[i] == l)
                t.by_luma[position++] = static_cast<std::uint8_t>(i);
        }
        if (position > first) {  // position is one past the run
            // The window spans three positions before the run and four past its last entry,
            // clamped to 0..255.
            t.window_lo[l] = static_cast<std::uint8_t>(first < 3 ? 0 : first - 3);
            t.window_hi[l] = static_cast<std::uint8_t>(position > 252 ? 255 : position + 3);
        }
    }
    // Lumas without colours search from the darker neighbour's window start to the brighter one's end.
    for (int l = 1; l <= 253; ++l) {
        if (t.window_lo[l] == 0)
            t.window_lo[l] = t.window_lo[l - 1];
    }
    for (int l = 253; l >= 1; --l) {
        if (t.window_hi[l] == 0)
            t.window_hi[l] = t.window_hi[l + 1];
    }
}

} // namespace

const std::uint32_t base_colours[14] = {
    packed(255, 255, 255), packed(248, 104, 0), packed(252, 66, 0),  packed(252, 68, 104), packed(204, 0, 216),
    packed(88, 0, 228),    packed(0, 56, 248),  packed(16, 92, 228), packed(0, 124, 172),  packed(0, 154, 86),
    packed(0, 171, 0),     packed(36, 136, 0),  packed(180, 146, 17), 0,
};
const std::int32_t luma_weights[3] = {76, 149, 29};

void append_base_colours(const std::uint32_t* list)
{
    // The terminating zero word is appended as well, which puts black at index 13 after white and
    // the twelve base colours.
    for (;; ++list) {
        const std::uint32_t word = *list;
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word >> 16)};
        append_colour(rgb);
        if (word == 0)
            return;
    }
}

int find_colour(const std::uint8_t* rgb)
{
    // Searching from the newest colour back means a repeated colour gives the offset of its latest
    // copy.
    for (int offset = palette_fill - 3; offset >= 0; offset -= 3) {
        if (std::memcmp(palette_bytes_at(offset), rgb, 3) == 0)
            return offset;
    }
    return -1;
}

int append_gradient(int base, int count, int steps)
{
    int last = base;
    std::uint8_t base_rgb[3];
    std::memcpy(base_rgb, palette_bytes_at(base), 3);
    for (int i = 0; i < count; ++i) {
        std::uint8_t step_rgb[3];
        for (int c = 0; c < 3; ++c)
            step_rgb[c] = static_cast<std::uint8_t>(base_rgb[c] * (steps - 1 - i) / (steps - 1));
        last = find_colour(step_rgb);
        if (last < 0)
            last = append_colour(step_rgb);
    }
    return last;
}

void build_palette()
{
    palette_fill = 0;
    append_base_colours(base_colours);
    // Greys run from white down 64 steps: step 1 gives 250, step 62 gives 4, and step 63 gives
    // black, which is already present.
    append_gradient(0, grey_steps, grey_steps);
    for (int k = 1; k <= base_colour_count; ++k) {
        int offset = 3 * k;
        for (const int steps : chain_link_steps)
            offset = append_gradient(offset, chain_link_count, steps);
    }
    build_luma_index();
}

int nearest_colour(const std::uint8_t* rgb)
{
    const luma_index_table& t = luma_index;
    const int l = luma_of(rgb);
    std::int32_t best_square = INT32_MAX, best_weighted = INT32_MAX;
    int square_colour = 0, weighted_colour = 0;
    // Only the by_luma window of the input's luma is scanned; an exact match returns at once, and
    // the strict comparisons keep the first of equal candidates.
    for (int j = t.window_lo[l]; j <= t.window_hi[l]; ++j) {
        const int c = t.by_luma[j];
        const std::uint8_t* p = master_palette.rgb[c];
        const std::int32_t dr = rgb[0] > p[0] ? rgb[0] - p[0] : p[0] - rgb[0];
        const std::int32_t dg = rgb[1] > p[1] ? rgb[1] - p[1] : p[1] - rgb[1];
        const std::int32_t db = rgb[2] > p[2] ? rgb[2] - p[2] : p[2] - rgb[2];
        const std::int32_t square = dr * dr + dg * dg + db * db;
        if (square == 0)
            return c;
        // The luma-weighted sum of absolute differences picks a second candidate, which wins when
        // 3 x its score is below 255 x the best square: green off by 2 gives 3 x 298 = 894 < 1020.
        const std::int32_t weighted = luma_weights[0] * dr + luma_weights[1] * dg + luma_weights[2] * db;
        if (square < best_square) {
            best_square = square;
            square_colour = c;
        }
        if (weighted < best_weighted) {
            best_weighted = weighted;
            weighted_colour = c;
        }
    }
    // Compared as 64-bit so the starting maxima could never overflow the scale factors.
    if (3 * static_cast<std::int64_t>(best_weighted) < 255 * static_cast<std::int64_t>(best_square))
        return weighted_colour;
    return square_colour;
}
