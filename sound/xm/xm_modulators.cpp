// xm_modulators.cpp -- the waveform tables and the per-tick modulators: tone portamento, vibrato, tremolo,
// tremor and the instrument auto-vibrato.
#include "sound/xm/xm_effects.h"
#include "sound/xm/xm_module.h"

#include <algorithm>

const std::uint8_t xm_vibrato_sine[32] = {
    0,   25,  49,  74,  97,  120, 142, 162, 181, 197, 212, 225, 236, 244, 251, 254,
    255, 254, 251, 244, 236, 225, 212, 197, 181, 162, 142, 120, 97,  74,  49,  25,
};

const std::uint8_t xm_auto_vibrato_sine[65] = {
    0,  1,  3,  4,  6,  7,  9,  10, 12, 14, 15, 17, 18, 20, 21, 23, 24, 25, 27, 28, 30, 31,
    32, 34, 35, 36, 38, 39, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 54, 55,
    56, 57, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63, 63,
};

namespace {

// Wave value 0..255 of a vibrato or tremolo at position p (-32..31): 0 sine, 1 ramp, 2 square, and 3 square
// for the vibrato but the sine again for the tremolo.
std::int32_t wave_value(std::int8_t p, std::uint8_t wave, bool three_is_sine)
{
    // The mask maps every position from -32 to 31 onto a table index from 0 to 31, so both halves
    // of the wave read the same entries and the sign of p picks the half.
    const std::int32_t i = p & 31;
    switch (wave & 3) {
    case 0: return xm_vibrato_sine[i];
    // The ramp rises by 8 per step where p >= 0 and falls from 255 where p < 0: p = -32 gives 255,
    // and p = 31 gives 248.
    case 1: return p < 0 ? 255 - 8 * i : 8 * i;
    case 3: return three_is_sine ? xm_vibrato_sine[i] : 255;
    default: return 255;
    }
}

} // namespace

std::int8_t xm_advance_position(std::int8_t position, std::uint8_t speed)
{
    std::int32_t next = position + speed;
    // Folds the sum back into -32..31 by whole turns of 64: position 30 plus speed 5 gives 35,
    // then -29.
    while (next > 31)
        next -= 64;
    return static_cast<std::int8_t>(next);
}

void xm_tone_portamento(xm_channel* channel)
{
    // The period moves by four times the speed and stops at the target without passing it: period
    // 100, target 110, speed 3 gives 110, not 112.
    const std::int32_t step = 4 * channel->portamento_speed;
    if (channel->period < channel->portamento_target)
        channel->period = std::min(channel->period + step, channel->portamento_target);
    else if (channel->period > channel->portamento_target)
        channel->period = std::max(channel->period - step, channel->portamento_target);
    channel->flags |= xm_flag_frequency;
}

void xm_vibrato(xm_channel* channel)
{
    const std::int8_t p = channel->vibrato_position;
    const std::int32_t v = wave_value(p, channel->waveforms & 0x0f, false);
    // Clearing the low two bits keeps the offset a multiple of 4: depth 8 and wave value 255 give
    // 2040 >> 5 = 63, then 60, negated to -60 for p >= 0.
    std::int32_t offset = ((channel->vibrato_depth * v) >> 5) & ~3;
    if (p >= 0)
        offset = -offset;
    channel->pitch_offset = offset;
    channel->flags |= xm_flag_frequency;
}

void xm_tremolo(xm_channel* channel)
{
    const std::int8_t p = channel->tremolo_position;
    const std::int32_t v = wave_value(p, channel->waveforms >> 4, true);
    std::int32_t offset = (channel->tremolo_depth * v) >> 6;
    if (p >= 0) {
        // The offset is clipped so that volume plus offset stays within 0..64: volume 60 with
        // offset 31 gives an offset of 4.
        if (channel->volume + offset > 64)
            offset = 64 - channel->volume;
    } else {
        if (channel->volume - offset < 0)
            offset = channel->volume;
        offset = -offset;
    }
    channel->volume_offset = offset;
    channel->tremolo_position = xm_advance_position(p, channel->tremolo_speed);
    channel->flags |= xm_flag_volume;
}

void xm_tremor(xm_channel* channel)
{
    // The check comes before the count moves on. With on 2 and off 3, counts 0 and 1 are audible,
    // counts 2 to 4 mute the volume, and then the count wraps to 0.
    if (channel->tremor_counter >= channel->tremor_on)
        channel->volume_offset = -channel->volume;
    channel->tremor_counter = static_cast<std::uint8_t>(channel->tremor_counter + 1);
    if (channel->tremor_counter >= channel->tremor_on + channel->tremor_off)
        channel->tremor_counter = 0;
    channel->flags |= xm_flag_volume;
}

namespace {

// Auto-vibrato wave value -64..64 at position q (0..255).
std::int32_t auto_vibrato_value(std::uint8_t type, std::int32_t q)
{
    switch (type) {
    case 0:
        // The table is read in four quarters: as stored, then mirrored, then negated, then negated
        // and mirrored.
        if (q <= 64)
            return xm_auto_vibrato_sine[q];
        if (q <= 128)
            return xm_auto_vibrato_sine[128 - q];
        if (q <= 191)
            return -xm_auto_vibrato_sine[q - 128];
        return -xm_auto_vibrato_sine[256 - q];
    case 1: return q < 128 ? 64 : -64;
    // q = 0 gives 0, q = 127 gives -64, q = 128 gives 64, and q = 255 gives 0. The shift rounds
    // negative values down.
    case 2: return (128 - ((q + 128) & 255)) >> 1;
    // q = 0 gives 0, q = 128 gives 64, q = 129 gives -64, and q = 255 gives -1.
    case 3: return (128 - ((384 - q) & 255)) >> 1;
    default: return q;
    }
}

} // namespace

void xm_auto_vibrato(xm_channel* channel, const xm_instrument* instrument)
{
    const std::int32_t q = channel->auto_vibrato_position & 255;
    std::int32_t d = instrument->vibrato_depth * auto_vibrato_value(instrument->vibrato_type, q);
    // The channel's sweep count grows by one each call up to the instrument's sweep, which fades
    // the depth in. With sweep 4, depth 10 and value 64, the first call adds 640 / 4 >> 6 = 2.
    if (instrument->vibrato_sweep != 0)
        d = channel->auto_vibrato_sweep * d / instrument->vibrato_sweep;
    channel->pitch_offset += d >> 6;
    channel->auto_vibrato_sweep = std::min(channel->auto_vibrato_sweep + 1, std::int32_t{instrument->vibrato_sweep});
    // The position wraps modulo 256: 250 plus rate 10 gives 4.
    channel->auto_vibrato_position = q + instrument->vibrato_rate;
    if (channel->auto_vibrato_position > 255)
        channel->auto_vibrato_position -= 256;
    channel->flags |= xm_flag_frequency;
}
