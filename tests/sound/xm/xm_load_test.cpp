// xm_load_test.cpp -- the loader: format fields, packed cells, samples and envelopes, and refusal of bad files.
#include <gtest/gtest.h>

#include <memory>

#include "sound/xm/xm_module.h"
#include "sound/xm/xm_writer.h"
#include "xm_test_files.h"

namespace {

using namespace xm_test;
using namespace xm_writer;

// Builds modules with the xm_writer, turns them into file bytes and loads them, then checks what
// the loader keeps, clamps or refuses: header fields and the order table, packed pattern cells,
// sample headers, delta-coded data, loop fitting and guard samples, envelopes, truncated files,
// the early layout, a caller's sample loader and the file callbacks. Most tests go through load or
// load_bytes, which need no named file; the last two load by name, so install_test_files and
// add_memory_file must run before xm_load, and the last test shows that clearing the callbacks
// stops loading but not restarting.
module_ptr load(const module& m) { return load_bytes(write_xm(m)); }

// Loaded cells are stored row by row, so the index is row * channel_count + channel; with two
// channels, row 1 channel 1 is cell 3. The indices must lie inside the pattern's rows and channel
// count.
const xm_cell& cell_at(const xm_module* m, int pattern, int row, int channel)
{
    return m->patterns[pattern].cells[row * m->channel_count + channel];
}

// A module whose only instrument holds the given samples, every note mapping to slot 0.
module with_samples(std::vector<sample> samples)
{
    module m = simple_module(1);
    // Only the sample list is replaced; the instrument's note map is left as simple_module built
    // it.
    m.instruments[0].samples = std::move(samples);
    return m;
}

TEST(XmLoad, IdIsComparedByteForByteUpToItsSeventeenthByte)
{
    module m = simple_module();
    EXPECT_TRUE(load(m));
    // The trailing byte of the id is compared too: a tab in place of the final space is refused,
    // as is a lowercase first letter.
    m.id = "Extended Module:\t";
    EXPECT_FALSE(load(m));
    m.id = "extended Module: ";
    EXPECT_FALSE(load(m));
}

TEST(XmLoad, HeaderFieldsAndOrderTable)
{
    module m = simple_module(6, 3);
    m.flags = 0;
    m.tempo = 3;
    m.bpm = 150;
    m.restart = 2;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->channel_count, 6);
    EXPECT_EQ(loaded->song_length, 3);
    EXPECT_EQ(loaded->restart_position, 2);
    EXPECT_EQ(loaded->flags, 0);
    EXPECT_EQ(loaded->default_tempo, 3);
    EXPECT_EQ(loaded->default_bpm, 150);
    EXPECT_EQ(loaded->instrument_count, 1);
    // The global volume is never set on the writer's module, yet loads as 64, and the loader
    // installs xm_tick as the tick handler.
    EXPECT_EQ(loaded->initial_global_volume, 64);
    EXPECT_EQ(loaded->orders[2], 2);
    EXPECT_EQ(loaded->tick_handler, &xm_tick);
}

TEST(XmLoad, OrdersNamingMissingPatternsGetEmptySixtyFourRowPatterns)
{
    module m = simple_module(2, 3);
    for (pattern& p : m.patterns)
        p.rows = 8;
    // Pattern 9 is named but only three patterns are stored, so the loader makes ten; 200 sits
    // past the song length and adds none.
    m.orders = {0, 9, 1, 200};  // the last entry lies beyond the song length
    m.song_length = 3;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    // referenced_patterns is the highest played index plus one: 9 + 1 = 10.
    EXPECT_EQ(loaded->referenced_patterns, 10);
    ASSERT_EQ(loaded->pattern_count, 10);
    EXPECT_EQ(loaded->patterns[2].rows, 8);
    for (int p = 3; p < 10; ++p) {
        EXPECT_EQ(loaded->patterns[p].rows, 64);
        // Row 63 of channel 1 is the last cell of a made-up pattern, so the whole 64 x 2 block
        // must be there and empty.
        EXPECT_EQ(cell_at(loaded.get(), p, 63, 1).note, 0);
    }
}

TEST(XmLoad, PackedCellsDecode)
{
    module m = simple_module(2);
    m.patterns[0].rows = 2;
    // Row 0: 0x80 empty, 0x83 note and instrument; row 1: 0x00 plain cell, then a plain full cell.
    m.patterns[0].packed = std::vector<std::uint8_t>{0x80, 0x83, 49, 1, 0x00, 2, 0x20, 12, 0x40, 97, 200, 0x10, 15, 3};
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    const xm_module* x = loaded.get();
    EXPECT_EQ(cell_at(x, 0, 0, 0).note, 0);
    EXPECT_EQ(cell_at(x, 0, 0, 0).instrument, 0);
    EXPECT_EQ(cell_at(x, 0, 0, 1).note, 49);
    EXPECT_EQ(cell_at(x, 0, 0, 1).instrument, 1);
    EXPECT_EQ(cell_at(x, 0, 0, 1).volume, 0);
    const xm_cell& plain = cell_at(x, 0, 1, 0);
    EXPECT_EQ(plain.note, 0);
    EXPECT_EQ(plain.instrument, 2);
    EXPECT_EQ(plain.volume, 0x20);
    EXPECT_EQ(plain.effect, 12);
    EXPECT_EQ(plain.parameter, 0x40);
    const xm_cell& key_off = cell_at(x, 0, 1, 1);
    EXPECT_EQ(key_off.note, 255);       // 97 is key off
    EXPECT_EQ(key_off.instrument, 0);   // 200 is no instrument
    EXPECT_EQ(key_off.volume, 0x10);
    EXPECT_EQ(key_off.effect, 15);
    EXPECT_EQ(key_off.parameter, 3);
}

TEST(XmLoad, NotesOutsideTheFormatAreNoNotes)
{
    module m = simple_module(4);
    m.patterns[0].rows = 1;
    m.patterns[0].at(0, 0, 4).note = 96;
    m.patterns[0].at(0, 1, 4).note = 98;
    m.patterns[0].at(0, 2, 4).note = 127;
    // Each 0x81 carries only a note byte. 96 is kept, 97 would become key off (255), and 98, 127
    // and 0xFE all load as no note.
    m.patterns[0].packed = std::vector<std::uint8_t>{0x81, 96, 0x81, 98, 0x81, 127, 0x81, 0xFE};
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(cell_at(loaded.get(), 0, 0, 0).note, 96);
    EXPECT_EQ(cell_at(loaded.get(), 0, 0, 1).note, 0);
    EXPECT_EQ(cell_at(loaded.get(), 0, 0, 2).note, 0);
    EXPECT_EQ(cell_at(loaded.get(), 0, 0, 3).note, 0);
}

TEST(XmLoad, PatternsWithoutDataOrRowsAndPackedDataWithinItsStatedSize)
{
    module m = simple_module(1, 5);
    m.patterns[0].rows = 10;                                           // packed size 0: ten empty rows
    m.patterns[1].rows = 0;                                            // no rows: one empty row
    m.patterns[2].rows = 4;                                            // data for the first cell only
    m.patterns[2].packed = std::vector<std::uint8_t>{0x81, 50};
    m.patterns[3].rows = 1;                                            // two bytes more than the cell needs
    // The two 0xEE bytes lie inside the stated packed size but beyond the one cell, so the loader
    // must step over them by that size for pattern 4 to be read from the right place.
    m.patterns[3].packed = std::vector<std::uint8_t>{0x81, 60, 0xEE, 0xEE};
    m.patterns[4].rows = 2;                                            // found after those two bytes
    m.patterns[4].packed = std::vector<std::uint8_t>{0x81, 70, 0x81, 71};
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    const xm_module* x = loaded.get();
    EXPECT_EQ(x->patterns[0].rows, 10);
    EXPECT_EQ(cell_at(x, 0, 9, 0).note, 0);
    EXPECT_EQ(x->patterns[1].rows, 1);
    EXPECT_EQ(cell_at(x, 1, 0, 0).note, 0);
    EXPECT_EQ(cell_at(x, 2, 0, 0).note, 50);
    EXPECT_EQ(cell_at(x, 2, 1, 0).note, 0);
    EXPECT_EQ(cell_at(x, 2, 3, 0).note, 0);
    EXPECT_EQ(cell_at(x, 3, 0, 0).note, 60);
    ASSERT_EQ(x->patterns[4].rows, 2);
    EXPECT_EQ(cell_at(x, 4, 0, 0).note, 70);
    EXPECT_EQ(cell_at(x, 4, 1, 0).note, 71);
}

TEST(XmLoad, InstrumentWithoutSamplesOccupiesItsHeaderSize)
{
    module m = simple_module(1);
    instrument empty;
    // An empty instrument is 40 header bytes with no sample headers; the second instrument loading
    // whole shows the loader skipped exactly that many.
    empty.header_size = 40;
    m.instruments.insert(m.instruments.begin(), empty);
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->instrument_count, 2);
    EXPECT_EQ(loaded->instruments[0].sample_count, 0);
    // Slots without a sample point at the shared xm_empty_sample rather than at null.
    for (xm_sample* slot : loaded->instruments[0].samples)
        EXPECT_EQ(slot, &xm_empty_sample);
    EXPECT_EQ(loaded->instruments[1].sample_count, 1);
    EXPECT_EQ(loaded->instruments[1].samples[0]->length, 64u);
    EXPECT_EQ(loaded->instruments[1].samples[1], &xm_empty_sample);
}

TEST(XmLoad, MoreThanSixteenSamplesFailTheLoad)
{
    module m = simple_module(1);
    // Sixteen samples in one instrument still load; the seventeenth makes the whole load fail.
    m.instruments[0].samples.resize(16, m.instruments[0].samples[0]);
    EXPECT_TRUE(load(m));
    m.instruments[0].samples.resize(17, m.instruments[0].samples[0]);
    EXPECT_FALSE(load(m));
}

TEST(XmLoad, SampleHeaderFields)
{
    sample s;
    s.data = std::vector<std::uint8_t>(1000, 0);
    s.loop_start = 100;
    s.loop_length = 200;
    // Bit 0x10 marks 16-bit data, so every byte count halves: 1000 bytes become 500 frames, and a
    // loop of 100 + 200 bytes becomes 50 + 100.
    s.type = 0x11;  // 16-bit forward loop
    s.volume = 40;
    s.finetune = -16;
    s.panning = 200;
    s.relative_note = -12;
    auto loaded = load(with_samples({s}));
    ASSERT_TRUE(loaded);
    const xm_sample* x = loaded->instruments[0].samples[0];
    EXPECT_EQ(x->length, 500u);
    EXPECT_EQ(x->loop_start, 50u);
    EXPECT_EQ(x->loop_length, 100u);
    EXPECT_EQ(x->loop_type, xm_loop_forward);
    EXPECT_EQ(x->bits, 16);
    EXPECT_EQ(x->volume, 40);
    EXPECT_EQ(x->finetune, -16);
    EXPECT_EQ(x->panning, 200);
    EXPECT_EQ(x->relative_note, -12);
}

struct loop_case {
    const char* name;
    std::uint32_t length, loop_start, loop_length;  // bytes, 8-bit data
    std::uint8_t type;
    std::uint32_t want_start, want_length;
    std::uint8_t want_type;
};

TEST(XmLoad, LoopsAreFittedInsideTheSample)
{
    const loop_case cases[] = {
        {"type 3 is ping-pong", 300, 100, 100, 3, 100, 100, xm_loop_ping_pong},
        {"loop length 0 is no loop", 300, 100, 0, 1, 0, 300, xm_loop_none},
        {"no loop covers the sample", 300, 100, 100, 0, 0, 300, xm_loop_none},
        {"loop end past the end is clamped", 300, 250, 100, 1, 250, 50, xm_loop_forward},
        {"loop start at the end is dropped", 300, 300, 10, 1, 0, 300, xm_loop_none},
        {"wrapping sum is clamped", 300, 10, 0xFFFFFFF8u, 2, 10, 290, xm_loop_ping_pong},
        {"huge start is dropped", 300, 0xFFFFFF00u, 0x200, 1, 0, 300, xm_loop_none},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(c.name);
        sample s;
        s.data = std::vector<std::uint8_t>(c.length, 1);
        s.loop_start = c.loop_start;
        s.loop_length = c.loop_length;
        s.type = c.type;
        auto loaded = load(with_samples({s}));
        ASSERT_TRUE(loaded);
        const xm_sample* x = loaded->instruments[0].samples[0];
        EXPECT_EQ(x->loop_start, c.want_start);
        EXPECT_EQ(x->loop_length, c.want_length);
        EXPECT_EQ(x->loop_type, c.want_type);
    }
}

// Deltas 10, 246 (-10) and 1 add up to 10, 0 and 1, each widened by 256. data[3] is the guard one
// past the end, 0 when there is no loop, and the sample is reported as 16-bit after widening.
TEST(XmLoad, EightBitDeltasAreWidened)
{
    sample s;
    s.data = {10, 246, 1};
    auto loaded = load(with_samples({s}));
    ASSERT_TRUE(loaded);
    const xm_sample* x = loaded->instruments[0].samples[0];
    ASSERT_EQ(x->length, 3u);
    EXPECT_EQ(x->data[0], 2560);
    EXPECT_EQ(x->data[1], 0);
    EXPECT_EQ(x->data[2], 256);
    EXPECT_EQ(x->data[3], 0);
    EXPECT_EQ(x->bits, 16);
}

TEST(XmLoad, SixteenBitDeltasAndAnOddByteCountDoNotShiftTheNextSample)
{
    sample wide;
    wide.data = delta16({1000, -2000, 32767});
    // The odd byte cannot form a 16-bit frame and is dropped from the length, but it still
    // occupies file space; the narrow sample reading 5 and -7 shows it was skipped.
    wide.data.push_back(0x55);  // a stray odd byte
    wide.type = 0x10;
    sample narrow;
    narrow.data = delta8({5, -7});
    auto loaded = load(with_samples({wide, narrow}));
    ASSERT_TRUE(loaded);
    const xm_sample* a = loaded->instruments[0].samples[0];
    ASSERT_EQ(a->length, 3u);
    EXPECT_EQ(a->data[0], 1000);
    EXPECT_EQ(a->data[1], -2000);
    EXPECT_EQ(a->data[2], 32767);
    const xm_sample* b = loaded->instruments[0].samples[1];
    ASSERT_EQ(b->length, 2u);
    EXPECT_EQ(b->data[0], 5 * 256);
    EXPECT_EQ(b->data[1], -7 * 256);
}

// The guard sits at loop_start + loop_length (200) when looping, at the length (300) otherwise.
// Forward copies the loop's first frame, ramp[100] = 100 -> 25600; ping-pong repeats its last
// frame, ramp[199].
TEST(XmLoad, GuardSampleFollowsTheLoop)
{
    std::vector<std::int8_t> ramp(300);
    for (int i = 0; i < 300; ++i)
        ramp[i] = static_cast<std::int8_t>(i % 120);
    const struct {
        std::uint8_t type;
        std::uint32_t guard_index;
        std::int16_t want;
    } cases[] = {
        {1, 200, static_cast<std::int16_t>(ramp[100] * 256)},
        {2, 200, static_cast<std::int16_t>(ramp[199] * 256)},
        {0, 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.type});
        sample s;
        s.data = delta8(ramp);
        s.loop_start = 100;
        s.loop_length = 100;
        s.type = c.type;
        auto loaded = load(with_samples({s}));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->instruments[0].samples[0]->data[c.guard_index], c.want);
    }
}

TEST(XmLoad, SampleDataCutByTheFileEndShortensTheSample)
{
    sample s;
    s.data = std::vector<std::uint8_t>(100, 1);
    // The header claims 5000 bytes but only 100 follow, so the length drops to 100 and the loop 50
    // + 4000 is refitted to 50 + 50. The last frame is 100 deltas of 1, so 100 x 256.
    s.length = 5000;
    s.loop_start = 50;
    s.loop_length = 4000;
    s.type = 1;
    auto loaded = load(with_samples({s}));
    ASSERT_TRUE(loaded);
    const xm_sample* x = loaded->instruments[0].samples[0];
    EXPECT_EQ(x->length, 100u);
    EXPECT_EQ(x->loop_start, 50u);
    EXPECT_EQ(x->loop_length, 50u);
    EXPECT_EQ(x->data[99], 100 * 256);
}

TEST(XmLoad, InstrumentFieldsAndEnvelopes)
{
    module m = simple_module(1);
    instrument& ins = m.instruments[0];
    ins.fadeout = 300;
    ins.vibrato_type = 2;
    ins.vibrato_sweep = 10;
    ins.vibrato_depth = 8;
    ins.vibrato_rate = 4;
    ins.note_map[50] = 3;
    ins.volume.points = {{0, 64}, {10, 32}, {20, 0}};
    ins.volume.type = 7;
    ins.volume.sustain = 1;
    ins.volume.loop_start = 0;
    ins.volume.loop_end = 2;
    ins.panning.points = {{0, 32}};
    ins.panning.type = 1;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    const xm_instrument& x = loaded->instruments[0];
    // Fadeout loads doubled: 300 -> 600.
    EXPECT_EQ(x.fadeout, 600);
    EXPECT_EQ(x.vibrato_type, 2);
    EXPECT_EQ(x.vibrato_sweep, 10);
    EXPECT_EQ(x.vibrato_depth, 8);
    EXPECT_EQ(x.vibrato_rate, 4);
    EXPECT_EQ(x.note_map[50], 3);
    EXPECT_EQ(x.volume_points, 3);
    EXPECT_EQ(x.volume_type, 7);
    // Envelope points are stored x then y, so entries 2 and 3 are the second point.
    EXPECT_EQ(x.volume_envelope[2], 10);
    EXPECT_EQ(x.volume_envelope[3], 32);
    EXPECT_EQ(x.volume_loop_end, 2);
    // Envelopes with fewer than two points are switched off by clearing their type.
    EXPECT_EQ(x.panning_type, 0);  // one point: off
}

TEST(XmLoad, OutOfRangeEnvelopesAreClamped)
{
    module m = simple_module(1);
    envelope& e = m.instruments[0].volume;
    // Heights above 64 are clamped (100 -> 64) and a stated count of 15 is cut down; the 65535
    // point leaves no room for the sixth, so five remain.
    e.points = {{0, 100}, {5, 64}, {5, 10}, {3, 0}, {65535, 1}, {10, 2}};
    e.point_count = 15;
    e.sustain = 20;
    e.loop_start = 13;
    e.loop_end = 200;
    e.type = 7;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    const xm_instrument& x = loaded->instruments[0];
    // Positions must rise: 5, 5, 3 become 5, 6, 7; after 65535 nothing can follow.
    ASSERT_EQ(x.volume_points, 5);
    EXPECT_EQ(x.volume_envelope[1], 64);
    EXPECT_EQ(x.volume_envelope[4], 6);
    EXPECT_EQ(x.volume_envelope[6], 7);
    EXPECT_EQ(x.volume_envelope[8], 65535);
    // Sustain and loop indices past the kept points are each clamped to the last one, index 4.
    EXPECT_EQ(x.volume_sustain, 4);
    EXPECT_EQ(x.volume_loop_start, 4);
    EXPECT_EQ(x.volume_loop_end, 4);
    for (int j = 0; j < 12; ++j)
        EXPECT_LE(x.volume_envelope[2 * j + 1], 64);
}

TEST(XmLoad, HeaderCountsAreBoundedOrRefused)
{
    struct header_case {
        const char* name;
        void (*change)(module&);
        bool loads;
    };
    // Channels must lie in 1..xm_max_channels; a song length of 0, more than 256 stored patterns
    // and a pattern over 256 rows are each refused rather than clamped.
    const header_case cases[] = {
        {"no channels", [](module& m) { m.channels = 0; }, false},
        {"too many channels", [](module& m) { m.channels = xm_max_channels + 1; }, false},
        {"most channels", [](module& m) { m.channels = xm_max_channels; }, true},
        {"song length 0", [](module& m) { m.song_length = 0; }, false},
        {"more than 256 stored patterns", [](module& m) { m.pattern_count = 257; }, false},
        {"more than 256 rows", [](module& m) { m.patterns[0].rows = 257; }, false},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        module m = simple_module();
        c.change(m);
        EXPECT_EQ(load(m) != nullptr, c.loads);
    }
}

TEST(XmLoad, HeaderValuesOutsideTheModelAreClamped)
{
    module m = simple_module();
    m.song_length = 300;
    m.restart = 300;
    m.bpm = 0;
    m.tempo = 1000;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    // Values outside the player's range load clamped: length to 256, bpm up to 32, tempo down to
    // 31, and a restart past the song to 0.
    EXPECT_EQ(loaded->song_length, 256);
    EXPECT_EQ(loaded->restart_position, 0);
    EXPECT_EQ(loaded->default_bpm, 32);
    EXPECT_EQ(loaded->default_tempo, 31);

    m.song_length = 0xFFFF;  // negative as a signed count
    m.instrument_count = 0xFFFF;
    loaded = load(m);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->song_length, 256);
    // An instrument count beyond the file is trimmed to the instruments actually read, here 1.
    EXPECT_EQ(loaded->instrument_count, 1);  // the one instrument the file holds

    m.song_length = 2;
    m.instrument_count.reset();
    m.restart = 2;  // at the song length
    m.bpm = 40000;
    loaded = load(m);
    ASSERT_TRUE(loaded);
    // A restart equal to the song length is past the last order and falls back to 0; bpm 40000 is
    // capped at 255.
    EXPECT_EQ(loaded->restart_position, 0);
    EXPECT_EQ(loaded->default_bpm, 255);
}

TEST(XmLoad, TruncatedFilesFailOrLoadWhatTheyHold)
{
    module m = simple_module(2, 2);
    m.patterns[0].at(0, 0, 2).note = 49;
    m.patterns[1].at(0, 0, 2).note = 50;
    m.instruments.push_back(m.instruments[0]);
    std::vector<std::uint8_t> whole = write_xm(m);
    const std::size_t header_end = 80 + 2;                                 // header and the played orders
    const std::size_t second_pattern = 336 + 9 + 2 * 64 * 1 + 1;           // after the first pattern
    const std::size_t second_instrument = whole.size() - (263 + 40 + 64);  // the last instrument's start
    // Every prefix of the file is loaded, from empty up to whole.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        module_ptr loaded = load_bytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size));
        if (size < header_end) {
            EXPECT_FALSE(loaded);
            continue;
        }
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->pattern_count, 2);
        // The second pattern's note only appears once its header and the cell's first bytes are
        // inside the prefix.
        EXPECT_EQ(loaded->patterns[1].cells[0].note, size >= second_pattern + 9 + 2 ? 50 : 0);
        // An instrument counts as whole once everything before its 64 bytes of sample data is
        // present. EXPECT_GE lets a partly read instrument load as well, provided its sample stays
        // within 64 frames and its loop within its length.
        int whole_instruments = size >= whole.size() - 64 ? 2 : size >= second_instrument - 64 ? 1 : 0;
        EXPECT_GE(loaded->instrument_count, whole_instruments);
        for (int i = 0; i < loaded->instrument_count; ++i) {
            const xm_sample* s = loaded->instruments[i].samples[0];
            EXPECT_LE(s->length, 64u);
            EXPECT_LE(std::uint64_t{s->loop_start} + s->loop_length, s->length);
        }
    }
}

TEST(XmLoad, InstrumentsTheFileNoLongerHoldsAreDropped)
{
    module m = simple_module(1);
    m.instruments.push_back(m.instruments[0]);
    // The header claims five instruments; the loader keeps the two it finds.
    m.instrument_count = 5;  // three more than the file holds
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->instrument_count, 2);
    std::vector<std::uint8_t> bytes = write_xm(m);
    // Cutting inside the second header drops that instrument instead of refusing the file.
    bytes.resize(bytes.size() - 64 - 40 - 100);  // cut inside the second instrument's header
    module_ptr cut = load_bytes(bytes);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->instrument_count, 1);
}

TEST(XmLoad, EarlyLayoutKeepsInstrumentsBeforePatternsAndSampleDataLast)
{
    module m = simple_module(2, 2);
    // In this version's layout instrument headers come before the patterns and all sample data
    // comes last; loading the final cell of pattern 1 and the data of both instruments shows each
    // section is found.
    m.version = 0x0102;
    m.patterns[1].rows = 32;
    m.patterns[1].at(31, 1, 2) = {61, 2, 0x20, 0, 0};
    m.instruments.push_back(m.instruments[0]);
    m.instruments[1].samples[0].data = delta8({1, 2, 3});
    m.instruments[1].samples[0].type = 0;
    auto loaded = load(m);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->patterns[1].rows, 32);
    EXPECT_EQ(cell_at(loaded.get(), 1, 31, 1).note, 61);
    EXPECT_EQ(cell_at(loaded.get(), 1, 31, 1).volume, 0x20);
    EXPECT_EQ(loaded->instruments[0].samples[0]->data[0], 64 * 256);
    const xm_sample* second = loaded->instruments[1].samples[0];
    ASSERT_EQ(second->length, 3u);
    EXPECT_EQ(second->data[2], 3 * 256);
}

TEST(XmLoad, SampleLoaderSuppliesPlainValues)
{
    // calls is static so the lambda needs no capture.
    static int calls = 0;
    calls = 0;
    sample s;
    s.data = {10, 246, 1};
    install_test_files();
    add_memory_file("loader.xm", write_xm(with_samples({s})));
    auto loader = [](void* buffer, std::uint32_t byte_count, std::uint8_t bits, std::int32_t ins, std::int32_t smp) {
        ++calls;
        // The loader gets the raw byte count and stored bit depth, with zero-based instrument and
        // sample indices.
        EXPECT_EQ(byte_count, 3u);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(ins, 0);
        EXPECT_EQ(smp, 0);
        // The loader writes only byte 1; data[0] reads 0 although the file holds 10, and 3 comes
        // out as 768 = 3 x 256, so the buffer is taken as plain values rather than deltas.
        static_cast<std::uint8_t*>(buffer)[1] = 3;
    };
    module_ptr loaded(xm_load("loader.xm", loader));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loaded->instruments[0].samples[0]->data[0], 0);
    EXPECT_EQ(loaded->instruments[0].samples[0]->data[1], 768);
}

TEST(XmLoad, FileFunctionsMustBeInstalledToLoadButNotToRestart)
{
    install_test_files();
    add_memory_file("ok.xm", write_xm(simple_module()));
    EXPECT_EQ(xm_load("missing.xm", nullptr), nullptr);
    module_ptr loaded(xm_load("ok.xm", nullptr));
    ASSERT_TRUE(loaded);
    // With the callbacks cleared, even a file that loaded a moment ago cannot be opened again.
    xm_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(xm_load("ok.xm", nullptr), nullptr);
    // Restarting works on the module already in memory: order and row return to 0 without touching
    // the file functions.
    EXPECT_TRUE(xm_restart(loaded.get())) << "a loaded module restarts whatever the file functions are";
    EXPECT_EQ(loaded->order, 0);
    EXPECT_EQ(loaded->row, 0);
    install_test_files();
    EXPECT_TRUE(xm_restart(loaded.get()));
    // free, restart and stop each return false for a null module.
    EXPECT_FALSE(xm_free(nullptr));
    EXPECT_FALSE(xm_restart(nullptr));
    EXPECT_FALSE(xm_stop(nullptr));
}

} // namespace
