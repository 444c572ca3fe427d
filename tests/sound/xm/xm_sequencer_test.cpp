// xm_sequencer_test.cpp -- restart, tempo, the order and row advance, jumps, loops, delays and the song end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/xm/xm_module.h"
#include "sound/xm/xm_voice.h"
#include "sound/xm/xm_writer.h"
#include "xm_test_files.h"

namespace {

using namespace xm_test;
using namespace xm_writer;

// One row start as the sequencer reached it.
struct row_start {
    // Order and row as they stand after the tick, and whether xm_tick reported the song end on
    // that tick.
    int order, row;
    bool song_end;
    // The defaulted comparison lets whole vectors of row starts be checked with EXPECT_EQ, and
    // operator<< below prints them in failure messages.
    bool operator==(const row_start&) const = default;
};

std::ostream& operator<<(std::ostream& out, const row_start& r)
{
    return out << "{" << r.order << "," << r.row << (r.song_end ? ",end" : "") << "}";
}

// Ticks until count rows have started, recording each; ticks spent are added to ticks when given.
std::vector<row_start> play_rows(xm_module* m, int count, int* ticks = nullptr)
{
    std::vector<row_start> rows;
    while (static_cast<int>(rows.size()) < count) {
        // A tick starts a row when tick is 0 before the call, and only those ticks are recorded.
        // Any other tick must not report the song end. When ticks is given, every tick is counted,
        // including the one that starts the last recorded row.
        bool starts_row = m->tick == 0;
        bool end = xm_tick(m);
        if (ticks)
            ++*ticks;
        if (starts_row)
            rows.push_back({m->order, m->row, end});
        else
            EXPECT_FALSE(end);
    }
    return rows;
}

// Patterns of the given rows, one per order, speed 1 unless changed.
module sequence_module(int channels, std::vector<int> pattern_rows)
{
    // simple_module makes one pattern per order, and each pattern's row count is then overwritten.
    // Tempo 1 makes each tick start a row.
    module m = simple_module(channels, static_cast<int>(pattern_rows.size()));
    for (std::size_t i = 0; i < pattern_rows.size(); ++i)
        m.patterns[i].rows = static_cast<std::uint16_t>(pattern_rows[i]);
    m.tempo = 1;
    return m;
}

module_ptr start(const module& m)
{
    // Writes the module to bytes, loads them and restarts; a refusal fails the test without
    // stopping it.
    module_ptr loaded = load_and_restart(write_xm(m));
    EXPECT_TRUE(loaded);
    return loaded;
}

// A cell with no note, instrument or volume column, only an effect and its parameter.
cell effect_cell(std::uint8_t effect, std::uint8_t parameter) { return cell{0, 0, 0, effect, parameter}; }

TEST(XmSequencer, RestartPreparesEveryChannelAndVoice)
{
    module m = simple_module(3);
    m.tempo = 4;
    m.bpm = 150;
    module_ptr loaded = load_bytes(write_xm(m));
    ASSERT_TRUE(loaded);
    // The module is edited after loading (channel 1 volume 33, voice 5 given a sample) so that
    // restart has to undo it.
    loaded->channels[1].volume = 33;
    loaded->voices[5].sample = &xm_empty_sample;
    ASSERT_TRUE(xm_restart(loaded.get()));
    // Header tempo 4 becomes the speed, and 150 BPM gives 735 frames per tick. No jump is pending
    // (-1 for both), and the three channels have six voices, with channel c starting on voice c.
    EXPECT_EQ(loaded->speed, 4);
    EXPECT_EQ(loaded->samples_per_tick, 735);
    EXPECT_EQ(loaded->global_volume, 64);
    EXPECT_EQ(loaded->pending_row, -1);
    EXPECT_EQ(loaded->pending_order, -1);
    EXPECT_EQ(loaded->channels[1].volume, 0);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(loaded->voices[v].index, v);
        EXPECT_EQ(loaded->voices[v].step, 1u);
        EXPECT_EQ(loaded->voices[v].sample, nullptr);
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(loaded->channels[c].voice, &loaded->voices[c]);
}

// The cases fit frames per tick = 44100×5/(2×bpm), truncated: 125 gives 882, 32 gives 3445 and 255
// gives 432. A BPM of 0 or below counts as 1 (110250), and a very large BPM is held at one frame.
TEST(XmSequencer, BpmSetsFramesPerTick)
{
    xm_module m{};
    const struct {
        int bpm, frames;
    } cases[] = {{125, 882}, {32, 3445}, {255, 432}, {1, 110250}, {0, 110250}, {-5, 110250}, {200000, 1}};
    for (const auto& c : cases) {
        xm_set_bpm(&m, c.bpm);
        EXPECT_EQ(m.samples_per_tick, c.frames) << c.bpm;
    }
}

// Fxx below 0x20 sets the speed, and from 0x20 up sets the BPM. The explicit tick starts row 0
// with F20, and each play_rows call then starts one more row. Row 2's F1F makes that row last 31
// ticks. Row 3's F00 leaves speed 0, where each tick starts a row, so rows 4..7 take four ticks
// and the single 8-row order ends on row 7.
TEST(XmSequencer, SpeedAndBpmEffects)
{
    module m = sequence_module(1, {8});
    m.tempo = 6;
    m.patterns[0].at(0, 0, 1) = effect_cell(15, 0x20);  // F20: 32 BPM
    m.patterns[0].at(1, 0, 1) = effect_cell(15, 0x7D);  // F7D: 125 BPM
    m.patterns[0].at(2, 0, 1) = effect_cell(15, 0x1F);  // F1F: speed 31
    m.patterns[0].at(3, 0, 1) = effect_cell(15, 0x00);  // F00: a row per tick
    auto loaded = start(m);
    xm_tick(loaded.get());
    EXPECT_EQ(loaded->samples_per_tick, 3445);
    play_rows(loaded.get(), 1);
    EXPECT_EQ(loaded->samples_per_tick, 882);
    int ticks = 0;
    play_rows(loaded.get(), 1);
    EXPECT_EQ(loaded->speed, 31);
    play_rows(loaded.get(), 1, &ticks);
    EXPECT_EQ(ticks, 31);  // row 2 lasted 31 ticks
    EXPECT_EQ(loaded->speed, 0);
    ticks = 0;
    std::vector<row_start> rows = play_rows(loaded.get(), 4, &ticks);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(rows, (std::vector<row_start>{{0, 4, false}, {0, 5, false}, {0, 6, false}, {0, 7, true}}));
}

// Header tempo 0 behaves like F00: each tick is a row, the end is reported as row 2 starts, and
// play carries on at order 0 row 0.
TEST(XmSequencer, HeaderTempoZeroPlaysARowPerTick)
{
    module m = sequence_module(1, {3});
    m.tempo = 0;
    auto loaded = start(m);
    int ticks = 0;
    std::vector<row_start> rows = play_rows(loaded.get(), 4, &ticks);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(rows, (std::vector<row_start>{{0, 0, false}, {0, 1, false}, {0, 2, true}, {0, 0, false}}));
}

// With restart 1, the end is reported when the last row (order 2 row 1) starts, and play then
// continues from order 1 rather than order 0. The end is reported again on each later pass.
TEST(XmSequencer, SongEndIsReportedOncePerPassAndPlayContinuesAtTheRestartPosition)
{
    module m = sequence_module(1, {2, 2, 2});
    m.restart = 1;
    auto loaded = start(m);
    std::vector<row_start> rows = play_rows(loaded.get(), 10);
    std::vector<row_start> want = {{0, 0, false}, {0, 1, false}, {1, 0, false}, {1, 1, false}, {2, 0, false},
                                   {2, 1, true},  {1, 0, false}, {1, 1, false}, {2, 0, false}, {2, 1, true}};
    EXPECT_EQ(rows, want);
}

// At speed 6 the third row starts on tick 13: 6 + 6 + 1.
TEST(XmSequencer, RowLastsSpeedTicks)
{
    module m = sequence_module(1, {4});
    m.tempo = 6;
    auto loaded = start(m);
    int ticks = 0;
    play_rows(loaded.get(), 3, &ticks);
    EXPECT_EQ(ticks, 13);  // two whole rows and the first tick of the third
}

struct jump_case {
    const char* name;
    // Effects are listed per channel, so the order of B and D within one row can be tested.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> effects;  // one per channel, on row 0 of order 0
    row_start next;
};

// Every case plays orders of 64, 128, 64, 64, 64, 64 and 16 rows and checks the second row start.
// The D parameter is read as two decimal digits (0x32 → 32). A later B on the same row sets an
// earlier D's row back to 0, while a D after B keeps both. A B past the seven orders goes to order
// 0.
TEST(XmSequencer, JumpsAndBreaks)
{
    const jump_case cases[] = {
        {"D32 breaks to row 32 of the next order", {{13, 0x32}}, {1, 32, false}},
        {"D63 breaks to row 63", {{13, 0x63}}, {1, 63, false}},
        // The next pattern has 128 rows, so only the bound on the break row itself sends these to row 0.
        {"D64 breaks to row 0", {{13, 0x64}}, {1, 0, false}},
        {"D99 breaks to row 0", {{13, 0x99}}, {1, 0, false}},
        {"DFF breaks to row 0", {{13, 0xFF}}, {1, 0, false}},
        {"B05 then D10 goes to order 5, row 10", {{11, 5}, {13, 0x10}}, {5, 10, false}},
        {"D10 then B05 goes to order 5, row 0", {{13, 0x10}, {11, 5}}, {5, 0, false}},
        {"B beyond the song length goes to order 0", {{11, 9}}, {0, 0, false}},
        {"D into a shorter pattern lands on row 0", {{11, 6}, {13, 0x20}}, {6, 0, false}},
    };
    for (const jump_case& c : cases) {
        SCOPED_TRACE(c.name);
        module m = sequence_module(2, {64, 128, 64, 64, 64, 64, 16});
        for (std::size_t ch = 0; ch < c.effects.size(); ++ch)
            m.patterns[0].at(0, static_cast<int>(ch), 2) = effect_cell(c.effects[ch].first, c.effects[ch].second);
        auto loaded = start(m);
        std::vector<row_start> rows = play_rows(loaded.get(), 2);
        EXPECT_EQ(rows[1], c.next);
    }
}

// D01 on the last row of the last order goes to order 0 row 1, not to restart order 1. It is not
// reported as a song end.
TEST(XmSequencer, BreakOnTheLastOrderWrapsWithoutASongEnd)
{
    module m = sequence_module(1, {2, 2});
    m.restart = 1;
    m.patterns[1].at(1, 0, 1) = effect_cell(13, 0x01);  // D01 on the song's last row
    auto loaded = start(m);
    std::vector<row_start> rows = play_rows(loaded.get(), 6);
    EXPECT_EQ(rows, (std::vector<row_start>{{0, 0, false}, {0, 1, false}, {1, 0, false}, {1, 1, false},
                                             {0, 1, false}, {1, 0, false}}));
}

// E60 marks row 4 as the loop start, and E62 on row 8 jumps back twice, so rows 4..8 play three
// times. That makes 4 rows before the loop, 15 inside it and 3 after, 22 in all.
TEST(XmSequencer, PatternLoopPlaysItsRowsThreeTimes)
{
    module m = sequence_module(2, {12});
    m.patterns[0].at(4, 1, 2) = effect_cell(14, 0x60);
    m.patterns[0].at(8, 1, 2) = effect_cell(14, 0x62);
    auto loaded = start(m);
    std::vector<int> rows;
    for (const row_start& r : play_rows(loaded.get(), 4 + 3 * 5 + 3))
        rows.push_back(r.row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Starts 0..11 are order 0's rows. D00 on row 11 leads to order 1 row 0 (start 12), where E61
// jumps back to the remembered row 9. The 4-row pattern has no row 9, so start 13 is row 0 again.
TEST(XmSequencer, LoopRowBeyondAShorterPatternLandsOnRowZero)
{
    module m = sequence_module(1, {12, 4});
    m.patterns[0].at(9, 0, 1) = effect_cell(14, 0x60);   // loop row 9 remembered
    m.patterns[0].at(11, 0, 1) = effect_cell(13, 0x00);  // break into the 4-row pattern
    m.patterns[1].at(0, 0, 1) = effect_cell(14, 0x61);   // loop back to row 9, which it lacks
    auto loaded = start(m);
    std::vector<row_start> rows = play_rows(loaded.get(), 14);
    EXPECT_EQ(rows[12], (row_start{1, 0, false}));
    EXPECT_EQ(rows[13], (row_start{1, 0, false}));
}

// EE2 plays row 1 twice more, so at speed 6 it lasts 3×6 = 18 ticks. A01 on channel 1 lowers the
// volume by 1 on each of the 17 ticks after the first, taking 64 to 47. Row 2's first tick is the
// 18th tick counted, and by then the delay is back to 0.
TEST(XmSequencer, PatternDelayStretchesTheRowAndRunsTheTickEffectsOnEveryLaterTick)
{
    module m = sequence_module(2, {4});
    m.tempo = 6;
    m.patterns[0].at(0, 1, 2) = cell{49, 1, 0, 0, 0};      // full volume on channel 1
    m.patterns[0].at(1, 0, 2) = effect_cell(14, 0xE2);     // EE2 at speed 6: 18 ticks
    m.patterns[0].at(1, 1, 2) = effect_cell(10, 0x01);     // A01: volume -1 on every tick but the first
    auto loaded = start(m);
    play_rows(loaded.get(), 2);
    EXPECT_EQ(loaded->channels[1].volume, 64);
    int ticks = 0;
    play_rows(loaded.get(), 1, &ticks);
    EXPECT_EQ(ticks, 18);
    EXPECT_EQ(loaded->channels[1].volume, 64 - 17);
    EXPECT_EQ(loaded->pattern_delay, 0);
}

} // namespace
