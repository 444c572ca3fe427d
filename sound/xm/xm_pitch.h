// xm_pitch.h -- fixed-point powers of two, the linear and Amiga frequency tables, and the voice update.
#pragma once

#include <cstdint>

struct xm_channel;
struct xm_module;
struct xm_sample;

// Entry k (1..32) = floor(2^30 x 2^(1/2^k)); entry 0 is unused.
extern const std::uint32_t xm_exp2_table[33];

// 2^(n / d) as 8.24 fixed point; meaningful while |n| / d is below 8 (larger results saturate).
std::uint32_t xm_exp2_q24(std::int32_t n, std::uint32_t d);

// 2^(n / d) as 16.16 fixed point; meaningful while n / d is below 16 (larger results saturate).
std::uint32_t xm_exp2_q16(std::uint32_t n, std::uint32_t d);

// Hz of a linear period: 8363 x 2^((4608 - period) / 768); periods outside the table's reach are clamped.
std::uint32_t xm_linear_frequency(std::int32_t period);

// Amiga period of a note: 27392 x 2^(-note / 12), notes clamped to 0..132.
std::int32_t xm_amiga_period(std::int32_t note);

// Amiga period of a note with a finetune of -128..127 (1/128 semitone), interpolated towards the neighbour.
std::int32_t xm_amiga_note_period(std::int32_t note, std::int32_t finetune);

// Applies the channel's change flags of this tick to its voice; sample is the one its note maps to now.
void xm_update_voice(xm_channel* channel, xm_sample* sample, xm_module* module);
