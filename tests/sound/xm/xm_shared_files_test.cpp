// xm_shared_files_test.cpp -- every file of the independent material loads or is refused cleanly and is sequenced;
// the real modules follow the order, row and tick sequence of an independent player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound/xm/xm_module.h"
#include "tests/support/test_support.h"
#include "xm_module_checks.h"
#include "xm_test_files.h"

namespace {

namespace fs = std::filesystem;
using xm_test::load_file;
using xm_test::module_ptr;

constexpr std::int64_t tick_cap = 40000;  // ticks before a song that never ends is let go (both songs need < 20000)

std::vector<fs::path> files_in(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The rows a song plays from its start through the row that reports its end, and the frames they last.
struct song_rows {
    bool ended = false;
    std::vector<std::uint8_t> orders_and_rows;  // order, row for each row started
    std::int64_t frames = 0;                    // through the end of the last row
};

song_rows sequence(xm_module* m)
{
    song_rows song;
    xm_restart(m);
    for (std::int64_t t = 0; t < tick_cap; ++t) {
        bool starts_row = m->tick == 0;
        if (starts_row && song.ended)
            break;  // the row after the last one
        bool end = m->tick_handler(m);
        if (starts_row) {
            song.orders_and_rows.push_back(static_cast<std::uint8_t>(m->order));
            song.orders_and_rows.push_back(static_cast<std::uint8_t>(m->row));
        }
        song.ended = song.ended || end;
        song.frames += m->samples_per_tick;
    }
    return song;
}

// Files the loader refuses: an order table cut short, a song of length 0, an instrument of more than 16
// samples after a compressed one. Every other file loads.
const char* const refused_files[] = {"load_xm_orders_mismatch.xm", "load_xm_zero_samples.xm",
                                     "load_xm_vorbis_crash3.oxm", "load_xm_vorbis_crash4.oxm"};

TEST(XmSharedFiles, EveryFileLoadsOrIsRefusedAndPlaysCleanly)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    for (const char* group : {"modules", "behaviour", "malformed"}) {
        for (const fs::path& file : files_in(xm / group)) {
            SCOPED_TRACE(file.string());
            module_ptr m = load_file(file);
            bool expect_refused = std::any_of(std::begin(refused_files), std::end(refused_files),
                                              [&](const char* name) { return file.filename() == name; });
            EXPECT_EQ(m == nullptr, expect_refused);
            if (m) {
                xm_test::expect_consistent(m.get());
                sequence(m.get());
            }  // the mixer's sweep over the same files renders them (xm_render_golden_test)
        }
    }
}

// What the loader makes of the damaged files that it loads.
TEST(XmSharedFiles, DamagedFieldsAreBoundedByWhatTheFileHolds)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    // Pattern data that stop inside the pattern: the rest of its 64 rows is empty.
    module_ptr m = load_file(xm / "malformed/format_xm_pattrunc.xm");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->patterns[0].rows, 64);
    EXPECT_EQ(m->patterns[0].cells[63 * m->channel_count].note, 0);

    // An instrument header size of nearly 4 GB: the sample headers lie past the file's end, so no instrument.
    m = load_file(xm / "malformed/load_xm_invalid_instsize.xm");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->instrument_count, 0);

    // 26 patterns and 46 instruments stated, one pattern held: the others are empty, the instruments dropped.
    m = load_file(xm / "malformed/load_xm_invalid_pattern_length.xm");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->pattern_count, 26);
    EXPECT_EQ(m->patterns[25].rows, 64);
    EXPECT_EQ(m->instrument_count, 0);

    // A sustain point of 255 on a two-point envelope becomes its last point.
    m = load_file(xm / "malformed/play_xm_bad_env_sustain.xm");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->instruments[0].volume_sustain, 1);

    // Envelope values 32767, 65535 and 128 are held to 64.
    m = load_file(xm / "malformed/play_xm_vol_env_clamp.xm");
    ASSERT_TRUE(m);
    const std::uint16_t* points = m->instruments[0].volume_envelope;
    EXPECT_EQ((std::vector<int>{points[1], points[3], points[5], points[7]}), (std::vector<int>{15, 64, 64, 64}));
}

// The independent player's sequence of each file, recorded from openmpt123's library at 44100 Hz: rows played
// from the start through the last row, the digest of their (order, row) bytes and the frames they last.
struct reference_song {
    const char* file;
    std::size_t rows;
    const char* digest;
    std::int64_t frames;
};

const reference_song reference_songs[] = {
    {"modules/dontyou.xm", 1920, "4d64cc2d8a875605", 4983552},
    {"modules/xyce-dans_la_rue.xm", 2816, "da2f7c7efa47df85", 7163904},
    {"behaviour/Arpeggio.xm", 4, "8ac62207a0fad725", 303160},
    {"behaviour/EnvLoops.xm", 35, "319b1a22fff230cc", 462840},
    {"behaviour/FreqWraparound.xm", 48, "6c72c6d5cf734bc5", 254016},
    {"behaviour/Glissando.xm", 192, "17cbb05a2ffeba65", 338688},
    {"behaviour/GlobalVolume.xm", 8, "2dc4e1bda3407565", 41336},
    {"behaviour/NoteOff.xm", 16, "76afa15312832d45", 84672},
    {"behaviour/PanMemory.xm", 16, "76afa15312832d45", 84672},
    {"behaviour/RetrigTick0.xm", 26, "4c49831abf6673d2", 358280},
    {"behaviour/TonePortamentoMemory.xm", 16, "76afa15312832d45", 264576},
    {"behaviour/Tremor.xm", 32, "bca07f16df32ab65", 330624},
    {"behaviour/VibratoWaveforms.xm", 64, "995fa310219e82a5", 338688},
    {"behaviour/delay1.xm", 16, "76afa15312832d45", 84672},
    {"behaviour/key_off.xm", 48, "6c72c6d5cf734bc5", 320160},
    {"malformed/load_xm_invalid_pattern_length.xm", 64, "995fa310219e82a5", 349824},
    {"malformed/play_xm_bad_env_sustain.xm", 8, "2dc4e1bda3407565", 27560},
    {"malformed/play_xm_vol_env_clamp.xm", 16, "76afa15312832d45", 55120},
};

// The reference was sampled every 8 frames; our ticks are whole frames.
constexpr std::int64_t frame_tolerance = 16;

TEST(XmSharedFiles, SongsFollowTheIndependentPlayersRowsAndLength)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    for (const reference_song& ref : reference_songs) {
        SCOPED_TRACE(ref.file);
        module_ptr m = load_file(xm / ref.file);
        ASSERT_TRUE(m);
        song_rows song = sequence(m.get());
        EXPECT_TRUE(song.ended);
        EXPECT_EQ(song.orders_and_rows.size() / 2, ref.rows);
        EXPECT_EQ(test_support::digest(song.orders_and_rows), ref.digest);
        EXPECT_NEAR(static_cast<double>(song.frames), static_cast<double>(ref.frames), frame_tolerance);
    }
}

// Where our rules differ from the independent player's, ours hold; these files show the differences.
TEST(XmSharedFiles, WhereOurRulesDiffer)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    // A break back to order 0 on the song's only order never reports an end: the song loops by itself
    // (the reference stops at the repeat). The rows before the loop agree: 8 rows, 121712 frames there.
    module_ptr m = load_file(xm / "malformed/format_xm_pattrunc.xm");
    ASSERT_TRUE(m);
    song_rows song = sequence(m.get());
    EXPECT_FALSE(song.ended);
    EXPECT_EQ(test_support::digest(std::span(song.orders_and_rows.data(), 16)), "2dc4e1bda3407565");

    // The same for a D00 on the last order: no end. Nested pattern loops follow our per-channel E6y rule,
    // which parts from the reference after 174 rows.
    m = load_file(xm / "behaviour/PatLoop-Nested.xm");
    ASSERT_TRUE(m);
    EXPECT_FALSE(sequence(m.get()).ended);

    // E6y's loop row stays with the channel across a pattern break: 24 rows where the reference plays 56.
    m = load_file(xm / "behaviour/PatLoop-Break.xm");
    ASSERT_TRUE(m);
    song = sequence(m.get());
    EXPECT_TRUE(song.ended);
    EXPECT_EQ(song.orders_and_rows.size() / 2, 24u);

    // X6y (a fine pattern delay of another tracker) is no effect of this format: the rows keep their speed.
    m = load_file(xm / "behaviour/PatternDelays.xm");
    ASSERT_TRUE(m);
    song = sequence(m.get());
    EXPECT_TRUE(song.ended);
    EXPECT_EQ(song.orders_and_rows.size() / 2, 14u);
    EXPECT_EQ(song.frames, 89964);

    // A header BPM of 0 is clamped to 32, the lowest an Fxx can set.
    m = load_file(xm / "malformed/load_xm_vorbis_truncated4.oxm");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->default_bpm, 32);
}

} // namespace
