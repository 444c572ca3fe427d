// mmio_file.cpp -- buffered multimedia file I/O over a disk file or a memory block.
#include "platform/mmio/mmio.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr std::int32_t disk_buffer_bytes = 8192;  // bytes read from disk at a time

} // namespace

// One open file: info is the live buffer state; for a disk file buffer owns the bytes pchBuffer
// points at, while a memory file's pchBuffer points into the caller's block, which must outlive
// the handle.
struct mmio_file {
    MMIOINFO info{};                  // the buffer state handed out by mmioGetInfo
    std::FILE* stream = nullptr;      // the disk file; null for a memory file
    std::unique_ptr<char[]> buffer;   // the disk buffer; a memory file reads the caller's block
    std::int64_t size = 0;            // bytes in the file or the block
};

namespace {

// The file offset of the buffer start plus how far pchNext has moved; a memory file keeps
// lBufOffset at 0, so this is the index into the block.
std::int64_t position_of(const MMIOINFO& info)
{
    return static_cast<std::int64_t>(info.lBufOffset) + (info.pchNext - info.pchBuffer);
}

// Makes the buffer hold the bytes from pos on (none past the end); false when the disk read fails.
bool fill_buffer(mmio_file& file, std::int64_t pos)
{
    MMIOINFO& info = file.info;
    info.lBufOffset = static_cast<std::int32_t>(pos);
    info.pchNext = info.pchBuffer;
    info.pchEndRead = info.pchBuffer;
    info.lDiskOffset = info.lBufOffset;
    // At or past the end the buffer is left empty with lBufOffset at pos, so position_of still
    // reports pos and the next read returns 0.
    if (pos >= file.size)
        return true;
    if (file.stream == nullptr) {  // the block is the buffer: expose all of it
        info.lBufOffset = 0;
        // Setting pchNext to pchBuffer + pos keeps position_of equal to pos while lBufOffset is 0.
        info.pchNext = info.pchBuffer + pos;
        info.pchEndRead = info.pchBuffer + file.size;
        info.lDiskOffset = static_cast<std::int32_t>(file.size);
        return true;
    }
    if (std::fseek(file.stream, static_cast<long>(pos), SEEK_SET) != 0)
        return false;
    // A short read is accepted; a read of 0 bytes without a stream error is treated as the end of
    // the file.
    std::size_t got = std::fread(info.pchBuffer, 1, static_cast<std::size_t>(info.cchBuffer), file.stream);
    if (got == 0 && std::ferror(file.stream))
        return false;
    info.pchEndRead = info.pchBuffer + got;
    info.lDiskOffset = static_cast<std::int32_t>(pos + static_cast<std::int64_t>(got));
    return true;
}

// A caller's buffer state is taken back only when its pointers still lie inside this file's buffer.
bool info_fits(const mmio_file& file, const MMIOINFO& info)
{
    const MMIOINFO& own = file.info;
    // The buffer pointer and size must be this file's, and pchBuffer <= pchNext <= pchEndRead <=
    // pchBuffer + cchBuffer must hold; otherwise mmioSetInfo and mmioAdvance refuse the state.
    return info.pchBuffer == own.pchBuffer && info.cchBuffer == own.cchBuffer && info.pchNext >= info.pchBuffer &&
           info.pchEndRead >= info.pchNext && info.pchEndRead <= info.pchBuffer + info.cchBuffer &&
           info.lBufOffset >= 0;
}

HMMIO open_disk_file(const char* name, std::uint32_t flags, std::uint32_t& error)
{
    std::unique_ptr<mmio_file> file(new (std::nothrow) mmio_file);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[disk_buffer_bytes]);
    if (!file || !buffer) {
        error = MMIOERR_OUTOFMEMORY;
        return nullptr;
    }
    file->stream = std::fopen(name, "rb");
    if (file->stream == nullptr) {
        error = MMIOERR_FILENOTFOUND;
        return nullptr;
    }
    long end = -1;
    if (std::fseek(file->stream, 0, SEEK_END) == 0)
        end = std::ftell(file->stream);
    if (end < 0) {
        std::fclose(file->stream);
        error = MMIOERR_CANNOTSEEK;
        return nullptr;
    }
    // Sizes past the 32-bit range are clamped, so bytes beyond that limit are never read.
    file->size = end > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : end;
    file->buffer = std::move(buffer);
    file->info.dwFlags = flags;
    file->info.fccIOProc = FOURCC_DOS;
    file->info.cchBuffer = disk_buffer_bytes;
    file->info.pchBuffer = file->buffer.get();
    // fill_buffer at the file size only points pchNext and pchEndRead at the buffer start; the
    // offsets are then reset so the position reads as 0.
    fill_buffer(*file, file->size);  // empty; the first read fills it from position 0
    file->info.lBufOffset = 0;
    file->info.lDiskOffset = 0;
    return file.release();
}

HMMIO open_memory_file(const MMIOINFO& request, std::uint32_t flags, std::uint32_t& error)
{
    if (request.pchBuffer == nullptr || request.cchBuffer <= 0) {
        error = MMSYSERR_INVALHANDLE;
        return nullptr;
    }
    mmio_file* file = new (std::nothrow) mmio_file;
    if (file == nullptr) {
        error = MMIOERR_OUTOFMEMORY;
        return nullptr;
    }
    // The whole block serves as both file and buffer: size and cchBuffer both take the caller's
    // cchBuffer, and nothing is copied.
    file->size = request.cchBuffer;
    file->info.dwFlags = flags;
    file->info.fccIOProc = FOURCC_MEM;
    file->info.cchBuffer = request.cchBuffer;
    file->info.pchBuffer = request.pchBuffer;
    fill_buffer(*file, 0);
    return file;
}

} // namespace

HMMIO mmioOpenA(const char* name, MMIOINFO* info, std::uint32_t flags)
{
    std::uint32_t error = MMSYSERR_NOERROR;
    HMMIO file = nullptr;
    // A memory request is chosen over a name; with neither, the open fails as not found.
    if (info != nullptr && info->fccIOProc == FOURCC_MEM)
        file = open_memory_file(*info, flags, error);
    else if (name != nullptr)
        file = open_disk_file(name, flags, error);
    else
        error = MMIOERR_FILENOTFOUND;
    if (info != nullptr)
        info->wErrorRet = error;
    return file;
}

MMRESULT mmioClose(HMMIO file, std::uint32_t)
{
    if (file == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (file->stream != nullptr)
        std::fclose(file->stream);
    delete file;
    return MMSYSERR_NOERROR;
}

std::int32_t mmioRead(HMMIO file, char* destination, std::int32_t bytes)
{
    if (file == nullptr || bytes < 0 || (destination == nullptr && bytes > 0))
        return -1;
    MMIOINFO& info = file->info;
    std::int32_t done = 0;
    while (done < bytes) {
        if (info.pchNext == info.pchEndRead) {
            // A used-up buffer is refilled from the current position; for a memory file this
            // happens only at the block's end, where fill_buffer leaves it empty and the loop
            // stops.
            if (!fill_buffer(*file, position_of(info)))
                return -1;
            if (info.pchNext == info.pchEndRead)
                break;  // the end of the file
        }
        // Example: with 100 unread bytes buffered and 300 requested, 100 are copied, the buffer is
        // refilled at the next position, and the other 200 come from the refill.
        std::int32_t run = static_cast<std::int32_t>(info.pchEndRead - info.pchNext);
        if (run > bytes - done)
            run = bytes - done;
        std::memcpy(destination + done, info.pchNext, static_cast<std::size_t>(run));
        info.pchNext += run;
        done += run;
    }
    // Reaching the end gives a short count, but a failed refill returns -1 even after some bytes
    // were copied.
    return done;
}

std::int32_t mmioSeek(HMMIO file, std::int32_t offset, int origin)
{
    if (file == nullptr)
        return -1;
    MMIOINFO& info = file->info;
    std::int64_t base = 0;
    if (origin == SEEK_FROM_CURRENT)
        base = position_of(info);
    else if (origin == SEEK_FROM_END)
        base = file->size;
    else if (origin != SEEK_FROM_START)
        return -1;
    // offset is added in 64 bits, so the sum cannot overflow before the range check; a target past
    // the end is allowed and leaves the buffer empty.
    std::int64_t target = base + offset;
    if (target < 0 || target > std::numeric_limits<std::int32_t>::max())
        return -1;
    std::int64_t buffered_from = info.lBufOffset;
    std::int64_t buffered_to = buffered_from + (info.pchEndRead - info.pchBuffer);
    // A target inside the buffered range, its end included, only moves pchNext; an empty buffer
    // always goes to fill_buffer. Example: with 8192 bytes buffered from 8192, seeking to 10000
    // sets pchNext to pchBuffer + 1808.
    if (target >= buffered_from && target <= buffered_to && info.pchEndRead != info.pchBuffer)
        info.pchNext = info.pchBuffer + (target - buffered_from);
    else if (!fill_buffer(*file, target))
        return -1;
    return static_cast<std::int32_t>(target);
}

MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, std::uint32_t)
{
    if (file == nullptr || info == nullptr)
        return MMSYSERR_INVALHANDLE;
    *info = file->info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, std::uint32_t)
{
    if (file == nullptr || info == nullptr || !info_fits(*file, *info))
        return MMSYSERR_INVALHANDLE;
    // Only the read pointers and the buffer offset are taken back; flags, I/O procedure and buffer
    // stay the file's.
    file->info.pchNext = info->pchNext;
    file->info.pchEndRead = info->pchEndRead;
    file->info.lBufOffset = info->lBufOffset;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, std::uint32_t flags)
{
    if (file == nullptr || info == nullptr || flags != MMIO_READ || !info_fits(*file, *info))
        return MMSYSERR_INVALHANDLE;
    // Refills from just past the caller's valid bytes, not from pchNext, so unread buffered bytes
    // are skipped; at the end the returned state has pchNext equal to pchEndRead.
    std::int64_t next = static_cast<std::int64_t>(info->lBufOffset) + (info->pchEndRead - info->pchBuffer);
    if (!fill_buffer(*file, next))
        return MMIOERR_CANNOTREAD;
    *info = file->info;
    return MMSYSERR_NOERROR;
}
