// source_kinds_test.cpp -- naming, the kinds without a file (none, synthesis, clone), preloading and the stdio callbacks.
#include "sound/sound_source.h"
#include "sound/xm/xm_module.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

using namespace sound_fixtures;

namespace {

// got starts at a non-zero sentinel, so a Read that left the count untouched on failure would be
// caught by callers that expect 0.
std::uint32_t read_once(SoundSource& source, std::uint8_t* destination, std::uint32_t bytes, HRESULT expected = S_OK)
{
    std::uint32_t got = 0xDEADBEEF;
    EXPECT_EQ(source.Read(destination, bytes, &got), expected);
    return got;
}

// The counter runs across calls, so consecutive requests continue one unbroken ramp. Each test
// that checks it resets it first.
std::int32_t g_synth_calls = 0;  // frames the test callback has been asked for, in total

// The frames are interleaved stereo: the left sample is the running frame index and the right its
// negation, both wrapping in the int16 cast.
void ramp_synth(std::int16_t* frames, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        frames[2 * i] = static_cast<std::int16_t>(g_synth_calls + i);
        frames[2 * i + 1] = static_cast<std::int16_t>(-(g_synth_calls + i));
    }
    g_synth_calls += count;
}

} // namespace

// Each row starts from the name "previous", so the check shows that a refused name leaves the name
// empty rather than keeping the old one. None of these names opens anything readable: even
// "$synth" without a callback leaves Read and Rewind reporting CO_E_NOTINITIALIZED. Close still
// succeeds, and origin points at the source itself.
TEST(SoundSourceNames, EmptyDollarAndOverlongNamesOpenNothing)
{
    std::string longest(251, 'a');
    std::string too_long(252, 'a');
    struct row {
        const char* what;
        const char* name;
        bool accepted;
    };
    const row rows[] = {
        {"empty", "", true},
        {"dollar", "$synth", true},
        {"null", nullptr, false},
        {"251 characters", longest.c_str(), true},
        {"252 characters is refused, not cut", too_long.c_str(), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SoundSource source;
        source.SetName("previous");
        EXPECT_EQ(source.SetName(r.name), r.accepted);
        EXPECT_EQ(std::string(source.name), r.accepted ? std::string(r.name) : std::string());
        source.Open();
        std::uint8_t scratch[8];
        EXPECT_EQ(read_once(source, scratch, 8, CO_E_NOTINITIALIZED), 0u);
        EXPECT_EQ(source.Rewind(), CO_E_NOTINITIALIZED);
        EXPECT_EQ(source.Close(), S_OK);
        EXPECT_EQ(source.origin, &source);
    }
    SoundSource source;
    // A null or empty path is refused outright by OpenFile, which is not the same as SetName
    // accepting an empty name.
    EXPECT_EQ(source.OpenFile(nullptr), E_INVALIDARG);
    EXPECT_EQ(source.OpenFile(""), E_INVALIDARG);
}

TEST(SoundSourceSynthesis, DeliversEveryRequestInFullAndNeverEnds)
{
    SoundSource source;
    source.SetName("$synth");
    source.synthCallback = ramp_synth;
    source.Open();
    g_synth_calls = 0;
    std::vector<std::uint8_t> buffer(11024);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(read_once(source, buffer.data(), 11024), 11024u);
    EXPECT_EQ(g_synth_calls, 3 * 2756);
    std::int16_t frame[2];
    std::memcpy(frame, buffer.data() + 4, 4);
    // Byte offset 4 is frame 1 of the third pass, whose ramp started at 2 * 2756, so it holds 5513
    // and -5513.
    EXPECT_EQ(frame[0], 2 * 2756 + 1);
    EXPECT_EQ(frame[1], -(2 * 2756 + 1));
    // Rewinding a synthesis source succeeds but has nothing to reset.
    EXPECT_EQ(source.Rewind(), S_OK);
}

TEST(SoundSourceClones, ShareTheBlockAndReadIndependently)
{
    std::filesystem::path dir = test_support::make_temp_dir("clones");
    bytes data = counting(100000, 7);
    write_file(dir / "effect.wav", pcm_wave(data));
    SoundSource sample;
    sample.SetName((dir / "effect.wav").c_str());
    // Preloading reads the whole file into block and closes the file handle.
    sample.Preload();
    EXPECT_EQ(sample.fileHandle, nullptr);  // the file is closed again
    ASSERT_NE(sample.block, nullptr);
    ASSERT_EQ(sample.blockSize, 100000u);

    SoundSource* first = sample.Clone();
    SoundSource* second = sample.Clone();
    ASSERT_NE(first, nullptr);
    // A clone shares the sample's block through blockView, records the sample as its origin, and
    // has no name of its own.
    EXPECT_EQ(first->blockView, sample.block);
    EXPECT_EQ(first->origin, &sample);
    EXPECT_EQ(first->name[0], '\0');

    std::vector<std::uint8_t> buffer(65536);
    EXPECT_EQ(read_once(*first, buffer.data(), 65536), 65536u);
    EXPECT_EQ(bytes(buffer.begin(), buffer.end()), bytes(data.begin(), data.begin() + 65536));
    // The second clone reads from offset 0 even though the first is 65536 bytes in, so each clone
    // keeps its own read position.
    EXPECT_EQ(read_once(*second, buffer.data(), 16), 16u);
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 16), bytes(data.begin(), data.begin() + 16));
    // The remaining 100000 - 65536 = 34464 bytes come back as a short read, and the next read
    // gives 0.
    EXPECT_EQ(read_once(*first, buffer.data(), 65536), 100000u - 65536u);
    EXPECT_EQ(read_once(*first, buffer.data(), 65536), 0u);
    // Rewinding the first clone moves only its own position back to the start of the shared block.
    EXPECT_EQ(first->Rewind(), S_OK);
    EXPECT_EQ(read_once(*first, buffer.data(), 4), 4u);
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 4), bytes(data.begin(), data.begin() + 4));
    delete first;
    delete second;

    // A sample that kept no block makes clones of kind none.
    SoundSource empty;
    // A sample that was never preloaded has no block, so its clone cannot read at all.
    SoundSource* orphan = empty.Clone();
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(read_once(*orphan, buffer.data(), 4, CO_E_NOTINITIALIZED), 0u);
    delete orphan;
    std::filesystem::remove_all(dir);
}

TEST(SoundSourcePreload, KeepsWholePiecesUpToTheCap)
{
    std::filesystem::path dir = test_support::make_temp_dir("preload");
    struct row {
        const char* what;
        std::size_t data_bytes;  // 0: no file at all
        std::uint32_t kept;
    };
    const row rows[] = {
        {"exactly one piece", 65536, 65536},
        {"100,000 bytes", 100000, 100000},
        {"missing file", 0, 0},
        {"over 4 MB", 4200000, 4128768},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::path path = dir / "sound.wav";
        // The file is removed before each row, so the missing-file row finds nothing from an
        // earlier row.
        std::filesystem::remove(path);
        bytes data = counting(r.data_bytes, 11);
        if (r.data_bytes > 0)
            write_file(path, pcm_wave(data));
        SoundSource sample;
        sample.SetName(path.c_str());
        sample.Preload();
        EXPECT_EQ(sample.blockSize, r.kept);
        if (r.kept > 0) {
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + r.kept, sample.block));
        }
    }

    // A synthesis source never ends, so it fills the whole capped block too.
    SoundSource endless;
    endless.SetName("$synth");
    endless.synthCallback = ramp_synth;
    endless.Preload();
    // A source that never ends fills the block to the same 63-piece cap.
    EXPECT_EQ(endless.blockSize, 4128768u);
    std::filesystem::remove_all(dir);
}

TEST(SoundSourceReads, RequestsOfAnySizeAddUpToOneWholeRead)
{
    std::filesystem::path dir = test_support::make_temp_dir("any-size");
    // The stdio callbacks must be installed for the .xm file to be loaded as a module.
    xm_set_file_callbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell);
    write_file(dir / "sound.wav", pcm_wave(counting(40002, 3)));
    write_file(dir / "sound.ogg", encode_vorbis(2, 44100, 9000, [](int channel, long frame) {
                   // The lambda yields samples between 0 and just under 0.5 that differ between
                   // the two channels.
                   return static_cast<float>(((frame * (channel + 3)) % 200) / 400.0);
               }));
    write_file(dir / "sound.xm", short_song(8, 2));
    const std::uint32_t odd_sizes[] = {3, 4097, 1, 6, 11025, 2, 5};
    for (const char* file : {"sound.wav", "sound.ogg", "sound.xm"}) {
        SCOPED_TRACE(file);
        SoundSource source;
        ASSERT_EQ(source.OpenFile((dir / file).c_str()), S_OK);
        // A single 4 MiB request (1 << 22 bytes) reads each file to its end, which must arrive as
        // a short read.
        const reading whole = read_until_short(source, 1u << 22);
        ASSERT_TRUE(whole.ended);
        ASSERT_GT(whole.data.size(), 30000u);

        ASSERT_EQ(source.Rewind(), S_OK);
        bytes pieces;
        std::vector<std::uint8_t> buffer(11025);
        for (std::size_t i = 0;; ++i) {
            // The request sizes cycle through odd, tiny and page-crossing values, so every way of
            // splitting the data is compared with the single large read.
            const std::uint32_t request = odd_sizes[i % std::size(odd_sizes)];
            std::uint32_t got = 0;
            ASSERT_EQ(source.Read(buffer.data(), request, &got), S_OK);
            pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + got);
            if (got < request)
                break;
        }
        EXPECT_EQ(pieces, whole.data);
    }
    std::filesystem::remove_all(dir);
}

TEST(StdioCallbacks, ReadSeekAndTellOverAFileAndIgnoreANullHolder)
{
    std::filesystem::path dir = test_support::make_temp_dir("stdio");
    write_file(dir / "ten.bin", counting(10));
    void* file = StdioOpen((dir / "ten.bin").c_str());
    ASSERT_NE(file, nullptr);
    std::uint8_t got[4];
    // Origin 2 counts from the end: 10 - 3 = 7, and the read gets only bytes 7, 8 and 9.
    EXPECT_EQ(StdioSeek(file, -3, 2), 0);  // from the end
    EXPECT_EQ(StdioTell(file), 7);
    EXPECT_EQ(StdioRead(got, 4, file), 3u);
    EXPECT_EQ(got[0], 7);
    // 0x100 has low byte 0, so the seek counts from the start and lands at 2.
    EXPECT_EQ(StdioSeek(file, 2, 0x100), 0);  // only the low byte of the origin counts: from the start
    EXPECT_EQ(StdioTell(file), 2);
    EXPECT_EQ(StdioSeek(file, 1, 1), 0);
    EXPECT_EQ(StdioTell(file), 3);
    // An origin outside 0, 1 and 2 makes the seek return -1.
    EXPECT_EQ(StdioSeek(file, 0, 0xFF), -1);  // -1 is no origin
    StdioClose(file);

    EXPECT_EQ(StdioOpen((dir / "missing.bin").c_str()), nullptr);
    // A null holder gives 0 from seek, tell and read, and closing it does nothing.
    EXPECT_EQ(StdioSeek(nullptr, 5, 2), 0);
    EXPECT_EQ(StdioTell(nullptr), 0);
    EXPECT_EQ(StdioRead(got, 4, nullptr), 0u);
    StdioClose(nullptr);
    std::filesystem::remove_all(dir);
}
