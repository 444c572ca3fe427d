// xm_load.cpp -- loading an XM file into a module: header, order table and patterns; and releasing a module.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/xm/xm_byte_reader.h"
#include "sound/xm/xm_file.h"
#include "sound/xm/xm_load_instrument.h"
#include "sound/xm/xm_module.h"
#include "sound/xm/xm_voice.h"

xm_sample xm_empty_sample{};
xm_instrument xm_empty_instrument{};

namespace {

constexpr char module_id[] = "Extended Module: ";
constexpr std::size_t module_id_length = 17;
constexpr std::size_t version_offset = 58;
constexpr std::size_t header_start = 60;                // the header size counts from here
// Files of version 1.02 and before keep every instrument's headers before the patterns, give a pattern's
// row count in one byte (rows - 1), and store all sample data after the patterns.
constexpr std::uint16_t last_early_version = 0x0102;
constexpr std::size_t order_table_offset = 80;
constexpr std::size_t largest_file = 256u << 20;        // bytes; anything larger is not a module we play
constexpr std::uint32_t read_chunk = 1u << 16;          // bytes asked of the read function at a time
constexpr std::uint8_t file_key_off = 97;               // key-off note as the file stores it
constexpr std::int32_t empty_pattern_rows = 64;         // rows of a pattern the orders name but the file lacks
constexpr int lowest_bpm = 32;                          // BPM range an Fxx effect can set
constexpr int highest_bpm = 255;
constexpr int highest_tempo = 31;                       // ticks per row an Fxx effect can set

// The whole file, read through the installed functions from its start.
bool read_whole_file(xm_file* file, std::vector<std::uint8_t>& bytes)
{
    xm_file_seek(file, 0, 0);
    for (;;) {
        std::size_t old_size = bytes.size();
        if (old_size >= largest_file)
            return false;
        bytes.resize(old_size + read_chunk);
        std::uint32_t got = xm_file_read(bytes.data() + old_size, read_chunk, file);
        got = std::min(got, read_chunk);
        bytes.resize(old_size + got);
        if (got == 0)
            return true;
    }
}

// Decodes one packed cell; reads past the reader's end leave the remaining fields 0.
xm_cell read_packed_cell(xm_byte_reader& reader)
{
    xm_cell cell{};
    std::uint8_t first = reader.u8();
    if (first & 0x80) {
        if (first & 0x01) cell.note = reader.u8();
        if (first & 0x02) cell.instrument = reader.u8();
        if (first & 0x04) cell.volume = reader.u8();
        if (first & 0x08) cell.effect = reader.u8();
        if (first & 0x10) cell.parameter = reader.u8();
    } else {
        cell.note = first;
        cell.instrument = reader.u8();
        cell.volume = reader.u8();
        cell.effect = reader.u8();
        cell.parameter = reader.u8();
    }
    if (cell.note == file_key_off)
        cell.note = xm_note_key_off;
    else if (cell.note > file_key_off && cell.note != xm_note_key_off)
        cell.note = 0;  // not a note the format knows
    if (cell.instrument > xm_max_instruments)
        cell.instrument = 0;
    return cell;
}

xm_cell* allocate_cells(std::int32_t rows, std::int32_t channels)
{
    return static_cast<xm_cell*>(std::calloc(static_cast<std::size_t>(rows) * channels, sizeof(xm_cell)));
}

// Reads a stored pattern; its packed data are decoded within their stated size, and the reader is left
// after them whatever the cells consumed.
bool read_pattern(xm_module* module, xm_byte_reader& reader, bool early_layout, xm_pattern& pattern)
{
    reader.u32();  // pattern header length: taken to be 9 (8 in the early layout)
    reader.u8();   // packing type
    std::int32_t rows = early_layout ? reader.u8() + 1 : reader.u16();
    std::uint16_t packed_size = reader.u16();
    if (reader.overrun || rows > xm_max_rows)
        return false;
    pattern.rows = std::max(rows, 1);  // a pattern without rows plays one empty row
    pattern.cells = allocate_cells(pattern.rows, module->channel_count);
    if (packed_size == 0)
        return true;

    std::size_t data_start = reader.position;
    xm_byte_reader packed{reader.bytes, std::min(reader.size, data_start + packed_size), data_start, false};
    if (rows > 0) {
        std::size_t cell_count = static_cast<std::size_t>(rows) * module->channel_count;
        for (std::size_t i = 0; i < cell_count && packed.bytes_left() > 0; ++i)
            pattern.cells[i] = read_packed_cell(packed);
    }
    reader.seek(data_start + packed_size);
    return true;
}

// Header fields outside the model are clamped or refused here, so the player never sees them.
bool read_header(xm_module* module, xm_byte_reader& reader, std::int32_t& stored_patterns)
{
    reader.seek(header_start);
    std::uint32_t header_size = reader.u32();
    std::uint16_t song_length = reader.u16();
    std::uint16_t restart = reader.u16();
    std::uint16_t channels = reader.u16();
    std::uint16_t patterns = reader.u16();
    std::uint16_t instruments = reader.u16();
    module->flags = reader.u16();
    std::uint16_t tempo = reader.u16();
    std::uint16_t bpm = reader.u16();
    if (reader.overrun || song_length == 0 || channels == 0 || channels > xm_max_channels ||
        patterns > xm_max_stored_patterns)
        return false;

    song_length = std::min<std::uint16_t>(song_length, 256);
    if (reader.size < order_table_offset + song_length)
        return false;  // the played part of the order table is cut off
    for (std::uint8_t& order : module->orders)
        order = reader.u8();

    module->song_length = static_cast<std::int16_t>(song_length);
    module->restart_position = static_cast<std::int16_t>(restart < song_length ? restart : 0);
    module->channel_count = static_cast<std::int16_t>(channels);
    module->instrument_count = static_cast<std::int16_t>(std::min<int>(instruments, xm_max_instruments));
    module->default_tempo = static_cast<std::int16_t>(std::min<int>(tempo, highest_tempo));
    module->default_bpm = static_cast<std::int16_t>(std::clamp<int>(bpm, lowest_bpm, highest_bpm));
    stored_patterns = patterns;
    reader.seek(header_start + static_cast<std::size_t>(header_size));
    return true;
}

// Stored patterns whose header the file no longer holds are taken as empty, like those it never stored.
bool read_patterns(xm_module* module, xm_byte_reader& reader, std::int32_t stored_patterns, bool early_layout)
{
    std::int32_t highest = 0;
    for (int i = 0; i < module->song_length; ++i)
        highest = std::max<std::int32_t>(highest, module->orders[i] + 1);
    module->referenced_patterns = highest;
    module->pattern_count = std::max(highest, stored_patterns);
    module->patterns = static_cast<xm_pattern*>(std::calloc(module->pattern_count, sizeof(xm_pattern)));

    std::size_t header_bytes = early_layout ? 8 : 9;
    std::int32_t read = 0;
    for (; read < stored_patterns && reader.bytes_left() >= header_bytes; ++read)
        if (!read_pattern(module, reader, early_layout, module->patterns[read]))
            return false;
    for (std::int32_t i = read; i < module->pattern_count; ++i) {
        module->patterns[i].rows = empty_pattern_rows;
        module->patterns[i].cells = allocate_cells(empty_pattern_rows, module->channel_count);
    }
    return true;
}

// Instrument headers in file order; instruments the file no longer holds whole are dropped from the count.
// In the current layout each instrument's sample data follow its headers.
bool read_instruments(xm_module* module, xm_byte_reader& reader, std::vector<xm_stated_sizes>& sizes, bool with_data)
{
    for (int i = 0; i < module->instrument_count; ++i) {
        switch (xm_read_instrument_headers(module, reader, i, sizes[i])) {
        case xm_instrument_read::refused:
            return false;
        case xm_instrument_read::cut:
            module->instrument_count = static_cast<std::int16_t>(i);
            return true;
        case xm_instrument_read::whole:
            if (with_data)
                xm_read_instrument_samples(module, reader, i, sizes[i]);
            break;
        }
    }
    return true;
}

} // namespace

bool xm_read_module(xm_module* module, xm_file* file)
{
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(file, bytes) || bytes.size() < module_id_length ||
        std::memcmp(bytes.data(), module_id, module_id_length) != 0)
        return false;

    module->tick_handler = xm_tick;
    module->initial_global_volume = 64;

    xm_byte_reader reader{bytes.data(), bytes.size(), version_offset, false};
    bool early_layout = reader.u16() <= last_early_version;
    std::int32_t stored_patterns = 0;
    if (!read_header(module, reader, stored_patterns))
        return false;

    module->instruments =
        static_cast<xm_instrument*>(std::calloc(std::max<int>(module->instrument_count, 1), sizeof(xm_instrument)));
    std::vector<xm_stated_sizes> sizes(std::max<int>(module->instrument_count, 1));
    if (!early_layout)
        return read_patterns(module, reader, stored_patterns, false) && read_instruments(module, reader, sizes, true);
    if (!read_instruments(module, reader, sizes, false) || !read_patterns(module, reader, stored_patterns, true))
        return false;
    for (int i = 0; i < module->instrument_count; ++i)
        xm_read_instrument_samples(module, reader, i, sizes[i]);
    return true;
}

xm_module* xm_load(const char* name, xm_sample_loader loader)
{
    xm_file* file = xm_file_open(name);
    if (!file)
        return nullptr;
    auto* module = static_cast<xm_module*>(std::calloc(1, sizeof(xm_module)));
    module->sample_loader = loader;
    bool loaded = xm_read_module(module, file);
    xm_file_close(file);
    if (!loaded) {
        xm_free(module);
        return nullptr;
    }
    module->voices = static_cast<xm_voice*>(std::calloc(2 * module->channel_count, sizeof(xm_voice)));
    module->channels = static_cast<xm_channel*>(std::calloc(module->channel_count, sizeof(xm_channel)));
    return module;
}

bool xm_free(xm_module* module)
{
    if (!module)
        return false;
    xm_stop(module);
    if (module->instruments) {
        for (int i = 0; i < module->instrument_count; ++i) {
            xm_instrument& instrument = module->instruments[i];
            for (int s = 0; s < instrument.sample_count; ++s) {
                xm_sample* sample = instrument.samples[s];
                if (sample && sample != &xm_empty_sample) {
                    std::free(sample->data);
                    std::free(sample);
                }
            }
        }
        std::free(module->instruments);
    }
    if (module->patterns) {
        for (int i = 0; i < module->pattern_count; ++i)
            std::free(module->patterns[i].cells);
        std::free(module->patterns);
    }
    std::free(module->voices);
    std::free(module->channels);
    std::free(module);
    return true;
}
