// xm_voice_fixture.h -- one channel, its two voices and a sample in a hand-made module, for voice and mixer tests.
#pragma once

#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"
#include "sound/xm/xm_voice.h"

#include <cstdint>
#include <vector>

namespace xm_test {

struct voice_fixture {
    std::vector<std::int16_t> data;  // the sample's values and its 8 guard slots
    xm_sample sample{};
    xm_voice voices[2]{};
    xm_channel channel{};
    xm_module module{};

    // A forward loop over [loop_start, loop_start + loop_length) of a sample of length values, all zero;
    // the channel at full volume, centre panning and period 4608 (8363 Hz with the linear table).
    explicit voice_fixture(bool linear = true, std::uint32_t length = 1000, std::uint32_t loop_start = 0,
                           std::uint32_t loop_length = 500, std::uint8_t loop_type = xm_loop_forward)
        : data(length + 8, 0)
    {
        sample.data = data.data();
        sample.length = length;
        sample.loop_start = loop_start;
        sample.loop_length = loop_length;
        sample.loop_type = loop_type;
        voices[0].index = 0;
        voices[1].index = 1;
        voices[0].step = voices[1].step = 1;
        module.channel_count = 1;
        module.voices = voices;
        module.channels = &channel;
        module.global_volume = 64;
        module.flags = linear ? xm_flag_linear_table : 0;
        channel.voice = &voices[0];
        channel.volume = 64;
        channel.panning = 128;
        channel.volume_envelope.value = 64;
        channel.panning_envelope.value = 32;
        channel.fadeout = 65536;
        channel.period = 4608;
    }

    // Every playable value set to v (the guard slot copies it as the loader would).
    void fill(std::int16_t v)
    {
        for (std::uint32_t i = 0; i <= sample.length && i < data.size(); ++i)
            data[i] = v;
    }

    void update(std::uint8_t flags)
    {
        channel.flags = flags;
        xm_update_voice(&channel, &sample, &module);
    }
};

} // namespace xm_test
