// sound_fixtures.h -- test material made on the spot: RIFF WAVE bytes, Ogg Vorbis files, files on disk.
#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class SoundSource;

namespace sound_fixtures {

using bytes = std::vector<std::uint8_t>;

// One chunk: id, 32-bit little-endian size (the payload's own, unless size_override is given), payload, pad byte.
bytes chunk(const char* id, const bytes& payload, std::int64_t size_override = -1);
// "RIFF", the size of the rest (unless size_override is given), "WAVE", then the sub-chunks in order.
bytes riff_wave(const std::vector<bytes>& chunks, std::int64_t size_override = -1);
// A "fmt " payload: the 16 common bytes for this tag and layout, then whatever tail is given.
bytes format_payload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                     const bytes& tail = {});
// A whole 16-bit stereo PCM WAVE file holding data.
bytes pcm_wave(const bytes& data);
// The first count bytes of contents.
bytes prefix(const bytes& contents, std::size_t count);
// count bytes whose value is the low byte of their index plus seed.
bytes counting(std::size_t count, std::uint8_t seed = 0);

// Encodes frames of channels at rate as Ogg Vorbis (quality 0.4); sample(channel, frame) gives each value.
bytes encode_vorbis(int channels, long rate, long frames, const std::function<float(int, long)>& sample);
// The length of the first Ogg page of a stream.
std::size_t first_page_length(const bytes& ogg);

// A copy of an Ogg stream whose first setup-header signature ("\x05vorbis") is spoiled, with the page's
// checksum made right again, so that only the Vorbis header parsing can notice.
bytes spoil_setup_header(const bytes& ogg);

// A small XM module that plays a looped square wave on one channel for `rows` rows at `tempo` ticks per row
// and then ends (the song has one order).
bytes short_song(std::uint16_t rows, std::uint16_t tempo);

// What a source gives when read in requests of `request` bytes, until a short read (the data ended), a failed
// read or max_reads reads.
struct reading {
    std::vector<std::uint8_t> data;  // every byte delivered, in order
    bool ended = false;              // a short read stopped it
    bool failed = false;             // a failed read stopped it
};
reading read_until_short(SoundSource& source, std::uint32_t request, std::size_t max_reads = SIZE_MAX);

// Little-endian 16-bit samples of PCM bytes (a trailing odd byte is dropped).
std::vector<std::int16_t> samples_of(const bytes& pcm);

// Writes bytes to a file.
void write_file(const std::filesystem::path& file, const bytes& contents);

} // namespace sound_fixtures
