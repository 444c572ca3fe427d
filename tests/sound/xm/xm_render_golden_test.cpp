// xm_render_golden_test.cpp -- rendering is deterministic, the real songs start as they were heard, and every
// shared file renders cleanly at awkward request sizes.
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "tests/support/test_support.h"
#include "xm_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using xm_test::module_ptr;

// Loads and restarts a module file; null when it is refused.
module_ptr open_module(const fs::path& file)
{
    module_ptr module = xm_test::load_file(file);
    if (module) {
        EXPECT_TRUE(xm_restart(module.get())) << file;
    }
    return module;
}

// Renders frames in requests that cycle through the given sizes; the song-end report is ignored.
std::vector<std::int16_t> render(xm_module* module, std::int64_t frames, const std::vector<std::int32_t>& sizes)
{
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
    std::int64_t done = 0;
    for (std::size_t i = 0; done < frames; ++i) {
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(sizes[i % sizes.size()], frames - done));
        xm_render(module, out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

std::string digest_of(const std::vector<std::int16_t>& pcm)
{
    return test_support::digest({reinterpret_cast<const std::uint8_t*>(pcm.data()), pcm.size() * sizeof(std::int16_t)});
}

// The first 8 seconds at 4096-frame requests, checked by ear and against an independent player's
// spectrogram and loudness envelope before these digests were taken. After an intended change to what the
// player renders, listen again (the show plays the module; xm_bench renders it), then take the new digest
// from this test's failure message.
TEST(XmRenderGolden, FirstSecondsOfTheRealSongs)
{
    OZK_REQUIRE_SHARED(modules, "xm/modules");
    struct row { const char* file; const char* digest; };
    const row rows[] = {
        {"dontyou.xm", "d6e20621f135bb79"},
        {"xyce-dans_la_rue.xm", "f7a602687fc205fa"},
    };
    xm_set_master_gain(65536);
    for (const row& r : rows) {
        const module_ptr module = open_module(modules / r.file);
        ASSERT_NE(module, nullptr) << r.file;
        EXPECT_EQ(digest_of(render(module.get(), 8 * xm_output_rate, {4096})), r.digest) << r.file;
    }
}

TEST(XmRenderGolden, SameModuleAndRequestsGiveTheSameBytes)
{
    OZK_REQUIRE_SHARED(modules, "xm/modules");
    const std::vector<std::int32_t> sizes = {1000, 1, 4096, 333};
    const module_ptr first = open_module(modules / "xyce-dans_la_rue.xm");
    const module_ptr second = open_module(modules / "xyce-dans_la_rue.xm");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::vector<std::int16_t> a = render(first.get(), 3 * xm_output_rate, sizes);
    EXPECT_EQ(a, render(second.get(), 3 * xm_output_rate, sizes)) << "two loads of one file";
    ASSERT_TRUE(xm_restart(first.get()));
    EXPECT_EQ(a, render(first.get(), 3 * xm_output_rate, sizes)) << "a rewound module";
}

// Every shared file, the damaged ones included, renders to its end or for a bounded time at request sizes
// that split ticks and mixer passes everywhere; the sanitizers watch every read and write.
TEST(XmRenderSweep, EverySharedFileRendersCleanly)
{
    OZK_REQUIRE_SHARED(xm, "xm");
    const std::vector<std::int32_t> sizes = {4096, 1, 777, 2048, 13, 882};
    std::vector<fs::path> files;
    for (const char* group : {"modules", "behaviour", "malformed"})
        for (const auto& entry : fs::directory_iterator(xm / group))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        // The full songs end within three minutes; the small files get a minute, which covers their ends.
        const bool song = file.parent_path().filename() == "modules";
        const std::int64_t frame_cap = (song ? 200 : 60) * std::int64_t{xm_output_rate};
        const module_ptr module = open_module(file);
        if (module == nullptr)
            continue;  // refusing is the loader's call; playing what loads is the mixer's
        std::vector<std::int16_t> out(2 * 4096);
        std::int64_t done = 0;
        bool ended = false;
        for (std::size_t i = 0; done < frame_cap && !ended; ++i) {
            const std::int32_t n = sizes[i % sizes.size()];
            const std::int32_t rendered = xm_render(module.get(), out.data(), n);
            ASSERT_GE(rendered, 0) << file;
            ASSERT_LE(rendered, n) << file;
            done += n;
            ended = rendered < n;
        }
        EXPECT_TRUE(ended || !song) << file << ": a full song reports its end";
    }
}

} // namespace
