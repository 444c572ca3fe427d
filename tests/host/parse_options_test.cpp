// parse_options_test.cpp -- the program's three options, as a table of command lines.
#include "host/host.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One row of the table: a command line and the globals parse_options is expected to leave, with
// prefix null when g_strPngPrefix must stay unset.
struct options_case {
    const wchar_t* line;
    int save_png;
    const wchar_t* prefix;  // null: none
    int start_time;
    int lightbeat;
};

TEST(ParseOptions, TableOfCommandLines)
{
    // The rows expect case-insensitive option names and a default prefix of intro for a bare
    // -savepng. The word after -savepng or -startattime is taken even when it starts with a dash.
    // The last repeat wins, and a number is read past leading spaces and a plus sign. A number too
    // large clamps to INT_MAX.
    const options_case cases[] = {
        {L"", 0, nullptr, 0, 0},
        {L"-SAVEPNG", 1, L"intro", 0, 0},
        {L"-SavePng out/f", 1, L"out/f", 0, 0},
        {L"-savepng -lightbeat", 1, L"-lightbeat", 0, 0},
        {L"-savepng a -savepng b", 1, L"b", 0, 0},
        {L"\"-savepng\" \"my frames/f\"", 1, L"my frames/f", 0, 0},
        {L"/savepng --savepng x -savepngx", 0, nullptr, 0, 0},
        {L"-startattime", 0, nullptr, 0, 0},
        {L"-startattime abc", 0, nullptr, 0, 0},
        {L"-startattime -2000", 0, nullptr, -2000, 0},
        {L"-StartAtTime 5000 -startattime 100", 0, nullptr, 100, 0},
        {L"-startattime \"  +42x\"", 0, nullptr, 42, 0},
        {L"-startattime 99999999999", 0, nullptr, INT_MAX, 0},
        {L"-startattime -lightbeat", 0, nullptr, 0, 0},
        {L"-LIGHTBEAT -lightbeat", 0, nullptr, 0, 1},
        {L"-lightbeat -startattime 3000 -savepng", 1, L"intro", 3000, 1},
    };
    // The globals are reset for each row, so values set by an earlier row cannot satisfy a later
    // row's expectations.
    for (const auto& c : cases) {
        g_bSavePng = 0;
        g_strPngPrefix = nullptr;
        g_IntroOptions = {0, 0};
        parse_options(c.line);
        EXPECT_EQ(g_bSavePng, c.save_png) << c.line;
        // A null prefix is checked apart, because building a std::wstring from a null pointer is
        // undefined.
        if (c.prefix == nullptr)
            EXPECT_EQ(g_strPngPrefix, nullptr) << c.line;
        else
            EXPECT_EQ(std::wstring(g_strPngPrefix), c.prefix) << c.line;
        EXPECT_EQ(g_IntroOptions.start_time, c.start_time) << c.line;
        EXPECT_EQ(g_IntroOptions.lightbeat, c.lightbeat) << c.line;
    }
}

} // namespace
