// xm_effects_test.cpp -- the modulators on bare channels, and the per-tick effects ticking real modules.
#include "sound/xm/xm_effects.h"

#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"
#include "sound/xm/xm_voice.h"
#include "sound/xm/xm_writer.h"
#include "xm_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using xm_test::module_ptr;

// Every entry against the sine it samples, held at the table's amplitude: a mistyped entry shows at once.
TEST(XmModulators, SineTablesSampleTheSine)
{
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(xm_vibrato_sine[i], std::min(255.0, std::floor(256 * std::sin(pi * i / 32)))) << i;
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(xm_auto_vibrato_sine[i], std::min(63.0, std::floor(64 * std::sin(pi * i / 128)))) << i;
}

TEST(XmModulators, VibratoOffsets)
{
    struct row { std::int8_t position; std::uint8_t depth, waveform; std::int32_t offset; };
    const row rows[] = {
        {16, 15, 0, -116},   // (15 x 255) >> 5 = 119, low bits cleared, negated in the first half
        {-16, 15, 0, 116},   // second half lowers the period: pitch up
        {0, 15, 0, 0},
        {4, 8, 1, -8},       // ramp: 8 x 4 = 32; 8 x 32 >> 5 = 8
        {-4, 8, 1, 4},       // ramp, second half: i = 28, 255 - 224 = 31; 8 x 31 >> 5 = 7, cleared to 4
        {5, 15, 2, -116},    // square
        {-5, 15, 3, 116},
    };
    for (const row& r : rows) {
        xm_channel channel{};
        channel.vibrato_position = r.position;
        channel.vibrato_depth = r.depth;
        channel.waveforms = r.waveform;
        xm_vibrato(&channel);
        EXPECT_EQ(channel.pitch_offset, r.offset) << int(r.position) << " wave " << int(r.waveform);
        EXPECT_EQ(channel.vibrato_position, r.position) << "the caller advances the vibrato";
        EXPECT_TRUE(channel.flags & xm_flag_frequency);
    }
}

TEST(XmModulators, PositionsWrapFrom31ToMinus32)
{
    struct row { std::int8_t from; std::uint8_t speed; std::int8_t to; };
    const row rows[] = {{0, 15, 15}, {31, 1, -32}, {20, 15, -29}, {-32, 15, -17}, {-1, 1, 0}};
    for (const row& r : rows)
        EXPECT_EQ(xm_advance_position(r.from, r.speed), r.to) << int(r.from) << "+" << int(r.speed);
}

TEST(XmModulators, TremoloKeepsTheVolumeInRange)
{
    struct row { std::int32_t volume; std::int8_t position; std::uint8_t depth, waveform; std::int32_t offset; };
    const row rows[] = {
        {60, 8, 10, 1, 4},     // ramp 64 x 10 >> 6 = 10, but only 4 fit below 64
        {30, 8, 10, 1, 10},
        {5, -24, 10, 1, -5},   // second half: 191 x 10 >> 6 = 29, only 5 to take
        {40, -24, 10, 1, -29},
        {40, 16, 15, 0, 24},   // sine peak: 255 x 15 >> 6 = 59, only 24 fit
        {40, 16, 15, 3, 24},   // tremolo wave 3 is the sine again
        {40, 3, 4, 2, 15},     // square: 255 x 4 >> 6 = 15
    };
    for (const row& r : rows) {
        xm_channel channel{};
        channel.volume = r.volume;
        channel.tremolo_position = r.position;
        channel.tremolo_depth = r.depth;
        channel.tremolo_speed = 3;
        channel.waveforms = static_cast<std::uint8_t>(r.waveform << 4);
        xm_tremolo(&channel);
        EXPECT_EQ(channel.volume_offset, r.offset) << r.volume << " at " << int(r.position);
        EXPECT_EQ(channel.tremolo_position, xm_advance_position(r.position, 3)) << "tremolo advances itself";
    }
}

TEST(XmModulators, TremorT21SoundsThreeTicksAndRestsTwo)
{
    xm_channel channel{};
    channel.volume = 50;
    channel.tremor_on = 3;
    channel.tremor_off = 2;
    const std::int32_t expected[] = {0, 0, 0, -50, -50, 0, 0, 0, -50, -50, 0};
    for (std::int32_t want : expected) {
        channel.volume_offset = 0;
        xm_tremor(&channel);
        EXPECT_EQ(channel.volume_offset, want);
    }
}

TEST(XmModulators, TonePortamentoStopsAtItsTarget)
{
    struct row { std::int32_t period, target; std::uint8_t speed; std::int32_t after; };
    const row rows[] = {{1000, 1100, 10, 1040}, {1090, 1100, 10, 1100}, {1200, 1100, 10, 1160}, {1110, 1100, 10, 1100},
                        {1100, 1100, 10, 1100}};
    for (const row& r : rows) {
        xm_channel channel{};
        channel.period = r.period;
        channel.portamento_target = r.target;
        channel.portamento_speed = r.speed;
        xm_tone_portamento(&channel);
        EXPECT_EQ(channel.period, r.after) << r.period;
        EXPECT_TRUE(channel.flags & xm_flag_frequency);
    }
}

TEST(XmModulators, AutoVibratoWaves)
{
    struct row { std::uint8_t type; std::int32_t position, offset; };
    const row rows[] = {
        {0, 0, 0},    {0, 64, 63},   {0, 100, 40},   {0, 128, 0},   {0, 192, -63}, {0, 200, -62},
        {1, 127, 64}, {1, 128, -64}, {2, 0, 0},      {2, 127, -64}, {2, 128, 64},  {2, 255, 0},
        {3, 0, 0},    {3, 128, 64},  {3, 129, -64},  {3, 255, -1},  {7, 100, 100},
    };
    for (const row& r : rows) {
        xm_instrument instrument{};
        instrument.vibrato_type = r.type;
        instrument.vibrato_depth = 64;  // depth 64: the offset is the wave value itself
        instrument.vibrato_rate = 200;
        xm_channel channel{};
        channel.auto_vibrato_position = r.position;
        channel.pitch_offset = 1000;
        xm_auto_vibrato(&channel, &instrument);
        EXPECT_EQ(channel.pitch_offset, 1000 + r.offset) << int(r.type) << " at " << r.position;
        EXPECT_EQ(channel.auto_vibrato_position, (r.position + 200) % 256);
    }
}

TEST(XmModulators, AutoVibratoSweepReachesFullDepthOnTheEleventhTick)
{
    xm_instrument instrument{};
    instrument.vibrato_type = 1;  // square: 64 at the start of the cycle
    instrument.vibrato_depth = 15;
    instrument.vibrato_sweep = 10;
    xm_channel channel{};
    std::vector<std::int32_t> offsets;
    for (int tick = 1; tick <= 12; ++tick) {
        channel.pitch_offset = 0;
        xm_auto_vibrato(&channel, &instrument);
        offsets.push_back(channel.pitch_offset);
    }
    // 15 x 64 = 960 scaled by counter / 10, then >> 6.
    const std::vector<std::int32_t> expected = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 15};
    EXPECT_EQ(offsets, expected);
}

// Steps an envelope of a bare channel, collecting the value after each tick.
struct envelope_run {
    std::vector<std::uint16_t> points = std::vector<std::uint16_t>(2 * xm_envelope_points, 0);
    std::uint8_t count = 0, type = xm_envelope_on, sustain = 0, loop_start = 0, loop_end = 0;
    xm_channel channel{};

    envelope_run(std::initializer_list<std::pair<int, int>> xy)
    {
        for (auto [x, y] : xy) {
            points[2 * count] = static_cast<std::uint16_t>(x);
            points[2 * count + 1] = static_cast<std::uint16_t>(y);
            ++count;
        }
        channel.volume_envelope.value = 64;
    }

    std::vector<std::int32_t> steps(int n)
    {
        std::vector<std::int32_t> values;
        for (int i = 0; i < n && !channel.volume_envelope.finished; ++i) {
            xm_envelope_step(&channel, &channel.volume_envelope, type, count, points.data(), loop_end, loop_start,
                             sustain, xm_flag_volume);
            values.push_back(channel.volume_envelope.value);
        }
        return values;
    }
};

TEST(XmEnvelope, SustainHoldsUntilKeyOffThenFalls)
{
    envelope_run e({{0, 64}, {10, 0}});
    e.type = xm_envelope_on | xm_envelope_sustain;
    EXPECT_EQ(e.steps(20), std::vector<std::int32_t>(20, 64));
    EXPECT_FALSE(e.channel.volume_envelope.finished);
    e.channel.key_off = 1;
    const std::vector<std::int32_t> falling = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0};
    EXPECT_EQ(e.steps(30), falling) << "6.4 per tick in 16.16 steps";
    EXPECT_TRUE(e.channel.volume_envelope.finished);
    EXPECT_TRUE(e.channel.flags & xm_flag_volume);
}

TEST(XmEnvelope, LoopNeverFinishes)
{
    envelope_run e({{0, 0}, {10, 64}, {20, 32}, {30, 64}});
    e.type = xm_envelope_on | xm_envelope_loop;
    e.loop_start = 1;
    e.loop_end = 3;
    const std::vector<std::int32_t> values = e.steps(200);
    ASSERT_EQ(values.size(), 200u);
    EXPECT_FALSE(e.channel.volume_envelope.finished);
    EXPECT_EQ(values[10], 64);  // point 1
    EXPECT_EQ(values[20], 32);  // point 2
    EXPECT_EQ(values[30], 64);  // point 3, back to point 1's x
    EXPECT_EQ(values[40], 32);  // point 2 again, 20 ticks later
    EXPECT_EQ(values[60], 32);
}

TEST(XmEnvelope, DamagedShapesStayInRange)
{
    struct row { const char* what; std::initializer_list<std::pair<int, int>> xy; std::uint8_t type, loop_start, loop_end, count; };
    const row rows[] = {
        {"heights above 64", {{0, 200}, {5, 65535}, {9, 0}}, xm_envelope_on, 0, 0, 0},
        {"x falling back", {{0, 64}, {50, 0}, {10, 64}, {20, 0}}, xm_envelope_on, 0, 0, 0},
        {"first point late", {{30, 10}, {40, 60}}, xm_envelope_on, 0, 0, 0},
        {"loop start past the points", {{0, 10}, {10, 60}, {20, 30}}, xm_envelope_on | xm_envelope_loop, 200, 1, 0},
        {"loop backwards", {{0, 10}, {10, 60}, {20, 30}, {30, 0}}, xm_envelope_on | xm_envelope_loop, 3, 1, 0},
        {"point count past the record", {{0, 10}, {10, 60}}, xm_envelope_on, 0, 0, 255},
        {"steep equal x", {{0, 0}, {0, 64}, {0, 0}, {5, 64}}, xm_envelope_on, 0, 0, 0},
    };
    for (const row& r : rows) {
        envelope_run e(r.xy);
        e.type = r.type;
        e.loop_start = r.loop_start;
        e.loop_end = r.loop_end;
        if (r.count)
            e.count = r.count;
        for (std::int32_t v : e.steps(300)) {
            EXPECT_GE(v, 0) << r.what;
            EXPECT_LE(v, 64) << r.what;
        }
    }
}

// A one-channel module whose row 0 holds note C-4 (49) with instrument 1, the given effect and volume column.
module_ptr module_with_effect(std::uint8_t effect, std::uint8_t parameter, std::uint16_t tempo, bool linear = true,
                              std::uint8_t volume_column = 0)
{
    xm_writer::module m = xm_writer::simple_module(1);
    m.tempo = tempo;
    m.flags = linear ? 1 : 0;
    xm_writer::cell& c = m.patterns[0].at(0, 0, 1);
    c.note = 49;
    c.instrument = 1;
    c.effect = effect;
    c.parameter = parameter;
    c.volume = volume_column;
    return xm_test::load_and_restart(xm_writer::write_xm(m));
}

TEST(XmTickEffects, Arpeggio037CyclesThroughTheChord)
{
    for (bool linear : {true, false}) {
        const module_ptr module = module_with_effect(0, 0x37, 6, linear);
        ASSERT_NE(module, nullptr);
        std::vector<std::int32_t> offsets;
        for (int tick = 0; tick < 6; ++tick) {
            xm_tick(module.get());
            offsets.push_back(module->channels[0].pitch_offset);
        }
        const std::int32_t note = module->channels[0].real_note;
        EXPECT_EQ(note, 48);
        const auto up = [&](int n) {
            return linear ? -64 * n : xm_amiga_note_period(note + n, 0) - xm_amiga_note_period(note, 0);
        };
        const std::vector<std::int32_t> expected = {0, up(3), up(7), 0, up(3), up(7)};
        EXPECT_EQ(offsets, expected) << (linear ? "linear" : "Amiga");
    }
}

// The ticks of the first row on which the channel retriggered (moved to a fresh voice), with its volume then.
std::vector<std::pair<int, std::int32_t>> retriggers(xm_module* module, int ticks)
{
    std::vector<std::pair<int, std::int32_t>> found;
    xm_tick(module);
    for (int tick = 1; tick < ticks; ++tick) {
        const xm_voice* before = module->channels[0].voice;
        xm_tick(module);
        if (module->channels[0].voice != before)
            found.emplace_back(tick, module->channels[0].volume);
    }
    return found;
}

TEST(XmTickEffects, Retriggers)
{
    struct row { std::uint8_t effect, parameter; std::uint16_t speed; std::vector<std::pair<int, std::int32_t>> expected; };
    const std::vector<row> rows = {
        {27, 0x63, 12, {{3, 42}, {6, 28}, {9, 18}}},  // R63: every 3 ticks, volume x 2/3
        {27, 0x03, 6, {{3, 64}}},                     // R03: no volume change
        {27, 0xF2, 6, {{2, 64}, {4, 64}}},            // x 2, held at 64
        {14, 0x93, 6, {{3, 64}}},                     // E93
        {14, 0x90, 6, {}},                            // E90 never retriggers
    };
    for (const row& r : rows) {
        const module_ptr module = module_with_effect(r.effect, r.parameter, r.speed);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(retriggers(module.get(), r.speed), r.expected) << int(r.effect) << " " << int(r.parameter);
    }
}

TEST(XmTickEffects, NoteCutSlidesAndPortamentos)
{
    struct row { std::uint8_t effect, parameter; std::int32_t volume_after_row, period_after_row; };
    const row rows[] = {
        {14, 0xC2, 0, 4608},          // EC2 cuts on tick 2
        {10, 0x05, 64 - 25, 4608},    // A05 slides down 5 a tick on ticks 1..5
        {10, 0x30, 64, 4608},         // A30 slides up, held at 64
        {1, 0x10, 64, 4608 - 5 * 64}, // 110 portamento up
        {2, 0x10, 64, 4608 + 5 * 64},
        {1, 0xFF, 64, 56},            // portamento up stops at 56
        {0, 0x00, 64, 4608},          // arpeggio 000 changes nothing
    };
    for (const row& r : rows) {
        const module_ptr module = module_with_effect(r.effect, r.parameter, 6);
        ASSERT_NE(module, nullptr);
        for (int tick = 0; tick < 6; ++tick)
            xm_tick(module.get());
        EXPECT_EQ(module->channels[0].volume, r.volume_after_row) << int(r.effect) << " " << int(r.parameter);
        EXPECT_EQ(module->channels[0].period, r.period_after_row) << int(r.effect) << " " << int(r.parameter);
        EXPECT_EQ(module->channels[0].pitch_offset, 0);
    }
}

TEST(XmTickEffects, VolumeColumnAndPanningAndGlobalSlides)
{
    struct row {
        std::uint8_t volume_column, effect, parameter;
        std::int32_t volume, panning, global_volume;
    };
    const row rows[] = {
        {0x65, 0, 0, 64 - 6 * 5, 128, 64},  // 6y acts on tick 0 and each later tick
        {0x55, 0, 0, 64, 128, 64},          // 55 sets the volume to 64 on tick 0 only (0x50 - 16)
        {0x85, 0, 0, 59, 128, 64},          // 8y: fine, tick 0 only
        {0xD3, 0, 0, 64, 128 - 18, 64},     // Dy panning slides every tick
        {0xE3, 0, 0, 64, 128 + 18, 64},
        {0, 25, 0x30, 64, 128 + 15, 64},    // P30: 3 a tick after tick 0
        {0, 25, 0x04, 64, 128 - 20, 64},
        {0, 25, 0xF0, 64, 203, 64},
        {0, 17, 0x02, 64, 128, 64 - 10},    // H02: global volume down 2 a tick
        {0, 17, 0x20, 64, 128, 64},         // held at 64
    };
    for (const row& r : rows) {
        const module_ptr module = module_with_effect(r.effect, r.parameter, 6, true, r.volume_column);
        ASSERT_NE(module, nullptr);
        for (int tick = 0; tick < 6; ++tick)
            xm_tick(module.get());
        const xm_channel& channel = module->channels[0];
        EXPECT_EQ(channel.volume, r.volume) << std::hex << int(r.volume_column) << " " << int(r.effect);
        EXPECT_EQ(channel.panning, r.panning) << std::hex << int(r.volume_column) << " " << int(r.effect);
        EXPECT_EQ(module->global_volume, r.global_volume) << std::hex << int(r.volume_column) << " " << int(r.effect);
    }
}

TEST(XmTickEffects, VolumeColumnVibratoRunsBesideTheEffect)
{
    // B8 sets the depth and vibrates on ticks after the first, with the speed that 440 sets.
    const module_ptr module = module_with_effect(4, 0x40, 6, true, 0xB8);
    ASSERT_NE(module, nullptr);
    std::vector<std::int32_t> offsets;
    for (int tick = 0; tick < 4; ++tick) {
        xm_tick(module.get());
        offsets.push_back(module->channels[0].pitch_offset);
    }
    // Each later tick vibrates twice, column first, each advancing by 4: the effect's value (at positions 4, 12
    // and 20: sine 97, 236, 236 at depth 8) is the one that stays.
    const std::vector<std::int32_t> expected = {0, -24, -56, -56};
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(module->channels[0].vibrato_depth, 8);
}

TEST(XmTickEffects, NoteDelayTriggersOnItsTick)
{
    const module_ptr module = module_with_effect(14, 0xD3, 6);
    ASSERT_NE(module, nullptr);
    for (int tick = 0; tick < 6; ++tick) {
        xm_tick(module.get());
        const bool playing = module->voices[0].sample != nullptr || module->voices[1].sample != nullptr;
        EXPECT_EQ(playing, tick >= 3) << tick;
    }
}

// Fine portamentos have no bound and portamento down has no ceiling: a channel slid far off the note table plays
// at the edge of what the tables serve (or the 100 Hz floor), and the mixer stays inside its sample meanwhile.
TEST(XmTickEffects, SlidesFarOffTheScalePlayAtTheTablesEdge)
{
    struct row {
        const char* what;
        bool linear;
        std::uint8_t effect, parameter;
        std::uint16_t speed;
        int rows;
        std::uint32_t step, fraction;
    };
    const row rows[] = {
        {"E1F from B-7, linear", true, 14, 0x1F, 6, 64, 48, 2161702814u},    // held at period -1535
        {"E1F from B-7, Amiga", false, 14, 0x1F, 6, 8, 24, 4179266136u},     // negative period held at 13
        {"2FF at speed 31, linear", true, 2, 0xFF, 31, 20, 0, 9739154u},     // 100 Hz floor
        {"2FF at speed 31, Amiga", false, 2, 0xFF, 31, 20, 0, 9739154u},
    };
    for (const row& r : rows) {
        xm_writer::module m = xm_writer::simple_module(1);
        m.tempo = r.speed;
        m.flags = r.linear ? 1 : 0;
        for (int i = 0; i < r.rows; ++i) {
            xm_writer::cell& c = m.patterns[0].at(i, 0, 1);
            c.effect = r.effect;
            c.parameter = r.parameter;
        }
        m.patterns[0].at(0, 0, 1).note = 96;
        m.patterns[0].at(0, 0, 1).instrument = 1;
        const module_ptr module = xm_test::load_and_restart(xm_writer::write_xm(m));
        ASSERT_NE(module, nullptr) << r.what;
        std::vector<std::int16_t> out(2 * 882 * r.speed);
        bool sounding = false;
        for (int i = 0; i < r.rows; ++i) {
            xm_render(module.get(), out.data(), static_cast<std::int32_t>(out.size() / 2));
            for (std::int16_t v : out)
                sounding = sounding || v != 0;
        }
        const xm_voice* voice = module->channels[0].voice;
        EXPECT_EQ(voice->step, r.step) << r.what;
        EXPECT_EQ(voice->step_fraction, r.fraction) << r.what;
        EXPECT_TRUE(sounding) << r.what;
    }
}

// Two channels, the first hard left through its sample's panning and the second hard right, each playing note
// C-4 on row 0 with its own effects on rows 0 and 1; the rendered left and right sides must then match sample
// for sample when the two effects mean the same.
struct paired_effects {
    std::uint8_t left_effect, left_parameter, right_effect, right_parameter;      // row 0
    std::uint8_t left_effect_1, left_parameter_1, right_effect_1, right_parameter_1;  // row 1
};

std::vector<std::int16_t> render_pair(const paired_effects& p)
{
    xm_writer::module m = xm_writer::simple_module(2);
    m.tempo = 6;
    m.instruments[0].samples[0].panning = 0;
    m.instruments.push_back(m.instruments[0]);
    m.instruments[1].samples[0].panning = 255;
    const auto put = [&](int row, int channel, std::uint8_t effect, std::uint8_t parameter) {
        xm_writer::cell& c = m.patterns[0].at(row, channel, 2);
        if (row == 0) {
            c.note = 49;
            c.instrument = static_cast<std::uint8_t>(channel + 1);
        }
        c.effect = effect;
        c.parameter = parameter;
    };
    put(0, 0, p.left_effect, p.left_parameter);
    put(0, 1, p.right_effect, p.right_parameter);
    put(1, 0, p.left_effect_1, p.left_parameter_1);
    put(1, 1, p.right_effect_1, p.right_parameter_1);
    const module_ptr module = xm_test::load_and_restart(xm_writer::write_xm(m));
    EXPECT_NE(module, nullptr);
    std::vector<std::int16_t> out(2 * 3 * 6 * 882);  // three rows
    if (module != nullptr)
        xm_render(module.get(), out.data(), static_cast<std::int32_t>(out.size() / 2));
    return out;
}

TEST(XmTickEffects, EffectsThatMeanTheSameRenderAlike)
{
    const paired_effects pairs[] = {
        {14, 0x93, 27, 0x03, 0, 0, 0, 0},            // E93 and R03: a retrigger every 3 ticks
        {27, 0x83, 27, 0x03, 0, 0, 0, 0},            // R8y and R0y: no volume change
        {4, 0x48, 4, 0x48, 4, 0x00, 6, 0x00},        // 400 and 600 both go on with the vibrato's memory
        {14, 0xC9, 0, 0, 0, 0, 0, 0},                // EC9 lies beyond the row: never cuts
    };
    for (const paired_effects& p : pairs) {
        const std::vector<std::int16_t> out = render_pair(p);
        bool sounding = false;
        std::size_t differences = 0;
        for (std::size_t i = 0; i < out.size(); i += 2) {
            sounding = sounding || out[i] != 0;
            differences += out[i] != out[i + 1];
        }
        EXPECT_TRUE(sounding);
        EXPECT_EQ(differences, 0u) << int(p.left_effect) << ":" << std::hex << int(p.left_parameter) << " vs "
                                   << std::dec << int(p.right_effect) << ":" << std::hex << int(p.right_parameter);
    }
}

} // namespace
