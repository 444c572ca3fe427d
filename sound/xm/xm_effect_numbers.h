// xm_effect_numbers.h -- the numbers of the row effects (cell effect byte) and of the extended effects (Exy's x).
#pragma once

#include <cstdint>

// Row effects; the letters count on from 10 = A.
enum : std::uint8_t {
    effect_arpeggio = 0,
    effect_portamento_up = 1,
    effect_portamento_down = 2,
    effect_tone_portamento = 3,
    effect_vibrato = 4,
    effect_tone_portamento_volume_slide = 5,
    effect_vibrato_volume_slide = 6,
    effect_tremolo = 7,
    effect_set_panning = 8,
    effect_sample_offset = 9,
    effect_volume_slide = 10,
    effect_position_jump = 11,
    effect_set_volume = 12,
    effect_pattern_break = 13,
    effect_extended = 14,
    effect_speed_or_bpm = 15,
    effect_global_volume = 16,
    effect_global_volume_slide = 17,
    effect_key_off = 20,
    effect_envelope_position = 21,
    effect_panning_slide = 25,
    effect_multi_retrigger = 27,
    effect_tremor = 29,
    effect_extra_fine_portamento = 33,
};

// Extended effects, by the high nibble of the E effect's parameter.
enum : std::uint8_t {
    extended_fine_portamento_up = 1,
    extended_fine_portamento_down = 2,
    extended_vibrato_waveform = 4,
    extended_set_finetune = 5,
    extended_pattern_loop = 6,
    extended_tremolo_waveform = 7,
    extended_set_panning = 8,
    extended_retrigger = 9,
    extended_fine_volume_up = 10,
    extended_fine_volume_down = 11,
    extended_note_cut = 12,
    extended_note_delay = 13,
    extended_pattern_delay = 14,
};
