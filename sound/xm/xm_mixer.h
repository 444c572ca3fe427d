// xm_mixer.h -- the module player's output stage: render, mix, convert, and the library-wide mixer settings.
#pragma once

#include <cstdint>

struct xm_module;

// The player's fixed output rate in Hz; output is always 16-bit stereo, left sample first.
constexpr std::int32_t xm_output_rate = 44100;

// Factor applied when converting the mix to 16-bit (16.16 value / 65536); 1.0 until changed.
extern float xm_master_gain;

// Renders frames of 16-bit stereo into destination, running the tick handler at every tick boundary.
// Returns the frames rendered before the first song end reported in this call, or frames when none was;
// returns 0 and writes nothing for frames <= 0, a null module or a null destination.
std::int32_t xm_render(xm_module* module, std::int16_t* destination, std::int32_t frames);

// Adds every active voice of the module into frames x 2 interleaved floats; nothing for frames <= 0.
void xm_mix(xm_module* module, float* destination, std::int32_t frames);

// Scales frames x 2 floats by the master gain, rounds to nearest (ties to even) and saturates to 16 bits.
void xm_float_to_pcm16(std::int16_t* destination, const float* source, std::int32_t frames);

// Sets the volume-ramp length to rate x 128 / 44100 frames (128 at 44100).
void xm_set_ramp_length(std::int32_t rate);

// Sets the master gain from a 16.16 fixed-point factor; affects every module, the playing one included.
void xm_set_master_gain(std::uint32_t value);

// Releases the shared mix buffer; the next render allocates a new one.
void xm_free_mix_buffer();
