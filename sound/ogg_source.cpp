// ogg_source.cpp -- the Ogg Vorbis kind of SoundSource: libogg framing, libvorbis synthesis, 16-bit stereo out.
#include "sound/sound_source.h"

#include <cmath>

namespace {

constexpr std::uint32_t pump_bytes = 65536;  // bytes read from the file into the sync buffer at a time
constexpr int other_header_packets = 2;      // the comment and setup headers after the identification header

// Writes the value's two's-complement bits low byte first, so the output is little-endian on any
// host; e.g. -2 is 0xFFFE and is stored as FE then FF.
void store_le16(std::uint8_t* destination, std::int16_t value)
{
    auto bits = static_cast<std::uint16_t>(value);
    destination[0] = static_cast<std::uint8_t>(bits & 0xFF);
    destination[1] = static_cast<std::uint8_t>(bits >> 8);
}

} // namespace

std::int16_t pcm16_from_vorbis(float sample)
{
    double scaled = static_cast<double>(sample) * 32767.0;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(scaled));  // truncates toward zero
}

// Returns the bytes added to the sync buffer. It returns 0 before the sync stage is set, when
// libogg gives no space, or when no file is open, and callers read 0 as the file having run out.
std::uint32_t SoundSource::PumpOgg()
{
    if (!(oggStages & ogg_stage_sync))
        return 0;
    char* space = ogg_sync_buffer(&oggSync, pump_bytes);
    if (space == nullptr)
        return 0;
    std::uint32_t got = oggFile != nullptr ? StdioRead(space, pump_bytes, oggFile) : 0;
    // Only the bytes actually read are reported, which near the end of the file may be fewer than
    // pump_bytes.
    ogg_sync_wrote(&oggSync, static_cast<long>(got));
    return got;
}

// Reads all three Vorbis headers and primes the first audio packet, returning 1. endOfData is
// raised first and lowered only by a complete StartOggStream, so a failure that closes everything
// leaves a source that yields no data.
std::int32_t SoundSource::OpenOgg(const char* file_name)
{
    endOfData = 1;
    oggFile = static_cast<StdioFile*>(StdioOpen(file_name));
    if (oggFile == nullptr)
        return 0;
    ogg_sync_init(&oggSync);
    oggStages |= ogg_stage_sync;
    if (!ReadOggHeaders() || !NextOggPage() || !NextOggPacket()) {
        CloseOgg();
        return 0;
    }
    return 1;
}

// Starts a fresh logical stream from the next complete page, after one more pump. It returns 0
// when no page can be cut or the stream's headers are refused.
std::int32_t SoundSource::ReadOggHeaders()
{
    ClearOgg();  // a decoder left from before is released, never initialised over
    PumpOgg();
    if (ogg_sync_pageout(&oggSync, &oggPage) != 1)
        return 0;
    return StartOggStream();
}

// Expects oggPage to hold the stream's first page. Each stage bit is set right after its object is
// initialised, so ClearOgg frees exactly what a partial failure left behind.
std::int32_t SoundSource::StartOggStream()
{
    if (ogg_stream_init(&oggStream, ogg_page_serialno(&oggPage)) != 0)
        return 0;
    oggStages |= ogg_stage_stream;
    vorbis_info_init(&vorbisInfo);
    oggStages |= ogg_stage_info;
    vorbis_comment_init(&vorbisComment);
    oggStages |= ogg_stage_comment;
    if (ogg_stream_pagein(&oggStream, &oggPage) < 0 || ogg_stream_packetout(&oggStream, &oggPacket) != 1 ||
        vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &oggPacket) < 0)
        return 0;

    // The inner loops cut pages and pull header packets until both are found, skipping pages that
    // libogg can't sync to. When the buffered pages run dry first, the outer loop pumps more of
    // the file, and it gives up at the file's end.
    int found = 0;
    while (found < other_header_packets) {
        while (found < other_header_packets) {
            int cut = ogg_sync_pageout(&oggSync, &oggPage);
            if (cut == 0)
                break;
            if (cut < 0)
                continue;
            ogg_stream_pagein(&oggStream, &oggPage);
            while (found < other_header_packets) {
                int taken = ogg_stream_packetout(&oggStream, &oggPacket);
                if (taken == 0)
                    break;
                // A damaged or missing header would leave the decoder half described: refuse the stream.
                if (taken < 0 || vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &oggPacket) < 0)
                    return 0;
                ++found;
            }
        }
        if (PumpOgg() == 0 && found < other_header_packets)
            return 0;
    }
    if (vorbis_synthesis_init(&vorbisDsp, &vorbisInfo) != 0)
        return 0;
    oggStages |= ogg_stage_dsp;
    if (vorbis_block_init(&vorbisDsp, &vorbisBlock) != 0)
        return 0;
    oggStages |= ogg_stage_block;
    endOfData = 0;
    return 1;
}

// Frees each per-stream object whose stage bit is set, the block before the dsp state it came
// from. Only the sync bit is kept, so the buffered bytes serve the next stream.
void SoundSource::ClearOgg()
{
    if (oggStages & ogg_stage_stream)
        ogg_stream_clear(&oggStream);
    if (oggStages & ogg_stage_block)
        vorbis_block_clear(&vorbisBlock);
    if (oggStages & ogg_stage_dsp)
        vorbis_dsp_clear(&vorbisDsp);
    if (oggStages & ogg_stage_comment)
        vorbis_comment_clear(&vorbisComment);
    if (oggStages & ogg_stage_info)
        vorbis_info_clear(&vorbisInfo);
    oggStages &= ogg_stage_sync;
}

// Unlike ClearOgg, this also frees the sync buffer and closes the file, leaving the source ended.
void SoundSource::CloseOgg()
{
    ClearOgg();
    if (oggStages & ogg_stage_sync)
        ogg_sync_clear(&oggSync);
    oggStages = 0;
    if (oggFile != nullptr) {
        StdioClose(oggFile);
        oggFile = nullptr;
    }
    endOfData = 1;
}

// Seeks to the start and rebuilds the sync and decoder state as OpenOgg does. A failure closes the
// source, and a source with no open file is left as it is.
void SoundSource::RewindOgg()
{
    if (oggFile == nullptr)
        return;
    endOfData = 1;
    StdioSeek(oggFile, 0, 0);
    ClearOgg();
    if (oggStages & ogg_stage_sync)
        ogg_sync_clear(&oggSync);
    ogg_sync_init(&oggSync);
    oggStages |= ogg_stage_sync;
    if (!ReadOggHeaders() || !NextOggPage() || !NextOggPacket())
        CloseOgg();
}

// Feeds the next page into the current stream and returns 1. When the file is exhausted it tries
// to start a further stream from the leftover buffer, and it returns 0 once that fails.
std::int32_t SoundSource::NextOggPage()
{
    for (;;) {
        while (!endOfData) {
            int cut = ogg_sync_pageout(&oggSync, &oggPage);
            if (cut > 0) {
                // A first page in mid-file begins the next stream of a chained file. Fed to the old stream it
                // would be refused, and so would every page after it: the rest of the file would be lost.
                if (ogg_page_bos(&oggPage)) {
                    ClearOgg();
                    if (!StartOggStream()) {
                        endOfData = 1;
                        return 0;
                    }
                    continue;
                }
                ogg_stream_pagein(&oggStream, &oggPage);
                return 1;
            }
            if (cut == 0 && PumpOgg() == 0)
                endOfData = 1;
        }
        // The file has run out; what is still buffered may begin a further logical stream.
        if (!ReadOggHeaders())
            return 0;
    }
}

// Hands the next audio packet to the decoder and returns 1. A packet that fails synthesis is
// dropped but still counts as taken, and holes in the stream are skipped.
std::int32_t SoundSource::NextOggPacket()
{
    if (endOfData)
        return 0;
    for (;;) {
        int taken = ogg_stream_packetout(&oggStream, &oggPacket);
        if (taken == 0) {
            // Data ends only at a stream's last page with nothing more to read. Otherwise the next
            // page, possibly of a chained stream, is fetched.
            if (ogg_page_eos(&oggPage) && PumpOgg() == 0)
                endOfData = 1;
            NextOggPage();
            if (endOfData)
                return 0;
            continue;
        }
        if (taken < 0) {
            if (endOfData)
                return 0;
            continue;
        }
        if (vorbis_synthesis(&vorbisBlock, &oggPacket) == 0)
            vorbis_synthesis_blockin(&vorbisDsp, &vorbisBlock);
        return 1;
    }
}

// Fills destination with interleaved 16-bit stereo, decoding more packets whenever the decoder
// runs dry. It stops short of wanted only when data ends.
void SoundSource::ReadOgg(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered)
{
    if (delivered != nullptr)
        *delivered = 0;
    // Whole frames only: Read keeps the rest of a frame that a request cuts for the next request.
    std::uint32_t wanted = bytes - bytes % sound_frame_bytes;
    if (endOfData || destination == nullptr || delivered == nullptr || wanted == 0)
        return;
    std::uint32_t written = 0;
    for (;;) {
        float** channels = nullptr;
        int ready = vorbis_synthesis_pcmout(&vorbisDsp, &channels);
        if (ready <= 0) {
            NextOggPacket();
            if (endOfData)
                break;
            continue;
        }
        std::uint32_t frames = static_cast<std::uint32_t>(ready);
        // Caps the batch at the frames that still fit, using 64-bit sums so a large ready count
        // can't wrap. E.g. wanted 11024, written 8000 and ready 1024: 8000+4096 ≥ 11024, so frames
        // = 3024/4 = 756.
        if (static_cast<std::uint64_t>(written) + static_cast<std::uint64_t>(frames) * sound_frame_bytes >= wanted)
            frames = (wanted - written) / sound_frame_bytes;
        const float* left = channels[0];
        // A mono stream feeds its one channel to both sides, and channels beyond the second are
        // dropped.
        const float* right = vorbisInfo.channels >= 2 ? channels[1] : channels[0];
        std::uint8_t* out = destination + written;
        for (std::uint32_t i = 0; i < frames; ++i, out += sound_frame_bytes) {
            store_le16(out, pcm16_from_vorbis(left[i]));
            store_le16(out + 2, pcm16_from_vorbis(right[i]));
        }
        // Only the frames actually copied are consumed, so the rest stays queued in the decoder
        // for the next call.
        vorbis_synthesis_read(&vorbisDsp, static_cast<int>(frames));
        written += frames * sound_frame_bytes;
        if (written == wanted || endOfData)
            break;
    }
    *delivered = written;
}
