// xm_sequencer.cpp -- the replay clock: restart, tempo, and the tick, row and order advance.
#include <algorithm>
#include <cstring>

#include "sound/xm/xm_effects.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_voice.h"

namespace {

// Dividing this by the BPM gives output frames per tick; at 125 BPM that is 110250 / 125 = 882
// frames.
constexpr std::int32_t frames_per_beat_minute = xm_output_rate / 2 * 5;  // 110250: frames per tick x BPM

// The row a jump lands on, kept inside the pattern it lands in.
std::int32_t row_inside(const xm_module* module, std::int32_t row)
{
    // Uses the pattern of the current order, so the order must already be set before the row is
    // checked.
    const xm_pattern& pattern = module->patterns[module->orders[module->order]];
    // A row past the end lands on row 0 rather than the last row; in a 32-row pattern, a jump to
    // row 40 plays row 0.
    return row < pattern.rows ? row : 0;
}

// Back to the envelope's first point; the 16.16 value is left for the first step to set.
void restart_envelope(xm_envelope_state& envelope, std::int32_t value)
{
    envelope.value = value;
    envelope.next_point = 0;
    envelope.tick = 0;
    envelope.slope_q16 = 0;
    envelope.finished = 0;
}

} // namespace

bool xm_stop(xm_module* module)
{
    return module != nullptr;
}

void xm_set_bpm(xm_module* module, std::int32_t bpm)
{
    // Any BPM below 1 is treated as 1, and the result is at least one frame per tick.
    module->samples_per_tick = std::max(frames_per_beat_minute / std::max(bpm, 1), 1);
}

bool xm_restart(xm_module* module)
{
    if (!module)
        return false;
    xm_stop(module);
    xm_set_ramp_length(xm_output_rate);

    std::int32_t channels = module->channel_count;
    // Each channel has two voices: c and its partner c + channel count. Both halves are cleared
    // here.
    std::memset(module->voices, 0, sizeof(xm_voice) * 2 * channels);
    std::memset(module->channels, 0, sizeof(xm_channel) * channels);
    for (std::int32_t i = 0; i < 2 * channels; ++i) {
        module->voices[i].index = i;
        // Every voice starts on an integer step of 1, not 0.
        module->voices[i].step = 1;
    }
    for (std::int32_t c = 0; c < channels; ++c)
        module->channels[c].voice = &module->voices[c];

    module->global_volume = module->initial_global_volume;
    module->speed = module->default_tempo;
    module->row = 0;
    module->order = 0;
    // A value of -1 means no row or order is pending; xm_tick reads it as "advance normally".
    module->pending_row = -1;
    module->pending_order = -1;
    module->samples_left = 0;
    module->tick = 0;
    module->pattern_delay = 0;
    xm_set_bpm(module, module->default_bpm);
    return true;
}

bool xm_tick(xm_module* module)
{
    bool song_end = false;
    // Ticks after the first of a row only run the per-tick effects. Tick 0 applies the pending
    // position and plays the row.
    if (module->tick != 0) {
        xm_tick_effects(module);
    } else {
        if (module->pending_order >= 0)
            module->order = module->pending_order;
        if (module->pending_row >= 0)
            module->row = module->pending_row;
        // Applied after a pending order changes, so a row kept from a longer pattern is pulled
        // back to 0.
        module->row = row_inside(module, module->row);
        xm_process_row(module);
        // A pending_row that is already non-negative here is kept as the next row. Otherwise the
        // next row is this row + 1.
        if (module->pending_row < 0) {
            module->pending_row = module->row + 1;
            if (module->pending_row >= module->patterns[module->orders[module->order]].rows) {
                module->pending_row = 0;
                module->pending_order = module->order + 1;
                // With song_length 3, leaving the last row of order 2 gives order 3, which wraps
                // to restart_position. The song end is then reported for this tick only.
                if (module->pending_order >= module->song_length) {
                    module->pending_order = module->restart_position;
                    song_end = true;
                }
            }
        }
    }
    module->tick += 1;
    // A pattern delay lengthens only the current row; with speed 6 and delay 12, the row lasts 18
    // ticks, and the delay is then cleared.
    if (module->tick >= module->speed + module->pattern_delay) {
        module->pattern_delay = 0;
        module->tick = 0;
    }
    return song_end;
}

const xm_cell* xm_current_row(const xm_module* module)
{
    // Returned for any position that cannot be read, so callers always get channel_count zeroed
    // cells.
    static const xm_cell empty_row[xm_max_channels]{};
    if (module->order < 0 || module->order > 255)
        return empty_row;
    const std::int32_t pattern = module->orders[module->order];
    if (pattern >= module->pattern_count)
        return empty_row;
    const xm_pattern& p = module->patterns[pattern];
    if (p.cells == nullptr || module->row < 0 || module->row >= p.rows)
        return empty_row;
    // Rows are stored row-major, channel_count cells per row.
    return p.cells + static_cast<std::size_t>(module->row) * module->channel_count;
}

xm_channel_sound xm_look_up_sound(const xm_module* module, const xm_channel* channel)
{
    // An out-of-range instrument plays the shared silent sample and instrument.
    if (channel->instrument >= module->instrument_count)
        return {&xm_empty_sample, &xm_empty_instrument};
    const xm_instrument* instrument = &module->instruments[channel->instrument];
    std::uint8_t slot = instrument->note_map[channel->note];
    // A note mapped to a slot past xm_max_samples still keeps its instrument, but with the silent
    // sample.
    return {slot < xm_max_samples ? instrument->samples[slot] : &xm_empty_sample, instrument};
}

void xm_trigger_instrument(xm_channel* channel, const xm_sample* sample)
{
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    // The volume envelope restarts at 64 (full) and the panning envelope at 32 (centre).
    restart_envelope(channel->volume_envelope, 64);
    restart_envelope(channel->panning_envelope, 32);
    channel->key_off = 0;
    channel->fadeout = 65536;
    channel->auto_vibrato_position = 0;
    channel->auto_vibrato_sweep = 0;
    // The low nibble is the vibrato waveform and the high nibble the tremolo waveform. Values of 4
    // and up keep their position across notes instead of resetting it.
    if ((channel->waveforms & 0x0F) < 4)
        channel->vibrato_position = 0;
    if ((channel->waveforms >> 4) < 4)
        channel->tremolo_position = 0;
    channel->tremor_counter = 0;
    // Forces the voice's volume and panning to be recomputed from the new sample's values.
    channel->flags |= xm_flag_volume | xm_flag_panning;
}

void xm_advance_envelopes(xm_channel* channel, const xm_instrument* instrument)
{
    // An envelope steps only while it is enabled and not finished, so a finished envelope holds
    // its last value.
    if ((instrument->volume_type & xm_envelope_on) && !channel->volume_envelope.finished)
        xm_envelope_step(channel, &channel->volume_envelope, instrument->volume_type, instrument->volume_points,
                         instrument->volume_envelope, instrument->volume_loop_end, instrument->volume_loop_start,
                         instrument->volume_sustain, xm_flag_volume);
    if ((instrument->panning_type & xm_envelope_on) && !channel->panning_envelope.finished)
        xm_envelope_step(channel, &channel->panning_envelope, instrument->panning_type, instrument->panning_points,
                         instrument->panning_envelope, instrument->panning_loop_end,
                         instrument->panning_loop_start, instrument->panning_sustain, xm_flag_panning);
    if (channel->key_off) {
        // After key off, each call lowers fadeout by the instrument's amount, stopping at 0; a
        // fadeout of 1024 silences the note after 64 calls.
        channel->fadeout = std::max(channel->fadeout - instrument->fadeout, 0);
        channel->flags |= xm_flag_volume;
    }
}
