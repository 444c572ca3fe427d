// wave_source.cpp -- the RIFF WAVE kind of SoundSource: files and program resources through multimedia file I/O.
#include "sound/sound_source.h"

#include "platform/mmio/module_resources.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr FOURCC wave_form = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC format_id = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC data_id = mmioFOURCC('d', 'a', 't', 'a');
constexpr std::uint32_t format_head_bytes = 16;   // tag, channels, rates, block align, bits
constexpr std::uint32_t extra_size_bytes = 2;     // the extra-size word of a non-PCM "fmt " chunk

// For example, 10 bytes gives 8. Callers pass sizes no larger than a 32-bit chunk size, so the
// narrowing keeps the value.
std::uint32_t whole_frames(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>(bytes - bytes % sound_frame_bytes);
}

} // namespace

HRESULT SoundSource::ReadWaveHeader()
{
    // The old format is freed first, so every failure below leaves format null.
    std::free(format);
    format = nullptr;
    if (fileHandle == nullptr)
        return E_FAIL;
    riffChunk = MMCKINFO{};
    // The first chunk of the file must be a RIFF chunk of form WAVE.
    if (mmioSeek(fileHandle, 0, SEEK_FROM_START) != 0 || mmioDescend(fileHandle, &riffChunk, nullptr, 0) != 0 ||
        riffChunk.ckid != FOURCC_RIFF || riffChunk.fccType != wave_form)
        return E_FAIL;

    MMCKINFO formatChunk{};
    formatChunk.ckid = format_id;
    // The "fmt " chunk is searched for only inside the RIFF chunk and must hold at least the
    // 16-byte head.
    if (mmioDescend(fileHandle, &formatChunk, &riffChunk, MMIO_FINDCHUNK) != 0 ||
        formatChunk.cksize < format_head_bytes)
        return E_FAIL;
    char head[format_head_bytes];
    if (mmioRead(fileHandle, head, format_head_bytes) != static_cast<std::int32_t>(format_head_bytes))
        return E_FAIL;
    // The format tag is the first little-endian 16-bit word of the head.
    std::uint16_t tag = static_cast<std::uint16_t>(static_cast<std::uint8_t>(head[0]) |
                                                   static_cast<std::uint8_t>(head[1]) << 8);

    std::uint16_t extra = 0;
    // PCM has no extra-size word, so extra stays 0 and the stored extra size is 0.
    if (tag != WAVE_FORMAT_PCM) {
        // The extra-size word and the extra bytes must lie inside the chunk, not in whatever follows it.
        unsigned char size_bytes[extra_size_bytes];
        if (formatChunk.cksize < format_head_bytes + extra_size_bytes ||
            mmioRead(fileHandle, reinterpret_cast<char*>(size_bytes), extra_size_bytes) != extra_size_bytes)
            return E_FAIL;
        extra = static_cast<std::uint16_t>(size_bytes[0] | size_bytes[1] << 8);
        // For example, a chunk of 18 bytes stating 4 extra bytes needs 22 and is refused.
        if (static_cast<std::uint64_t>(format_head_bytes) + extra_size_bytes + extra > formatChunk.cksize)
            return E_FAIL;
    }
    auto* block_bytes = static_cast<char*>(std::malloc(sizeof(WAVEFORMATEX) + extra));
    if (block_bytes == nullptr)
        return E_FAIL;
    std::memcpy(block_bytes, head, format_head_bytes);
    // Bytes 16 and 17 of the block hold the extra size, little-endian, after the copied head.
    block_bytes[16] = static_cast<char>(extra & 0xFF);
    block_bytes[17] = static_cast<char>(extra >> 8);
    // format owns the block from here, so the single failure path below frees it.
    format = reinterpret_cast<WAVEFORMATEX*>(block_bytes);
    if ((extra > 0 && mmioRead(fileHandle, block_bytes + sizeof(WAVEFORMATEX), extra) != extra) ||
        mmioAscend(fileHandle, &formatChunk, 0) != 0) {
        std::free(format);
        format = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT SoundSource::OpenWaveResource(const char* resource_name)
{
    HMODULE program = GetModuleHandleA(nullptr);
    // Only the program's own module is searched, first for type "WAVE", then for type "WAV".
    HRSRC found = FindResourceA(program, resource_name, "WAVE");
    if (found == nullptr)
        found = FindResourceA(program, resource_name, "WAV");
    if (found == nullptr)
        return E_FAIL;
    HGLOBAL loaded = LoadResource(program, found);
    std::uint32_t size = SizeofResource(program, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // The size must fit the signed 32-bit buffer length of the memory file.
    if (bytes == nullptr || size == 0 || size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return E_FAIL;
    // The memory file reads from this heap copy, which CloseWave frees after closing the file.
    resourceCopy = static_cast<char*>(std::malloc(size));
    if (resourceCopy == nullptr)
        return E_FAIL;
    std::memcpy(resourceCopy, bytes, size);
    MMIOINFO memory{};
    memory.fccIOProc = FOURCC_MEM;
    memory.cchBuffer = static_cast<std::int32_t>(size);
    memory.pchBuffer = resourceCopy;
    // FOURCC_MEM with a caller buffer makes multimedia I/O read the copy as if it were a file.
    fileHandle = mmioOpenA(nullptr, &memory, MMIO_ALLOCBUF | MMIO_READ);
    if (fileHandle == nullptr) {
        std::free(resourceCopy);
        resourceCopy = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT SoundSource::RewindWave()
{
    // A failed rewind leaves cksize at 0, so ReadWave then delivers nothing.
    dataChunk = MMCKINFO{};  // until the data chunk is found, there is nothing to read
    // dwDataOffset points at the form type, so skipping its 4 bytes reaches the first subchunk.
    std::int64_t after_form = static_cast<std::int64_t>(riffChunk.dwDataOffset) + 4;
    if (after_form > std::numeric_limits<std::int32_t>::max() ||
        mmioSeek(fileHandle, static_cast<std::int32_t>(after_form), SEEK_FROM_START) != after_form)
        return E_FAIL;
    MMCKINFO found{};
    found.ckid = data_id;
    if (mmioDescend(fileHandle, &found, &riffChunk, MMIO_FINDCHUNK) != 0)
        return E_FAIL;
    // The stated size is trusted only as far as the RIFF chunk and the file reach, and in whole frames.
    std::int64_t file_end = mmioSeek(fileHandle, 0, SEEK_FROM_END);
    if (file_end < 0 || mmioSeek(fileHandle, static_cast<std::int32_t>(found.dwDataOffset), SEEK_FROM_START) < 0)
        return E_FAIL;
    // For example, RIFF data at 8 with size 1000 ends at 1008. A 903-byte file cuts that to 903,
    // leaving 859 bytes after data at 44. A stated size of 2000 becomes 859, then 856 in whole
    // frames.
    std::int64_t end = static_cast<std::int64_t>(riffChunk.dwDataOffset) + riffChunk.cksize;
    if (file_end < end)
        end = file_end;
    std::int64_t available = end - static_cast<std::int64_t>(found.dwDataOffset);
    if (available < 0)
        available = 0;
    std::uint64_t size = found.cksize;
    if (static_cast<std::uint64_t>(available) < size)
        size = static_cast<std::uint64_t>(available);
    found.cksize = whole_frames(size);
    dataChunk = found;
    return S_OK;
}

HRESULT SoundSource::ReadWave(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t* delivered)
{
    MMIOINFO info;
    if (mmioGetInfo(fileHandle, &info, 0) != 0)
        return E_FAIL;
    // The count is taken off cksize before copying, so cksize keeps counting the bytes not yet
    // handed out.
    std::uint32_t wanted = bytes < dataChunk.cksize ? bytes : dataChunk.cksize;
    dataChunk.cksize -= wanted;
    std::uint32_t done = 0;
    while (done < wanted) {
        if (info.pchNext == info.pchEndRead) {
            // The buffer is empty, so mmioAdvance refills it from the file.
            if (mmioAdvance(fileHandle, &info, MMIO_READ) != 0)
                return E_FAIL;
            if (info.pchNext == info.pchEndRead) {
                // The data ends before its chunk says: deliver the whole frames that exist, then nothing.
                std::int64_t position = static_cast<std::int64_t>(info.lBufOffset) + (info.pchNext - info.pchBuffer);
                std::int64_t taken = position - static_cast<std::int64_t>(dataChunk.dwDataOffset);
                std::uint32_t partial = taken > 0 ? static_cast<std::uint32_t>(taken % sound_frame_bytes) : 0;
                done -= partial < done ? partial : done;
                dataChunk.cksize = 0;
                break;
            }
        }
        std::uint32_t run = static_cast<std::uint32_t>(info.pchEndRead - info.pchNext);
        if (run > wanted - done)
            run = wanted - done;
        std::memcpy(destination + done, info.pchNext, run);
        info.pchNext += run;
        done += run;
    }
    // Writing the info back stores the advanced read pointer, so the next read resumes after these
    // bytes.
    if (mmioSetInfo(fileHandle, &info, 0) != 0)
        return E_FAIL;
    *delivered = done;
    return S_OK;
}

void SoundSource::CloseWave()
{
    // The memory file is closed before the copy it reads from is freed.
    if (fileHandle != nullptr)
        mmioClose(fileHandle, 0);
    fileHandle = nullptr;
    std::free(resourceCopy);
    resourceCopy = nullptr;
}
