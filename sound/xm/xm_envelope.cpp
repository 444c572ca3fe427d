// xm_envelope.cpp -- steps a volume or panning envelope of a channel by one tick.
#include "sound/xm/xm_effects.h"
#include "sound/xm/xm_module.h"

#include <algorithm>

namespace {

constexpr std::int32_t envelope_top = 64; // envelope values run 0..64

std::int32_t point_x(const std::uint16_t* points, std::int32_t j) { return points[2 * j]; }

// Point heights beyond 64 come only from damaged files; they are held to the envelope's range.
std::int32_t point_y(const std::uint16_t* points, std::int32_t j)
{
    return std::min<std::int32_t>(points[2 * j + 1], envelope_top);
}

void set_value(xm_envelope_state* state, std::int32_t value)
{
    state->value = std::clamp(value, 0, envelope_top);
}

} // namespace

void xm_envelope_step(xm_channel* channel, xm_envelope_state* state, std::uint8_t type, std::uint8_t point_count,
                      const std::uint16_t* points, std::uint8_t loop_end, std::uint8_t loop_start,
                      std::uint8_t sustain, std::uint8_t change_flag)
{
    const std::int32_t count = std::min<std::int32_t>(point_count, xm_envelope_points);
    channel->flags |= change_flag;

    if (state->next_point >= count || state->next_point < 0) {
        set_value(state, state->value_q16 >> 16);
        ++state->tick;
        return;
    }
    // Between points. Reaching a point is "tick at or past its x", so x values that fall back or start late
    // reach the point at once instead of sliding past it for ever.
    if (state->tick < point_x(points, state->next_point)) {
        state->value_q16 += state->slope_q16;
        set_value(state, state->value_q16 >> 16);
        ++state->tick;
        return;
    }

    std::int32_t j = state->next_point;
    if ((type & xm_envelope_loop) && j == loop_end && loop_start < count) {
        j = loop_start;
        state->next_point = j;
        state->tick = point_x(points, j);
    }
    if (j == count - 1) {
        set_value(state, point_y(points, j));
        state->finished = 1;
        return;
    }
    if ((type & xm_envelope_sustain) && j == sustain && !channel->key_off) {
        set_value(state, point_y(points, j));
        return;
    }
    const std::int32_t dx = point_x(points, j + 1) - point_x(points, j);
    const std::int32_t dy = point_y(points, j + 1) - point_y(points, j);
    state->slope_q16 = dx == 0 ? 0 : dy * 65536 / dx;
    state->value_q16 = point_y(points, j) * 65536;
    state->next_point = j + 1;
    set_value(state, point_y(points, j));
    ++state->tick;
}
