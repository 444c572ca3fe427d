// xm_writer.cpp -- writes the in-memory description of a module as XM file bytes.
#include "sound/xm/xm_writer.h"

#include <algorithm>

namespace xm_writer {

namespace {

// The file's multi-byte fields are little-endian, so put16 and put32 write the low byte first.
void put8(std::vector<std::uint8_t>& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) { put8(out, v); put8(out, v >> 8); }
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) { put16(out, v); put16(out, v >> 16); }
// A text field of width bytes: the text cut to the width, then zeros.
void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width)
{
    // Text longer than the width is cut with no terminator. Shorter text is padded with zeros.
    for (std::size_t i = 0; i < width; ++i)
        put8(out, i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
}

void put_cell(std::vector<std::uint8_t>& out, const cell& c)
{
    const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    // When all five fields are set, the raw 5 bytes are shorter than a mask byte plus five bytes,
    // so no mask is written.
    if (std::all_of(fields, fields + 5, [](std::uint8_t f) { return f != 0; })) {
        out.insert(out.end(), fields, fields + 5);
        return;
    }
    std::uint8_t mask = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i]) mask |= static_cast<std::uint8_t>(1 << i);
    put8(out, mask);
    for (std::uint8_t f : fields)
        if (f) put8(out, f);
}

void put_pattern(std::vector<std::uint8_t>& out, const pattern& p, int channels, bool early)
{
    std::vector<std::uint8_t> packed;
    if (p.packed) {
        packed = *p.packed;
    } else if (!p.cells.empty()) {
        // Cells missing past cells.size() are written as empty cells, so the data always covers
        // rows x channels.
        for (std::size_t i = 0; i < static_cast<std::size_t>(p.rows) * channels; ++i)
            put_cell(packed, i < p.cells.size() ? p.cells[i] : cell{});
    }
    // The early header is one byte shorter because it stores rows - 1 in a single byte instead of
    // a 16-bit row count.
    put32(out, early ? 8 : 9);
    put8(out, 0);
    if (early)
        put8(out, p.rows - 1u);
    else
        put16(out, p.rows);
    // A stated packed_size replaces the real byte count, but the real bytes are still written.
    put16(out, p.packed_size.value_or(static_cast<std::uint16_t>(packed.size())));
    out.insert(out.end(), packed.begin(), packed.end());
}

void put_envelope_points(std::vector<std::uint8_t>& out, const envelope& e)
{
    // There are always 12 point slots. Unused slots are zeros, and points past the 12th are
    // dropped.
    for (std::size_t j = 0; j < 12; ++j) {
        put16(out, j < e.points.size() ? e.points[j].first : 0);
        put16(out, j < e.points.size() ? e.points[j].second : 0);
    }
}

void put_sample_data(std::vector<std::uint8_t>& out, const instrument& ins)
{
    for (const sample& s : ins.samples)
        out.insert(out.end(), s.data.begin(), s.data.end());
}

void put_instrument_headers(std::vector<std::uint8_t>& out, const instrument& ins)
{
    std::size_t start = out.size();
    std::uint16_t count = ins.sample_count.value_or(static_cast<std::uint16_t>(ins.samples.size()));
    // The default 263 includes zero padding after the fadeout, which the resize below supplies.
    std::uint32_t header_size = ins.header_size.value_or(count ? 263 : 29);
    put32(out, header_size);
    put_text(out, ins.name, 22);
    put8(out, 0);  // instrument type
    put16(out, count);
    if (count) {
        // This is the size of each sample header; the loop below writes exactly 40 bytes per
        // sample.
        put32(out, 40);
        out.insert(out.end(), ins.note_map, ins.note_map + 96);
        put_envelope_points(out, ins.volume);
        put_envelope_points(out, ins.panning);
        put8(out, ins.volume.point_count.value_or(static_cast<std::uint8_t>(ins.volume.points.size())));
        put8(out, ins.panning.point_count.value_or(static_cast<std::uint8_t>(ins.panning.points.size())));
        put8(out, ins.volume.sustain);
        put8(out, ins.volume.loop_start);
        put8(out, ins.volume.loop_end);
        put8(out, ins.panning.sustain);
        put8(out, ins.panning.loop_start);
        put8(out, ins.panning.loop_end);
        put8(out, ins.volume.type);
        put8(out, ins.panning.type);
        put8(out, ins.vibrato_type);
        put8(out, ins.vibrato_sweep);
        put8(out, ins.vibrato_depth);
        put8(out, ins.vibrato_rate);
        put16(out, ins.fadeout);
    }
    out.resize(std::max(out.size(), start + header_size), 0);
    // Together with the line above, this makes the header exactly header_size bytes, padding with
    // zeros or cutting off what was written beyond it.
    out.resize(start + header_size);
    // A header is written for every sample in samples, whatever sample_count states.
    for (const sample& s : ins.samples) {
        put32(out, s.length.value_or(static_cast<std::uint32_t>(s.data.size())));
        put32(out, s.loop_start);
        put32(out, s.loop_length);
        put8(out, s.volume);
        put8(out, static_cast<std::uint8_t>(s.finetune));
        put8(out, s.type);
        put8(out, s.panning);
        put8(out, static_cast<std::uint8_t>(s.relative_note));
        put8(out, 0);  // reserved
        put_text(out, s.name, 22);
    }
}

} // namespace

cell& pattern::at(int row, int channel, int channels)
{
    // Each call resizes the cells to rows x channels, so changing rows later and calling at again
    // grows or shrinks them.
    cells.resize(static_cast<std::size_t>(rows) * channels);
    return cells[static_cast<std::size_t>(row) * channels + channel];
}

std::vector<std::uint8_t> write_xm(const module& m)
{
    // The id is cut or zero-padded to exactly 17 bytes.
    std::vector<std::uint8_t> out(m.id.begin(), m.id.end());
    out.resize(17, 0);
    put_text(out, m.name, 20);
    put8(out, 0x1A);
    put_text(out, m.tracker, 20);
    put16(out, m.version);
    // header_size counts from byte 60, where this field starts. The default 276 is this field,
    // eight 16-bit fields and the 256-byte order table.
    put32(out, m.header_size);
    put16(out, m.song_length.value_or(static_cast<std::uint16_t>(m.orders.size())));
    put16(out, m.restart);
    put16(out, m.channels);
    put16(out, m.pattern_count.value_or(static_cast<std::uint16_t>(m.patterns.size())));
    put16(out, m.instrument_count.value_or(static_cast<std::uint16_t>(m.instruments.size())));
    put16(out, m.flags);
    put16(out, m.tempo);
    put16(out, m.bpm);
    for (std::size_t i = 0; i < 256; ++i)
        put8(out, i < m.orders.size() ? m.orders[i] : 0);
    // Pads, or cuts off, the header so the next part starts at 60 + header_size.
    out.resize(60 + m.header_size, 0);
    // Early files put all instrument headers before the patterns and all sample data after them.
    // Later files put each instrument header directly before its sample data.
    bool early = m.version <= 0x0102;
    if (early) {
        for (const instrument& ins : m.instruments)
            put_instrument_headers(out, ins);
    }
    for (const pattern& p : m.patterns)
        put_pattern(out, p, m.channels, early);
    for (const instrument& ins : m.instruments) {
        if (!early)
            put_instrument_headers(out, ins);
        put_sample_data(out, ins);
    }
    return out;
}

std::vector<std::uint8_t> delta8(const std::vector<std::int8_t>& values)
{
    std::vector<std::uint8_t> out;
    std::uint8_t previous = 0;
    for (std::int8_t v : values) {
        // Each byte is the wrapped difference from the previous value, starting from 0; values 64,
        // 64, -64 become 64, 0, 128.
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(v) - previous));
        previous = static_cast<std::uint8_t>(v);
    }
    return out;
}

std::vector<std::uint8_t> delta16(const std::vector<std::int16_t>& values)
{
    std::vector<std::uint8_t> out;
    std::uint16_t previous = 0;
    for (std::int16_t v : values) {
        // The same wrapped difference in 16 bits, stored low byte first.
        auto d = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) - previous);
        out.push_back(static_cast<std::uint8_t>(d));
        out.push_back(static_cast<std::uint8_t>(d >> 8));
        previous = static_cast<std::uint16_t>(v);
    }
    return out;
}

module simple_module(int channels, int orders)
{
    module m;
    m.channels = static_cast<std::uint16_t>(channels);
    // Cleared because a default module already holds one order.
    m.orders.clear();
    for (int i = 0; i < orders; ++i) {
        m.orders.push_back(static_cast<std::uint8_t>(i));
        m.patterns.push_back(pattern{});
    }
    std::vector<std::int8_t> square(64);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i < square.size() / 2 ? 64 : -64;
    sample s;
    s.data = delta8(square);
    s.loop_length = static_cast<std::uint32_t>(square.size());
    // Type 1 is a forward loop over all 64 bytes. The zeroed note_map sends every note to this
    // sample's slot 0.
    s.type = 1;
    instrument ins;
    ins.samples.push_back(s);
    m.instruments.push_back(ins);
    return m;
}

} // namespace xm_writer
