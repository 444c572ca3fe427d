// greetings.h -- the greeting overlay: two texts written letter by letter over each 30 seconds of show time.
#pragma once

#include <cstdint>

#include "intro/scene_actions.h"  // greetings_init (99 ms)

constexpr std::int32_t greeting_cycle_ms = 30000;  // one cycle: two halves of 15,000 ms
constexpr std::int32_t greeting_half_ms = 15000;

// One letter of the schedule: drawn while its half is active and the time into that half exceeds threshold.
struct greeting_letter {
    std::int32_t half;       // 0 first half (HAPPY NEW YEAR), 1 second half (HELLO ALL PPL)
    std::int32_t threshold;  // ms into the half
    std::int32_t code;       // glyph code, 1..26 for A..Z
    std::int32_t x, y;       // screen column and row of the canvas's top-left corner
    std::int32_t sign;       // +1 or -1: the sign with which the wobble enters this letter
};
constexpr int greeting_letter_count = 23;
extern const greeting_letter greeting_letters[greeting_letter_count];

extern std::int32_t wobble_phase;  // 8.24 radians, 0..2 pi (105414357); advances 1 radian per 256 ms

void greetings_frame();  // overlay callback: advances the wobble and draws the due letters
void greetings_idle();   // does nothing; nothing calls it
