// mmio.h -- multimedia file I/O: buffered reads of a file or a memory block and RIFF chunk navigation.
#pragma once

#include <cstdint>

using FOURCC = std::uint32_t;   // four characters, the first in the low byte
using MMRESULT = std::uint32_t; // 0 on success, an MMIOERR_* code otherwise

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<std::uint8_t>(a)) | static_cast<FOURCC>(static_cast<std::uint8_t>(b)) << 8 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(c)) << 16 | static_cast<FOURCC>(static_cast<std::uint8_t>(d)) << 24;
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');  // I/O procedure: the file is a memory block
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');  // I/O procedure: the file is on disk

constexpr std::uint32_t MMIO_READ = 0x00000000;      // open for reading (the only access this layer has)
constexpr std::uint32_t MMIO_ALLOCBUF = 0x00010000;  // buffered I/O
constexpr std::uint32_t MMIO_FINDCHUNK = 0x0010;     // descend: search for the chunk id
constexpr std::uint32_t MMIO_FINDRIFF = 0x0020;      // descend: search for a "RIFF" chunk of the form type
constexpr std::uint32_t MMIO_FINDLIST = 0x0040;      // descend: search for a "LIST" chunk of the form type

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 264;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

constexpr int SEEK_FROM_START = 0;    // mmioSeek origins, as the C library numbers them
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

struct mmio_file;
using HMMIO = mmio_file*;

// The open file's buffer state, copied out by mmioGetInfo so that a caller can read the buffer directly.
struct MMIOINFO {
    std::uint32_t dwFlags;  // MMIO_* flags the file was opened with
    FOURCC fccIOProc;       // FOURCC_MEM for a memory file, FOURCC_DOS for a disk file
    std::uint32_t wErrorRet;  // the reason a failed mmioOpenA gives back
    std::int32_t cchBuffer;   // bytes of the buffer (the whole block for a memory file)
    char* pchBuffer;          // start of the buffer
    char* pchNext;            // next byte to read
    char* pchEndRead;         // one past the last valid byte in the buffer
    std::int32_t lBufOffset;  // file position of pchBuffer[0]
    std::int32_t lDiskOffset; // file position just past the buffered bytes
};

// A chunk: id, payload size, form type ("RIFF"/"LIST" only), file position of the payload, flags.
struct MMCKINFO {
    FOURCC ckid;                // chunk id
    std::uint32_t cksize;       // payload bytes as the file states them (for "RIFF"/"LIST": form type included)
    FOURCC fccType;             // form type of a "RIFF" or "LIST" chunk
    std::uint32_t dwDataOffset; // file position of the payload (of the form type for "RIFF"/"LIST")
    std::uint32_t dwFlags;      // unused here
};

// Opens a file (name given, info null) for buffered reading, or a memory block (name null, info with
// fccIOProc FOURCC_MEM, pchBuffer and cchBuffer); the block stays the caller's. Null on failure, with the
// reason in info->wErrorRet when info is given.
HMMIO mmioOpenA(const char* name, MMIOINFO* info, std::uint32_t flags);
// Closes the file and frees the handle; a memory block is not freed.
MMRESULT mmioClose(HMMIO file, std::uint32_t flags);
// Reads up to bytes at the current position; the bytes read (0 at the end), -1 on a failure.
std::int32_t mmioRead(HMMIO file, char* destination, std::int32_t bytes);
// Moves the current position; the new position from the start, -1 on a failure (a target before 0).
std::int32_t mmioSeek(HMMIO file, std::int32_t offset, int origin);
// Copies the buffer state out; the caller may read from pchNext up to pchEndRead.
MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, std::uint32_t flags);
// Takes the buffer state back, after the caller has moved pchNext.
MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, std::uint32_t flags);
// Refills the buffer from where info's valid bytes end (MMIO_READ); at the end the buffer comes back empty.
MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, std::uint32_t flags);
// Enters a chunk: without flags, the chunk at the current position; with MMIO_FINDCHUNK (id in chunk),
// MMIO_FINDRIFF or MMIO_FINDLIST (form type in chunk), the first match from the current position on,
// searching only inside parent when it is given. Leaves the position at the payload (after a form type).
// MMIOERR_CHUNKNOTFOUND when nothing matches or a chunk header would run past the parent or the file.
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, std::uint32_t flags);
// Leaves a chunk: the position moves past its payload and its pad byte to an even length.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, std::uint32_t flags);
