// xm_row_effects_test.cpp -- the first tick of a row: notes, instruments, key-offs, volume column and row effects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/xm/xm_module.h"
#include "sound/xm/xm_pitch.h"
#include "sound/xm/xm_voice.h"
#include "sound/xm/xm_writer.h"
#include "xm_test_files.h"

namespace {

using namespace xm_test;
using namespace xm_writer;

// Pattern width shared by at() and every cell written here; two_instruments builds its module with
// exactly this many channels.
constexpr int channels = 2;

// Two instruments: 1 has volume 40, panning 100, relative note 0, finetune -16; 2 has volume 20,
// panning 200, relative note 12. Both samples are 8000 values long, looped over the last 1000.
module two_instruments()
{
    // simple_module supplies the single pattern and the first instrument. Tempo 3 makes each row
    // last three ticks, which the tremolo test relies on when it ticks out row 0.
    module m = simple_module(channels, 1);
    m.tempo = 3;
    // One sample value is filled in and copied into instrument 1, then edited and copied into
    // instrument 2. Both therefore share data, loop and type, while volume, panning, finetune and
    // relative note differ; finetune has to be set back to 0 for the second copy.
    sample s;
    s.data = std::vector<std::uint8_t>(8000, 1);
    s.loop_start = 7000;
    s.loop_length = 1000;
    s.type = 1;
    s.volume = 40;
    s.panning = 100;
    s.finetune = -16;
    m.instruments[0].samples = {s};
    s.volume = 20;
    s.panning = 200;
    s.finetune = 0;
    s.relative_note = 12;
    instrument second;
    second.samples = {s};
    m.instruments.push_back(second);
    return m;
}

// Owns the loaded module; channel(c) returns a reference into it, valid only while module is held.
struct played {
    module_ptr module;
    xm_channel& channel(int c) { return module->channels[c]; }
};

// Loads the module and plays the first tick of each of the given number of rows.
played play(const module& m, int rows)
{
    played p{load_and_restart(write_xm(m))};
    EXPECT_TRUE(p.module);
    // Every row except the last is ticked until tick wraps to 0, that is, through all of its
    // ticks. On the last row the do-while stops after one tick, so play(m, 2) runs row 0 fully and
    // then only the first tick of row 1.
    for (int r = 0; r < rows; ++r) {
        do {
            xm_tick(p.module.get());
        } while (p.module->tick != 0 && r + 1 < rows);
    }
    return p;
}

// Cell of pattern 0 at the given row and channel, addressed with the fixed width of two channels.
cell& at(module& m, int row, int channel = 0) { return m.patterns[0].at(row, channel, channels); }

// Linear period as the tests expect it: 64 units per semitone down from 7680 at note 1, minus half
// the finetune. For example, note 49 with finetune -16 gives 7680 - 64×48 + 8 = 4616.
std::int32_t linear_period(int note_from_1, int relative, int finetune)
{
    return 7680 - 64 * (note_from_1 - 1 + relative) - finetune / 2;
}

// Cells give note and instrument counting from 1, and the channel stores them from 0 (note 49 →
// 48, instrument 1 → 0). Volume, panning and a full fadeout of 65536 come from the instrument's
// sample. Instrument 2's relative note 12 makes the real note 60.
TEST(XmRowEffects, NoteAndInstrumentSetPeriodVolumeAndPanning)
{
    module m = two_instruments();
    at(m, 0, 0) = {49, 1};
    at(m, 0, 1) = {49, 2};
    played p = play(m, 1);
    EXPECT_EQ(p.channel(0).instrument, 0);
    EXPECT_EQ(p.channel(0).note, 48);
    EXPECT_EQ(p.channel(0).period, linear_period(49, 0, -16));
    EXPECT_EQ(p.channel(0).volume, 40);
    EXPECT_EQ(p.channel(0).panning, 100);
    EXPECT_EQ(p.channel(0).fadeout, 65536);
    EXPECT_EQ(p.channel(1).real_note, 60);
    EXPECT_EQ(p.channel(1).period, linear_period(49, 12, 0));
    EXPECT_EQ(p.channel(1).volume, 20);
    EXPECT_NE(p.channel(1).voice->sample, nullptr);
}

// Setting flags to 0 leaves linear frequencies off, so the period comes from the Amiga table using
// the sample's finetune -16.
TEST(XmRowEffects, AmigaTableNotePeriods)
{
    module m = two_instruments();
    m.flags = 0;
    at(m, 0, 0) = {49, 1};
    played p = play(m, 1);
    EXPECT_EQ(p.channel(0).period, xm_amiga_note_period(48, -16));
}

// Row 0 sets volume 32 through volume column 0x30. Row 1 uses effect 3, tone portamento at speed
// 5, and names instrument 2. The channel keeps instrument 0, note 48 and the playing sample, so
// the target period is note 61 with instrument 1's finetune and nothing is triggered. Volume still
// returns to that sample's 40.
TEST(XmRowEffects, TonePortamentoKeepsTheSampleButTheInstrumentStillResets)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0x30};           // volume 32
    at(m, 1) = {61, 2, 0, 3, 0x05};     // 305 towards note 61, naming instrument 2
    played p = play(m, 2);
    xm_channel& c = p.channel(0);
    EXPECT_EQ(c.instrument, 0);
    EXPECT_EQ(c.note, 48);
    EXPECT_EQ(c.note_period, linear_period(61, 0, -16));  // from instrument 1's sample
    EXPECT_EQ(c.portamento_target, c.note_period);
    EXPECT_EQ(c.portamento_speed, 5);
    EXPECT_EQ(c.volume, 40);  // reset from the previous sample
    EXPECT_EQ(c.flags & xm_flag_trigger, 0);
}

// Both key-off forms are tried: note 97, and effect 20 with parameter 0. After the key-off the
// volume envelope value is 0. The loop then finishes row 1 and plays row 2's first tick, whose
// note has no instrument, and the channel must still be keyed off and silent.
TEST(XmRowEffects, KeyOffWithoutAVolumeEnvelopeSilencesAndLaterNotesStayKeyedOff)
{
    for (cell off : {cell{97}, cell{0, 0, 0, 20, 0x00}}) {
        module m = two_instruments();
        at(m, 0) = {49, 1};
        at(m, 1) = off;
        at(m, 2) = {49};  // a note without an instrument
        played p = play(m, 2);
        EXPECT_EQ(p.channel(0).key_off, 1);
        EXPECT_EQ(p.channel(0).volume_envelope.value, 0);
        while (p.module->tick != 0)
            xm_tick(p.module.get());
        xm_tick(p.module.get());
        EXPECT_EQ(p.channel(0).key_off, 1);
        EXPECT_EQ(p.channel(0).volume_envelope.value, 0);
    }
}

// Row 0 plays instrument 1 (volume 40, panning 100), and only row 1's cell changes these, checked
// on row 1's first tick. Volume column values 0x10..0x50 set the volume to the value minus 0x10,
// and 0x55 lies past that range. Cy sets panning to 16×y (4 → 64), while Dy and Ey move it by y
// (100 → 97 and 103). E8y also sets panning to 16×y (10 → 160).
TEST(XmRowEffects, VolumeAndPanningEffects)
{
    struct effect_case {
        const char* name;
        cell row1;
        std::int32_t volume, panning;
    };
    const effect_case cases[] = {
        {"C7F sets volume 127", {0, 0, 0, 12, 0x7F}, 127, 100},
        {"8xx sets panning", {0, 0, 0, 8, 0x33}, 40, 0x33},
        {"E8y sets panning 16 y", {0, 0, 0, 14, 0x8A}, 40, 160},
        {"EAy slides up to 64", {0, 0, 0, 14, 0xAF}, 55, 100},
        {"EBy slides down", {0, 0, 0, 14, 0xB5}, 35, 100},
        {"volume column 0x10 sets 0", {0, 0, 0x10}, 0, 100},
        {"volume column 0x50 sets 64", {0, 0, 0x50}, 64, 100},
        {"volume column 0x55 does nothing", {0, 0, 0x55}, 40, 100},
        {"volume column 6y slides down", {0, 0, 0x63}, 37, 100},
        {"volume column 7y slides up", {0, 0, 0x7F}, 55, 100},
        {"volume column 8y fine down", {0, 0, 0x8F}, 25, 100},
        {"volume column 9y fine up", {0, 0, 0x9F}, 55, 100},
        {"volume column Cy pans", {0, 0, 0xC4}, 40, 64},
        {"volume column Dy pans left", {0, 0, 0xD3}, 40, 97},
        {"volume column Ey pans right", {0, 0, 0xE3}, 40, 103},
    };
    for (const effect_case& c : cases) {
        SCOPED_TRACE(c.name);
        module m = two_instruments();
        at(m, 0) = {49, 1};
        at(m, 1) = c.row1;
        played p = play(m, 2);
        EXPECT_EQ(p.channel(0).volume, c.volume);
        EXPECT_EQ(p.channel(0).panning, c.panning);
    }
}

// Row 0 sets volume 32. EA4 raises it to 36, and EB0 reuses the remembered 4 to bring it back to
// 32, so fine volume up and down share one memory. E1y and E2y move the period by 4 per unit (3 →
// 12) and reuse their memory when the parameter is 0. Effect 33 moves the period by 1 per unit for
// high nibbles 1 and 2, and does nothing for 3.
TEST(XmRowEffects, FineSlidesUseTheirMemories)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0x30};
    at(m, 1) = {0, 0, 0, 14, 0xA4};  // +4
    at(m, 2) = {0, 0, 0, 14, 0xB0};  // -4 from the shared memory
    at(m, 3) = {0, 0, 0, 14, 0x13};  // period -12
    at(m, 4) = {0, 0, 0, 14, 0x10};  // -12 again
    at(m, 5) = {0, 0, 0, 14, 0x25};  // +20
    at(m, 6) = {0, 0, 0, 33, 0x12};  // -2
    at(m, 7) = {0, 0, 0, 33, 0x10};  // -2 again
    at(m, 8) = {0, 0, 0, 33, 0x27};  // +7
    at(m, 9) = {0, 0, 0, 33, 0x35};  // nothing
    std::int32_t base = linear_period(49, 0, -16);
    const std::int32_t want_period[] = {base, base, base, base - 12, base - 24, base - 4, base - 6, base - 8,
                                        base - 1, base - 1};
    // Each pass replays the module from the start. want_period[rows - 1] is the period after the
    // first tick of the last row played.
    for (int rows = 2; rows <= 10; ++rows) {
        played p = play(m, rows);
        if (rows == 2) {
            EXPECT_EQ(p.channel(0).volume, 36);
        }
        if (rows == 3) {
            EXPECT_EQ(p.channel(0).volume, 32);
        }
        EXPECT_EQ(p.channel(0).period, want_period[rows - 1]) << rows;
    }
}

// G50 asks for 80 and is held at 64. In the second run, G20 on channel 0 sets 32, and H0F on
// channel 1 only stores its parameter on this first tick, leaving the volume at 32.
TEST(XmRowEffects, GlobalVolumeIsLimitedTo64)
{
    module m = two_instruments();
    at(m, 0) = {0, 0, 0, 16, 0x50};
    played p = play(m, 1);
    EXPECT_EQ(p.module->global_volume, 64);
    at(m, 0) = {0, 0, 0, 16, 0x20};
    at(m, 0, 1) = {0, 0, 0, 17, 0x0F};
    p = play(m, 1);
    EXPECT_EQ(p.module->global_volume, 32);
    EXPECT_EQ(p.module->global_volume_slide_memory, 0x0F);
}

// E57 writes finetune 7 into instrument 1's loaded sample. Channel 1 names an instrument that does
// not exist, so it plays nothing or the shared empty sample, and the same E57 must leave that
// sample's finetune at 0.
TEST(XmRowEffects, SetFinetuneWritesTheSampleButNeverTheEmptySample)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0, 14, 0x57};
    at(m, 0, 1) = {49, 9, 0, 14, 0x57};  // instrument 9 does not exist
    played p = play(m, 1);
    EXPECT_EQ(p.module->instruments[0].samples[0]->finetune, 7);
    EXPECT_EQ(xm_empty_sample.finetune, 0);
    EXPECT_TRUE(p.channel(1).voice->sample == nullptr || p.channel(1).voice->sample == &xm_empty_sample);
    // The finetune stays with the sample across a restart.
    xm_restart(p.module.get());
    // xm_restart does not reset sample finetunes, so the 7 written by E57 is still there.
    EXPECT_EQ(p.module->instruments[0].samples[0]->finetune, 7);
}

// 9xx starts at parameter×256, so 0x10 starts at 4096 and is stored as the memory. In the second
// run 0x20 asks for 8192, beyond the 8000-value sample. The note is then not triggered; instead
// the restart flag rewinds the voice already playing to 0.
TEST(XmRowEffects, SampleOffsetStartsInsideTheSampleOrRestartsThePlayingOne)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0, 9, 0x10};  // 4096 samples in
    played p = play(m, 1);
    EXPECT_EQ(p.channel(0).voice->position, 4096u);
    EXPECT_EQ(p.channel(0).sample_offset_memory, 0x10);

    at(m, 1) = {61, 1, 0, 9, 0x20};  // 8192: past the loop end
    p = play(m, 2);
    EXPECT_EQ(p.channel(0).flags & xm_flag_trigger, 0);
    EXPECT_NE(p.channel(0).flags & xm_flag_restart, 0);
    EXPECT_EQ(p.channel(0).voice->position, 0u);
    EXPECT_EQ(p.channel(0).voice, &p.module->voices[0]);  // no new voice: the playing sample restarts
}

// EDx with x = 2 delays row 1's note. On row 1's first tick, period, volume and panning still hold
// row 0's values, and none of the trigger, volume or panning flags is set.
TEST(XmRowEffects, NoteDelayHoldsBackTheRowsChanges)
{
    module m = two_instruments();
    at(m, 0) = {49, 1};
    at(m, 1) = {61, 2, 0, 14, 0xD2};
    played p = play(m, 2);
    EXPECT_EQ(p.channel(0).period, linear_period(49, 0, -16));
    EXPECT_EQ(p.channel(0).volume, 40);
    EXPECT_EQ(p.channel(0).panning, 100);
    EXPECT_EQ(p.channel(0).flags & (xm_flag_trigger | xm_flag_volume | xm_flag_panning), 0);
}

// The envelope has points (0,64), (10,0) and (20,32), with type 1 enabling it, and effect 21
// places it at the given tick. Position 5 is halfway down the first segment (value 32, next point
// 1). Position 15 is halfway up the second segment (value 16, next point 2). Position 30 is past
// the last point, so the envelope is finished at its final value 32.
TEST(XmRowEffects, EnvelopePositionPlacesTheVolumeEnvelope)
{
    module m = two_instruments();
    envelope& e = m.instruments[0].volume;
    e.points = {{0, 64}, {10, 0}, {20, 32}};
    e.type = 1;
    const struct {
        std::uint8_t position;
        std::int32_t value, next_point;
        bool finished;
    } cases[] = {{5, 32, 1, false}, {10, 0, 1, false}, {15, 16, 2, false}, {30, 32, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.position});
        at(m, 0) = {49, 1, 0, 21, c.position};
        played p = play(m, 1);
        const xm_envelope_state& s = p.channel(0).volume_envelope;
        EXPECT_EQ(s.finished != 0, c.finished);
        if (!c.finished) {
            EXPECT_EQ(s.next_point, c.next_point);
        }
        // The envelope has stepped once after being placed, so its value is at most one step on.
        EXPECT_NEAR(s.value, c.value, 4);
    }
}

// A position before the first point, which sits at tick 10, is moved onto that point, giving value
// 64 and next point 1. Forty more ticks run past the last point at tick 20, and the 16.16 value
// must stay within 0..64 all the way down to 0.
TEST(XmRowEffects, EnvelopePositionBeforeTheFirstPointStartsThere)
{
    module m = two_instruments();
    envelope& e = m.instruments[0].volume;
    e.points = {{10, 64}, {20, 0}};
    e.type = 1;
    at(m, 0) = {49, 1, 0, 21, 5};
    played p = play(m, 1);
    const xm_envelope_state& s = p.channel(0).volume_envelope;
    EXPECT_EQ(s.tick, 10);
    EXPECT_EQ(s.value, 64);
    EXPECT_EQ(s.next_point, 1);
    for (int t = 0; t < 40; ++t) {
        xm_tick(p.module.get());
        ASSERT_GE(s.value_q16, 0);
        ASSERT_LE(s.value_q16, 64 << 16);
    }
    EXPECT_EQ(s.value, 0);
    EXPECT_TRUE(s.finished);
}

// Each row sets one memory per channel, and row 1's effect 1 with parameter 0 must keep 0x12. R93
// splits into volume 9 and interval 3. T21 stores each nibble plus one, giving on 3 and off 2.
// Vibrato 0x8C and tremolo 0x35 split into speed and depth. E42 puts vibrato waveform 2 in the low
// nibble of waveforms, and E71 puts tremolo waveform 1 in the high nibble.
TEST(XmRowEffects, MemoriesOfTheTickEffects)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0, 1, 0x12};
    at(m, 0, 1) = {49, 1, 0, 2, 0x34};
    at(m, 1) = {0, 0, 0, 1, 0x00};
    at(m, 1, 1) = {0, 0, 0, 25, 0x56};
    at(m, 2) = {0, 0, 0, 27, 0x93};
    at(m, 2, 1) = {0, 0, 0, 29, 0x21};
    at(m, 3) = {0, 0, 0, 4, 0x8C};
    at(m, 3, 1) = {0, 0, 0, 7, 0x35};
    at(m, 4) = {0, 0, 0, 14, 0x42};
    at(m, 4, 1) = {0, 0, 0, 14, 0x71};
    played p = play(m, 5);
    EXPECT_EQ(p.channel(0).portamento_up_memory, 0x12);
    EXPECT_EQ(p.channel(1).portamento_down_memory, 0x34);
    EXPECT_EQ(p.channel(1).panning_slide_memory, 0x56);
    EXPECT_EQ(p.channel(0).retrigger_volume, 9);
    EXPECT_EQ(p.channel(0).retrigger_interval, 3);
    EXPECT_EQ(p.channel(1).tremor_on, 3);
    EXPECT_EQ(p.channel(1).tremor_off, 2);
    EXPECT_EQ(p.channel(0).vibrato_speed, 8);
    EXPECT_EQ(p.channel(0).vibrato_depth, 12);
    EXPECT_EQ(p.channel(1).tremolo_speed, 3);
    EXPECT_EQ(p.channel(1).tremolo_depth, 5);
    EXPECT_EQ(p.channel(0).waveforms, 0x02);
    EXPECT_EQ(p.channel(1).waveforms, 0x10);
}

// Row 0 plays at volume 32 with effect 7 (speed 4, depth 15). The two extra ticks finish row 0 at
// tempo 3 and leave a nonzero volume_offset. On row 1's first tick, with no tremolo, that offset
// is added into volume and then cleared.
TEST(XmRowEffects, TremoloOffsetStaysWhenTheNextRowHasNoTremolo)
{
    module m = two_instruments();
    at(m, 0) = {49, 1, 0x30, 7, 0x4F};  // volume 32, tremolo speed 4 depth 15
    at(m, 1) = {0, 0, 0, 0, 0};
    played p = play(m, 1);
    xm_tick(p.module.get());
    xm_tick(p.module.get());  // the row's last tick leaves a tremolo offset
    std::int32_t offset = p.channel(0).volume_offset;
    ASSERT_NE(offset, 0);
    xm_tick(p.module.get());  // row 1
    EXPECT_EQ(p.channel(0).volume, 32 + offset);
    EXPECT_EQ(p.channel(0).volume_offset, 0);
}

} // namespace
