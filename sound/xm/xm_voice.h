// xm_voice.h -- the mixing voice: what the mixer needs to play one sound of a channel.
#pragma once

#include <cstdint>

struct xm_sample;

// Direction of travel through a ping-pong loop.
constexpr std::int32_t xm_direction_forward = 1;
constexpr std::int32_t xm_direction_backward = 2;

// One mixing voice; each channel owns two (c and c + channel count) so a new note can start on one while
// the previous sound fades out on the other.
struct xm_voice {
    std::int32_t index;               // this voice's own place in the module's voice array
    std::int32_t volume;              // 0..127 at full scale (channel, global and envelope at 64, fadeout 65536)
    std::int32_t panning;             // 0 (left)..255 (right), envelope applied
    std::int32_t start_offset;        // samples; set by the sample offset effect, used and cleared by the next trigger
    xm_sample* sample;                // the sample being played; null while the voice is idle
    std::int32_t left_target;         // target volume 0..127 (gain target / 255) the mixer ramps to
    std::int32_t right_target;        // same, right side
    std::uint32_t position;           // integer part of the play position, samples
    std::uint32_t position_fraction;  // fractional part of the play position, units of 2^-32 sample
    std::uint32_t step_fraction;      // fractional part of the step per output frame, units of 2^-32
    std::uint32_t step;               // integer part of the step per output frame, samples
    std::int32_t direction;           // xm_direction_forward or xm_direction_backward
    std::int32_t ramp_left_target;    // left target of the ramp in progress, 0..127
    std::int32_t ramp_right_target;   // right target of the ramp in progress, 0..127
    std::int32_t ramp_left_level;     // current left level, 1/256 units of a target volume
    std::int32_t ramp_right_level;    // current right level, 1/256 units of a target volume
    float ramp_left_increment;        // per-frame growth of the left gain (gain = level / 256 / 255)
    float ramp_right_increment;       // per-frame growth of the right gain
    std::int32_t ramp_frames_left;    // frames left in the ramp in progress; 0 when none runs
};
