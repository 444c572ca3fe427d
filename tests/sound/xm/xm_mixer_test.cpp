// xm_mixer_test.cpp -- render timing, volume ramps, loops, boundaries and the 16-bit conversion.
#include "sound/xm/xm_mixer.h"

#include "sound/xm/xm_writer.h"
#include "xm_test_files.h"
#include "xm_voice_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using xm_test::voice_fixture;

int g_ticks = 0;          // tick handler calls since the test began
int g_end_on_tick = -1;   // the call (from 1) on which the stub reports the song end

// Counts every call and reports the song end only on the call whose number equals g_end_on_tick;
// the counter only rises from 0, so the default of -1 never ends the song.
bool counting_tick(xm_module*)
{
    ++g_ticks;
    return g_ticks == g_end_on_tick;
}

// A fixture whose module runs the counting tick handler at 125 BPM (882 frames per tick).
struct render_fixture : voice_fixture {
    // Defaults give a 1000-sample voice with a forward loop over its first 500 samples. The
    // globals are reset here because they outlive each test. A gain of 65536 leaves values
    // unscaled, as the conversion test shows. The ramp length is set back to the output rate's,
    // since other tests change it.
    explicit render_fixture(std::uint32_t length = 1000, std::uint32_t loop_start = 0, std::uint32_t loop_length = 500,
                            std::uint8_t loop_type = xm_loop_forward)
        : voice_fixture(true, length, loop_start, loop_length, loop_type)
    {
        g_ticks = 0;
        g_end_on_tick = -1;
        module.tick_handler = counting_tick;
        module.samples_per_tick = 882;
        xm_set_master_gain(65536);
        xm_set_ramp_length(xm_output_rate);
    }

    // The buffer holds two interleaved values per frame, left then right. The render's return
    // value is passed out only when asked for.
    std::vector<std::int16_t> render(std::int32_t frames, std::int32_t* result = nullptr)
    {
        std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
        const std::int32_t r = xm_render(&module, out.data(), frames);
        if (result)
            *result = r;
        return out;
    }

    // The voice playing steadily at its targets, with no ramp pending.
    void settle(xm_voice& v)
    {
        // Ramp levels keep 8 fractional bits, so target 63 settles at 63 * 256. A frame count of 0
        // means no ramp runs.
        v.ramp_left_target = v.left_target;
        v.ramp_right_target = v.right_target;
        v.ramp_left_level = v.left_target * 256;
        v.ramp_right_level = v.right_target * 256;
        v.ramp_frames_left = 0;
    }
};

TEST(XmRender, TicksAtTheirFrames)
{
    struct row { std::int32_t frames; int ticks; std::int32_t left; };
    // A fresh module ticks at frame 0 and then every 882 frames. For 1000 frames, ticks fall at 0
    // and 882, and 882 - 118 = 764 frames of the second tick remain. For exactly 882 frames, no
    // second tick runs, because it is not reached. For 883 frames, the second tick leaves 881.
    const row rows[] = {{1000, 2, 764}, {882, 1, 0}, {883, 2, 881}, {1, 1, 881}};
    for (const row& r : rows) {
        render_fixture f;
        f.render(r.frames);
        EXPECT_EQ(g_ticks, r.ticks) << r.frames;
        EXPECT_EQ(f.module.samples_left, r.left) << r.frames;
    }
}

TEST(XmRender, ReportsTheFramesBeforeTheSongEnd)
{
    render_fixture f;
    // Tick 2 starts at frame 882 and ends the song, so the render reports the 882 frames before
    // it. Later ticks never match, so the next request completes.
    g_end_on_tick = 2;
    std::int32_t result = 0;
    f.render(1000, &result);
    EXPECT_EQ(result, 882);
    f.render(1000, &result);
    EXPECT_EQ(result, 1000) << "playback goes on and the next call is whole";
}

TEST(XmRender, ASongEndingSeveralTimesInOneCallReportsTheFirstEnd)
{
    // One row at tempo 1 ends the song at every tick: at frames 0, 882, 1764, 2646 and 3528 of the request.
    xm_writer::module song = xm_writer::simple_module(1);
    song.tempo = 1;
    song.patterns[0].rows = 1;
    const xm_test::module_ptr module = xm_test::load_and_restart(xm_writer::write_xm(song));
    ASSERT_TRUE(module);
    std::vector<std::int16_t> out(2 * 4096);
    // The first tick, at frame 0, already ends the song, so 0 frames come before the first end.
    EXPECT_EQ(xm_render(module.get(), out.data(), 4096), 0);
    // From the middle of a tick the first end lies further in.
    EXPECT_EQ(xm_render(module.get(), out.data(), 1000), 882 - (4096 - 3528));
}

TEST(XmRender, RefusesEmptyRequests)
{
    render_fixture f;
    std::int16_t out[4] = {1, 2, 3, 4};
    // Zero, negative or minimal frame counts and a null module all return 0. The output stays
    // unwritten and no tick runs.
    EXPECT_EQ(xm_render(&f.module, out, 0), 0);
    EXPECT_EQ(xm_render(&f.module, out, -5), 0);
    EXPECT_EQ(xm_render(&f.module, out, INT32_MIN), 0);
    EXPECT_EQ(xm_render(nullptr, out, 2), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(g_ticks, 0);
}

TEST(XmRender, GrowsAndReusesTheMixBuffer)
{
    render_fixture f;
    f.fill(1000);
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
    // Requests grow, shrink and grow again. A nonzero last frame shows that each request was mixed
    // to its end.
    for (std::int32_t frames : {4096, 8192, 100, 8192, 3}) {
        const std::vector<std::int16_t> out = f.render(frames);
        EXPECT_NE(out.back(), 0) << frames;
    }
    xm_free_mix_buffer();
    EXPECT_NE(f.render(10).back(), 0) << "a render after the release allocates anew";
}

TEST(XmMixer, VoiceRampsInFromSilence)
{
    render_fixture f;
    f.fill(16384);
    f.channel.panning = 0;  // hard left: target 127 on the left, 0 on the right
    f.channel.period = 4608 - 768 * 2;  // any pitch: the sample is constant
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
    const std::vector<std::int16_t> out = f.render(300);
    // The left target is 127 of 255, so the constant sample settles near 8159.9. The ramp climbs
    // linearly over 128 frames, giving about 4080 at frame 64.
    const double full = 16384.0 * 127 / 255;
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(out[2 * i], full * i / 128, 1.0) << i;
    for (int i = 128; i < 300; ++i)
        EXPECT_EQ(out[2 * i], std::lround(full)) << i;
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(out[2 * i + 1], 0);
}

TEST(XmMixer, RetriggerCrossFadesTheTwoVoices)
{
    render_fixture f;
    f.fill(16384);
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
    f.render(400);
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
    const std::vector<std::int16_t> out = f.render(400);
    // With the default panning, each side targets 63, so the level is 16384 * 63 / 255, about
    // 4048.
    const long steady = std::lround(16384.0 * 63 / 255);
    // One voice fades out while the other fades in: the sum of the constant sample stays level.
    for (int i = 0; i < 400; ++i)
        EXPECT_NEAR(out[2 * i], steady, 1) << i;
    // The retrigger moves the channel onto the second voice instead of restarting the first.
    EXPECT_EQ(f.channel.voice, &f.voices[1]);
    EXPECT_EQ(f.voices[0].ramp_left_level, 0) << "the old voice has faded out";
    EXPECT_NE(f.voices[0].sample, nullptr) << "and plays on silently in its loop";
    EXPECT_EQ(f.voices[1].ramp_left_level, 63 * 256);
}

TEST(XmMixer, VolumeChangeDuringARampStartsFromTheLevelReached)
{
    render_fixture f;
    f.fill(16384);
    f.channel.panning = 0;
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
    // 64 of the 128 ramp frames toward 127 reach a level of 127 * 64 / 128 = 63.5.
    f.render(64);
    f.channel.volume = 0;
    f.update(xm_flag_volume);
    const std::vector<std::int16_t> out = f.render(200);
    // The level reached is 63.5 of 127; the new ramp covers the whole units of the difference (63) in 128 frames
    // and then settles on the target exactly.
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(out[2 * i], 16384.0 * (63.5 - 63.0 * i / 128) / 255, 1.0) << i;
    for (int i = 128; i < 200; ++i)
        EXPECT_EQ(out[2 * i], 0) << i;
}

// Mixes frames of one settled voice straight into a float buffer.
std::vector<float> mix(render_fixture& f, std::int32_t frames)
{
    std::vector<float> buffer(2 * static_cast<std::size_t>(frames), 0.0f);
    xm_mix(&f.module, buffer.data(), frames);
    return buffer;
}

void place(xm_voice& v, std::uint32_t position, std::uint32_t fraction, std::uint32_t step, std::uint32_t step_fraction)
{
    // Position and step are whole samples plus a 32-bit fraction; 0x80000000 is one half.
    v.position = position;
    v.position_fraction = fraction;
    v.step = step;
    v.step_fraction = step_fraction;
}

TEST(XmMixer, ForwardLoopWrapsByItsLength)
{
    // A 200-sample sample loops over samples 100 to 199.
    render_fixture f(200, 100, 100, xm_loop_forward);
    f.update(xm_flag_trigger | xm_flag_volume);
    f.settle(f.voices[0]);
    place(f.voices[0], 199, 0, 3, 0);
    // One frame moves the position from 199 by 3 to 202. That is past the loop end of 200, so it
    // steps back by the loop length of 100 to 102.
    mix(f, 1);
    EXPECT_EQ(f.voices[0].position, 102u);
    mix(f, 33);  // 102 + 99 = 201 -> 101
    EXPECT_EQ(f.voices[0].position, 101u);
}

TEST(XmMixer, PingPongReflectsAtBothEnds)
{
    render_fixture f(200, 100, 100, xm_loop_ping_pong);
    for (std::uint32_t i = 0; i < 200; ++i)
        f.data[i] = static_cast<std::int16_t>(i * 10);
    // Interpolation past sample 199 reads slot 200, which for a ping-pong loop must repeat the
    // last loop sample.
    f.data[200] = f.data[199];  // the ping-pong guard
    f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning);
    f.settle(f.voices[0]);
    // Starts half a sample before the loop end, moving forward by one sample per frame.
    place(f.voices[0], 199, 0x80000000u, 1, 0);

    const std::vector<float> first = mix(f, 2);
    EXPECT_FLOAT_EQ(first[0], 1990.0f * 63 / 255) << "199.5 plays between 199 and the guard copy of it";
    EXPECT_EQ(f.voices[0].direction, xm_direction_backward);
    EXPECT_EQ(f.voices[0].position, 198u);
    EXPECT_EQ(f.voices[0].position_fraction, 0x7fffffffu) << "just below 198.5: the reflection takes 2^-32 off";

    mix(f, 99);  // 198.5 - 2^-32 down to 99.5 - 2^-32, reflected to 100.5 going forward
    EXPECT_EQ(f.voices[0].direction, xm_direction_forward);
    EXPECT_EQ(f.voices[0].position, 100u);
    EXPECT_EQ(f.voices[0].position_fraction, 0x80000000u);
}

TEST(XmMixer, SampleWithoutLoopStopsAtItsEnd)
{
    render_fixture f(50, 0, 50, xm_loop_none);
    f.fill(8000);
    f.update(xm_flag_trigger | xm_flag_volume);
    f.settle(f.voices[0]);
    place(f.voices[0], 0, 0, 1, 0);
    // Fifty frames at step 1 play every sample once; then the voice ends and its frames stay
    // silent.
    const std::vector<float> out = mix(f, 100);
    for (int i = 0; i < 50; ++i)
        EXPECT_GT(out[2 * i], 0.0f) << i;
    for (int i = 50; i < 100; ++i)
        EXPECT_EQ(out[2 * i], 0.0f) << i;
    // At the end, the voice drops its sample and its position is reset to 0.
    EXPECT_EQ(f.voices[0].sample, nullptr);
    EXPECT_EQ(f.voices[0].position, 0u);
}

// Voices in states that no well-behaved module reaches: the mixer must stay inside the sample (the address
// sanitizer watches the reads) and finish its frames.
TEST(XmMixer, HostileVoicesStayInsideTheSample)
{
    struct row {
        const char* what;
        std::uint8_t loop_type;
        std::uint32_t position, fraction, step, step_fraction;
        std::int32_t direction;
    };
    const row rows[] = {
        {"far past the end, no loop", xm_loop_none, 4000000000u, 0, 1, 0, xm_direction_forward},
        {"far past the end, forward loop", xm_loop_forward, 4000000000u, 123, 1, 0, xm_direction_forward},
        {"far past the end, ping-pong", xm_loop_ping_pong, 4000000000u, 5, 1, 0, xm_direction_forward},
        {"below the loop going backward", xm_loop_ping_pong, 3, 0, 1, 0, xm_direction_backward},
        {"past the loop going backward", xm_loop_ping_pong, 190, 0, 2, 0, xm_direction_backward},
        {"huge step, forward loop", xm_loop_forward, 120, 0, 0xffffffffu, 0xffffffffu, xm_direction_forward},
        {"huge step, ping-pong", xm_loop_ping_pong, 120, 0, 0xffffffffu, 0xffffffffu, xm_direction_forward},
        {"step of 300 samples", xm_loop_ping_pong, 120, 0, 300, 7, xm_direction_forward},
        {"zero step", xm_loop_forward, 149, 0xffffffffu, 0, 0, xm_direction_forward},
        {"tail beyond the loop", xm_loop_forward, 170, 0, 1, 0, xm_direction_forward},
    };
    for (const row& r : rows) {
        // Each voice plays a 180-sample sample whose loop covers samples 100 to 149. Samples 150
        // to 179 form a tail beyond the loop.
        render_fixture f(180, 100, 50, r.loop_type);
        f.fill(1000);
        f.update(xm_flag_trigger | xm_flag_volume);
        f.settle(f.voices[0]);
        place(f.voices[0], r.position, r.fraction, r.step, r.step_fraction);
        f.voices[0].direction = r.direction;
        // A thousand frames give every wrap, reflection and overflow case time to recur.
        mix(f, 1000);
        const xm_voice& v = f.voices[0];
        if (r.loop_type == xm_loop_none) {
            EXPECT_EQ(v.sample, nullptr) << r.what;
        } else {
            // Looped voices must end with their position inside the sample's looped region or its
            // tail. An unlooped voice must have stopped.
            EXPECT_GE(v.position, 100u) << r.what;
            EXPECT_LT(v.position, 180u) << r.what;
        }
    }
}

TEST(XmMixer, EmptySampleStopsTheVoiceAtOnce)
{
    for (xm_sample* sample : {&xm_empty_sample, static_cast<xm_sample*>(nullptr)}) {
        render_fixture f;
        f.channel.flags = xm_flag_trigger | xm_flag_volume;
        // Update receives either the shared empty sample or no sample at all.
        xm_update_voice(&f.channel, sample, &f.module);
        ASSERT_EQ(f.voices[0].sample, &xm_empty_sample) << "a missing sample plays as the empty one";
        // Mixing a voice on the empty sample stops it in its first frame and writes nothing but
        // silence.
        const std::vector<float> out = mix(f, 10);
        EXPECT_EQ(f.voices[0].sample, nullptr);
        for (float v : out)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(XmConversion, RoundsToEvenAndSaturates)
{
    struct row { float in; std::uint32_t gain; std::int16_t out; };
    // Halves round to the even neighbour. Gain 32768 halves and 131072 doubles. Results beyond the
    // 16-bit range saturate, so 20000 * 2 = 40000 gives 32767.
    const row rows[] = {
        {2.5f, 65536, 2},           {3.5f, 65536, 4},        {-2.5f, 65536, -2},
        {40000.0f, 65536, 32767},   {-40000.0f, 65536, -32768}, {1e12f, 65536, 32767},
        {-1e12f, 65536, -32768},    {1000.0f, 32768, 500},   {1000.0f, 131072, 2000},
        {20000.0f, 131072, 32767},  {32767.4f, 65536, 32767}, {-32768.6f, 65536, -32768},
    };
    for (const row& r : rows) {
        // 9 frames: the first 8 values take the vector path, the last 2 the plain one.
        const std::vector<float> in(18, r.in);
        // The output is preset to 1 so any slot left unwritten fails the check.
        std::vector<std::int16_t> out(18, 1);
        xm_set_master_gain(r.gain);
        xm_float_to_pcm16(out.data(), in.data(), 9);
        for (std::int16_t v : out)
            EXPECT_EQ(v, r.out) << r.in << " x " << r.gain;
    }
    // The gain is global, so it is restored for the tests that follow.
    xm_set_master_gain(65536);
    std::int16_t untouched[2] = {7, 7};
    const float one[2] = {1.0f, 1.0f};
    // Zero frames or a null output must write nothing.
    xm_float_to_pcm16(untouched, one, 0);
    xm_float_to_pcm16(nullptr, one, 1);
    EXPECT_EQ(untouched[0], 7);
}

TEST(XmConversion, RampLengthFollowsTheRate)
{
    struct row { std::int32_t rate, length; };
    // The ramp scales with the rate, so 48000 * 128 / 44100 gives 139. Rates of zero or below fall
    // back to a single frame.
    const row rows[] = {{44100, 128}, {22050, 64}, {48000, 139}, {0, 1}, {-5, 1}};
    for (const row& r : rows) {
        xm_set_ramp_length(r.rate);
        render_fixture f;  // resets the length to 44100's; check the settings through a ramp instead
        xm_set_ramp_length(r.rate);
        f.fill(16384);
        f.channel.panning = 0;
        f.update(xm_flag_trigger | xm_flag_volume | xm_flag_panning | xm_flag_frequency);
        f.render(1);
        // A new ramp counts down one per frame, so after one rendered frame, length - 1 frames
        // remain.
        EXPECT_EQ(f.voices[0].ramp_frames_left, r.length - 1) << r.rate;
    }
    xm_set_ramp_length(xm_output_rate);
}

} // namespace
