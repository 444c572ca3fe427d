// xm_module_checks.cpp -- the invariants of a loaded module, checked field by field.
#include "xm_module_checks.h"

#include <gtest/gtest.h>

namespace xm_test {

namespace {

// Each pattern must hold 1 to xm_max_rows rows and a cell array of rows times channel_count. Cell
// notes must be in range or a key-off, and instruments must be at most xm_max_instruments. A
// failed ASSERT leaves only this helper, so the caller's later checks still run.
void expect_consistent_cells(const xm_module* m)
{
    for (int p = 0; p < m->pattern_count; ++p) {
        const xm_pattern& pattern = m->patterns[p];
        ASSERT_GE(pattern.rows, 1) << "pattern " << p;
        ASSERT_LE(pattern.rows, xm_max_rows) << "pattern " << p;
        ASSERT_NE(pattern.cells, nullptr) << "pattern " << p;
        for (int i = 0; i < pattern.rows * m->channel_count; ++i) {
            const xm_cell& cell = pattern.cells[i];
            EXPECT_TRUE(cell.note <= xm_note_count || cell.note == xm_note_key_off) << "pattern " << p;
            EXPECT_LE(cell.instrument, xm_max_instruments) << "pattern " << p;
        }
    }
}

void expect_consistent_sample(const xm_sample* s)
{
    EXPECT_EQ(s->bits, 16);
    // The sum is taken in 64 bits so that a loop end overflowing 32 bits cannot pass.
    EXPECT_LE(std::uint64_t{s->loop_start} + s->loop_length, s->length);
    EXPECT_TRUE(s->loop_type == xm_loop_none || s->loop_type == xm_loop_forward || s->loop_type == xm_loop_ping_pong);
    if (s->loop_type == xm_loop_none) {
        // Without a loop, the loop fields must span the whole sample.
        EXPECT_EQ(s->loop_start, 0u);
        EXPECT_EQ(s->loop_length, s->length);
    } else {
        EXPECT_GT(s->loop_length, 0u);
    }
    EXPECT_EQ(s->data == nullptr, s->length == 0);
    if (!s->data)
        return;
    std::uint32_t end = s->loop_start + s->loop_length;
    // The slot just past the loop end copies the loop start for forward loops and the last loop
    // sample for ping-pong loops. It holds 0 without a loop, since the end is then the sample
    // length.
    std::int16_t guard = s->loop_type == xm_loop_forward     ? s->data[s->loop_start]
                         : s->loop_type == xm_loop_ping_pong ? s->data[end - 1]
                                                             : 0;
    EXPECT_EQ(s->data[end], guard);
    // The remaining guard slots after the sample's end must hold 0.
    for (int i = 1; i < xm_sample_guard_slots; ++i)
        EXPECT_EQ(s->data[s->length + i], 0);
}

void expect_consistent_envelope(const std::uint16_t* points, int count, int sustain, int loop_start, int loop_end,
                                int type)
{
    EXPECT_LE(count, xm_file_envelope_points);
    // All point slots, used or not, must keep values of at most 64.
    for (int j = 0; j < xm_envelope_points; ++j)
        EXPECT_LE(points[2 * j + 1], 64);
    if (!(type & xm_envelope_on))
        return;
    // Once enabled, an envelope needs two or more points with strictly rising x. Its sustain and
    // loop indices must name existing points.
    EXPECT_GE(count, 2);
    for (int j = 1; j < count; ++j)
        EXPECT_GT(points[2 * j], points[2 * (j - 1)]) << "point " << j;
    EXPECT_LT(sustain, count);
    EXPECT_LT(loop_start, count);
    EXPECT_LT(loop_end, count);
}

void expect_consistent_instrument(const xm_instrument& ins)
{
    ASSERT_GE(ins.sample_count, 0);
    ASSERT_LE(ins.sample_count, xm_max_samples);
    for (int s = 0; s < xm_max_samples; ++s) {
        SCOPED_TRACE(s);
        // Every slot holds a sample; slots past sample_count share the empty sample.
        ASSERT_NE(ins.samples[s], nullptr);
        if (s >= ins.sample_count)
            EXPECT_EQ(ins.samples[s], &xm_empty_sample);
        else
            expect_consistent_sample(ins.samples[s]);
    }
    expect_consistent_envelope(ins.volume_envelope, ins.volume_points, ins.volume_sustain, ins.volume_loop_start,
                               ins.volume_loop_end, ins.volume_type);
    expect_consistent_envelope(ins.panning_envelope, ins.panning_points, ins.panning_sustain, ins.panning_loop_start,
                               ins.panning_loop_end, ins.panning_type);
}

} // namespace

void expect_consistent(const xm_module* m)
{
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->tick_handler, &xm_tick);
    ASSERT_GE(m->channel_count, 1);
    ASSERT_LE(m->channel_count, xm_max_channels);
    ASSERT_GE(m->song_length, 1);
    ASSERT_LE(m->song_length, 256);
    EXPECT_GE(m->restart_position, 0);
    EXPECT_LT(m->restart_position, m->song_length);
    EXPECT_GE(m->default_tempo, 0);
    EXPECT_LE(m->default_tempo, 31);
    EXPECT_GE(m->default_bpm, 32);
    EXPECT_LE(m->default_bpm, 255);
    // Every order must name an existing pattern, and the patterns must cover those that are
    // referenced.
    ASSERT_GE(m->pattern_count, m->referenced_patterns);
    for (int i = 0; i < m->song_length; ++i)
        ASSERT_LT(m->orders[i], m->pattern_count) << "order " << i;
    expect_consistent_cells(m);
    ASSERT_GE(m->instrument_count, 0);
    ASSERT_LE(m->instrument_count, xm_max_instruments);
    for (int i = 0; i < m->instrument_count; ++i) {
        SCOPED_TRACE(::testing::Message() << "instrument " << i);
        expect_consistent_instrument(m->instruments[i]);
    }
    // The shared empty sample must stay unchanged after loading.
    EXPECT_EQ(xm_empty_sample.finetune, 0);
    EXPECT_EQ(xm_empty_sample.data, nullptr);
}

} // namespace xm_test
