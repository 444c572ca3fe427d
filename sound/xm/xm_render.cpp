// xm_render.cpp -- pulls 16-bit stereo out of a module: tick timing, the shared mix buffer and the conversion.
#include "sound/xm/xm_mixer.h"

#include "sound/xm/xm_mix_settings.h"
#include "sound/xm/xm_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float xm_master_gain = 1.0f;
std::int32_t xm_ramp_length = 128;
float xm_ramp_reciprocal = 1.0f / 128.0f;

namespace {

constexpr std::size_t bytes_per_frame = 2 * sizeof(float);
constexpr std::size_t buffer_alignment = 16;

void* mix_block = nullptr;      // the heap block holding the mix buffer
float* mix_buffer = nullptr;    // 16-byte aligned start inside mix_block: interleaved left/right floats
std::size_t mix_buffer_bytes = 0;  // usable bytes from mix_buffer on

// Makes the mix buffer hold at least bytes; false when memory runs out (the old buffer then stays).
bool reserve_mix_buffer(std::size_t bytes)
{
    if (mix_buffer != nullptr && mix_buffer_bytes >= bytes)
        return true;
    void* block = std::calloc(bytes + buffer_alignment, 1);
    if (block == nullptr)
        return false;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (address + buffer_alignment - 1) & ~std::uintptr_t{buffer_alignment - 1};
    std::free(mix_block);
    mix_block = block;
    mix_buffer = reinterpret_cast<float*>(aligned);
    mix_buffer_bytes = bytes;
    return true;
}

// Renders frames that fit the mix buffer; returns the frames before the first song end reported here, or frames.
std::int32_t render_block(xm_module* module, std::int16_t* destination, std::int32_t frames)
{
    std::memset(mix_buffer, 0, static_cast<std::size_t>(frames) * bytes_per_frame);
    std::int32_t result = frames;
    std::int32_t done = 0;
    std::int32_t left = module->samples_left;
    while (done < frames) {
        if (left <= 0) {
            // A short song can end several times in one call; what follows the first end is a replay.
            if (module->tick_handler(module) && result == frames)
                result = done;
            // A tick never lasts less than one frame, so a broken tempo cannot stall the render.
            left = std::max(module->samples_per_tick, 1);
        }
        const std::int32_t n = std::min(left, frames - done);
        xm_mix(module, mix_buffer + 2 * static_cast<std::ptrdiff_t>(done), n);
        left -= n;
        done += n;
    }
    module->samples_left = left;
    xm_float_to_pcm16(destination, mix_buffer, frames);
    return result;
}

} // namespace

std::int32_t xm_render(xm_module* module, std::int16_t* destination, std::int32_t frames)
{
    if (module == nullptr || destination == nullptr || frames <= 0 || module->tick_handler == nullptr)
        return 0;
    // The mix buffer takes twice the destination's bytes: where a size is narrower than 64 bits a request the
    // destination can hold may still be too large for one block, and is then rendered in pieces.
    constexpr std::size_t largest_block = (SIZE_MAX - buffer_alignment) / bytes_per_frame;
    if (static_cast<std::size_t>(frames) <= largest_block &&
        reserve_mix_buffer(static_cast<std::size_t>(frames) * bytes_per_frame))
        return render_block(module, destination, frames);

    // No block that large: render in pieces of the buffer there is, or silence when there is none.
    const std::int32_t piece = static_cast<std::int32_t>(mix_buffer_bytes / bytes_per_frame);
    if (piece <= 0) {
        std::memset(destination, 0, static_cast<std::size_t>(frames) * 2 * sizeof(std::int16_t));
        return 0;
    }
    std::int32_t result = frames;
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(piece, frames - done);
        const std::int32_t rendered = render_block(module, destination + 2 * static_cast<std::ptrdiff_t>(done), n);
        if (rendered < n && result == frames)
            result = done + rendered;
        done += n;
    }
    return result;
}

void xm_float_to_pcm16(std::int16_t* destination, const float* source, std::int32_t frames)
{
    if (destination == nullptr || source == nullptr || frames <= 0)
        return;
    const float gain = xm_master_gain;
    const std::int32_t values = 2 * frames;
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Clamping in float first makes the conversion exact for every input, then packing cannot saturate wrongly.
    const __m128 scale = _mm_set1_ps(gain);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= values; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(source + i), scale), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(source + i + 4), scale), low), high);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), packed);
    }
#endif
    for (; i < values; ++i) {
        float v = source[i] * gain;
        v = v >= -32768.0f ? std::min(v, 32767.0f) : -32768.0f;
        destination[i] = static_cast<std::int16_t>(std::lrintf(v));
    }
}

void xm_set_ramp_length(std::int32_t rate)
{
    const std::int64_t length = std::int64_t{rate} * 128 / xm_output_rate;
    // At least one frame, so the reciprocal stays finite whatever rate is given.
    xm_ramp_length = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 1, INT32_MAX));
    xm_ramp_reciprocal = 1.0f / static_cast<float>(xm_ramp_length);
}

void xm_set_master_gain(std::uint32_t value)
{
    xm_master_gain = static_cast<float>(value) / 65536.0f;
}

void xm_free_mix_buffer()
{
    std::free(mix_block);
    mix_block = nullptr;
    mix_buffer = nullptr;
    mix_buffer_bytes = 0;
}
