// sound_mixer.cpp -- mixes the playing buffers of a device into 16-bit stereo and moves their cursors.
#include "platform/dsound/sound_device.h"

#include <algorithm>
#include <cmath>

namespace {

// One frame of a buffer as left and right values on the 16-bit scale.
void read_frame(const sound_buffer& buffer, std::uint32_t offset, float& left, float& right)
{
    // The offset is the play cursor, a whole-frame byte offset, so both channels of the frame lie
    // at and after it.
    const std::uint8_t* frame = buffer.data.data() + offset;
    auto sample = [&](int channel) -> float {
        if (buffer.format.wBitsPerSample == 8)
            return (static_cast<float>(frame[channel]) - 128.0f) * 256.0f;
        const int at = channel * 2;
        // 16-bit samples are little-endian; bytes 0x34, 0x12 give 0x1234.
        return static_cast<float>(static_cast<std::int16_t>(frame[at] | frame[at + 1] << 8));
    };
    left = sample(0);
    // A mono buffer plays its one sample on both sides.
    right = buffer.format.nChannels >= 2 ? sample(1) : left;
}

// Volume is in hundredths of a decibel, so the gain is 10^(volume/100/20); -600 gives about 0.501.
float volume_gain(int volume)
{
    // -10000 and below are silence, not the tiny gain the formula would give.
    if (volume <= -10000)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

} // namespace

void sound_device::mix(std::int16_t* out, std::uint32_t frames)
{
    std::vector<float>& sum = mix_sums;
    // Sums stay in float so several buffers can add up before one final clamp.
    sum.assign(static_cast<std::size_t>(frames) * 2, 0.0f);  // reuses the storage of earlier pulls
    // Drops entries whose buffer has been freed, so the list does not grow with dead buffers.
    std::erase_if(buffers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : buffers) {
        auto buffer = weak.lock();
        // Stopped buffers add nothing, and neither do lost ones (failed_restores 0 or more).
        if (!buffer || !buffer->playing || buffer->failed_restores >= 0)
            continue;
        // Both values are raised to at least 1, so a zero in the format can neither stall the
        // cursor nor divide anything.
        const std::uint32_t frame_bytes = std::max<std::uint32_t>(buffer->format.nBlockAlign, 1);
        const std::uint32_t size = static_cast<std::uint32_t>(buffer->data.size());
        const std::uint32_t buffer_rate = std::max<std::uint32_t>(buffer->format.nSamplesPerSec, 1);
        const float gain = volume_gain(buffer->volume);
        // When a non-looping buffer reaches its end mid-pull, it adds nothing to the rest of the
        // frames.
        for (std::uint32_t i = 0; i < frames && buffer->playing; ++i) {
            float left, right;
            read_frame(*buffer, buffer->play_cursor, left, right);
            sum[2 * i] += left * gain;
            sum[2 * i + 1] += right * gain;
            // The cursor moves at the buffer's own rate.
            buffer->rate_phase += buffer_rate;
            // One buffer frame passes per device-rate units of phase. A 22050 buffer on a 44100
            // device steps every second device frame, and an 88200 buffer steps twice per device
            // frame.
            while (buffer->rate_phase >= rate && buffer->playing) {
                buffer->rate_phase -= rate;
                buffer->play_cursor += frame_bytes;
                // Wraps as soon as the next frame would not fit whole, so a trailing partial frame
                // is never read.
                if (buffer->play_cursor + frame_bytes > size) {
                    buffer->play_cursor = 0;
                    buffer->playing = buffer->looping;
                }
            }
        }
    }
    // Clamping clips overloads; two full-scale buffers summing to 65534 come out as 32767.
    for (std::uint32_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum[i]), -32768L, 32767L));
}
