// xm_writer.h -- builds XM module files in memory, field by field: the show's music generator and the module
// player's tests (whose fields may also state what the file does not hold, to make malformed files).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xm_writer {

struct cell {
    std::uint8_t note = 0;        // as the file stores it: 1..96, 97 key off
    std::uint8_t instrument = 0;  // 1..128
    std::uint8_t volume = 0;      // volume-column byte
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct pattern {
    std::uint16_t rows = 64;
    std::vector<cell> cells;                  // rows x channels, row-major; empty: packed size 0
    std::optional<std::vector<std::uint8_t>> packed;  // raw packed bytes written instead of the cells
    std::optional<std::uint16_t> packed_size;         // stated packed size instead of the real one

    // The cell of a row and channel, growing the cells to rows x channels on first use.
    cell& at(int row, int channel, int channels);
};

struct sample {
    std::string name;                       // up to 22 characters
    std::vector<std::uint8_t> data;         // bytes as stored in the file (delta-coded)
    std::optional<std::uint32_t> length;    // stated length in bytes instead of data.size()
    std::uint32_t loop_start = 0;           // bytes
    std::uint32_t loop_length = 0;          // bytes
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t type = 0;                  // bit 0 forward, bit 1 ping-pong, bit 4 16-bit
    std::uint8_t panning = 128;
    std::int8_t relative_note = 0;
};

struct envelope {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> points;  // (x ticks, y)
    std::optional<std::uint8_t> point_count;                      // stated count instead of points.size()
    std::uint8_t sustain = 0;
    std::uint8_t loop_start = 0;
    std::uint8_t loop_end = 0;
    std::uint8_t type = 0;                                        // bit 0 on, bit 1 sustain, bit 2 loop
};

struct instrument {
    std::string name;                           // up to 22 characters
    std::vector<sample> samples;
    std::optional<std::uint16_t> sample_count;  // stated count instead of samples.size() (headers still written)
    std::uint8_t note_map[96] = {};             // sample slot per note
    envelope volume;
    envelope panning;
    std::uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    std::uint16_t fadeout = 0;
    std::optional<std::uint32_t> header_size;   // default 263 with samples, 29 without
};

struct module {
    std::string id = "Extended Module: ";       // the first 17 bytes
    std::string name;                           // up to 20 characters
    std::string tracker;                        // up to 20 characters
    std::uint16_t channels = 4;
    std::uint16_t flags = 1;                    // bit 0 linear table
    std::uint16_t tempo = 6;
    std::uint16_t bpm = 125;
    std::uint16_t restart = 0;
    std::vector<std::uint8_t> orders{0};
    std::optional<std::uint16_t> song_length;   // stated instead of orders.size()
    std::vector<pattern> patterns;
    std::optional<std::uint16_t> pattern_count; // stated instead of patterns.size()
    std::vector<instrument> instruments;
    std::optional<std::uint16_t> instrument_count;  // stated instead of instruments.size()
    std::uint32_t header_size = 276;
    std::uint16_t version = 0x0104;             // 0x0102: instruments before patterns, sample data last
};

// The file's bytes.
std::vector<std::uint8_t> write_xm(const module& m);

// A module to build on: one instrument of one looped 8-bit sample (a 64-byte square wave) that every note
// maps to, `channels` channels and one empty 64-row pattern per order.
module simple_module(int channels = 4, int orders = 1);

// Sample data helpers: the delta coding the file uses, from plain values.
std::vector<std::uint8_t> delta8(const std::vector<std::int8_t>& values);
std::vector<std::uint8_t> delta16(const std::vector<std::int16_t>& values);

} // namespace xm_writer
