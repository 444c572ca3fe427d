// draw_polys.cpp -- flat triangle fill of the draw list with 16.16 edges, clipped to the centred screen.
#include <algorithm>
#include <cstdint>

#include "intro/runtime.h"
#include "intro/wrap32.h"

namespace {

std::int32_t to_16_16(std::int32_t column)
{
    return wrap_mul(column, 65536);
}

// Slope from x to target_x over rows; rows > 0. The row count is taken in 64 bits so that far-apart rows
// never wrap into a negative or zero divisor.
std::int32_t slope(std::int32_t x, std::int32_t target_x, std::int64_t rows)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(wrap_sub(to_16_16(target_x), x)) / rows);
}

void draw_span(screen_buffer* screen, std::int32_t y, std::int32_t xl, std::int32_t xr, std::uint8_t colour)
{
    const std::int32_t a = xl >> 16;  // both edges floored
    const std::int32_t b = xr >> 16;
    if (b - a <= 0)
        return;
    const std::int32_t first = std::max(a, -screen_half_width);
    const std::int32_t last = std::min(b, screen_half_width);
    std::uint8_t* row = screen->pixel + (y + screen_half_height) * screen_width + screen_half_width;
    for (std::int32_t col = first; col < last; ++col)
        row[col] = colour;
}

// The walk of one triangle: the two edges' 16.16 columns at row y, their slopes per row and the rows at which
// they end (exclusive). All arithmetic on the columns wraps at 32 bits.
struct triangle_walk {
    std::int32_t y = 0;
    std::int32_t xl = 0, dx1 = 0, left_end = 0;   // left edge, p0 to p2
    std::int32_t xr = 0, dx2 = 0, right_end = 0;  // right edge, p0 to p1
};

// Walks rows while both edges run, up to the row where one of them ends or the bottom of the screen. Rows
// above the screen are stepped over in one go with the same wrapping sums that stepping one at a time gives.
void walk_rows(screen_buffer* screen, triangle_walk& w, std::uint8_t colour)
{
    const std::int32_t stop = std::min(w.left_end, w.right_end);
    if (w.y < stop && w.y < -screen_half_height) {
        const std::int32_t target = std::min(stop, -screen_half_height);
        const auto skipped = static_cast<std::uint32_t>(static_cast<std::int64_t>(target) - w.y);
        w.xl = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.xl) + skipped * static_cast<std::uint32_t>(w.dx1));
        w.xr = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.xr) + skipped * static_cast<std::uint32_t>(w.dx2));
        w.y = target;
    }
    for (; w.y < stop; ++w.y) {
        if (w.y >= screen_half_height)
            return;
        draw_span(screen, w.y, w.xl, w.xr, colour);
        w.xl = wrap_add(w.xl, w.dx1);
        w.xr = wrap_add(w.xr, w.dx2);
    }
}

void draw_triangle(screen_buffer* screen, const proj_vertex& p0, const proj_vertex& p1, const proj_vertex& p2,
                   std::uint8_t colour)
{
    triangle_walk w;
    w.y = p0.y;
    w.xl = w.xr = to_16_16(p0.x);
    w.left_end = p2.y;
    w.right_end = p1.y;
    if (w.left_end > w.y)
        w.dx1 = slope(w.xl, p2.x, static_cast<std::int64_t>(w.left_end) - w.y);
    if (w.right_end > w.y)
        w.dx2 = slope(w.xr, p1.x, static_cast<std::int64_t>(w.right_end) - w.y);

    // At most two passes: each switch restarts the edge that ended towards the other edge's end, which
    // lies below y, so the next stop has both edges ended. The tests compare with >= rather than = so that a
    // top vertex that is not the highest ends the walk instead of switching forever.
    for (;;) {
        walk_rows(screen, w, colour);
        if (w.y >= screen_half_height)
            return;
        const bool right_ended = w.y >= w.right_end;
        const bool left_ended = w.y >= w.left_end;
        if (right_ended && left_ended)
            return;
        if (right_ended) {
            w.xr = to_16_16(p1.x);
            w.dx2 = slope(w.xr, p2.x, static_cast<std::int64_t>(w.left_end) - w.y);
            w.right_end = w.left_end;
        } else {
            w.xl = to_16_16(p2.x);
            w.dx1 = slope(w.xl, p1.x, static_cast<std::int64_t>(w.right_end) - w.y);
            w.left_end = w.right_end;
        }
    }
}

} // namespace

void draw_polys(screen_buffer* screen, const proj_vertex* pool, const poly_record* list, int n)
{
    for (int k = 0; k < n; ++k) {
        const poly_record& record = list[k];
        const std::uint8_t colour =
            (record.colour & 0x8000u) != 0 ? 255 : static_cast<std::uint8_t>(record.colour & 0xFFu);
        draw_triangle(screen, pool[record.i0], pool[record.i1], pool[record.i2], colour);
    }
}
