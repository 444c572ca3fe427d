// sound_source.h -- SoundSource: a named sound (WAVE, Ogg Vorbis, XM, synthesis or clone) that hands out PCM bytes.
#pragma once

#include "platform/core/hresult.h"
#include "platform/core/wave_format.h"
#include "platform/mmio/mmio.h"
#include "sound/audio_server.h"
#include "sound/stdio_file.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>

struct xm_module;


// Bytes of the name field: at most 251 characters and the terminator.
constexpr std::uint32_t sound_name_bytes = 252;
// Preloading reads in pieces of this many bytes and keeps at most sound_preload_cap bytes of block.
constexpr std::uint32_t sound_preload_piece = 65536;
constexpr std::uint32_t sound_preload_cap = 4194304;
// Every voice plays 16-bit stereo: whole frames are this many bytes.
constexpr std::uint32_t sound_frame_bytes = 4;

// Converts one decoded Vorbis sample (nominally -1..1) to 16 bits: x * 32767 truncated toward zero and
// saturated; a value that is not a number becomes 0.
std::int16_t pcm16_from_vorbis(float sample);

// Stages of the Ogg Vorbis decoder that are set up and must be released (bits of SoundSource::oggStages).
enum ogg_stage : std::uint32_t {
    ogg_stage_sync = 1u << 0,
    ogg_stage_stream = 1u << 1,
    ogg_stage_info = 1u << 2,
    ogg_stage_comment = 1u << 3,
    ogg_stage_dsp = 1u << 4,
    ogg_stage_block = 1u << 5,
};

class SoundSource {
public:
    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Copies name into the name field. A null name, or one longer than 251 characters, is refused: the name is
    // left empty (so Open opens nothing) and the result is false.
    bool SetName(const char* name);
    // Opens the named sound by content; failures show only as a source of kind none.
    void Open();
    // The open by content: Ogg Vorbis, XM module, RIFF WAVE file, then a "WAVE" or "WAV" resource of the program.
    HRESULT OpenFile(const char* file_name);
    // Parses the RIFF header and the "fmt " chunk of fileHandle into format.
    HRESULT ReadWaveHeader();
    // Back to the start of the data.
    HRESULT Rewind();
    // Delivers up to bytes of PCM into destination; fewer than asked means the data has ended. Every kind
    // delivers exactly what is asked until then, whether or not the request ends on a whole frame.
    HRESULT Read(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered);
    // Releases the file or decoder; S_OK always.
    HRESULT Close();
    // Opens, reads the whole sound (up to the cap) into block and closes.
    void Preload();
    // A new source reading this one's block, or null when memory runs out.
    SoundSource* Clone();

    // The Ogg Vorbis kind.
    std::int32_t OpenOgg(const char* file_name);
    std::int32_t ReadOggHeaders();
    void ClearOgg();
    void CloseOgg();
    void RewindOgg();
    std::int32_t NextOggPage();
    std::int32_t NextOggPacket();
    void ReadOgg(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered);

    WAVEFORMATEX* format;         // RIFF WAVE format block of 18 + cbSize bytes, owned; null for other kinds
    HMMIO fileHandle;             // RIFF WAVE file or memory file of a resource; null when none is open
    MMCKINFO dataChunk;           // the "data" chunk; cksize counts the bytes not yet delivered
    MMCKINFO riffChunk;           // the "RIFF" chunk; dwDataOffset is the position of the form type
    std::uint32_t isOgg;          // nonzero once the Ogg Vorbis attempt of OpenFile succeeded
    ogg_sync_state oggSync;       // the buffer the file is pumped into and pages are cut from
    ogg_stream_state oggStream;   // the logical stream being decoded
    ogg_page oggPage;             // the current page
    ogg_packet oggPacket;         // the current packet
    vorbis_info vorbisInfo;       // stream information (channel count)
    vorbis_comment vorbisComment; // filled by the header parsing, not used otherwise
    vorbis_dsp_state vorbisDsp;   // synthesis state
    vorbis_block vorbisBlock;     // synthesis block
    StdioFile* oggFile;           // the open Ogg file, owned; null when closed
    std::uint32_t endOfData;      // nonzero before the headers are read, at the end of the file and after close
    std::uint32_t oggStages;      // ogg_stage bits of what is set up and not yet released
    xm_module* module;            // the XM module, owned; null for other kinds
    SynthCallback synthCallback;  // the synthesis callback; null for other kinds
    char name[sound_name_bytes];  // file name, resource name or "$synth"; empty for a clone
    std::uint8_t* block;          // preloaded PCM of a sample, owned; null otherwise
    const std::uint8_t* blockView; // a clone's view of its sample's block, not owned; null for non-clones
    std::uint32_t readOffset;     // a clone's read position in blockView, bytes
    std::uint32_t blockSize;      // valid bytes in block or blockView
    SoundSource* origin;          // the sample a clone was made from; the source itself otherwise
    char* resourceCopy;           // heap copy of a WAVE resource that fileHandle reads, owned; null otherwise
    std::uint8_t splitFrame[sound_frame_bytes];  // an Ogg or XM frame that a request cut in two
    std::uint32_t splitFrameRead; // bytes of splitFrame already delivered; sound_frame_bytes when none waits

private:
    enum class Kind { clone, synthesis, ogg, xm, riff, none };
    Kind kind() const;
    HRESULT OpenWaveResource(const char* resource_name);
    HRESULT RewindWave();
    HRESULT ReadWave(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered);
    // The Ogg and XM kinds, which decode whole frames, as exactly as Read promises.
    void ReadDecoded(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered);
    // Decodes whole frames (bytes a multiple of a frame) of the Ogg or XM kind; the bytes delivered.
    std::uint32_t DecodeFrames(std::uint8_t* destination, std::uint32_t bytes);
    void CloseWave();
    std::uint32_t PumpOgg();
    // Sets up the decoder for the logical stream whose first page is oggPage: its three headers, then synthesis.
    std::int32_t StartOggStream();
};
