// xm_pitch_test.cpp -- powers of two, frequency tables and the voice update, as tables of cases.
#include "sound/xm/xm_pitch.h"

#include "xm_voice_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each row asks for 2^(n/d) as an unsigned 8.24 fixed-point value, so 1<<24 is 1.0 and d = 768
// splits an octave into 768 steps. For example, 384/768 is half an octave, giving sqrt(2)×2^24 ≈
// 23726566.
TEST(XmPitch, Exp2Q24Cases)
{
    struct row { std::int32_t n; std::uint32_t d; std::uint32_t expected; };
    const row rows[] = {
        {-768, 768, 1u << 23},   // one octave down is 0.5 in 8.24
        {0, 768, 1u << 24},
        {768, 768, 1u << 25},
        {384, 768, 23726566},    // sqrt(2) in 8.24, truncated
        {6143, 768, 4291092632u}, // just below 8 octaves: the largest exponent the 8.24 form holds
    };
    for (const row& r : rows)
        EXPECT_EQ(xm_exp2_q24(r.n, r.d), r.expected) << r.n << "/" << r.d;
}

// The edges are held rather than wrapped. Eight octaves up (256.0) no longer fits 8 integer bits
// and saturates to UINT32_MAX, while the most negative exponent stops at 2^-8, which is 65536. A
// zero divisor gives the maximum for a positive numerator and 0 for a negative one. The 16.16 form
// saturates from 16 octaves up, and one octave, 12/12, is 2.0 = 131072.
TEST(XmPitch, Exp2NeverShiftsPastItsWidthOrDividesByZero)
{
    EXPECT_EQ(xm_exp2_q24(8 * 768, 768), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q24(INT32_MAX, 1), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q24(INT32_MIN, 1), 65536u);  // held at 2^-8 in 8.24
    EXPECT_EQ(xm_exp2_q24(5, 0), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q24(-5, 0), 0u);
    EXPECT_EQ(xm_exp2_q16(16 * 12, 12), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q16(UINT32_MAX, 1), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q16(7, 0), UINT32_MAX);
    EXPECT_EQ(xm_exp2_q16(12, 12), 131072u);
}

TEST(XmPitch, LinearFrequencies)
{
    // Periods run 768 to the octave, with 4608 at 8363 Hz. So 3840 is one octave higher at 16726,
    // 0 is six octaves up at 8363×64 = 535232, and 7680, four octaves down, gives 8363/16
    // truncated to 522. Every period at or below -1535 gives 2138996, and INT32_MAX bottoms out at
    // 32 Hz.
    struct row { std::int32_t period; std::uint32_t hz; };
    const row rows[] = {
        {4608, 8363}, {3840, 16726}, {0, 535232}, {7680, 522}, {4608 + 768, 4181},
        // Beyond the table's reach the period is held at its edge instead of wrapping.
        {-1535, 2138996}, {-1536, 2138996}, {INT32_MIN, 2138996}, {INT32_MAX, 32},
    };
    for (const row& r : rows)
        EXPECT_EQ(xm_linear_frequency(r.period), r.hz) << r.period;
}

// Amiga periods halve every 12 notes: note 0 is 27392, note 12 is 13696 and note 48 is 27392/16 =
// 1712. Notes below 0 give note 0's period, and notes above 132 give note 132's period of 13.
TEST(XmPitch, AmigaPeriods)
{
    struct row { std::int32_t note; std::int32_t period; };
    const row rows[] = {{0, 27392}, {12, 13696}, {48, 1712}, {49, 1615}, {132, 13}, {-5, 27392}, {300, 13}};
    for (const row& r : rows)
        EXPECT_EQ(xm_amiga_period(r.note), r.period) << r.note;
}

// Finetune moves the period between neighbouring notes in 1/128 steps. A finetune of -128 lands a
// whole note lower at 1813, and 64 lands at 1664, the midpoint of 1712 and note 49's 1615. Note 0
// keeps 27392 for finetune +100 and -100 alike.
TEST(XmPitch, AmigaNotePeriodsInterpolateFinetune)
{
    struct row { std::int32_t note, finetune, period; };
    const row rows[] = {{48, 0, 1712}, {48, -128, 1813}, {48, 64, 1664}, {0, 100, 27392}, {0, -100, 27392}};
    for (const row& r : rows)
        EXPECT_EQ(xm_amiga_note_period(r.note, r.finetune), r.period) << r.note << " " << r.finetune;
}

using xm_test::voice_fixture;

// Each case builds a fresh fixture, so no state carries over. Channel volume 64 with fadeout 65536
// gives voice volume 127; halving the fadeout to 32768 gives 63, and volume 127 reaches 253.
// Centre panning 128 splits the volume to 63 on each side, while panning 0 and 255 send all 127 to
// one side.
TEST(XmVoiceUpdate, VolumeAndTargets)
{
    struct row { std::int32_t volume, fadeout, panning, voice_volume, left, right; };
    const row rows[] = {
        {64, 65536, 128, 127, 63, 63},
        {64, 32768, 128, 63, 31, 31},
        {64, 65536, 255, 127, 0, 127},
        {64, 65536, 0, 127, 127, 0},
        {127, 65536, 128, 253, 126, 126},  // C7F: the volume has no ceiling
        {0, 65536, 128, 0, 0, 0},
    };
    for (const row& r : rows) {
        voice_fixture f;
        f.channel.volume = r.volume;
        f.channel.fadeout = r.fadeout;
        f.channel.panning = r.panning;
        f.update(xm_flag_volume | xm_flag_panning);
        EXPECT_EQ(f.voices[0].volume, r.voice_volume) << r.volume << " " << r.fadeout;
        EXPECT_EQ(f.voices[0].left_target, r.left) << r.panning;
        EXPECT_EQ(f.voices[0].right_target, r.right) << r.panning;
    }
}

// At panning 200, envelope values of 64 and 0 move the result by 32 either way, to 232 and 168. At
// panning 128 the same values reach 255 and 0. Out-of-range channel panning, 300 or -40, still
// ends within 0..255.
TEST(XmVoiceUpdate, PanningEnvelopeSwingsWithinRange)
{
    struct row { std::int32_t panning, envelope, expected; };
    const row rows[] = {{200, 64, 232}, {200, 0, 168}, {128, 64, 255}, {128, 0, 0}, {300, 64, 255}, {-40, 0, 0}};
    for (const row& r : rows) {
        voice_fixture f;
        f.channel.panning = r.panning;
        f.channel.panning_envelope.value = r.envelope;
        f.update(xm_flag_panning);
        EXPECT_EQ(f.voices[0].panning, r.expected) << r.panning << " " << r.envelope;
    }
}

// step and step_fraction are the integer part and the 32-bit fraction of frequency divided by the
// output rate; the rows fit a rate of 44100. For example, 8363 Hz gives 8363/44100×2^32 ≈
// 814485521 with step 0, the 100 Hz floor gives 9739154, and the linear top of 2138996 Hz gives
// step 48.
TEST(XmVoiceUpdate, StepFromFrequency)
{
    struct row { bool linear; std::int32_t period, offset; std::uint32_t step, fraction; };
    const row rows[] = {
        {true, 4608, 0, 0, 814485521u},           // 8363 Hz
        {true, 3840, 0, 0, 1628971042u},          // 16726 Hz
        {true, 20000, 0, 0, 9739154u},            // below 100 Hz: played at 100 Hz
        {true, -100000, 0, 48, 2161702814u},      // far above the table: held at its top
        {false, 1712, 0, 0, 814388129u},          // 8362 Hz
        {false, -50, 0, 24, 4179266136u},         // negative Amiga period: held at the table's shortest, 13
        {false, 100000, 0, 0, 13926991u},         // 143 Hz
    };
    for (const row& r : rows) {
        voice_fixture f(r.linear);
        f.channel.period = r.period;
        f.channel.pitch_offset = r.offset;
        f.update(xm_flag_frequency);
        EXPECT_EQ(f.voices[0].step, r.step) << r.period;
        EXPECT_EQ(f.voices[0].step_fraction, r.fraction) << r.period;
    }
}

// Period 100 plus pitch offset -100 makes an effective period of 0. The update then leaves the
// earlier step and fraction (1, 5) as they were.
TEST(XmVoiceUpdate, ZeroEffectivePeriodKeepsTheStep)
{
    voice_fixture f;
    f.voices[0].step = 1;
    f.voices[0].step_fraction = 5;
    f.channel.period = 100;
    f.channel.pitch_offset = -100;
    f.update(xm_flag_frequency);
    EXPECT_EQ(f.voices[0].step, 1u);
    EXPECT_EQ(f.voices[0].step_fraction, 5u);
}

// Triggers alternate between the channel's two voices. The first trigger on a fresh channel reuses
// voices[0]. The second moves to voices[1], starting at position 0, and sets the old voice's
// volume and both pan targets to 0 while that voice keeps its sample and position 77. The third
// trigger returns to voices[0].
TEST(XmVoiceUpdate, RetriggersAlternateBetweenTheTwoVoices)
{
    voice_fixture f;
    f.update(xm_flag_trigger | xm_flag_volume);
    EXPECT_EQ(f.channel.voice, &f.voices[0]) << "the first trigger on a fresh channel starts in place";
    EXPECT_EQ(f.voices[0].sample, &f.sample);

    f.voices[0].position = 77;
    f.update(xm_flag_trigger | xm_flag_volume);
    EXPECT_EQ(f.channel.voice, &f.voices[1]);
    EXPECT_EQ(f.voices[1].index, 1);
    EXPECT_EQ(f.voices[1].position, 0u);
    EXPECT_EQ(f.voices[1].volume, 127);
    EXPECT_EQ(f.voices[0].sample, &f.sample) << "the old voice plays on while it fades";
    EXPECT_EQ(f.voices[0].position, 77u);
    EXPECT_EQ(f.voices[0].volume, 0);
    EXPECT_EQ(f.voices[0].left_target, 0);
    EXPECT_EQ(f.voices[0].right_target, 0);

    f.update(xm_flag_trigger);
    EXPECT_EQ(f.channel.voice, &f.voices[0]);
    EXPECT_EQ(f.voices[0].index, 0);
}

// With the fixture's sample, offsets below 500 are kept and 500 or more start at 0. In every case
// start_offset is cleared by the trigger, so an offset applies only once, and the direction is set
// back to forward.
TEST(XmVoiceUpdate, StartOffsetIsUsedOnceAndDroppedPastTheLoopEnd)
{
    struct row { std::int32_t offset; std::uint32_t position; };
    const row rows[] = {{300, 300}, {600, 0}, {499, 499}, {500, 0}};
    for (const row& r : rows) {
        voice_fixture f;
        f.voices[0].start_offset = r.offset;
        f.update(xm_flag_trigger);
        EXPECT_EQ(f.voices[0].position, r.position) << r.offset;
        EXPECT_EQ(f.voices[0].start_offset, 0);
        EXPECT_EQ(f.voices[0].direction, xm_direction_forward);
    }
}

// xm_flag_restart on its own rewinds position and fraction of the current voice, and does not move
// the channel to the other voice as a trigger does.
TEST(XmVoiceUpdate, RestartRewindsWithoutTrigger)
{
    voice_fixture f;
    f.update(xm_flag_trigger);
    f.voices[0].position = 400;
    f.voices[0].position_fraction = 9;
    f.update(xm_flag_restart);
    EXPECT_EQ(f.channel.voice, &f.voices[0]);
    EXPECT_EQ(f.voices[0].position, 0u);
    EXPECT_EQ(f.voices[0].position_fraction, 0u);
}

} // namespace
