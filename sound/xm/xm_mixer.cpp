// xm_mixer.cpp -- adds a module's active voices into a float stereo buffer: interpolation, ramps and loops.
#include "sound/xm/xm_mixer.h"

#include "sound/xm/xm_mix_settings.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t fraction_units = std::uint64_t{1} << 32; // 32.32 units per sample
constexpr float fraction_scale = 1.0f / 2147483648.0f;           // 2^-31: the fraction with its low bit dropped

// The part of a sample a voice may play: [loop_start, loop_end) is the loop, or the whole sample without one.
struct sample_span {
    std::uint64_t loop_start;  // samples
    std::uint64_t loop_end;    // samples; the guard sample lies here
    std::uint64_t length;      // samples
    std::uint8_t loop_type;    // xm_loop_none, xm_loop_forward or xm_loop_ping_pong
};

sample_span span_of(const xm_sample& sample)
{
    sample_span span{};
    span.length = sample.length;
    // The loader keeps the loop inside the sample; holding it there again costs nothing and keeps reads in bounds.
    span.loop_end = std::min<std::uint64_t>(std::uint64_t{sample.loop_start} + sample.loop_length, span.length);
    span.loop_start = std::min<std::uint64_t>(sample.loop_start, span.loop_end);
    span.loop_type = sample.loop_type;
    if ((span.loop_type != xm_loop_forward && span.loop_type != xm_loop_ping_pong) || span.loop_end == span.loop_start) {
        span.loop_type = xm_loop_none;
        span.loop_start = 0;
        span.loop_end = span.length;
    }
    return span;
}

// Frames of this call until the position reaches the boundary, or more than any call when it never does.
constexpr std::uint64_t never = UINT64_MAX;

std::uint64_t frames_to_boundary(std::uint64_t position, std::uint64_t step, bool backward, const sample_span& span)
{
    std::uint64_t distance;
    if (backward) {
        // Backward the boundary is passed once the position falls below the loop start.
        const std::uint64_t start = span.loop_start * fraction_units;
        if (position < start || position >= span.loop_end * fraction_units)
            return 0;
        distance = position - start + 1;
    } else {
        std::uint64_t boundary = span.loop_end * fraction_units;
        if (position >= boundary)
            boundary = span.length * fraction_units; // already beyond the loop: play on to the sample's end
        if (position >= boundary)
            return 0;
        distance = boundary - position;
    }
    if (step == 0)
        return never;
    // ceil(distance / step), estimated in double precision and then made exact with two 128-bit products:
    // much cheaper than a 64-bit division, which short loops would pay once per pass.
    std::uint64_t frames = static_cast<std::uint64_t>(static_cast<double>(distance) / static_cast<double>(step));
    while (static_cast<u128>(frames) * step < distance)
        ++frames;
    while (frames > 0 && static_cast<u128>(frames - 1) * step >= distance)
        --frames;
    return frames;
}

// value mod period for value >= 0, sparing the 128-bit division when value is already below two periods.
__int128 reduce(__int128 value, __int128 period)
{
    if (value < period)
        return value;
    if (value < 2 * period)
        return value - period;
    return value % period;
}

// Brings a position that left the loop back into it; positions are 32.32, exact in 128 bits.
void wrap_into_loop(xm_voice& voice, __int128 position, const sample_span& span)
{
    const __int128 start = static_cast<__int128>(span.loop_start) << 32;
    const __int128 size = static_cast<__int128>(span.loop_end - span.loop_start) << 32;
    __int128 wrapped;
    if (span.loop_type == xm_loop_forward) {
        // Moving back by whole loop lengths until inside; positions before the loop cannot occur forward.
        const __int128 offset = position >= start ? position - start : 0;
        wrapped = start + reduce(offset, size);
        voice.direction = xm_direction_forward;
    } else {
        // Ping-pong: reflection about the loop end maps x to 2 end - x - 2^-32 and about the start to
        // 2 start - x - 2^-32; repeated reflections fold the position with a period of twice the loop.
        const __int128 folded = reduce(position >= start ? position - start : start - 1 - position, 2 * size);
        if (folded < size) {
            wrapped = start + folded;
            voice.direction = xm_direction_forward;
        } else {
            wrapped = start + 2 * size - 1 - folded;
            voice.direction = xm_direction_backward;
        }
    }
    voice.position = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wrapped) >> 32);
    voice.position_fraction = static_cast<std::uint32_t>(wrapped);
}

inline float interpolate(const std::int16_t* data, std::uint64_t position)
{
    const std::uint64_t p = position >> 32;
    const float f = static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(position) >> 1)) * fraction_scale;
    const float s0 = data[p];
    return s0 + f * (static_cast<float>(data[p + 1]) - s0);
}

#if defined(__SSE2__)
// Four frames at once with the very operations of interpolate() in each lane, so results match bit for bit.
template <bool backward>
std::uint64_t mix_constant_by_four(const std::int16_t* data, std::uint64_t position, std::uint64_t step, float* out,
                                   std::int32_t quads, float left_gain, float right_gain)
{
    const __m128 gains = _mm_setr_ps(left_gain, right_gain, left_gain, right_gain);
    const __m128 scale = _mm_set1_ps(fraction_scale);
    for (std::int32_t q = 0; q < quads; ++q, out += 8) {
        std::uint64_t p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = position;
            position = backward ? position - step : position + step;
        }
        // Each lane holds S[i] in its low half and S[i + 1] in its high half (little-endian neighbours).
        std::int32_t pairs[4];
        std::int32_t fractions[4];
        for (int k = 0; k < 4; ++k) {
            std::memcpy(&pairs[k], data + (p[k] >> 32), sizeof(std::int32_t));
            fractions[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[k]) >> 1);
        }
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        const __m128 s0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));
        const __m128 s1 = _mm_cvtepi32_ps(_mm_srai_epi32(both, 16));
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions))), scale);
        const __m128 s = _mm_add_ps(s0, _mm_mul_ps(f, _mm_sub_ps(s1, s0)));
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gains)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gains)));
    }
    return position;
}
#endif

// Mixes frames at constant gains; returns the position after the last one.
template <bool backward>
std::uint64_t mix_constant(const std::int16_t* data, std::uint64_t position, std::uint64_t step, float* out,
                           std::int32_t frames, float left_gain, float right_gain)
{
    std::int32_t i = 0;
#if defined(__SSE2__)
    const std::int32_t quads = frames / 4;
    position = mix_constant_by_four<backward>(data, position, step, out, quads, left_gain, right_gain);
    i = 4 * quads;
#endif
    for (; i < frames; ++i) {
        const float s = interpolate(data, position);
        out[2 * i] += s * left_gain;
        out[2 * i + 1] += s * right_gain;
        position = backward ? position - step : position + step;
    }
    return position;
}

// Mixes frames whose gains grow by the increments after every frame; returns the position after the last one.
template <bool backward>
std::uint64_t mix_ramp(const std::int16_t* data, std::uint64_t position, std::uint64_t step, float* out,
                       std::int32_t frames, float& left_gain, float& right_gain, float left_increment,
                       float right_increment)
{
    for (std::int32_t i = 0; i < frames; ++i) {
        const float s = interpolate(data, position);
        out[2 * i] += s * left_gain;
        out[2 * i + 1] += s * right_gain;
        left_gain += left_increment;
        right_gain += right_increment;
        position = backward ? position - step : position + step;
    }
    return position;
}

// Starts, continues or ends the voice's volume ramp before a pass.
void plan_ramp(xm_voice& voice)
{
    if (voice.ramp_frames_left > 0 && voice.left_target == voice.ramp_left_target &&
        voice.right_target == voice.ramp_right_target)
        return;
    voice.ramp_left_target = voice.left_target;
    voice.ramp_right_target = voice.right_target;
    const std::int32_t left_diff = voice.left_target - voice.ramp_left_level / 256;
    const std::int32_t right_diff = voice.right_target - voice.ramp_right_level / 256;
    const float reciprocal = xm_ramp_reciprocal;
    voice.ramp_left_increment = left_diff == 0 ? 0.0f : static_cast<float>(left_diff) * (1.0f / 255.0f) * reciprocal;
    voice.ramp_right_increment = right_diff == 0 ? 0.0f : static_cast<float>(right_diff) * (1.0f / 255.0f) * reciprocal;
    voice.ramp_frames_left = (left_diff != 0 || right_diff != 0) ? xm_ramp_length : 0;
}

void finish_ramp_pass(xm_voice& voice, float left_gain, float right_gain, std::int32_t frames)
{
    voice.ramp_left_level = static_cast<std::int32_t>(std::lrintf(left_gain * 65280.0f));
    voice.ramp_right_level = static_cast<std::int32_t>(std::lrintf(right_gain * 65280.0f));
    voice.ramp_frames_left -= frames;
    if (voice.ramp_frames_left <= 0) {
        voice.ramp_frames_left = 0;
        voice.ramp_left_increment = 0.0f;
        voice.ramp_right_increment = 0.0f;
        voice.ramp_left_level = voice.ramp_left_target * 256;
        voice.ramp_right_level = voice.ramp_right_target * 256;
    }
}

void stop_voice(xm_voice& voice)
{
    voice.sample = nullptr;
    voice.position = 0;
    voice.position_fraction = 0;
}

// Mixes one pass of frames (no boundary inside it) and returns the position after it.
std::uint64_t mix_pass(xm_voice& voice, const std::int16_t* data, std::uint64_t position, std::uint64_t step,
                       bool backward, float* out, std::int32_t frames)
{
    if (voice.ramp_frames_left > 0) {
        float left_gain = static_cast<float>(voice.ramp_left_level) / 65280.0f;
        float right_gain = static_cast<float>(voice.ramp_right_level) / 65280.0f;
        position = backward ? mix_ramp<true>(data, position, step, out, frames, left_gain, right_gain,
                                             voice.ramp_left_increment, voice.ramp_right_increment)
                            : mix_ramp<false>(data, position, step, out, frames, left_gain, right_gain,
                                              voice.ramp_left_increment, voice.ramp_right_increment);
        finish_ramp_pass(voice, left_gain, right_gain, frames);
        return position;
    }
    if (voice.left_target == 0 && voice.right_target == 0) {
        // Silent: adding zero products would change no value of the buffer, so only the position moves.
        const std::uint64_t distance = step * static_cast<std::uint64_t>(frames);
        return backward ? position - distance : position + distance;
    }
    const float left_gain = static_cast<float>(voice.left_target) / 255.0f;
    const float right_gain = static_cast<float>(voice.right_target) / 255.0f;
    return backward ? mix_constant<true>(data, position, step, out, frames, left_gain, right_gain)
                    : mix_constant<false>(data, position, step, out, frames, left_gain, right_gain);
}

// The position after frames steps from position, exact (it may lie below zero or past 2^64 units).
__int128 moved_position(std::uint64_t position, std::uint64_t step, std::int64_t frames, bool backward)
{
    const __int128 distance = static_cast<__int128>(static_cast<u128>(step) * static_cast<std::uint64_t>(frames));
    return backward ? static_cast<__int128>(position) - distance : static_cast<__int128>(position) + distance;
}

// Sets the voice at an exact position; one that left the part of the sample it plays stops or wraps.
void settle_position(xm_voice& voice, __int128 position, bool inside, const sample_span& span)
{
    if (inside) {
        voice.position = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) >> 32);
        voice.position_fraction = static_cast<std::uint32_t>(position);
    } else if (span.loop_type == xm_loop_none) {
        stop_voice(voice);
    } else {
        wrap_into_loop(voice, position, span);
    }
}

// A silent voice inside its loop (the usual state of a voice left behind by a retrigger) only moves: the whole
// call's steps are taken at once, wrapping exactly as pass after pass would.
bool advance_silent_voice(xm_voice& voice, std::uint64_t position, std::uint64_t step, bool backward,
                          const sample_span& span, std::int32_t frames)
{
    if (voice.ramp_frames_left != 0 || voice.left_target != 0 || voice.right_target != 0)
        return false;
    const std::uint64_t start = span.loop_start * fraction_units;
    const std::uint64_t end = span.loop_end * fraction_units;
    if (position >= end || (backward && position < start))
        return false;
    const __int128 after = moved_position(position, step, frames, backward);
    const bool inside = backward ? after >= static_cast<__int128>(start) : after < static_cast<__int128>(end);
    settle_position(voice, after, inside, span);
    return true;
}

void mix_voice(xm_voice& voice, float* out, std::int32_t frames)
{
    while (frames > 0 && voice.sample != nullptr) {
        const xm_sample& sample = *voice.sample;
        if (sample.data == nullptr || sample.length == 0) {
            stop_voice(voice);
            return;
        }
        const sample_span span = span_of(sample);
        const bool backward = voice.direction == xm_direction_backward && span.loop_type == xm_loop_ping_pong;
        const std::uint64_t position = (std::uint64_t{voice.position} << 32) | voice.position_fraction;
        const std::uint64_t step = (std::uint64_t{voice.step} << 32) | voice.step_fraction;

        plan_ramp(voice);
        if (advance_silent_voice(voice, position, step, backward, span, frames))
            return;

        const std::uint64_t to_boundary = frames_to_boundary(position, step, backward, span);
        std::int32_t pass = frames;
        bool reached = false;
        if (to_boundary <= static_cast<std::uint64_t>(frames)) {
            pass = static_cast<std::int32_t>(to_boundary);
            reached = true;
        }
        if (voice.ramp_frames_left > 0 && voice.ramp_frames_left < pass) {
            pass = voice.ramp_frames_left;
            reached = false;
        }
        if (pass > 0) {
            const std::uint64_t end = mix_pass(voice, sample.data, position, step, backward, out, pass);
            voice.position = static_cast<std::uint32_t>(end >> 32);
            voice.position_fraction = static_cast<std::uint32_t>(end);
            out += 2 * static_cast<std::ptrdiff_t>(pass);
            frames -= pass;
        }
        if (reached)
            settle_position(voice, moved_position(position, step, pass, backward), false, span);
    }
}

} // namespace

void xm_mix(xm_module* module, float* destination, std::int32_t frames)
{
    if (module == nullptr || destination == nullptr || frames <= 0 || module->channel_count <= 0 ||
        module->voices == nullptr)
        return;
    const std::int32_t voice_count = 2 * module->channel_count;
    for (std::int32_t i = 0; i < voice_count; ++i) {
        if (module->voices[i].sample != nullptr)
            mix_voice(module->voices[i], destination, frames);
    }
}
