// xm_effects.h -- per-tick effects and the modulators shared with the row effects: envelopes, vibratos, tremolo, tremor.
#pragma once

#include <cstdint>

struct xm_channel;
struct xm_envelope_state;
struct xm_instrument;
struct xm_module;

// Positive half of a sine of amplitude 255 in 32 steps: vibrato and tremolo.
extern const std::uint8_t xm_vibrato_sine[32];

// Quarter sine of amplitude 63 in 64 steps plus the peak: the instrument auto-vibrato.
extern const std::uint8_t xm_auto_vibrato_sine[65];

// Continuous part of every channel's row effect and volume column, on every tick of a row but the first.
void xm_tick_effects(xm_module* module);

// Advances one envelope of a channel by one tick. points holds point_count (x ticks, y 0..64) pairs;
// change_flag is the channel change flag to raise (volume or panning). The value stays within 0..64.
void xm_envelope_step(xm_channel* channel, xm_envelope_state* state, std::uint8_t type, std::uint8_t point_count,
                      const std::uint16_t* points, std::uint8_t loop_end, std::uint8_t loop_start,
                      std::uint8_t sustain, std::uint8_t change_flag);

// Adds the instrument's auto-vibrato to the channel's pitch offset and advances it.
void xm_auto_vibrato(xm_channel* channel, const xm_instrument* instrument);

// Advances a vibrato or tremolo position (-32..31) by speed, wrapping by 64 past 31.
std::int8_t xm_advance_position(std::int8_t position, std::uint8_t speed);

// Moves the period towards the tone-portamento target by 4 x speed, never past it.
void xm_tone_portamento(xm_channel* channel);

// Sets the pitch offset from the vibrato position; the caller advances the position.
void xm_vibrato(xm_channel* channel);

// Sets the volume offset from the tremolo position, kept within 0..64, and advances the position.
void xm_tremolo(xm_channel* channel);

// Silences the channel for the off part of the tremor cycle and advances the tremor counter.
void xm_tremor(xm_channel* channel);
