// xm_damaged_file_test.cpp -- modules with bytes overwritten or cut off at random load consistently or are
// refused, and whatever loads plays without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_writer.h"
#include "xm_module_checks.h"
#include "xm_test_files.h"

namespace {

using namespace xm_test;
using namespace xm_writer;

constexpr int damaged_copies = 400;
constexpr std::size_t front_bytes = 700;   // header, patterns and the first instrument header: damage lands here most
constexpr std::int32_t rendered_frames = 6000;
constexpr int sequenced_ticks = 3000;

// A module that uses most of what the loader reads: three orders with a restart position, packed cells with
// jumps, loops, delays, offsets and envelope positions, an 8-bit forward loop and a 16-bit ping-pong loop,
// and envelopes with sustain and loop points.
std::vector<std::uint8_t> rich_module()
{
    module m = simple_module(4, 3);
    m.restart = 1;
    m.patterns[1].rows = 16;
    m.patterns[2].rows = 8;
    const cell cells[][4] = {
        {{49, 1, 0x40, 9, 0x01}, {61, 2, 0, 0x15, 8}, {97}, {0, 0, 0xC8, 14, 0x60}},
        {{50, 2, 0x65, 3, 0x10}, {0, 0, 0, 14, 0x52}, {37, 1, 0, 14, 0xD2}, {0, 0, 0, 14, 0x62}},
        {{0, 0, 0, 15, 0x03}, {73, 3, 0, 14, 0xE1}, {0, 0, 0xF3, 5, 0x21}, {0, 0, 0, 13, 0x05}},
    };
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 4; ++c)
            m.patterns[p].at(p == 2 ? 7 : 1, c, 4) = cells[p][c];
    m.patterns[2].at(0, 0, 4) = {0, 0, 0, 11, 1};

    std::vector<std::int16_t> ramp(200);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i * 300 - 30000);
    sample wide;
    wide.data = delta16(ramp);
    wide.loop_start = 100;
    wide.loop_length = 200;
    wide.type = 0x12;
    instrument ins;
    ins.samples = {wide, m.instruments[0].samples[0]};
    for (int n = 48; n < 96; ++n)
        ins.note_map[n] = 1;
    ins.volume = {{{0, 64}, {8, 40}, {16, 48}, {30, 0}}, std::nullopt, 1, 1, 2, 7};
    ins.panning = {{{0, 32}, {10, 0}, {20, 64}}, std::nullopt, 0, 0, 2, 5};
    ins.fadeout = 2000;
    ins.vibrato_depth = 4;
    ins.vibrato_rate = 8;
    m.instruments.push_back(ins);
    return write_xm(m);
}

void play(xm_module* m)
{
    ASSERT_TRUE(xm_restart(m));
    std::vector<std::int16_t> out(2 * 1000);
    for (std::int32_t done = 0; done < rendered_frames; done += 1000)
        xm_render(m, out.data(), 1000);
    for (int t = 0; t < sequenced_ticks; ++t)
        m->tick_handler(m);
}

TEST(XmDamagedFiles, LoadConsistentlyOrAreRefusedAndPlayCleanly)
{
    const std::vector<std::uint8_t> whole = rich_module();
    {
        module_ptr intact = load_bytes(whole);
        ASSERT_TRUE(intact);
        expect_consistent(intact.get());
        play(intact.get());
    }
    std::mt19937 random(20261212);
    int loaded = 0;
    for (int copy = 0; copy < damaged_copies; ++copy) {
        std::vector<std::uint8_t> bytes = whole;
        int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            std::size_t span = random() % 2 ? std::min(front_bytes, bytes.size()) : bytes.size();
            bytes[random() % span] = static_cast<std::uint8_t>(random());
        }
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        SCOPED_TRACE(::testing::Message() << "copy " << copy);
        module_ptr m = load_bytes(bytes);
        if (!m)
            continue;
        ++loaded;
        expect_consistent(m.get());
        play(m.get());
        if (::testing::Test::HasFailure())
            break;  // one damaged file is enough to look at
    }
    EXPECT_GT(loaded, damaged_copies / 2);  // most damage leaves a playable module, as a player should
}

} // namespace
