// xm_mix_settings.h -- the library-wide volume-ramp length shared by the render entry and the mixer.
#pragma once

#include <cstdint>

extern std::int32_t xm_ramp_length;  // frames a volume change is spread over, 128 at 44100 Hz
extern float xm_ramp_reciprocal;     // 1 / xm_ramp_length
