// ogg_source_test.cpp -- the Ogg Vorbis source: channel mapping, sample conversion, end and rewind, refused files.
#include "sound/sound_source.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer runtime's heap count
#else
#include <malloc.h>
#endif

using namespace sound_fixtures;

namespace {

constexpr double two_pi = 6.283185307179586;

std::size_t heap_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A 440 Hz tone on channel 0, silence on channel 1, loud unrelated tones on every further channel.
float tone_on_first_channel(int channel, long frame)
{
    if (channel == 0)
        return static_cast<float>(0.5 * std::sin(two_pi * 440.0 * frame / 44100.0));
    if (channel == 1)
        return 0.0f;
    return static_cast<float>(0.9 * std::sin(two_pi * (1000.0 + 700.0 * channel) * frame / 44100.0));
}

// Loud noise on every channel, which compresses badly: ten seconds fill more than two 64 KB reads.
float white_noise(int channel, long frame)
{
    std::uint32_t x = static_cast<std::uint32_t>(frame) * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<float>((x & 0xFFFF) / 65536.0 - 0.5);
}

double peak(const std::vector<std::int16_t>& samples, int side)
{
    double most = 0;
    for (std::size_t i = static_cast<std::size_t>(side); i < samples.size(); i += 2)
        most = std::max(most, std::fabs(static_cast<double>(samples[i])));
    return most;
}

class OggSource : public ::testing::Test {
protected:
    void SetUp() override { dir = test_support::make_temp_dir("ogg-source"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const char* name, const bytes& contents)
    {
        write_file(dir / name, contents);
        return (dir / name).string();
    }
    std::filesystem::path dir;
};

} // namespace

TEST(VorbisConversion, ScalesTruncatesAndSaturates)
{
    const std::pair<float, std::int16_t> rows[] = {
        {1.0f, 32767},  {-1.0f, -32767}, {0.99999f, 32766}, {1.5f, 32767}, {-1.5f, -32768}, {0.0f, 0},
        {0.5f, 16383},  {-0.5f, -16383},  {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [sample, expected] : rows)
        EXPECT_EQ(pcm16_from_vorbis(sample), expected) << sample;
}

TEST_F(OggSource, TakesTheFirstTwoChannelsAndDoublesMono)
{
    struct row {
        const char* what;
        int channels;
    };
    for (const row& r : {row{"mono", 1}, row{"stereo", 2}, row{"six channels", 6}}) {
        SCOPED_TRACE(r.what);
        // Named like an XM module: the content decides.
        std::string path = file("tone.xm", encode_vorbis(r.channels, 44100, 22050, tone_on_first_channel));
        SoundSource source;
        ASSERT_EQ(source.OpenFile(path.c_str()), S_OK);
        EXPECT_NE(source.isOgg, 0u);
        std::vector<std::int16_t> samples = samples_of(read_until_short(source, 11024).data);
        EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 22050.0, 2048.0);
        EXPECT_GT(peak(samples, 0), 12000.0);
        if (r.channels == 1) {
            for (std::size_t i = 0; i < samples.size(); i += 2)
                ASSERT_EQ(samples[i], samples[i + 1]) << "frame " << i / 2;
        } else {
            EXPECT_LT(peak(samples, 1), 1500.0);  // channel 1 is silent; the loud channels beyond it are not read
        }
    }
}

TEST_F(OggSource, EndsWithZeroReadsUntilRewoundAndKeepsMemorySteady)
{
    std::string path = file("short.ogg", encode_vorbis(2, 22050, 5000, tone_on_first_channel));
    SoundSource source;
    source.SetName(path.c_str());
    source.Open();
    ASSERT_NE(source.isOgg, 0u);
    std::vector<std::int16_t> first = samples_of(read_until_short(source, 1 << 20).data);  // one request larger than the stream
    // Delivered at the stream's own rate: no resampling to 44100 Hz.
    EXPECT_NEAR(static_cast<double>(first.size()) / 2, 5000.0, 1024.0);
    std::uint8_t scratch[64];
    for (int i = 0; i < 3; ++i) {
        std::uint32_t got = 7;
        EXPECT_EQ(source.Read(scratch, 64, &got), S_OK);
        EXPECT_EQ(got, 0u);
    }
    ASSERT_EQ(source.Rewind(), S_OK);
    EXPECT_EQ(samples_of(read_until_short(source, 4096).data), first);

    // Looping many times: every rewind sets up a fresh decoder, and nothing of the old ones stays behind.
    for (int i = 0; i < 5; ++i) {
        source.Rewind();
        read_until_short(source, 1 << 16);
    }
    std::size_t settled = heap_in_use();
    for (int i = 0; i < 40; ++i) {
        source.Rewind();
        read_until_short(source, 1 << 16);
    }
    EXPECT_LT(heap_in_use(), settled + 16384);

    // Closed, it stays of the Ogg kind and delivers nothing.
    source.Close();
    std::uint32_t got = 7;
    EXPECT_EQ(source.Read(scratch, 64, &got), S_OK);
    EXPECT_EQ(got, 0u);
    source.Rewind();
    EXPECT_EQ(source.Read(scratch, 64, &got), S_OK);
    EXPECT_EQ(got, 0u);
}

TEST_F(OggSource, ChainedStreamsPlayOneAfterTheOther)
{
    const bytes mono = encode_vorbis(1, 22050, 3000, tone_on_first_channel);
    bytes small = encode_vorbis(2, 22050, 4000, tone_on_first_channel);
    // Opening reads two 64 KB pieces: what lies beyond them is still in the file when the first stream ends.
    bytes large = encode_vorbis(2, 44100, 10 * 44100, white_noise);
    ASSERT_GT(large.size(), 2u * 65536u + 8192u);
    struct row {
        const char* what;
        const bytes& second;
    };
    // The second stream either lies wholly in the buffer when the first one ends, or is still to be read then.
    for (const row& r : {row{"second stream already buffered", small}, row{"second stream still in the file", large}}) {
        SCOPED_TRACE(r.what);
        std::vector<std::int16_t> expected;
        for (const bytes* alone : {&mono, &r.second}) {
            SoundSource source;
            ASSERT_EQ(source.OpenFile(file("alone.ogg", *alone).c_str()), S_OK);
            std::vector<std::int16_t> samples = samples_of(read_until_short(source, 4096).data);
            expected.insert(expected.end(), samples.begin(), samples.end());
        }
        bytes chained = mono;
        chained.insert(chained.end(), r.second.begin(), r.second.end());
        SoundSource source;
        ASSERT_EQ(source.OpenFile(file("chained.ogg", chained).c_str()), S_OK);
        EXPECT_EQ(samples_of(read_until_short(source, 4096).data), expected);
        ASSERT_EQ(source.Rewind(), S_OK);
        EXPECT_EQ(samples_of(read_until_short(source, 1 << 16).data), expected);
    }
}

TEST_F(OggSource, PreloadKeepsTheDecodedPcm)
{
    std::string path = file("effect.ogg", encode_vorbis(1, 44100, 3000, tone_on_first_channel));
    SoundSource streamed;
    ASSERT_EQ(streamed.OpenFile(path.c_str()), S_OK);
    std::vector<std::int16_t> expected = samples_of(read_until_short(streamed, 4096).data);

    SoundSource sample;
    sample.SetName(path.c_str());
    sample.Preload();
    ASSERT_EQ(sample.blockSize, expected.size() * 2);
    EXPECT_EQ(std::memcmp(sample.block, expected.data(), sample.blockSize), 0);
    EXPECT_EQ(sample.oggFile, nullptr);
}

TEST_F(OggSource, FilesThatAreNotWholeVorbisStreamsAreRefused)
{
    bytes good = encode_vorbis(2, 44100, 4000, tone_on_first_channel);
    std::size_t id_page = first_page_length(good);
    bytes late(70000, 0);
    late.insert(late.end(), good.begin(), good.end());
    bytes damaged = good;
    damaged[id_page + 40] ^= 0xFF;  // inside the comment header's page: its checksum no longer matches
    const std::pair<const char*, bytes> rows[] = {
        {"ends after the identification header", prefix(good, id_page)},
        {"first page past 64 KB", late},
        {"headers only, no audio", prefix(good, id_page + first_page_length(bytes(good.begin() + static_cast<std::ptrdiff_t>(id_page), good.end())))},
        {"not Ogg at all", counting(5000)},
    };
    for (const auto& [what, contents] : rows) {
        SCOPED_TRACE(what);
        std::string path = file("bad.ogg", contents);
        SoundSource source;
        EXPECT_EQ(source.OpenFile(path.c_str()), E_FAIL);
        EXPECT_EQ(source.isOgg, 0u);
        EXPECT_EQ(source.oggFile, nullptr);
        EXPECT_EQ(source.oggStages, 0u);
    }
    for (const bytes& contents : {damaged, spoil_setup_header(good)}) {
        SoundSource source;
        EXPECT_EQ(source.OpenFile(file("damaged.ogg", contents).c_str()), E_FAIL);
        EXPECT_EQ(source.oggStages, 0u);
    }
}
