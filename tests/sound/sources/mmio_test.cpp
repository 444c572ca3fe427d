// mmio_test.cpp -- chunk descent, ascent and buffered reads of the multimedia file I/O layer.
#include "platform/mmio/mmio.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sound_fixtures;

namespace {

// Packs the first four characters of the string into a FOURCC through mmioFOURCC, so each id must
// be at least four characters long, padded with a space as in "odd " and "fmt ".
constexpr FOURCC id_of(const char* id) { return mmioFOURCC(id[0], id[1], id[2], id[3]); }

// Opens the bytes it owns as an in-memory mmio file, so the tests can build RIFF layouts without
// touching the disk.
struct memory_file {
    // Declared before handle so it exists before the open and is destroyed only after the
    // destructor's mmioClose, because pchBuffer points straight into it.
    bytes contents;
    HMMIO handle = nullptr;
    explicit memory_file(bytes data) : contents(std::move(data))
    {
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        // The buffer is the whole file: its size sets where reads and searches hit the end.
        info.cchBuffer = static_cast<std::int32_t>(contents.size());
        info.pchBuffer = reinterpret_cast<char*>(contents.data());
        handle = mmioOpenA(nullptr, &info, MMIO_ALLOCBUF);
    }
    ~memory_file() { mmioClose(handle, 0); }
};

} // namespace

TEST(Mmio, FindsChunksInsideTheParentSkippingOddPayloadsWithTheirPad)
{
    // "odd " has a 3-byte payload and a pad byte; the search must step over both.
    memory_file file(riff_wave({chunk("odd ", {1, 2, 3}), chunk("fmt ", counting(16)), chunk("data", counting(6))}));
    ASSERT_NE(file.handle, nullptr);
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(file.handle, &riff, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.fccType, id_of("WAVE"));
    // The offset counts past the 4-byte id and 4-byte size; the form type "WAVE" is the first
    // thing inside the data.
    EXPECT_EQ(riff.dwDataOffset, 8u);

    MMCKINFO data{};
    data.ckid = id_of("data");
    ASSERT_EQ(mmioDescend(file.handle, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(data.cksize, 6u);
    // RIFF header 12, then "odd " as 8 + 3 + 1 pad = 12, then "fmt " as 8 + 16 = 24, then the
    // 8-byte "data" header: 56.
    EXPECT_EQ(data.dwDataOffset, 12u + 12u + 24u + 8u);
    char first[2];
    ASSERT_EQ(mmioRead(file.handle, first, 2), 2);
    // A successful descend leaves the file position at the chunk's first payload byte.
    EXPECT_EQ(first[1], 1);

    // Back after the form type, the "fmt " chunk is found, and ascending lands on the next chunk header.
    ASSERT_EQ(mmioSeek(file.handle, 12, SEEK_FROM_START), 12);
    MMCKINFO format{};
    format.ckid = id_of("fmt ");
    ASSERT_EQ(mmioDescend(file.handle, &format, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(file.handle, &format, 0), MMSYSERR_NOERROR);
    // Ascending skips the rest of the payload: 12 + 12 + 8 + 16 = 48, the start of the "data"
    // header.
    EXPECT_EQ(mmioSeek(file.handle, 0, SEEK_FROM_CURRENT), 48);
}

TEST(Mmio, FindsRiffAndListChunksByTheirFormType)
{
    bytes list_adtl = chunk("LIST", bytes{'a', 'd', 't', 'l', 1, 2, 3});
    bytes list_info = chunk("LIST", bytes{'I', 'N', 'F', 'O', 9, 8});
    // A 12-byte RIFF with form type "AVI " placed first, so MMIO_FINDRIFF must match on fccType
    // and skip it.
    bytes avi = chunk("RIFF", bytes{'A', 'V', 'I', ' '});
    bytes wave = riff_wave({list_adtl, list_info});
    bytes contents = avi;
    contents.insert(contents.end(), wave.begin(), wave.end());
    memory_file file(contents);

    MMCKINFO riff{};
    riff.fccType = id_of("WAVE");
    ASSERT_EQ(mmioDescend(file.handle, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    // The WAVE RIFF starts 12 bytes in, so its data begins at 12 + 8 = 20.
    EXPECT_EQ(riff.dwDataOffset, avi.size() + 8);
    MMCKINFO info{};
    info.fccType = id_of("INFO");
    ASSERT_EQ(mmioDescend(file.handle, &info, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
    // The size covers the form type "INFO" plus the two payload bytes 9 and 8.
    EXPECT_EQ(info.cksize, 6u);
    char first;
    ASSERT_EQ(mmioRead(file.handle, &first, 1), 1);  // the payload after the form type
    EXPECT_EQ(first, 9);

    MMCKINFO missing{};
    missing.fccType = id_of("none");
    // Puts the position back on the first child chunk, just after the WAVE form type, so the
    // search scans both LIST chunks and finds neither with form type "none".
    ASSERT_EQ(mmioSeek(file.handle, static_cast<std::int32_t>(riff.dwDataOffset) + 4, SEEK_FROM_START),
              static_cast<std::int32_t>(riff.dwDataOffset) + 4);
    EXPECT_EQ(mmioDescend(file.handle, &missing, &riff, MMIO_FINDLIST), MMIOERR_CHUNKNOTFOUND);
}

TEST(Mmio, ChunkSizesNeverCarryTheSearchPastTheParentOrTheFile)
{
    struct row {
        const char* what;
        bytes file;
    };
    const row rows[] = {
        // A skipped chunk whose size would wrap a 32-bit offset back to the start of the file.
        {"size wraps 32 bits", riff_wave({chunk("junk", counting(4), 0xFFFFFFF0), chunk("data", counting(4))})},
        // The wanted chunk lies in the file but after the end the RIFF chunk states.
        {"data after the parent", [] {
             bytes b = riff_wave({chunk("junk", counting(4))});
             bytes d = chunk("data", counting(4));
             b.insert(b.end(), d.begin(), d.end());
             return b;
         }()},
        {"header cut short", [] {
             bytes b = riff_wave({chunk("junk", counting(4))}, 100);
             // Three bytes cannot hold an 8-byte chunk header, so the search has nothing whole to
             // read.
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }()},
    };
    // Each file still opens its RIFF chunk; only the search for "data" inside it must fail.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        memory_file file(r.file);
        MMCKINFO riff{};
        ASSERT_EQ(mmioDescend(file.handle, &riff, nullptr, 0), MMSYSERR_NOERROR);
        MMCKINFO data{};
        data.ckid = id_of("data");
        EXPECT_EQ(mmioDescend(file.handle, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    }
}

TEST(Mmio, BufferInfoReadsADiskFileAcrossBufferRefills)
{
    std::filesystem::path dir = test_support::make_temp_dir("mmio");
    bytes contents = counting(20000, 3);
    write_file(dir / "plain.bin", contents);
    HMMIO file = mmioOpenA((dir / "plain.bin").c_str(), nullptr, MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    // The buffered reads below start from here, so the bytes seen should skip the first five.
    ASSERT_EQ(mmioSeek(file, 5, SEEK_FROM_START), 5);

    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
    bytes seen;
    for (;;) {
        // When the buffer is used up, mmioAdvance refills it; an advance that leaves pchNext equal
        // to pchEndRead means end of file.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(file, &info, MMIO_READ), MMSYSERR_NOERROR);
            if (info.pchNext == info.pchEndRead)
                break;
        }
        seen.push_back(static_cast<std::uint8_t>(*info.pchNext++));
    }
    // Gives the moved pchNext back to the file, so the position reported next counts the bytes
    // taken from the buffer: 20000.
    ASSERT_EQ(mmioSetInfo(file, &info, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(seen, bytes(contents.begin() + 5, contents.end()));
    EXPECT_EQ(mmioSeek(file, 0, SEEK_FROM_CURRENT), 20000);
    // A seek to before the start fails with -1.
    EXPECT_EQ(mmioSeek(file, -1, SEEK_FROM_START), -1);
    EXPECT_EQ(mmioSeek(file, -2, SEEK_FROM_END), 19998);
    char last[4];
    // From 19998 only two bytes remain, so a four-byte read returns 2.
    EXPECT_EQ(mmioRead(file, last, 4), 2);
    mmioClose(file, 0);

    // Opening a file that does not exist gives no handle.
    EXPECT_EQ(mmioOpenA((dir / "missing.bin").c_str(), nullptr, MMIO_ALLOCBUF), nullptr);
    std::filesystem::remove_all(dir);
}
