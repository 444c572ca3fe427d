// xm_load_instrument.cpp -- reading an instrument: envelopes and auto-vibrato, sample headers, sample data.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/xm/xm_load_instrument.h"

namespace {

constexpr std::size_t name_and_type_bytes = 23;
constexpr std::size_t sample_header_size = 40;
constexpr std::size_t sample_header_tail = 23;   // reserved byte and name
constexpr std::uint16_t envelope_top = 64;       // highest envelope value

// Envelope points as the player needs them: at most 12, values 0..64, positions strictly rising, loop and
// sustain points among them; an envelope of fewer than 2 points is off.
void sanitise_envelope(std::uint16_t* points, std::uint8_t& count, std::uint8_t& sustain, std::uint8_t& loop_start,
                       std::uint8_t& loop_end, std::uint8_t& type)
{
    count = std::min<std::uint8_t>(count, xm_file_envelope_points);
    for (int j = 0; j < xm_file_envelope_points; ++j)
        points[2 * j + 1] = std::min(points[2 * j + 1], envelope_top);
    for (int j = 1; j < count; ++j) {
        if (points[2 * j] > points[2 * (j - 1)])
            continue;
        if (points[2 * (j - 1)] == UINT16_MAX) {
            count = static_cast<std::uint8_t>(j);  // no room left for a later point
            break;
        }
        points[2 * j] = static_cast<std::uint16_t>(points[2 * (j - 1)] + 1);
    }
    if (count < 2) {
        type = 0;
        return;
    }
    std::uint8_t last = static_cast<std::uint8_t>(count - 1);
    sustain = std::min(sustain, last);
    loop_start = std::min(loop_start, last);
    loop_end = std::min(loop_end, last);
}

void read_envelope_points(xm_byte_reader& reader, std::uint16_t* points)
{
    for (int j = 0; j < 2 * xm_file_envelope_points; ++j)
        points[j] = reader.u16();
}

void read_instrument_body(xm_byte_reader& reader, xm_instrument& instrument)
{
    reader.u32();  // sample header size: taken to be 40
    for (std::uint8_t& slot : instrument.note_map)
        slot = reader.u8();
    read_envelope_points(reader, instrument.volume_envelope);
    read_envelope_points(reader, instrument.panning_envelope);
    instrument.volume_points = reader.u8();
    instrument.panning_points = reader.u8();
    instrument.volume_sustain = reader.u8();
    instrument.volume_loop_start = reader.u8();
    instrument.volume_loop_end = reader.u8();
    instrument.panning_sustain = reader.u8();
    instrument.panning_loop_start = reader.u8();
    instrument.panning_loop_end = reader.u8();
    instrument.volume_type = reader.u8();
    instrument.panning_type = reader.u8();
    instrument.vibrato_type = reader.u8();
    instrument.vibrato_sweep = reader.u8();
    instrument.vibrato_depth = reader.u8();
    instrument.vibrato_rate = reader.u8();
    instrument.fadeout = static_cast<std::uint16_t>(reader.u16() * 2u);

    sanitise_envelope(instrument.volume_envelope, instrument.volume_points, instrument.volume_sustain,
                      instrument.volume_loop_start, instrument.volume_loop_end, instrument.volume_type);
    sanitise_envelope(instrument.panning_envelope, instrument.panning_points, instrument.panning_sustain,
                      instrument.panning_loop_start, instrument.panning_loop_end, instrument.panning_type);
}

// Loop fields in samples, with the loop inside [0, length): clamped to the end, or dropped when it starts
// at or past it or is empty. Sums are taken in 64 bits so no file value can wrap them.
void fit_loop(xm_sample& sample)
{
    if (sample.loop_type != xm_loop_none) {
        if (sample.loop_start >= sample.length) {
            sample.loop_type = xm_loop_none;
        } else if (std::uint64_t{sample.loop_start} + sample.loop_length > sample.length) {
            sample.loop_length = sample.length - sample.loop_start;
        }
        if (sample.loop_length == 0)
            sample.loop_type = xm_loop_none;
    }
    if (sample.loop_type == xm_loop_none) {
        sample.loop_start = 0;
        sample.loop_length = sample.length;
    }
}

xm_sample* read_sample_header(xm_byte_reader& reader, std::uint32_t& stated_bytes)
{
    auto* sample = static_cast<xm_sample*>(std::calloc(1, sizeof(xm_sample)));
    stated_bytes = reader.u32();
    sample->loop_start = reader.u32();
    sample->loop_length = reader.u32();
    sample->volume = reader.u8();
    sample->finetune = static_cast<std::int8_t>(reader.u8());
    std::uint8_t type = reader.u8();
    sample->loop_type = (type & 2) ? xm_loop_ping_pong : (type & 1) ? xm_loop_forward : xm_loop_none;
    sample->bits = (type & 0x10) ? 16 : 8;
    sample->panning = reader.u8();
    sample->relative_note = static_cast<std::int8_t>(reader.u8());
    reader.skip(sample_header_tail);
    return sample;
}

// Length and loop in samples from the stated byte values, the length cut to the bytes the file still holds.
void size_sample(xm_sample& sample, std::uint32_t stated_bytes, std::size_t bytes_left)
{
    std::uint32_t bytes = static_cast<std::uint32_t>(std::min<std::size_t>(stated_bytes, bytes_left));
    if (sample.bits == 16) {
        sample.length = bytes / 2;
        sample.loop_start /= 2;
        sample.loop_length /= 2;
    } else {
        sample.length = bytes;
    }
    fit_loop(sample);
}

// Value i of stored sample bytes, widened to 16 bits: little-endian words, or bytes as the high half.
std::uint16_t stored_value(const std::uint8_t* bytes, std::uint8_t bits, std::uint32_t i)
{
    if (bits == 16)
        return static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return static_cast<std::uint16_t>(bytes[i] << 8);
}

// Widens and delta-decodes the sample's bytes from the file into its 16-bit slots.
void decode_from_file(xm_sample& sample, const std::uint8_t* bytes)
{
    std::uint16_t running = 0;
    for (std::uint32_t i = 0; i < sample.length; ++i) {
        running = static_cast<std::uint16_t>(running + stored_value(bytes, sample.bits, i));
        sample.data[i] = static_cast<std::int16_t>(running);
    }
}

// Takes plain (not delta-coded) values from the caller's sample loader.
void load_from_loader(xm_module* module, xm_sample& sample, int instrument, int index)
{
    std::uint32_t byte_count = sample.bits == 16 ? 2 * sample.length : sample.length;
    auto* buffer = static_cast<std::uint8_t*>(std::calloc(std::size_t{2} * sample.length + 16, 1));
    module->sample_loader(buffer, byte_count, sample.bits, instrument, index);
    for (std::uint32_t i = 0; i < sample.length; ++i)
        sample.data[i] = static_cast<std::int16_t>(stored_value(buffer, sample.bits, i));
    std::free(buffer);
}

// The slot after the playable data holds what the interpolating mixer reads past the loop end.
void write_guard_sample(xm_sample& sample)
{
    std::uint32_t end = sample.loop_start + sample.loop_length;
    if (sample.loop_type == xm_loop_forward)
        sample.data[end] = sample.data[sample.loop_start];
    else if (sample.loop_type == xm_loop_ping_pong)
        sample.data[end] = sample.data[end - 1];
}

void read_sample_data(xm_module* module, xm_byte_reader& reader, xm_sample& sample, std::uint32_t stated_bytes,
                      int instrument, int index)
{
    std::size_t start = reader.position;
    size_sample(sample, stated_bytes, reader.bytes_left());
    if (sample.length > 0) {
        sample.data = static_cast<std::int16_t*>(
            std::calloc(std::size_t{sample.length} + xm_sample_guard_slots, sizeof(std::int16_t)));
        if (module->sample_loader)
            load_from_loader(module, sample, instrument, index);
        else
            decode_from_file(sample, reader.bytes + start);
        write_guard_sample(sample);
    }
    sample.bits = 16;
    reader.seek(start);
    reader.skip(stated_bytes);  // the next sample starts where the stated size ends, odd byte or not
}

} // namespace

xm_instrument_read xm_read_instrument_headers(xm_module* module, xm_byte_reader& reader, int index,
                                              xm_stated_sizes& sizes)
{
    xm_instrument& instrument = module->instruments[index];
    std::size_t start = reader.position;
    std::uint32_t header_size = reader.u32();
    reader.skip(name_and_type_bytes);
    std::uint16_t sample_count = reader.u16();
    if (sample_count > xm_max_samples && !reader.overrun)
        return xm_instrument_read::refused;
    if (sample_count > 0)
        read_instrument_body(reader, instrument);
    reader.seek(start);
    reader.skip(header_size);
    for (int s = 0; s < sample_count && !reader.overrun; ++s) {
        if (reader.bytes_left() < sample_header_size)
            reader.overrun = true;
        else
            instrument.samples[s] = read_sample_header(reader, sizes.bytes[s]);
    }
    if (reader.overrun) {
        for (xm_sample* sample : instrument.samples)
            std::free(sample);
        instrument = {};
        return xm_instrument_read::cut;
    }
    instrument.sample_count = sample_count;
    for (int s = sample_count; s < xm_max_samples; ++s)
        instrument.samples[s] = &xm_empty_sample;
    return xm_instrument_read::whole;
}

void xm_read_instrument_samples(xm_module* module, xm_byte_reader& reader, int index, const xm_stated_sizes& sizes)
{
    xm_instrument& instrument = module->instruments[index];
    for (int s = 0; s < instrument.sample_count; ++s)
        read_sample_data(module, reader, *instrument.samples[s], sizes.bytes[s], index, s);
}
