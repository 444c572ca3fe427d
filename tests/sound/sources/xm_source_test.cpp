// xm_source_test.cpp -- the XM kind: the source hands out exactly what the module player renders; malformed files.
#include "sound/sound_source.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace sound_fixtures;

namespace {

constexpr std::uint32_t chunk_bytes = 11024;  // a voice chunk at 44100 Hz

class XmSource : public ::testing::Test {
protected:
    // The callbacks are installed before each test because one test removes them, and they are
    // process-wide for the module loader.
    void SetUp() override { xm_set_file_callbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell); }
};

} // namespace

TEST_F(XmSource, DeliversExactlyWhatThePlayerRenders)
{
    OZK_REQUIRE_SHARED(modules, "xm/modules");
    // Both real songs, the version 1.02 file among them.
    for (const char* song : {"xyce-dans_la_rue.xm", "dontyou.xm"}) {
        SCOPED_TRACE(song);
        std::filesystem::path path = modules / song;
        SoundSource source;
        ASSERT_EQ(source.OpenFile(path.c_str()), S_OK);
        ASSERT_NE(source.module, nullptr);
        // Forty full reads with no short read and no failure show that these songs last longer
        // than 40 chunks.
        const auto [delivered, ended, failed] = read_until_short(source, chunk_bytes, 40);
        ASSERT_FALSE(ended || failed);

        // A module loaded and restarted on its own is rendered in the same 2756-frame pieces
        // (11024 / 4) and must match the source byte for byte.
        xm_module* module = xm_load(path.c_str(), nullptr);
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(xm_restart(module));
        bytes rendered(delivered.size());
        for (std::size_t at = 0; at < rendered.size(); at += chunk_bytes)
            xm_render(module, reinterpret_cast<std::int16_t*>(rendered.data() + at), chunk_bytes / 4);
        xm_free(module);
        EXPECT_EQ(test_support::digest(delivered), test_support::digest(rendered));
        // Requiring more than 1000 non-zero bytes keeps two silent renders from passing as equal.
        EXPECT_GT(std::count_if(delivered.begin(), delivered.end(), [](std::uint8_t b) { return b != 0; }), 1000);

        // Rewound, it starts again from order 0.
        ASSERT_EQ(source.Rewind(), S_OK);
        const bytes again = read_until_short(source, chunk_bytes, 3).data;
        // After Rewind, the first three chunks repeat the start of the earlier reading.
        EXPECT_EQ(again, bytes(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(again.size())));
    }
}

TEST_F(XmSource, ASongThatEndsDeliversAShortReadAndPreloadKeepsItUpToThere)
{
    OZK_REQUIRE_SHARED(behaviour, "xm/behaviour");
    std::filesystem::path path = behaviour / "Arpeggio.xm";
    SoundSource source;
    ASSERT_EQ(source.OpenFile(path.c_str()), S_OK);
    const auto [song, ended, failed] = read_until_short(source, chunk_bytes, 2000);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(failed);
    // The song ends on a whole 4-byte stereo frame.
    ASSERT_EQ(song.size() % 4, 0u);

    ASSERT_EQ(source.Rewind(), S_OK);
    const reading replay = read_until_short(source, chunk_bytes, 2000);
    EXPECT_TRUE(replay.ended);
    EXPECT_EQ(replay.data, song);

    SoundSource sample;
    sample.SetName(path.c_str());
    sample.Preload();
    // Preloading renders the song into the block and then releases the module; the block keeps the
    // song up to the 4128768-byte cap.
    EXPECT_EQ(sample.module, nullptr);
    ASSERT_EQ(sample.blockSize, std::min<std::size_t>(song.size(), 4128768));
    EXPECT_TRUE(std::equal(song.begin(), song.begin() + sample.blockSize, sample.block));
}

TEST_F(XmSource, ASongEndingSeveralTimesInOneReadStopsAtTheFirstEnd)
{
    // Two rows at tempo 1: the song's last row begins at every second tick, at frames 882, 2646, ...
    std::filesystem::path dir = test_support::make_temp_dir("xm-ends");
    write_file(dir / "two-rows.xm", short_song(2, 1));
    SoundSource source;
    ASSERT_EQ(source.OpenFile((dir / "two-rows.xm").c_str()), S_OK);
    std::vector<std::uint8_t> out(4096 * 4);
    std::uint32_t got = 0;
    ASSERT_EQ(source.Read(out.data(), 4096 * 4, &got), S_OK);
    // The single 16384-byte request stops at the first end: 882 frames of 4 bytes, 3528 bytes.
    EXPECT_EQ(got, 882u * 4);
    std::filesystem::remove_all(dir);
}

TEST_F(XmSource, TheOpenGoesByContentNotByName)
{
    OZK_REQUIRE_SHARED(modules, "xm/modules");
    std::filesystem::path dir = test_support::make_temp_dir("xm-by-content");
    std::filesystem::copy_file(modules / "xyce-dans_la_rue.xm", dir / "music.wav");
    SoundSource source;
    ASSERT_EQ(source.OpenFile((dir / "music.wav").c_str()), S_OK);
    // Module content in a file named .wav opens as a module with no WAVE file handle.
    EXPECT_NE(source.module, nullptr);
    EXPECT_EQ(source.fileHandle, nullptr);

    // A WAVE file named like a module is a WAVE source.
    write_file(dir / "effect.xm", pcm_wave(counting(64)));
    SoundSource wave;
    // WAVE content in a file named .xm opens with a file handle and no module.
    ASSERT_EQ(wave.OpenFile((dir / "effect.xm").c_str()), S_OK);
    EXPECT_EQ(wave.module, nullptr);
    EXPECT_NE(wave.fileHandle, nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(XmSource, WithoutFileCallbacksAModuleIsNotOpenedAtAll)
{
    OZK_REQUIRE_SHARED(modules, "xm/modules");
    // Without file callbacks the loader cannot read the file, and the open fails without leaving
    // either a module or a file handle.
    xm_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    SoundSource source;
    EXPECT_EQ(source.OpenFile((modules / "xyce-dans_la_rue.xm").c_str()), E_FAIL);
    EXPECT_EQ(source.module, nullptr);
    EXPECT_EQ(source.fileHandle, nullptr);
}

TEST_F(XmSource, MalformedFilesAreRefusedOrPlayHarmlessly)
{
    OZK_REQUIRE_SHARED(malformed, "xm/malformed");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(malformed))
        files.push_back(entry.path());
    // Sorting makes the order of files, and so any trace of a failure, the same on every run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    files.push_back(malformed);  // a folder opens as a stream on Linux but yields no bytes
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        SoundSource source;
        HRESULT opened = source.OpenFile(path.c_str());
        // Whichever way the open goes, reads and rewinds after it must run without crashing, and
        // Close must still succeed; their results are otherwise not checked.
        EXPECT_TRUE(opened == S_OK || opened == E_FAIL) << opened;
        if (path.extension() == ".oxm") {
            EXPECT_EQ(source.fileHandle, nullptr);  // never taken for a WAVE file
        }
        read_until_short(source, chunk_bytes, 8);
        source.Rewind();
        read_until_short(source, chunk_bytes, 2);
        EXPECT_EQ(source.Close(), S_OK);
    }
}
