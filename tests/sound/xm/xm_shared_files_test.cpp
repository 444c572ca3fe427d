// xm_shared_files_test.cpp -- every module of the independent test material loads or is refused cleanly and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "tests/support/test_support.h"
#include "xm_test_files.h"

namespace {

namespace fs = std::filesystem;

struct module_deleter {
    void operator()(xm_module* m) const { xm_free(m); }
};
using module_ptr = std::unique_ptr<xm_module, module_deleter>;

constexpr std::int32_t chunk_frames = 4096;
constexpr std::int64_t rendered_frames_cap = 44100 * 200;  // covers both full songs
constexpr std::int64_t tick_cap = 200000;                  // ticks before a song that never ends is let go

std::vector<fs::path> files_in(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

module_ptr load_file(const fs::path& file)
{
    xm_test::install_test_files();
    return module_ptr(xm_load(file.c_str(), nullptr));
}

// How a module played: whether the end came, after how many ticks and output frames.
struct song_run {
    bool ended = false;
    std::int64_t ticks = 0;
    std::int64_t frames = 0;  // output frames up to the end report
};

// Renders the start through the mixer, then runs the tick handler alone until the song end or the cap.
song_run play_to_end(xm_module* m)
{
    song_run run;
    EXPECT_TRUE(xm_restart(m));
    std::vector<std::int16_t> out(2 * chunk_frames);
    while (run.frames < rendered_frames_cap) {
        std::int32_t done = xm_render(m, out.data(), chunk_frames);
        run.frames += done;
        if (done < chunk_frames) {
            run.ended = true;
            return run;
        }
    }
    while (run.ticks < tick_cap) {
        ++run.ticks;
        if (m->tick_handler(m)) {
            run.ended = true;
            break;
        }
        run.frames += m->samples_per_tick;
    }
    return run;
}

// Output frames from the start to the song end and through the last row, counted tick by tick.
struct song_length {
    bool ended = false;
    std::int64_t frames_to_end = 0;
    std::int64_t frames_with_last_row = 0;
};

song_length measure(xm_module* m)
{
    song_length length;
    xm_restart(m);
    for (std::int64_t t = 0; t < tick_cap && !length.ended; ++t) {
        length.ended = m->tick_handler(m);
        if (!length.ended)
            length.frames_to_end += m->samples_per_tick;
    }
    length.frames_with_last_row = length.frames_to_end;
    if (length.ended) {
        do
            length.frames_with_last_row += m->samples_per_tick;
        while (m->tick != 0 && !m->tick_handler(m));
    }
    return length;
}

TEST(XmSharedFiles, Lengths)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    for (const char* group : {"modules", "behaviour", "malformed"}) {
        for (const fs::path& file : files_in(xm / group)) {
            module_ptr m = load_file(file);
            if (!m) continue;
            song_length l = measure(m.get());
            std::printf("%-40s ended %d to end %.4f with row %.4f\n", file.filename().c_str(), l.ended,
                        l.frames_to_end / 44100.0, l.frames_with_last_row / 44100.0);
        }
    }
}

TEST(XmSharedFiles, EveryFileLoadsOrIsRefusedAndPlaysCleanly)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    for (const char* group : {"modules", "behaviour", "malformed"}) {
        for (const fs::path& file : files_in(xm / group)) {
            SCOPED_TRACE(file.string());
            module_ptr m = load_file(file);
            if (!m) {
                std::printf("%-40s refused\n", file.filename().c_str());
                continue;
            }
            song_run run = play_to_end(m.get());
            std::printf("%-40s ch %2d ord %3d ended %d frames %lld (%.3f s)\n", file.filename().c_str(),
                        m->channel_count, m->song_length, run.ended, static_cast<long long>(run.frames),
                        run.frames / 44100.0);
        }
    }
}

} // namespace
