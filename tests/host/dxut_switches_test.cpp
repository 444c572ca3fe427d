// dxut_switches_test.cpp -- the window framework's switches and its frame clock.
#include "platform/framework/dxut_switches.h"
#include "platform/framework/frame_clock.h"

#include <gtest/gtest.h>

namespace {

// Checks that parse_dxut_switches takes the window framework's own switches from a word list,
// fills their optional values and reports the other switches. It also checks that frame_clock
// turns counter readings into elapsed seconds. Each next_elapsed call passes the current counter,
// the counter frequency and an optional fixed frame time, and toggle_stopped pauses or resumes the
// clock at a given counter.
TEST(DxutSwitches, ReadsItsOwnSwitchesAndReportsTheOthers)
{
    std::vector<std::wstring> unrecognized;
    // Switches begin with - or / and match regardless of case. Plain words such as frames/f and
    // 5000 are neither parsed nor reported, and a bare -width after /WIDTH:800 leaves 800 in
    // place.
    const auto s = parse_dxut_switches({L"-savepng", L"frames/f", L"/WIDTH:800", L"-height:600", L"-startx:10",
                                        L"-starty:-20", L"-constantframetime:0.05", L"-quitafterframe:100",
                                        L"-noerrormsgboxes", L"-nostats", L"-windowed", L"-forceref", L"-adapter:1",
                                        L"-startattime", L"5000", L"-lightbeat", L"/savepng", L"--savepng", L"-width",
                                        L"-forcevsync:0"},
                                       &unrecognized);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.startx, 10);
    EXPECT_EQ(s.starty, -20);
    EXPECT_FLOAT_EQ(s.constant_frame_time.value(), 0.05f);
    EXPECT_EQ(s.quit_after_frame, 100);
    EXPECT_TRUE(s.no_error_msgboxes);
    EXPECT_TRUE(s.no_stats);
    EXPECT_TRUE(s.windowed);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ(unrecognized, (std::vector<std::wstring>{L"-savepng", L"-startattime", L"-lightbeat", L"/savepng", L"--savepng"}));
}

TEST(DxutSwitches, ValuesOutOfRangeOrMissingLeaveTheDefaults)
{
    const auto s = parse_dxut_switches({L"-width:0", L"-height:abc", L"-quitafterframe:-3", L"-constantframetime", L"-widthx:5"},
                                       nullptr);
    EXPECT_FALSE(s.width.has_value());
    EXPECT_FALSE(s.height.has_value());
    EXPECT_EQ(s.quit_after_frame, 0);
    EXPECT_TRUE(s.constant_frame_time.has_value());  // without a value: a default frame time
    EXPECT_TRUE(s.vsync);
}

TEST(FrameClock, ElapsedIsNeverNegativeAndZeroWhileStopped)
{
    frame_clock clock;
    clock.reset(1000);
    EXPECT_FLOAT_EQ(clock.next_elapsed(1500, 1000, std::nullopt), 0.5f);
    // The counter fell from 1500 to 1200, and the step is clamped to 0 rather than going negative.
    EXPECT_FLOAT_EQ(clock.next_elapsed(1200, 1000, std::nullopt), 0.0f);  // counter went back
    clock.toggle_stopped(1200);
    EXPECT_FLOAT_EQ(clock.next_elapsed(5000, 1000, std::nullopt), 0.0f);
    EXPECT_FLOAT_EQ(clock.next_elapsed(6000, 1000, 0.02f), 0.0f);
    clock.toggle_stopped(6000);
    EXPECT_FLOAT_EQ(clock.next_elapsed(6100, 1000, std::nullopt), 0.1f);  // stopped time not counted
    EXPECT_FLOAT_EQ(clock.next_elapsed(9000, 1000, 0.02f), 0.02f);
    // 0.5 + 0.1 + 0.02 = 0.62 s, because the stopped span from 1200 to 6000 adds nothing.
    EXPECT_NEAR(clock.time(), 0.62, 1e-9);
}

} // namespace
