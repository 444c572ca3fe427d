// xm_row_effects.cpp -- the first tick of a row: notes, instruments, key-offs, the volume column and row effects.
#include <algorithm>

#include "sound/xm/xm_effect_numbers.h"
#include "sound/xm/xm_effects.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"
#include "sound/xm/xm_voice.h"

namespace {

// Ceiling for volume slides and the global volume; set-volume commands are not held to it.
constexpr std::int32_t highest_volume = 64;
// Dxy reads x and y as decimal digits, so D7F gives 10 x 7 + 15 = 85, which is above this and
// breaks to row 0.
constexpr std::int32_t highest_row_break = 63;   // Dxy rows above this break to row 0
// F00..F1F set ticks per row, F20..FFF set the BPM.
constexpr std::uint8_t lowest_bpm_parameter = 32; // Fxx from here on sets the BPM, below it the speed

// What one channel's cell of the current row works with.
struct row_context {
    // Built afresh for each channel by process_channel. The remembered fields hold the period,
    // volume and panning from before the cell was applied, so that EDy can undo the row's changes.
    xm_module* module;
    xm_channel* channel;
    const xm_cell* cell;
    xm_sample* sample;
    const xm_instrument* instrument;
    std::int32_t remembered_period;  // for EDy
    std::int32_t remembered_volume;
    std::int32_t remembered_panning;
    // Shared by every channel of the row and cleared by xm_process_row, so a Dxy in a later
    // channel keeps the order that a Bxx chose.
    bool* jump_marker;               // set by Bxx for the whole row
};

// Lxx: places the volume envelope at tick xx, between the points around it.
void set_envelope_position(xm_channel* channel, const xm_instrument* instrument, std::uint8_t position)
{
    // With the envelope on, the record holds at least 2 points, so count - 1 below is a real
    // point. Reading x at index j + 1 stays inside the 20-point array, because the file stores at
    // most 12 points.
    if (!(instrument->volume_type & xm_envelope_on))
        return;
    const std::uint16_t* points = instrument->volume_envelope;
    std::int32_t count = instrument->volume_points;
    std::int32_t j = 0;
    // Finds the first segment whose end x is at or beyond the position. With points at x 0, 10 and
    // 20, position 15 stops at j = 1 (segment 10..20), while position 25 runs on to j = 3.
    while (j < count && position > points[2 * (j + 1)])
        j += 1;
    xm_envelope_state& envelope = channel->volume_envelope;
    // At or past the last point the envelope is parked on the last y and marked finished, so it no
    // longer steps.
    if (j >= count - 1) {
        envelope.value = points[2 * (count - 1) + 1];
        envelope.finished = 1;
        return;
    }
    std::int32_t x0 = points[2 * j], y0 = points[2 * j + 1];
    std::int32_t x1 = points[2 * (j + 1)], y1 = points[2 * (j + 1) + 1];
    // A position before the first point (a first point placed late) starts at that point: extrapolating
    // backwards would leave 0..64 and keep sliding for every tick until the point is reached.
    std::int32_t tick = std::max<std::int32_t>(position, x0);
    envelope.finished = 0;
    envelope.tick = tick;
    // The slope is per tick in 16.16. Two points at the same x give a flat slope rather than a
    // division by zero.
    envelope.slope_q16 = x1 == x0 ? 0 : (y1 - y0) * 65536 / (x1 - x0);
    envelope.value_q16 = (tick - x0) * envelope.slope_q16 + y0 * 65536;
    envelope.next_point = j + 1;
    envelope.value = envelope.value_q16 >> 16;
}

// E60 marks the current row. E6y counts down from y and jumps back while the count is non-zero.
// With E62 the section plays three times: the count goes 2 (jump), 1 (jump), 0 (go on). The state
// is per channel.
void pattern_loop(row_context& row, std::uint8_t y)
{
    xm_channel* channel = row.channel;
    if (y == 0) {
        channel->pattern_loop_row = row.module->row;
        return;
    }
    if (channel->pattern_loop_count == 0)
        channel->pattern_loop_count = y;
    else
        channel->pattern_loop_count -= 1;
    if (channel->pattern_loop_count != 0)
        row.module->pending_row = channel->pattern_loop_row;
}

void extended_effect(row_context& row)
{
    xm_channel* channel = row.channel;
    std::uint8_t y = row.cell->parameter & 15;
    switch (row.cell->parameter >> 4) {
    case extended_fine_portamento_up:
        if (y) channel->fine_portamento_up_memory = y;
        // Fine slides step the period by 4 units per y. Lower periods mean higher pitch.
        channel->period -= 4 * channel->fine_portamento_up_memory;
        break;
    case extended_fine_portamento_down:
        if (y) channel->fine_portamento_down_memory = y;
        channel->period += 4 * channel->fine_portamento_down_memory;
        break;
    case extended_vibrato_waveform:
        channel->waveforms = static_cast<std::uint8_t>((channel->waveforms & 0xF0) | y);
        break;
    case extended_set_finetune:
        // The finetune stays on the sample; the shared empty sample is never written.
        if (row.sample != &xm_empty_sample)
            row.sample->finetune = static_cast<std::int8_t>(y);
        break;
    case extended_pattern_loop:
        pattern_loop(row, y);
        break;
    case extended_tremolo_waveform:
        channel->waveforms = static_cast<std::uint8_t>((channel->waveforms & 0x0F) | (y << 4));
        break;
    case extended_set_panning:
        channel->panning = 16 * y;
        channel->flags |= xm_flag_panning;
        break;
    case extended_fine_volume_up:
        if (y) channel->fine_volume_slide_memory = y;
        channel->volume = std::min(channel->volume + channel->fine_volume_slide_memory, highest_volume);
        channel->flags |= xm_flag_volume;
        break;
    case extended_fine_volume_down:
        if (y) channel->fine_volume_slide_memory = y;
        channel->volume = std::max(channel->volume - channel->fine_volume_slide_memory, 0);
        channel->flags |= xm_flag_volume;
        break;
    case extended_note_delay:
        // Puts back the period, volume and panning from before this cell, and drops the change
        // flags, so the voice is left untouched on this first tick.
        channel->period = row.remembered_period;
        channel->volume = row.remembered_volume;
        channel->panning = row.remembered_panning;
        channel->flags &= static_cast<std::uint8_t>(
            ~(xm_flag_frequency | xm_flag_volume | xm_flag_panning | xm_flag_trigger));
        break;
    case extended_pattern_delay:
        // The extra ticks are whole rows: EE2 at speed 6 adds 12 ticks.
        row.module->pattern_delay = y * row.module->speed;
        break;
    default:
        break;
    }
}

// 9xx starts the sample at memory x 256 samples; 9xx with xx = 0 reuses the last value, so 910
// means sample 4096.
void sample_offset(row_context& row, std::uint8_t xx)
{
    xm_channel* channel = row.channel;
    if (xx)
        channel->sample_offset_memory = xx;
    std::uint32_t offset = static_cast<std::uint32_t>(channel->sample_offset_memory) * 256;
    // The bound is the loop end, which equals the length when there is no loop. The sum is taken
    // in 64 bits so it cannot wrap. An offset at or beyond the end does not trigger: the current
    // voice restarts from 0.
    if (offset < std::uint64_t{row.sample->loop_start} + row.sample->loop_length) {
        channel->voice->start_offset = static_cast<std::int32_t>(offset);
    } else {
        channel->flags &= static_cast<std::uint8_t>(~xm_flag_trigger);
        channel->flags |= xm_flag_restart;
    }
}

// Applies only the first-tick part of each effect. It mostly stores parameters in the channel's
// memories for the per-tick effects, and a zero parameter keeps the last value.
void row_effect(row_context& row)
{
    xm_module* module = row.module;
    xm_channel* channel = row.channel;
    std::uint8_t xx = row.cell->parameter;
    std::uint8_t x = xx >> 4, y = xx & 15;
    switch (row.cell->effect) {
    case effect_portamento_up:
        if (xx) channel->portamento_up_memory = xx;
        break;
    case effect_portamento_down:
        if (xx) channel->portamento_down_memory = xx;
        break;
    case effect_tone_portamento:
        if (xx) channel->portamento_speed = xx;
        // The note's period becomes the target only. Dropping the trigger and frequency flags
        // stops the sample from restarting and the period from jumping there.
        channel->portamento_target = channel->note_period;
        channel->flags &= static_cast<std::uint8_t>(~(xm_flag_trigger | xm_flag_frequency));
        break;
    case effect_vibrato:
        if (x) channel->vibrato_speed = x;
        if (y) channel->vibrato_depth = y;
        xm_vibrato(channel);
        break;
    case effect_tone_portamento_volume_slide:
        channel->portamento_target = channel->note_period;
        if (xx) channel->volume_slide_memory = xx;
        channel->flags &= static_cast<std::uint8_t>(~(xm_flag_trigger | xm_flag_frequency));
        break;
    case effect_vibrato_volume_slide:
        if (xx) channel->volume_slide_memory = xx;
        xm_vibrato(channel);
        break;
    case effect_tremolo:
        if (x) channel->tremolo_speed = x;
        if (y) channel->tremolo_depth = y;
        break;
    case effect_set_panning:
        channel->panning = xx;
        channel->flags |= xm_flag_panning;
        break;
    case effect_sample_offset:
        sample_offset(row, xx);
        break;
    case effect_volume_slide:
        if (xx) channel->volume_slide_memory = xx;
        break;
    case effect_position_jump:
        // An order past the song's end wraps to order 0.
        module->pending_order = xx < module->song_length ? xx : 0;
        module->pending_row = 0;
        *row.jump_marker = true;
        break;
    case effect_set_volume:
        channel->volume = xx;
        channel->flags |= xm_flag_volume;
        break;
    case effect_pattern_break:
        // A Bxx earlier in this row keeps its order. Otherwise the break goes to the next order,
        // wrapping to 0 after the last.
        module->pending_row = 10 * x + y;
        if (module->pending_row > highest_row_break)
            module->pending_row = 0;
        if (!*row.jump_marker)
            module->pending_order = module->order + 1;
        if (module->pending_order >= module->song_length)
            module->pending_order = 0;
        break;
    case effect_extended:
        extended_effect(row);
        break;
    case effect_speed_or_bpm:
        if (xx < lowest_bpm_parameter)
            module->speed = xx;
        else
            xm_set_bpm(module, xx);
        break;
    case effect_global_volume:
        module->global_volume = std::min<std::int32_t>(xx, highest_volume);
        // Only this channel's volume flag is raised.
        channel->flags |= xm_flag_volume;
        break;
    case effect_global_volume_slide:
        if (xx) module->global_volume_slide_memory = xx;
        break;
    case effect_envelope_position:
        set_envelope_position(channel, row.instrument, xx);
        break;
    case effect_panning_slide:
        if (xx) channel->panning_slide_memory = xx;
        channel->flags |= xm_flag_panning;
        break;
    case effect_multi_retrigger:
        if (xx) {
            channel->retrigger_volume = x;
            channel->retrigger_interval = y;
        }
        break;
    case effect_tremor:
        if (xx) {
            // Stored as x + 1 sounding ticks and y + 1 silent ticks, so T00 would mean one tick
            // each if it were not ignored.
            channel->tremor_on = static_cast<std::uint8_t>(x + 1);
            channel->tremor_off = static_cast<std::uint8_t>(y + 1);
        }
        xm_tremor(channel);
        break;
    case effect_extra_fine_portamento:
        if (x == 1) {
            if (y) channel->extra_fine_up_memory = y;
            // Extra-fine slides move the period by y units, a quarter of the E1y/E2y step.
            channel->period -= channel->extra_fine_up_memory;
        } else if (x == 2) {
            if (y) channel->extra_fine_down_memory = y;
            channel->period += channel->extra_fine_down_memory;
        }
        break;
    default:
        break;  // arpeggio, key off (handled with the note) and the rest act later or not at all
    }
}

// A note sets the real note and the period it asks for; with tone portamento only the target.
void take_note(row_context& row, bool tone_portamento)
{
    xm_channel* channel = row.channel;
    // Cell notes 1..96 become 0..95. Adding the relative note wraps modulo 256 in the uint8_t.
    std::int32_t note = row.cell->note - 1;
    channel->real_note = static_cast<std::uint8_t>(note + row.sample->relative_note);
    if (row.module->flags & xm_flag_linear_table)
        channel->note_period = 7680 - 64 * channel->real_note - row.sample->finetune / 2;
    else
        channel->note_period = xm_amiga_note_period(channel->real_note, row.sample->finetune);
    if (!tone_portamento)
        channel->period = channel->note_period;
    // Replaces the flags, which process_channel has just cleared.
    channel->flags = xm_flag_trigger;
}

void process_channel(xm_module* module, std::int32_t c, const xm_cell* cell, bool& jump_marker)
{
    xm_channel* channel = &module->channels[c];
    bool has_note = cell->note != 0 && cell->note != xm_note_key_off;
    bool tone_portamento =
        cell->effect == effect_tone_portamento || cell->effect == effect_tone_portamento_volume_slide;
    // Under tone portamento the cell's instrument and note do not replace the playing ones, so the
    // lookup below keeps the sounding sample.
    if (cell->instrument != 0 && !tone_portamento)
        channel->instrument = static_cast<std::uint8_t>(cell->instrument - 1);
    if (has_note && !tone_portamento)
        channel->note = static_cast<std::uint8_t>(cell->note - 1);

    xm_channel_sound sound = xm_look_up_sound(module, channel);
    row_context row{module, channel, cell, sound.sample, sound.instrument,
                    channel->period, channel->volume, channel->panning, &jump_marker};

    // When a tremolo run ends, its last offset is folded into the volume before the offset is
    // cleared.
    if (channel->previous_effect == effect_tremolo && cell->effect != effect_tremolo)
        channel->volume += channel->volume_offset;  // the last tremolo step stays
    channel->previous_effect = cell->effect;
    channel->volume_offset = 0;
    channel->flags = 0;
    if (has_note)
        take_note(row, tone_portamento);
    // Every row refreshes frequency and volume, even on an empty cell.
    channel->flags |= xm_flag_frequency | xm_flag_volume;
    channel->pitch_offset = 0;

    // Runs after take_note and before the volume column, so a volume-column volume overrides the
    // sample's default volume.
    if (cell->instrument != 0)
        xm_trigger_instrument(channel, sound.sample);
    if (cell->volume != 0)
        xm_volume_column(channel, cell->volume);
    if (cell->note == xm_note_key_off || cell->effect == effect_key_off)
        channel->key_off = 1;
    // With no volume envelope, key off zeroes the envelope value, silencing the channel at once.
    if (!(sound.instrument->volume_type & xm_envelope_on) && channel->key_off)
        channel->volume_envelope.value = 0;  // without an envelope a key off silences at once
    // Order within the tick: envelopes, then row effects (which may override the volume column),
    // then auto-vibrato, and last the voice update, which consumes the flags.
    xm_advance_envelopes(channel, sound.instrument);
    row_effect(row);
    xm_auto_vibrato(channel, sound.instrument);
    xm_update_voice(channel, sound.sample, module);
}

} // namespace

void xm_process_row(xm_module* module)
{
    // Nothing is pending until an effect in this row asks. Channels run from 0 up, so a later
    // channel's Bxx or Dxy overwrites an earlier one's.
    module->pending_row = -1;
    module->pending_order = -1;
    const xm_cell* row = xm_current_row(module);
    bool jump_marker = false;
    for (std::int32_t c = 0; c < module->channel_count; ++c)
        process_channel(module, c, &row[c], jump_marker);
}

void xm_volume_column(xm_channel* channel, std::uint8_t value)
{
    std::uint8_t y = value & 15;
    switch (value >> 4) {
    // 0x10..0x4F set volume 0..63. 0x50 sets 64, and 0x51..0x5F are ignored.
    case 0x1: case 0x2: case 0x3: case 0x4:
        channel->volume = value - 16;
        channel->flags |= xm_flag_volume;
        break;
    case 0x5:
        if (value == 0x50) {
            channel->volume = 64;
            channel->flags |= xm_flag_volume;
        }
        break;
    // Both slide kinds take y once here, clamped to 0..64.
    case 0x6: case 0x8:
        channel->volume = std::max(channel->volume - y, 0);
        channel->flags |= xm_flag_volume;
        break;
    case 0x7: case 0x9:
        channel->volume = std::min(channel->volume + y, highest_volume);
        channel->flags |= xm_flag_volume;
        break;
    case 0xA:
        channel->vibrato_speed = y;
        break;
    case 0xB:
        channel->vibrato_depth = y;
        break;
    case 0xC:
        channel->panning = 16 * y;
        channel->flags |= xm_flag_panning;
        break;
    case 0xD:
        // Panning slides here are not clamped and may leave 0..255.
        channel->panning -= y;
        channel->flags |= xm_flag_panning;
        break;
    case 0xE:
        channel->panning += y;
        channel->flags |= xm_flag_panning;
        break;
    case 0xF:
        // The speed is 16 x y, and a zero y keeps the old speed. Unlike the 3xx effect, only the
        // trigger flag is dropped.
        if (y) channel->portamento_speed = static_cast<std::uint8_t>(16 * y);
        channel->portamento_target = channel->note_period;
        channel->flags &= static_cast<std::uint8_t>(~xm_flag_trigger);
        break;
    default:
        break;
    }
}
