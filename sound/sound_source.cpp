// sound_source.cpp -- SoundSource by kind: construction, naming, the open by content, rewind, read, close,
// preloading and clones.
#include "sound/sound_source.h"

#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Each field starts empty: splitFrameRead at sound_frame_bytes means no split frame waits,
// endOfData at 1 means no Ogg headers are read yet, and origin points at the source itself until
// Clone sets it.
SoundSource::SoundSource()
    : format(nullptr), fileHandle(nullptr), dataChunk{}, riffChunk{}, isOgg(0), oggSync{}, oggStream{}, oggPage{},
      oggPacket{}, vorbisInfo{}, vorbisComment{}, vorbisDsp{}, vorbisBlock{}, oggFile(nullptr), endOfData(1),
      oggStages(0), module(nullptr), synthCallback(nullptr), name{}, block(nullptr), blockView(nullptr),
      readOffset(0), blockSize(0), origin(this), resourceCopy(nullptr), splitFrame{},
      splitFrameRead(sound_frame_bytes)
{
}

SoundSource::~SoundSource()
{
    // Close dispatches on kind(), so it runs while the fields that decide the kind are still set.
    // format and block are freed after it, and blockView is not freed because a clone does not own
    // it.
    Close();
    std::free(format);
    std::free(block);
}

SoundSource::Kind SoundSource::kind() const
{
    // The order decides the kind. A clone is recognised before anything else, and isOgg is tested
    // before module.
    if (blockView != nullptr)
        return Kind::clone;
    if (synthCallback != nullptr)
        return Kind::synthesis;
    if (isOgg != 0)
        return Kind::ogg;
    if (module != nullptr)
        return Kind::xm;
    if (fileHandle != nullptr)
        return Kind::riff;
    return Kind::none;
}

bool SoundSource::SetName(const char* new_name)
{
    // The name is cleared first, so a refused name leaves the field empty and Open then opens
    // nothing.
    name[0] = '\0';
    if (new_name == nullptr)
        return false;
    // A cut name could name another file, so a name that does not fit is refused whole.
    std::size_t length = std::strlen(new_name);
    // With 252 bytes, a name of 251 characters plus its terminator fits, and one of 252 characters
    // is refused.
    if (length >= sound_name_bytes)
        return false;
    std::memcpy(name, new_name, length + 1);
    return true;
}

void SoundSource::Open()
{
    // A name starting with '$', such as "$synth", is not a file, so Open leaves the source as it
    // is.
    if (name[0] == '\0' || name[0] == '$')
        return;
    OpenFile(name);
}

HRESULT SoundSource::OpenFile(const char* file_name)
{
    if (file_name == nullptr || file_name[0] == '\0')
        return E_INVALIDARG;
    // Close does not free format, so the format block of an earlier WAVE open is dropped here
    // separately.
    Close();  // nothing of an earlier open may leak
    std::free(format);
    format = nullptr;
    isOgg = 0;

    // The open tries each format in a fixed order: Ogg Vorbis first, then an XM module, then a
    // RIFF file, then a program resource.
    if (OpenOgg(file_name)) {
        isOgg = 1;
        return S_OK;
    }
    module = xm_load(file_name, nullptr);
    if (module != nullptr) {
        // An XM module is kept only if it can be restarted; otherwise it is freed and the WAVE
        // path is tried.
        if (xm_restart(module))
            return S_OK;
        xm_free(module);
        module = nullptr;
    }
    // A WAVE resource stands in only for a file that can't be opened at all.
    fileHandle = mmioOpenA(file_name, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (fileHandle == nullptr) {
        HRESULT found = OpenWaveResource(file_name);
        if (FAILED(found))
            return found;
    }
    // A resource opened above is parsed the same way as a file. On failure, CloseWave also frees
    // the resource copy.
    HRESULT header = ReadWaveHeader();
    if (FAILED(header)) {
        CloseWave();
        return header;
    }
    // Rewind finds the data chunk and sets dataChunk.cksize; until then ReadWave has no byte count
    // to deliver.
    return Rewind();
}

HRESULT SoundSource::Rewind()
{
    // Bytes left over from a frame at the old position must not open the first read after the
    // rewind.
    splitFrameRead = sound_frame_bytes;
    switch (kind()) {
    case Kind::clone:
        readOffset = 0;
        return S_OK;
    case Kind::synthesis:
        return S_OK;
    case Kind::ogg:
        RewindOgg();
        return S_OK;
    case Kind::xm:
        xm_stop(module);
        xm_restart(module);
        return S_OK;
    case Kind::riff:
        return RewindWave();
    case Kind::none:
        break;
    }
    return CO_E_NOTINITIALIZED;
}

HRESULT SoundSource::Read(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered)
{
    // delivered is zeroed before any check, so a caller that passed it sees 0 on every failure. A
    // null destination is accepted only when no bytes are asked.
    Kind current = kind();
    if (delivered != nullptr)
        *delivered = 0;
    if (current == Kind::none)
        return CO_E_NOTINITIALIZED;
    if (delivered == nullptr || (destination == nullptr && bytes > 0))
        return E_INVALIDARG;
    switch (current) {
    case Kind::clone: {
        // For example, with blockSize 10, readOffset 8 and 4 bytes asked, taken is 2, and the
        // short count tells the caller the clone has ended.
        std::uint32_t remaining = blockSize - readOffset;
        std::uint32_t taken = remaining < bytes ? remaining : bytes;
        if (taken > 0)
            std::memcpy(destination, blockView + readOffset, taken);
        readOffset += taken;
        *delivered = taken;
        return S_OK;
    }
    case Kind::synthesis: {
        // For example, 10 bytes gives 2 frames: the callback fills 8 bytes, the last 2 are zeroed,
        // and 10 are delivered, so synthesis never reports an end.
        std::uint32_t frames = bytes / sound_frame_bytes;
        if (frames > 0)
            synthCallback(reinterpret_cast<std::int16_t*>(destination), static_cast<std::int32_t>(frames));
        // A request of part of a frame still gets every byte it was promised.
        if (bytes > frames * sound_frame_bytes)
            std::memset(destination + frames * sound_frame_bytes, 0, bytes - frames * sound_frame_bytes);
        *delivered = bytes;
        return S_OK;
    }
    case Kind::ogg:
    case Kind::xm:
        ReadDecoded(destination, bytes, delivered);
        return S_OK;
    case Kind::riff:
        return ReadWave(destination, bytes, delivered);
    case Kind::none:
        break;
    }
    return CO_E_NOTINITIALIZED;
}

// The decoders make whole frames, so the part of a frame that a request leaves over waits in splitFrame and
// opens the next request: over many reads the bytes are those of one whole read.
void SoundSource::ReadDecoded(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered)
{
    // Trace, starting with no split frame: a read of 6 decodes 4 bytes whole, decodes one more
    // frame into splitFrame and copies 2 of its bytes (splitFrameRead 2). A following read of 3
    // first takes those 2, then whole is 0, so one more frame is decoded and 1 byte of it copied.
    std::uint32_t done = 0;
    while (done < bytes && splitFrameRead < sound_frame_bytes)
        destination[done++] = splitFrame[splitFrameRead++];
    const std::uint32_t whole = (bytes - done) / sound_frame_bytes * sound_frame_bytes;
    const std::uint32_t decoded = DecodeFrames(destination + done, whole);
    done += decoded;
    // An extra frame is decoded only when every whole frame came back. A short decode means the
    // data ended, and no part of a frame is then delivered.
    if (decoded == whole && done < bytes && DecodeFrames(splitFrame, sound_frame_bytes) == sound_frame_bytes) {
        splitFrameRead = 0;
        while (done < bytes)
            destination[done++] = splitFrame[splitFrameRead++];
    }
    *delivered = done;
}

std::uint32_t SoundSource::DecodeFrames(std::uint8_t* destination, std::uint32_t bytes)
{
    if (bytes == 0)
        return 0;
    // The Ogg kind hands the request straight to ReadOgg and reports what it delivered.
    if (kind() == Kind::ogg) {
        std::uint32_t got = 0;
        ReadOgg(destination, bytes, &got);
        return got;
    }
    if (reinterpret_cast<std::uintptr_t>(destination) % alignof(std::int16_t) == 0) {
        const auto frames = static_cast<std::int32_t>(bytes / sound_frame_bytes);
        const std::int32_t rendered = xm_render(module, reinterpret_cast<std::int16_t*>(destination), frames);
        return static_cast<std::uint32_t>(rendered) * sound_frame_bytes;
    }
    // The player stores 16-bit values, which an odd address can't take: render through an aligned buffer.
    std::int16_t aligned[2 * 1024];
    std::uint32_t done = 0;
    while (done < bytes) {
        const std::uint32_t piece = std::min<std::uint32_t>(bytes - done, sizeof aligned);
        const std::int32_t rendered = xm_render(module, aligned, static_cast<std::int32_t>(piece / sound_frame_bytes));
        const std::uint32_t got = static_cast<std::uint32_t>(rendered) * sound_frame_bytes;
        std::memcpy(destination + done, aligned, got);
        done += got;
        // The renderer returned fewer frames than asked, so the module has ended and no further
        // pass is made.
        if (got < piece)
            break;
    }
    return done;
}

HRESULT SoundSource::Close()
{
    // Like Rewind, Close drops any frame a request had split.
    splitFrameRead = sound_frame_bytes;
    switch (kind()) {
    case Kind::ogg:
        CloseOgg();
        break;
    case Kind::xm:
        xm_free(module);
        module = nullptr;
        break;
    case Kind::riff:
        CloseWave();
        break;
    case Kind::clone:
    // Clones and synthesis hold no file or decoder. A sample's block is freed only by Preload or
    // the destructor.
    case Kind::synthesis:
    case Kind::none:
        break;
    }
    return S_OK;
}

void SoundSource::Preload()
{
    // If Open fails, the kind is none, Read fails, got is 0, and the loop ends after the first
    // piece with blockSize 0.
    Open();
    std::free(block);
    block = nullptr;
    blockSize = 0;

    // The allocation grows one piece at a time, and each Read fills the last piece of it.
    std::uint32_t allocated = sound_preload_piece;
    std::uint32_t kept = 0;
    auto* pieces = static_cast<std::uint8_t*>(std::malloc(allocated));
    while (pieces != nullptr) {
        std::uint32_t got = 0;
        // A failed read, or one claiming more than it was asked, counts as no data and ends the
        // loop.
        if (FAILED(Read(pieces + allocated - sound_preload_piece, sound_preload_piece, &got)) ||
            got > sound_preload_piece)
            got = 0;
        kept += got;
        if (got < sound_preload_piece)
            break;
        // The grown copy replaces the old allocation. If malloc fails, pieces becomes null, the
        // loop stops, and the sample ends with no block and a size of 0.
        auto* grown = static_cast<std::uint8_t*>(std::malloc(allocated + sound_preload_piece));
        if (grown != nullptr)
            std::memcpy(grown, pieces, allocated);
        std::free(pieces);
        pieces = grown;
        allocated += sound_preload_piece;
        // At the cap the last piece is left unread, so a long sound keeps 63 pieces.
        if (allocated >= sound_preload_cap)
            break;
    }
    // After this only block remains, so later reads of a preloaded sample go through its clones.
    Close();
    block = pieces;
    blockSize = pieces != nullptr ? kept : 0;
}

SoundSource* SoundSource::Clone()
{
    SoundSource* clone = new (std::nothrow) SoundSource;
    if (clone == nullptr)
        return nullptr;
    // The clone shares the sample's block without owning it. The view stays valid only until the
    // sample frees block again, in Preload or its destructor.
    clone->blockView = block;
    clone->blockSize = blockSize;
    clone->readOffset = 0;
    clone->origin = this;
    return clone;
}
