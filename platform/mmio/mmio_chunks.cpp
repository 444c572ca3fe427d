// mmio_chunks.cpp -- RIFF chunk descent and ascent on top of the buffered multimedia file I/O.
#include "platform/mmio/mmio.h"

#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t chunk_header_bytes = 8;  // id and size
constexpr std::int64_t form_type_bytes = 4;     // the form type that opens a "RIFF" or "LIST" payload

std::uint32_t little_endian_32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads four bytes through the buffered layer; a short read at the end of the file counts as
// failure and leaves value unchanged.
bool read_32(HMMIO file, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (mmioRead(file, reinterpret_cast<char*>(bytes), 4) != 4)
        return false;
    value = little_endian_32(bytes);
    return true;
}

// Accepts only positions that fit mmioSeek's 32-bit offset, and fails unless the seek lands
// exactly there.
bool seek_to(HMMIO file, std::int64_t position)
{
    if (position < 0 || position > std::numeric_limits<std::int32_t>::max())
        return false;
    return mmioSeek(file, static_cast<std::int32_t>(position), SEEK_FROM_START) == position;
}

// FINDCHUNK is checked first, then FINDRIFF, then FINDLIST; with none set, the first chunk read
// matches.
bool matches(const MMCKINFO& found, const MMCKINFO& wanted, std::uint32_t flags)
{
    if (flags & MMIO_FINDCHUNK)
        return found.ckid == wanted.ckid;
    if (flags & MMIO_FINDRIFF)
        return found.ckid == FOURCC_RIFF && found.fccType == wanted.fccType;
    if (flags & MMIO_FINDLIST)
        return found.ckid == FOURCC_LIST && found.fccType == wanted.fccType;
    return true;
}

} // namespace

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, std::uint32_t flags)
{
    if (file == nullptr || chunk == nullptr)
        return MMSYSERR_INVALHANDLE;
    // The current position is taken first because the seek to the end moves it; the loop seeks
    // back to start before each header read.
    std::int64_t start = mmioSeek(file, 0, SEEK_FROM_CURRENT);
    std::int64_t file_end = mmioSeek(file, 0, SEEK_FROM_END);
    if (start < 0 || file_end < 0)
        return MMIOERR_CANNOTSEEK;
    // Sizes come from the file: every sum is 64-bit, and nothing is searched past the parent or the file.
    std::int64_t limit = file_end;
    if (parent != nullptr) {
        // The parent's stated size already counts its form type, so data offset plus size is the
        // parent's end whether or not it is a RIFF/LIST chunk.
        std::int64_t parent_end = static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize;
        if (parent_end < limit)
            limit = parent_end;
    }
    // A chunk is examined only while its 8-byte header fits before limit; a matching chunk's
    // payload may still extend past limit.
    while (start + chunk_header_bytes <= limit) {
        MMCKINFO found{};
        if (!seek_to(file, start) || !read_32(file, found.ckid) || !read_32(file, found.cksize))
            return MMIOERR_CHUNKNOTFOUND;
        std::int64_t payload = start + chunk_header_bytes;
        if (payload > std::numeric_limits<std::uint32_t>::max())
            return MMIOERR_CHUNKNOTFOUND;
        found.dwDataOffset = static_cast<std::uint32_t>(payload);
        std::int64_t after_header = payload;
        // Only RIFF and LIST headers carry a form type, which must also fit before limit; the
        // chunk is then entered after it, 12 bytes past start.
        if (found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST) {
            if (payload + form_type_bytes > limit || !read_32(file, found.fccType))
                return MMIOERR_CHUNKNOTFOUND;
            after_header += form_type_bytes;
        }
        if (matches(found, *chunk, flags)) {
            *chunk = found;
            return seek_to(file, after_header) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
        }
        // Payloads are padded to even length: a chunk at 12 with size 5 puts the next header at 12
        // + 8 + 5 + 1 = 26.
        start = payload + found.cksize + (found.cksize & 1u);
    }
    return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, std::uint32_t)
{
    if (file == nullptr || chunk == nullptr)
        return MMSYSERR_INVALHANDLE;
    // The pad byte is added here as in the search, so an odd-sized chunk at data offset 20 with
    // size 5 leaves the position at 26.
    std::int64_t end = static_cast<std::int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1u);
    return seek_to(file, end) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}
