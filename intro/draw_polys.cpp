// draw_polys.cpp -- flat triangle fill of the draw list with 16.16 edges, clipped to the centred screen.
#include <algorithm>
#include <cstdint>

#include "intro/runtime.h"
#include "intro/wrap32.h"

namespace {

constexpr std::int32_t half_width = screen_width / 2;    // centred columns run -160..159
constexpr std::int32_t half_height = screen_height / 2;  // centred rows run -120..119

// One edge's 16.16 column and its step per row; all arithmetic on it wraps at 32 bits.
struct edge {
    std::int32_t x = 0;     // 16.16 centred column at the current row
    std::int32_t step = 0;  // 16.16 change per row
    std::int32_t end = 0;   // row at which the edge ends (exclusive)
};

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
    const std::int32_t first = std::max(a, -half_width);
    const std::int32_t last = std::min(b, half_width);
    std::uint8_t* row = screen->pixel + (y + half_height) * screen_width + half_width;
    for (std::int32_t col = first; col < last; ++col)
        row[col] = colour;
}

// Walks rows from y while both edges run; returns the row where one of them ends, or half_height when the
// triangle has left the bottom of the screen. Rows above the screen are stepped over in one go with the
// same wrapping sums that stepping one at a time gives.
std::int32_t walk_rows(screen_buffer* screen, std::int32_t y, edge& left, edge& right, std::uint8_t colour)
{
    const std::int32_t stop = std::min(left.end, right.end);
    if (y < stop && y < -half_height) {
        const std::int32_t target = std::min(stop, -half_height);
        const auto skipped = static_cast<std::uint32_t>(static_cast<std::int64_t>(target) - y);
        left.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(left.x) + skipped * static_cast<std::uint32_t>(left.step));
        right.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(right.x) + skipped * static_cast<std::uint32_t>(right.step));
        y = target;
    }
    for (; y < stop; ++y) {
        if (y >= half_height)
            return half_height;
        draw_span(screen, y, left.x, right.x, colour);
        left.x = wrap_add(left.x, left.step);
        right.x = wrap_add(right.x, right.step);
    }
    return y;
}

void draw_triangle(screen_buffer* screen, const proj_vertex& p0, const proj_vertex& p1, const proj_vertex& p2,
                   std::uint8_t colour)
{
    std::int32_t y = p0.y;
    edge left{to_16_16(p0.x), 0, p2.y};   // p0 to p2
    edge right{to_16_16(p0.x), 0, p1.y};  // p0 to p1
    if (left.end > y)
        left.step = slope(left.x, p2.x, static_cast<std::int64_t>(left.end) - y);
    if (right.end > y)
        right.step = slope(right.x, p1.x, static_cast<std::int64_t>(right.end) - y);

    // At most two passes: each switch restarts the edge that ended towards the other edge's end, which
    // lies below y, so the next stop has both edges ended. The tests compare with >= rather than = so that a
    // top vertex that is not the highest ends the walk instead of switching forever.
    for (;;) {
        y = walk_rows(screen, y, left, right, colour);
        if (y >= half_height)
            return;
        const bool right_ended = y >= right.end;
        const bool left_ended = y >= left.end;
        if (right_ended && left_ended)
            return;
        if (right_ended) {
            right.x = to_16_16(p1.x);
            right.step = slope(right.x, p2.x, static_cast<std::int64_t>(left.end) - y);
            right.end = left.end;
        } else {
            left.x = to_16_16(p2.x);
            left.step = slope(left.x, p1.x, static_cast<std::int64_t>(right.end) - y);
            left.end = right.end;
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
