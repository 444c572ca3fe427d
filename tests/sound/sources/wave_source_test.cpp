// wave_source_test.cpp -- RIFF WAVE sources from files and program resources: format block, data, failures.
#include "platform/mmio/module_resources.h"
#include "sound/sound_source.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace sound_fixtures;

namespace {

// Each test gets a fresh temporary folder. TearDown also clears registered program resources, so
// registrations from one test cannot serve another test's open.
class WaveSource : public ::testing::Test {
protected:
    void SetUp() override { dir = test_support::make_temp_dir("wave-source"); }
    void TearDown() override
    {
        clear_program_resources();
        std::filesystem::remove_all(dir);
    }
    // Writes the contents into the test folder and returns the full path, overwriting any file of
    // the same name.
    std::string file(const char* name, const bytes& contents)
    {
        std::filesystem::path path = dir / name;
        write_file(path, contents);
        return path.string();
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(WaveSource, FormatChunksAreReadOrRefusedByTheirSize)
{
    struct row {
        const char* what;
        bytes format;
        HRESULT result;
        // The stored block is 18 bytes plus the extra size, so 18 means no extra bytes were kept.
        std::uint32_t block_bytes;  // 18 + extra size of the format block kept
    };
    const row rows[] = {
        {"PCM, 16 bytes", format_payload(1, 2, 44100, 16), S_OK, 18},
        {"PCM, 18 bytes: the extra-size word is skipped", format_payload(1, 2, 44100, 16, {7, 0}), S_OK, 18},
        {"non-PCM, extra size 2", format_payload(2, 2, 22050, 4, {2, 0, 0xAB, 0xCD}), S_OK, 20},
        {"non-PCM, extra size 0", format_payload(3, 2, 44100, 32, {0, 0}), S_OK, 18},
        {"14 bytes", prefix(format_payload(1, 2, 44100, 16), 14),
         E_FAIL, 0},
        {"non-PCM without its extra-size word", format_payload(2, 2, 22050, 4), E_FAIL, 0},
        {"extra size larger than the chunk", format_payload(2, 2, 22050, 4, {9, 0, 1, 2}), E_FAIL, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The data chunk right behind the format chunk: a reader that strays out of "fmt " would see "data".
        std::string path = file("format.wav", riff_wave({chunk("fmt ", r.format), chunk("data", counting(8))}));
        SoundSource source;
        EXPECT_EQ(source.OpenFile(path.c_str()), r.result);
        if (r.result != S_OK) {
            // A failed open keeps neither a format block nor a file handle.
            EXPECT_EQ(source.format, nullptr);
            EXPECT_EQ(source.fileHandle, nullptr);
            continue;
        }
        ASSERT_NE(source.format, nullptr);
        EXPECT_EQ(18u + source.format->cbSize, r.block_bytes);
        EXPECT_EQ(source.format->wFormatTag, r.format[0]);
        // Only the low 16 bits of the rate are compared, which is enough for 44100 and 22050.
        EXPECT_EQ(source.format->nSamplesPerSec, r.format[4] | r.format[5] << 8);
        if (r.block_bytes == 20) {
            EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(source.format) + 18, "\xAB\xCD", 2), 0);
        }
        EXPECT_EQ(read_until_short(source, 64).data, counting(8));
    }
}

TEST_F(WaveSource, HeadersThatAreNotRiffWaveFailTheOpen)
{
    const std::pair<const char*, bytes> rows[] = {
        {"form type AVI ", [] { bytes b = pcm_wave(counting(8)); b[8] = 'A'; b[9] = 'V'; b[10] = 'I'; b[11] = ' '; return b; }()},
        {"RIFX", [] { bytes b = pcm_wave(counting(8)); b[3] = 'X'; return b; }()},
        {"no fmt chunk", riff_wave({chunk("data", counting(8))})},
        {"empty file", bytes{}},
        {"fmt chunk cut short by the file", prefix(pcm_wave(counting(8)), 30)},
    };
    for (const auto& [what, contents] : rows) {
        SCOPED_TRACE(what);
        std::string path = file("bad.wav", contents);
        SoundSource source;
        EXPECT_EQ(source.OpenFile(path.c_str()), E_FAIL);
        EXPECT_EQ(source.fileHandle, nullptr);
        std::uint32_t got = 1;
        std::uint8_t scratch[4];
        // After a failed open, Read reports CO_E_NOTINITIALIZED and sets the count to 0 (it was
        // preset to 1).
        EXPECT_EQ(source.Read(scratch, 4, &got), CO_E_NOTINITIALIZED);
        EXPECT_EQ(got, 0u);
    }
}

TEST_F(WaveSource, DeliversTheDataThenNothingUntilRewound)
{
    bytes data = counting(1000, 9);
    // The 5-byte LIST payload is padded to 6, so finding fmt depends on the pad byte being
    // skipped. The smpl chunk after the data must not leak into what is delivered.
    std::string path = file("plain.wav", riff_wave({chunk("LIST", counting(5)), chunk("fmt ", format_payload(1, 2, 44100, 16)),
                                                    chunk("data", data), chunk("smpl", counting(4))}));
    SoundSource source;
    source.SetName(path.c_str());
    source.Open();
    ASSERT_NE(source.fileHandle, nullptr);
    EXPECT_EQ(read_until_short(source, 4096).data, data);
    std::uint8_t scratch[16];
    std::uint32_t got = 99;
    // At the end of the data, Read still returns S_OK but delivers 0 bytes, and keeps doing so
    // until Rewind.
    EXPECT_EQ(source.Read(scratch, 16, &got), S_OK);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(source.Rewind(), S_OK);
    EXPECT_EQ(read_until_short(source, 12).data, data);  // small requests cross the 8 KB read buffer nowhere, but step on every byte
    // A null destination or a null count pointer is refused with E_INVALIDARG.
    EXPECT_EQ(source.Read(nullptr, 16, &got), E_INVALIDARG);
    EXPECT_EQ(source.Read(scratch, 16, nullptr), E_INVALIDARG);
}

TEST_F(WaveSource, DataLongerThanTheFileOrOddSizedIsDeliveredInWholeFramesAsFarAsItExists)
{
    struct row {
        const char* what;
        bytes file;
        bytes expected;
    };
    bytes data = counting(40000, 1);
    bytes cut = pcm_wave(data);
    // The whole file is 12 + 24 + 8 + 40000 = 40044 bytes. Removing 1001 leaves 38999 data bytes,
    // and 38996, the largest multiple of 4 within them, is delivered.
    cut.resize(cut.size() - 1001);  // the file ends 1001 bytes before its data chunk says
    bytes oversized_riff = riff_wave({chunk("fmt ", format_payload(1, 2, 44100, 16)), chunk("data", counting(64))},
                                     0xFFFFFFF0);
    const row rows[] = {
        {"file cut inside the data", cut, bytes(data.begin(), data.begin() + 38996)},
        {"odd data size, 8-bit mono passed through", riff_wave({chunk("fmt ", format_payload(1, 1, 8000, 8)),
                                                               chunk("data", counting(1003))}),
         counting(1000)},
        {"RIFF size past the file", oversized_riff, counting(64)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = file("short.wav", r.file);
        SoundSource source;
        ASSERT_EQ(source.OpenFile(path.c_str()), S_OK);
        EXPECT_EQ(read_until_short(source, 11024).data, r.expected);
        // After Rewind, reading with a different request size must give the same bytes.
        ASSERT_EQ(source.Rewind(), S_OK);
        EXPECT_EQ(read_until_short(source, 4096).data, r.expected);
    }
}

TEST_F(WaveSource, AMissingDataChunkLeavesAnOpenFileWithNothingToRead)
{
    std::string path = file("nodata.wav", riff_wave({chunk("fmt ", format_payload(1, 2, 44100, 16))}));
    SoundSource source;
    // The open fails, but the file handle stays open; reading then succeeds with 0 bytes.
    EXPECT_EQ(source.OpenFile(path.c_str()), E_FAIL);
    EXPECT_NE(source.fileHandle, nullptr);
    std::uint8_t scratch[8];
    std::uint32_t got = 5;
    EXPECT_EQ(source.Read(scratch, 8, &got), S_OK);
    EXPECT_EQ(got, 0u);
}

TEST_F(WaveSource, ResourcesStandInOnlyForFilesThatCannotBeOpened)
{
    bytes from_wave = pcm_wave(counting(16, 100));
    bytes from_wav = pcm_wave(counting(16, 200));
    ASSERT_TRUE(register_program_resource("BOOM", "WAV", from_wav.data(), static_cast<std::uint32_t>(from_wav.size())));
    ASSERT_TRUE(register_program_resource("Boom", "wave", from_wave.data(), static_cast<std::uint32_t>(from_wave.size())));
    ASSERT_TRUE(register_program_resource("ONLYWAV", "WAV", from_wav.data(), static_cast<std::uint32_t>(from_wav.size())));
    ASSERT_TRUE(register_program_resource("EMPTY", "WAVE", nullptr, 0));

    SoundSource wave_wins;
    // Lookup ignores case. "boom" matches both "BOOM" (type WAV) and "Boom" (type wave), and the
    // wave-typed resource is the one opened.
    ASSERT_EQ(wave_wins.OpenFile("boom"), S_OK);
    EXPECT_EQ(read_until_short(wave_wins, 64).data, counting(16, 100));

    SoundSource only_wav;
    // With no WAVE-typed entry of that name, the WAV-typed resource is used.
    ASSERT_EQ(only_wav.OpenFile("onlywav"), S_OK);
    EXPECT_EQ(read_until_short(only_wav, 64).data, counting(16, 200));

    SoundSource empty;
    // A resource registered with no bytes fails the open just like a name nothing matches.
    EXPECT_EQ(empty.OpenFile("EMPTY"), E_FAIL);
    SoundSource unknown;
    EXPECT_EQ(unknown.OpenFile("no such sound"), E_FAIL);

    // A file of the same name that opens is used, even when it is not a sound: the resource is not consulted.
    std::string path = file("BOOM", bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
    // The resource registered under the file's full path would open, but the file exists, so it is
    // tried alone and fails as not a sound.
    ASSERT_TRUE(register_program_resource(path.c_str(), "WAVE", from_wave.data(), static_cast<std::uint32_t>(from_wave.size())));
    SoundSource file_first;
    EXPECT_EQ(file_first.OpenFile(path.c_str()), E_FAIL);
}
