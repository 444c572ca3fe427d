// sound_fixtures.cpp -- builds RIFF WAVE and Ogg Vorbis test material.
#include "tests/sound/sources/sound_fixtures.h"

#include "sound/sound_source.h"
#include "sound/xm/xm_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker's switches are declared only when the address sanitizer is on, so ordinary
// builds neither need nor link them.
extern "C" void __lsan_disable();  // the leak checker's switch, from the sanitizer runtime
extern "C" void __lsan_enable();
#endif

namespace sound_fixtures {
namespace {

// libvorbisenc's set-up for more than two channels loses one block of its own; it is not ours to report.
void encoder_setup(vorbis_info* info, int channels, long rate)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    // Asks for variable bit rate at quality 0.4. The call runs with leak checking paused, so the
    // block the library loses for more than two channels is not reported.
    int result = vorbis_encode_init_vbr(info, channels, rate, 0.4f);
#if defined(__SANITIZE_ADDRESS__)
    // Leak checking is turned back on before the result is checked, so a failed set-up that throws
    // does not leave the checker off.
    __lsan_enable();
#endif
    if (result != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
}

// Writes the value least significant byte first: 44100 (0x0000AC44) becomes 44 AC 00 00.
void put_32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The same little-endian order for 16 bits: 18 becomes 12 00.
void put_16(bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The header bytes come before the body, which is how the page appears in an Ogg file.
void append_page(bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// A negative size_override means the payload's own length is used. Any other value is truncated to
// 32 bits and written as given, so a size can disagree with the bytes that follow. The pad byte is
// never counted: a 5-byte payload gives 8 + 5 + 1 = 14 bytes with size field 5.
bytes chunk(const char* id, const bytes& payload, std::int64_t size_override)
{
    // Exactly four bytes of id are copied, so id must hold at least four characters.
    bytes out(id, id + 4);
    put_32(out, static_cast<std::uint32_t>(size_override >= 0 ? size_override : static_cast<std::int64_t>(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        out.push_back(0);
    return out;
}

// The RIFF size covers "WAVE" and every sub-chunk, including their pad bytes, because the whole
// body is passed to chunk as one payload.
bytes riff_wave(const std::vector<bytes>& chunks, std::int64_t size_override)
{
    bytes body{'W', 'A', 'V', 'E'};
    for (const bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("RIFF", body, size_override);
}

bytes format_payload(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const bytes& tail)
{
    bytes out;
    // Block align is channels * bits / 8 and the byte rate is rate * align. For 2 channels at
    // 44100 Hz and 16 bits that is align 4 and 176400 bytes per second; for 2 channels at 4 bits
    // it is align 1.
    std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    put_16(out, tag);
    put_16(out, channels);
    put_32(out, rate);
    put_32(out, rate * align);
    put_16(out, align);
    put_16(out, bits);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

bytes pcm_wave(const bytes& data)
{
    return riff_wave({chunk("fmt ", format_payload(1, 2, 44100, 16)), chunk("data", data)});
}

// count must not exceed contents.size(), since the end iterator is formed without a check.
bytes prefix(const bytes& contents, std::size_t count)
{
    return bytes(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(count));
}

bytes counting(std::size_t count, std::uint8_t seed)
{
    bytes out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(i + seed);
    return out;
}

bytes encode_vorbis(int channels, long rate, long frames, const std::function<float(int, long)>& sample)
{
    // Set-up runs in the library's required order: info, encoder mode, comment, analysis state,
    // block, then the Ogg stream that receives the three header packets.
    vorbis_info info;
    vorbis_info_init(&info);
    encoder_setup(&info, channels, rate);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed stream serial number.
    ogg_stream_init(&stream, 1234);
    ogg_packet identification, comments, setup;
    // The identification, comment and setup packets must enter the stream first and in this order.
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &setup);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &setup);

    bytes out;
    ogg_page page;
    // Flushing puts the headers on pages of their own, so the first audio packet starts a new
    // page.
    while (ogg_stream_flush(&stream, &page) != 0)
        append_page(out, page);

    const long piece = 1024;
    long done = 0;
    for (;;) {
        // Audio is fed in pieces of at most 1024 frames. For 2500 frames the counts are 1024,
        // 1024, 452 and then 0.
        long count = frames - done < piece ? frames - done : piece;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < count; ++i)
                    buffer[c][i] = sample(c, done + i);
        }
        // Calling with 0 tells the encoder the input has ended, so the pass that follows also
        // drains its final blocks.
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));  // 0 marks the end
        done += count;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append_page(out, page);
            }
        }
        // The loop stops only after the zero-length pass has been drained; breaking earlier would
        // lose the tail of the audio.
        if (count <= 0)
            break;
    }
    // Writes out whatever partial page pageout held back.
    while (ogg_stream_flush(&stream, &page) != 0)
        append_page(out, page);

    // Each piece of state is cleared in reverse order of its set-up.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::size_t first_page_length(const bytes& ogg)
{
    // Header: 27 bytes, then one lacing value per segment; the body is the sum of the lacing values.
    std::size_t segments = ogg.at(26);
    // Byte 26 of an Ogg page header is the segment count, and the lacing values follow from byte
    // 27. For lacing 255, 255, 10 the length is 27 + 3 + 520 = 550.
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        length += ogg.at(27 + i);
    return length;
}

bytes spoil_setup_header(const bytes& ogg)
{
    bytes out = ogg;
    const char signature[] = "\x05vorbis";
    // The search is for the seven signature bytes without the string's terminator, and only the
    // first match is changed.
    auto found = std::search(out.begin(), out.end(), signature, signature + 7);
    if (found == out.end())
        throw std::runtime_error("no setup header");
    // Turns "vorbis" into "xorbis".
    found[1] = 'x';
    // The page holding it starts at the last capture pattern before it.
    const char capture[] = "OggS";
    auto page_start = std::find_end(out.begin(), found, capture, capture + 4);
    std::size_t start = static_cast<std::size_t>(page_start - out.begin());
    // The page is copied from its capture pattern onward so that first_page_length can read it
    // from offset 0.
    bytes tail(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    std::size_t header = 27 + tail.at(26);
    // The page points into out itself, so the checksum call rewrites the CRC field inside the
    // returned bytes.
    ogg_page page{};
    page.header = out.data() + start;
    page.header_len = static_cast<long>(header);
    page.body = out.data() + start + header;
    page.body_len = static_cast<long>(first_page_length(tail) - header);
    ogg_page_checksum_set(&page);
    return out;
}

void write_file(const std::filesystem::path& file, const bytes& contents)
{
    // Binary mode stops newline translation; an existing file is truncated.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
}

bytes short_song(std::uint16_t rows, std::uint16_t tempo)
{
    xm_writer::module song = xm_writer::simple_module(1);
    song.tempo = tempo;
    song.patterns[0].rows = rows;
    song.patterns[0].at(0, 0, 1) = {49, 1, 0, 0, 0};  // C-4 on the first row
    return xm_writer::write_xm(song);
}

// A buffer of request bytes is reused for every read. Bytes delivered before a failure are kept.
// If max_reads full reads all succeed, neither ended nor failed is set.
reading read_until_short(SoundSource& source, std::uint32_t request, std::size_t max_reads)
{
    reading result;
    bytes piece(request);
    for (std::size_t i = 0; i < max_reads; ++i) {
        std::uint32_t got = 0;
        if (FAILED(source.Read(piece.data(), request, &got))) {
            result.failed = true;
            return result;
        }
        result.data.insert(result.data.end(), piece.begin(), piece.begin() + got);
        // A read that fills the request exactly counts as more to come, even when it was the last
        // of the data.
        if (got < request) {
            result.ended = true;
            return result;
        }
    }
    return result;
}

std::vector<std::int16_t> samples_of(const bytes& pcm)
{
    // An odd trailing byte is dropped by the halving. Each pair is read low byte first: 34 12
    // gives 0x1234 and FF FF gives -1.
    std::vector<std::int16_t> samples(pcm.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
    return samples;
}

} // namespace sound_fixtures
