// show_test.cpp -- the whole show run headlessly from fixed step scripts, held to digests of chosen frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "intro/palette.h"
#include "tests/intro/headless_show.h"
#include "tests/support/test_support.h"

namespace {

// The digests of the marked frames (1-based) and one digest over every frame's digest.
struct show_digests {
    std::vector<std::string> marked;
    std::string every_frame;
};

// Runs a show from start_time through the step script (repeated) for the given number of frames.
show_digests run(std::int32_t start_time, const std::vector<int>& steps, int frames, const std::vector<int>& marks)
{
    HeadlessShow show(start_time);
    show_digests out;
    std::string chain;
    for (int f = 1; f <= frames; ++f) {
        show.frame(steps[(f - 1) % steps.size()]);
        const std::string d = show.screen_digest();
        chain += d;
        if (std::find(marks.begin(), marks.end(), f) != marks.end())
            out.marked.push_back(d);
    }
    out.every_frame = test_support::digest({reinterpret_cast<const std::uint8_t*>(chain.data()), chain.size()});
    return out;
}

// Uneven steps as a live host gives them, with a pause (0) among them: 1,000 ms of show time in 16 frames.
const std::vector<int> uneven_steps = {16, 17, 33, 0, 62, 5, 100, 41, 250, 1, 16, 17, 187, 83, 48, 124};

} // namespace

// The expectations were fixed after looking at the marked frames as pictures (the intro_frames tool writes them;
// after an intended change to the show, look again and take the new digests from the failure messages):
// the plasma floor fogged to black towards the bottom, four logo slabs, and the letters due at each time.
TEST(Show, SteadyStepsFromTimeZeroGiveTheirKnownFrames)
{
    // 660 frames of 62 ms: 40,920 ms of show time. Marked: the first floor with H (186 ms), the complete
    // HAPPY NEW YEAR (11,160 ms), the H of HELLO alone (15,500 ms), HELLO ALL PP (24,800 ms), the cycle's first
    // letter again (30,008 ms) and the last frame.
    const show_digests d = run(0, {62}, 660, {3, 180, 250, 400, 484, 660});
    EXPECT_EQ(d.marked, std::vector<std::string>({"8cb2afc46f5bf13b", "ee8e9c75eb3f4389", "7e7b54041c009397",
                                                     "15929ae30b5cbd97", "10f06ba40e37a570", "5b609a1d5928d428"}));
    EXPECT_EQ(d.every_frame, "631a7f10dcd98a17");
}

TEST(Show, UnevenStepsGiveTheirKnownFrames)
{
    // 41 repeats of the script: 656 frames, 41,000 ms of show time; frame 176 is at 11,000 ms, one short of R.
    const show_digests d = run(0, uneven_steps, 656, {16, 176, 432, 656});
    EXPECT_EQ(d.marked, std::vector<std::string>({"cbdc0e133745ff67", "c1472c7249e6fdaa", "e8fce1f2490bf4f1",
                                                     "df8898f81c49228d"}));
    EXPECT_EQ(d.every_frame, "15cfee3e94eb6981");
}

TEST(Show, StartAt1000DrawsNothingOnItsFirstFrameAndAllFromTheSecond)
{
    HeadlessShow show(1000);
    show.frame(62);  // every timeline row runs at the end of this frame, after drawing
    const std::uint8_t* pixels = show.screen().pixel;
    EXPECT_TRUE(std::all_of(pixels, pixels + screen_width * screen_height, [](std::uint8_t p) { return p == 0; }));
    // The palette is written all the same (the harness's starts as zeros, which white at index 0 is not).
    EXPECT_EQ(std::memcmp(&show.palette(), &master_palette, sizeof(rgb_palette)), 0);
    const show_digests d = run(1000, {62}, 100, {2, 100});
    EXPECT_EQ(d.marked, std::vector<std::string>({"cc9e8d1e1d7cce30", "211e7df99e7b42b7"}));
    EXPECT_EQ(d.every_frame, "187812e79ba5d6c0");
}

TEST(Show, StartAtMinus500WaitsForTheClockToPassOneMillisecond)
{
    HeadlessShow show(-500);
    for (int f = 0; f < 8; ++f)  // -438 .. -4: no row is due
        show.frame(62);
    EXPECT_EQ(show.screen_digest(), test_support::digest(std::vector<std::uint8_t>(screen_width * screen_height)));
    // The same steps give the same frames, run after run.
    const show_digests first = run(-500, {62}, 120, {12, 120});
    const show_digests again = run(-500, {62}, 120, {12, 120});
    EXPECT_EQ(first.marked, again.marked);
    EXPECT_EQ(first.every_frame, again.every_frame);
    EXPECT_EQ(first.marked, std::vector<std::string>({"3b36bbd18fadb6cd", "14af0b03f986a344"}));
}
