// xm_effects.cpp -- the continuous part of each channel's row effect and volume column, on ticks after the first.
#include "sound/xm/xm_effects.h"

#include "sound/xm/xm_effect_numbers.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"

#include <algorithm>

namespace {

constexpr std::int32_t lowest_portamento_period = 56; // portamento up stops here
// Portamento down has no musical ceiling; this one only keeps the period far from 32-bit overflow, far above
// every period that still changes the pitch (everything past it plays at the 100 Hz floor).
constexpr std::int32_t highest_period = 1 << 28;

// A slide by memory xy: up by x, at most top, when x is not 0; otherwise down by y, at least 0.
std::int32_t slide(std::int32_t value, std::uint8_t memory, std::int32_t top)
{
    // Either nibble picks the direction. For example, memory 0x32 adds 3 and stops at top, and
    // 0x05 subtracts 5 and stops at 0. Memory 0x00 takes the down branch by 0, so the value is
    // unchanged.
    if (memory >> 4)
        return std::min(value + (memory >> 4), top);
    return std::max(value - (memory & 15), 0);
}

void volume_slide(xm_channel* channel, std::uint8_t memory)
{
    // A top of 64 keeps the volume within 0..64. The flag tells xm_update_voice that the volume
    // changed on this tick.
    channel->volume = slide(channel->volume, memory, 64);
    channel->flags |= xm_flag_volume;
}

// The volume after a multi-retrigger's volume change code (Rxy's x); divisions truncate toward zero.
std::int32_t retrigger_volume(std::int32_t volume, std::uint8_t code)
{
    switch (code) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    // Integer division truncates, so 40 becomes 80 / 3 = 26.
    case 6: return volume * 2 / 3;
    case 7: return volume >> 1;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return volume * 3 / 2;
    case 15: return volume * 2;
    // Codes 0 and 8 land here. multi_retrigger handles them before calling and clamps every other
    // result to 0..64.
    default: return volume;
    }
}

void vibrato_and_advance(xm_channel* channel)
{
    xm_vibrato(channel);
    // xm_vibrato only reads the position, so it is advanced here after the offset has been set.
    channel->vibrato_position = xm_advance_position(channel->vibrato_position, channel->vibrato_speed);
}

// The volume column on ticks after the first: its slides act again as on the first tick, Bx and Fx go on.
void volume_column(xm_channel* channel, std::uint8_t value)
{
    switch (value >> 4) {
    case 0x6: case 0x7: case 0xD: case 0xE: xm_volume_column(channel, value); break;
    case 0xB:
        // Bx sets only the depth; the speed stays at whatever an earlier vibrato left.
        channel->vibrato_depth = value & 15;
        vibrato_and_advance(channel);
        break;
    // Fx slides with the tone-portamento speed and target the channel already holds.
    case 0xF: xm_tone_portamento(channel); break;
    default: break;
    }
}

void arpeggio(xm_channel* channel, const xm_module* module, const xm_sample* sample, std::uint8_t parameter,
              std::int32_t tick)
{
    // A zero parameter leaves the pitch offset at the 0 that xm_tick_effects set.
    if (parameter == 0)
        return;
    const std::int32_t phase = tick % 3;
    // The phase cycles base, x, y. With parameter 0x47, tick 4 has phase 1, so n = 4.
    const std::int32_t n = phase == 1 ? parameter >> 4 : phase == 2 ? parameter & 15 : 0;
    // On the linear table, each semitone is 64 period units down. With n = 4 the offset is -256.
    // The Amiga branch takes the real period difference for the sample's finetune.
    if (module->flags & xm_flag_linear_table)
        channel->pitch_offset = -64 * n;
    else
        channel->pitch_offset = xm_amiga_note_period(channel->real_note + n, sample->finetune) -
                                xm_amiga_note_period(channel->real_note, sample->finetune);
    channel->flags |= xm_flag_frequency;
}

void extended(xm_channel* channel, const xm_cell& cell, xm_sample* sample, std::int32_t tick)
{
    const std::int32_t y = cell.parameter & 15;
    switch (cell.parameter >> 4) {
    case extended_retrigger:
        // With y = 3 the note retriggers on ticks 3, 6 and so on. y = 0 never retriggers, and the
        // check also avoids a modulo by zero.
        if (y != 0 && tick % y == 0)
            channel->flags |= xm_flag_trigger | xm_flag_volume | xm_flag_frequency;
        break;
    case extended_note_cut:
        if (tick == y) {
            channel->volume = 0;
            channel->flags |= xm_flag_volume;
        }
        break;
    case extended_note_delay:
        if (tick == y) {
            xm_trigger_instrument(channel, sample);
            channel->period = channel->note_period;
            channel->flags |= xm_flag_frequency;
            if (cell.volume != 0)
                xm_volume_column(channel, cell.volume);
            channel->flags |= xm_flag_trigger;
        } else {
            // On ticks before the delay, the change flags raised by the envelopes and the volume
            // column are dropped. This keeps the voice from being touched before the delayed note
            // sounds.
            channel->flags &= static_cast<std::uint8_t>(
                ~(xm_flag_frequency | xm_flag_volume | xm_flag_panning | xm_flag_trigger));
        }
        break;
    default: break;
    }
}

void multi_retrigger(xm_channel* channel, std::int32_t tick)
{
    const std::int32_t interval = channel->retrigger_interval;
    // An interval of 0 turns the effect off and keeps the modulo from dividing by zero.
    if (interval == 0 || tick % interval != 0)
        return;
    const std::uint8_t code = channel->retrigger_volume;
    if (code == 0 || code == 8) {
        channel->flags |= xm_flag_trigger;
        return;
    }
    // For example, volume 50 with code 15 doubles to 100 and is clamped to 64.
    channel->volume = std::clamp(retrigger_volume(channel->volume, code), 0, 64);
    channel->flags |= xm_flag_volume | xm_flag_trigger;
}

void row_effect(xm_module* module, xm_channel* channel, const xm_cell& cell, xm_sample* sample)
{
    const std::int32_t tick = module->tick;
    switch (cell.effect) {
    case effect_arpeggio: arpeggio(channel, module, sample, cell.parameter, tick); break;
    case effect_portamento_up:
        // For example, period 100 with memory 20 gives 20, which is raised to the floor of 56.
        channel->period = std::max(channel->period - 4 * channel->portamento_up_memory, lowest_portamento_period);
        channel->flags |= xm_flag_frequency;
        break;
    case effect_portamento_down:
        // The period is clamped before adding. This leaves room for a memory of up to 255 × 4, so
        // repeated slides stay below highest_period.
        channel->period = std::min(channel->period, highest_period - 4 * 255) + 4 * channel->portamento_down_memory;
        channel->flags |= xm_flag_frequency;
        break;
    case effect_tone_portamento: xm_tone_portamento(channel); break;
    case effect_vibrato: vibrato_and_advance(channel); break;
    case effect_tone_portamento_volume_slide:
        xm_tone_portamento(channel);
        volume_slide(channel, channel->volume_slide_memory);
        break;
    case effect_vibrato_volume_slide:
        vibrato_and_advance(channel);
        volume_slide(channel, channel->volume_slide_memory);
        break;
    case effect_tremolo: xm_tremolo(channel); break;
    case effect_volume_slide: volume_slide(channel, channel->volume_slide_memory); break;
    case effect_extended: extended(channel, cell, sample, tick); break;
    case effect_global_volume_slide:
        // This uses the module's own memory and changes no channel flag.
        module->global_volume = slide(module->global_volume, module->global_volume_slide_memory, 64);
        break;
    case effect_panning_slide:
        // Panning runs 0..255, so it uses a wider top than volume.
        channel->panning = slide(channel->panning, channel->panning_slide_memory, 255);
        channel->flags |= xm_flag_panning;
        break;
    case effect_multi_retrigger: multi_retrigger(channel, tick); break;
    case effect_tremor: xm_tremor(channel); break;
    default: break;
    }
}

} // namespace

void xm_tick_effects(xm_module* module)
{
    const xm_cell* row = xm_current_row(module);
    for (std::int32_t c = 0; c < module->channel_count; ++c) {
        xm_channel* channel = &module->channels[c];
        const xm_cell& cell = row[c];
        const xm_channel_sound sound = xm_look_up_sound(module, channel);
        const xm_instrument* instrument = sound.instrument;

        // Offsets and flags are cleared on every tick, so vibrato, tremolo and arpeggio are
        // recomputed rather than piling up.
        channel->volume_offset = 0;
        channel->pitch_offset = 0;
        channel->flags = 0;

        xm_advance_envelopes(channel, instrument);

        volume_column(channel, cell.volume);
        row_effect(module, channel, cell, sound.sample);

        // Auto-vibrato runs after the row effect so that it adds to the pitch offset the effect
        // has set. xm_update_voice comes last because it reads every flag raised above.
        xm_auto_vibrato(channel, instrument);
        xm_update_voice(channel, sound.sample, module);
    }
}
