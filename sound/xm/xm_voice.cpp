// xm_voice.cpp -- turns a channel's changes of one tick into its mixing voice's sample, volumes and step.
#include "sound/xm/xm_voice.h"

#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t amiga_clock = 14317056;     // Hz x Amiga period
constexpr std::uint32_t lowest_frequency = 100;     // Hz; slower notes play at this rate
// The shortest Amiga period the note table reaches (note 132); shorter or negative effective periods, which
// only unbounded slides and vibratos produce, are held here rather than wrapping into nonsense frequencies.
constexpr std::int64_t shortest_amiga_period = 13;

// Moves the channel onto its voice's partner, leaving the old voice to fade out under the mixer's ramp.
xm_voice* take_fresh_voice(xm_channel* channel, xm_module* module)
{
    xm_voice* old_voice = channel->voice;
    if (old_voice->sample == nullptr)
        return old_voice;
    const std::int32_t count = module->channel_count;
    const std::int32_t partner = old_voice->index < count ? old_voice->index + count : old_voice->index - count;
    xm_voice* voice = &module->voices[partner];
    *voice = *old_voice;
    voice->index = partner;
    old_voice->volume = 0;
    old_voice->left_target = 0;
    old_voice->right_target = 0;
    channel->voice = voice;
    return voice;
}

void trigger(xm_channel* channel, xm_sample* sample, xm_module* module)
{
    xm_voice* voice = take_fresh_voice(channel, module);
    voice->sample = sample != nullptr ? sample : &xm_empty_sample;  // a missing sample is a silent note
    sample = voice->sample;
    const std::uint64_t loop_end = std::uint64_t{sample->loop_start} + sample->loop_length;
    if (voice->start_offset < 0 || static_cast<std::uint64_t>(voice->start_offset) >= loop_end)
        voice->start_offset = 0;
    voice->position = static_cast<std::uint32_t>(voice->start_offset);
    voice->position_fraction = 0;
    voice->direction = xm_direction_forward;
    voice->start_offset = 0;
    voice->ramp_left_level = 0;
    voice->ramp_right_level = 0;
    voice->ramp_frames_left = 0;
}

void set_targets(xm_voice* voice)
{
    voice->left_target = (255 - voice->panning) * voice->volume / 255;
    voice->right_target = voice->panning * voice->volume / 255;
}

std::int32_t voice_volume(const xm_channel* channel, const xm_module* module)
{
    // Wider than 32 bits only so that out-of-range inputs cannot overflow; in range the result is the same.
    const std::int64_t scaled =
        (std::int64_t{channel->volume} + channel->volume_offset) * module->global_volume * channel->volume_envelope.value * 255;
    return static_cast<std::int32_t>(((scaled >> 16) * channel->fadeout) >> 19);
}

std::int32_t voice_panning(const xm_channel* channel)
{
    const std::int64_t p = channel->panning;
    const std::int64_t reach = (128 - std::llabs(p - 128)) / 32;
    const std::int64_t panned = p + reach * (channel->panning_envelope.value - 32);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(panned, 0, 255));
}

std::uint32_t frequency(std::int64_t period, const xm_module* module)
{
    if (module->flags & xm_flag_linear_table)
        return xm_linear_frequency(static_cast<std::int32_t>(std::clamp<std::int64_t>(period, INT32_MIN, INT32_MAX)));
    return static_cast<std::uint32_t>(amiga_clock / std::max(period, shortest_amiga_period));
}

} // namespace

void xm_update_voice(xm_channel* channel, xm_sample* sample, xm_module* module)
{
    const std::int64_t period = std::int64_t{channel->period} + channel->pitch_offset;
    if (period == 0)
        channel->flags &= static_cast<std::uint8_t>(~xm_flag_frequency);

    if (channel->flags & xm_flag_trigger)
        trigger(channel, sample, module);
    xm_voice* voice = channel->voice;

    if (channel->flags & xm_flag_volume) {
        voice->volume = voice_volume(channel, module);
        set_targets(voice);
    }
    if (channel->flags & xm_flag_panning) {
        voice->panning = voice_panning(channel);
        set_targets(voice);
    }
    if (channel->flags & xm_flag_frequency) {
        const std::uint32_t f = std::max(frequency(period, module), lowest_frequency);
        voice->step = f / xm_output_rate;
        voice->step_fraction = static_cast<std::uint32_t>((std::uint64_t{f % xm_output_rate} << 32) / xm_output_rate);
    }
    if (channel->flags & xm_flag_restart) {
        voice->position = 0;
        voice->position_fraction = 0;
        voice->start_offset = 0;
    }
}
