// voice_test.cpp -- volume levels and the polled chunk refill of a voice, on the manual sound clock.
#include "platform/dsound/dsound_test_clock.h"
#include "sound/sound_source.h"
#include "sound/voice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t chunk = 64;  // bytes: 16 frames
constexpr std::uint32_t frames_per_chunk = chunk / 4;

// Numbers every frame it writes, so the capture shows which frames were read and in what order.
std::int16_t g_next = 0;
void counting_synth(std::int16_t* frames, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        frames[2 * i] = ++g_next;
        frames[2 * i + 1] = static_cast<std::int16_t>(-g_next);
    }
}

class VoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        dsound_test::use_manual_clock(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), S_OK);
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
        DSBUFFERDESC description{36, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, 16 * chunk, 0, &format, GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateSoundBuffer(&description, &buffer, nullptr), S_OK);
        voice = new StreamingVoice(buffer, 16 * chunk, nullptr, chunk);
        synth.synthCallback = counting_synth;
        synth.SetName("$synth");
        g_next = 0;
    }
    void TearDown() override
    {
        delete voice;
        device->Release();
        dsound_test::use_manual_clock(false);
    }
    void start(SoundSource* sound)
    {
        voice->sound = sound;
        ASSERT_EQ(voice->Restart(), S_OK);
        ASSERT_EQ(voice->PlayBuffer(0, DSBPLAY_LOOPING), S_OK);
    }
    // Plays one chunk's worth of frames, then runs one refill.
    void play_chunk(int loop = 0)
    {
        dsound_test::advance(frames_per_chunk);
        ASSERT_EQ(voice->Refill(loop), S_OK);
    }

    IDirectSound8* device = nullptr;
    StreamingVoice* voice = nullptr;
    SoundSource synth;
};

TEST(VoiceLevel, AttenuationByLevel)
{
    struct {
        std::uint32_t level;
        std::int32_t attenuation;
    } cases[] = {{0, -10000}, {1, -5000}, {2, -3333}, {3, -2500}, {7, -1250}, {15, -625},
                 {31, -312},  {63, -156}, {64, 0},     {1000, 0},  {0xFFFFFFFFu, 0}};
    for (auto c : cases) {
        Voice voice(nullptr, 0, 0, nullptr);
        voice.SetLevel(c.level);
        EXPECT_EQ(voice.attenuation, c.attenuation) << "level " << c.level;
    }
}

TEST_F(VoiceTest, FirstPassWritesChunksOneToThreeThenKeepsUpWithTheCursor)
{
    start(&synth);
    ASSERT_EQ(voice->Refill(0), S_OK);
    EXPECT_EQ(voice->writeOffset, 4 * chunk);
    EXPECT_EQ(voice->bytesTaken, 3 * chunk);

    // Three chunks a pass until all fifteen ahead of the cursor are full; then the writer has caught up.
    for (int pass = 0; pass < 4; ++pass)
        ASSERT_EQ(voice->Refill(0), S_OK);
    EXPECT_EQ(voice->bytesTaken, 15 * chunk);
    EXPECT_EQ(voice->writeOffset, 0u);
    ASSERT_EQ(voice->Refill(0), S_OK);
    EXPECT_EQ(voice->bytesTaken, 15 * chunk);

    for (int i = 0; i < 20; ++i)
        play_chunk();
    // The first chunk is silence, then the frames come in order, without gaps or repeats.
    std::vector<std::int16_t> heard = dsound_test::take_capture();
    ASSERT_EQ(heard.size(), 20u * frames_per_chunk * 2);
    for (std::uint32_t i = 0; i < frames_per_chunk * 2; ++i)
        ASSERT_EQ(heard[i], 0) << i;
    for (std::size_t frame = frames_per_chunk; frame < heard.size() / 2; ++frame)
        ASSERT_EQ(heard[2 * frame], static_cast<std::int16_t>(frame - frames_per_chunk + 1)) << frame;
}

TEST_F(VoiceTest, CursorWrapAddsTheBytesToTheEndOfTheBuffer)
{
    start(&synth);
    voice->Refill(0);
    dsound_test::advance(15 * frames_per_chunk);
    voice->Refill(0);
    dsound_test::advance(2 * frames_per_chunk);  // from chunk 15 to chunk 1: the cursor wrapped
    voice->Refill(0);
    EXPECT_EQ(voice->bytesPlayed, 17 * chunk);
    EXPECT_EQ(voice->lastPlayCursor, chunk);
}

// A sample of five frames, its block set by hand, read through a clone.
class ShortSoundTest : public VoiceTest {
protected:
    void SetUp() override
    {
        VoiceTest::SetUp();
        sample.block = static_cast<std::uint8_t*>(std::malloc(sizeof frames));
        std::memcpy(sample.block, frames, sizeof frames);
        sample.blockSize = sizeof frames;
        clone = sample.Clone();
        ASSERT_NE(clone, nullptr);
    }
    void TearDown() override
    {
        delete clone;
        VoiceTest::TearDown();
    }
    const std::int16_t frames[10] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};  // 5 frames: 20 bytes
    SoundSource sample;
    SoundSource* clone = nullptr;
};

TEST_F(ShortSoundTest, LoopedSoundShorterThanAChunkRewindsWithinTheChunk)
{
    start(clone);
    ASSERT_EQ(voice->Refill(1), S_OK);
    EXPECT_EQ(voice->stopping, 0u);
    EXPECT_EQ(voice->bytesTaken, 3 * chunk);
    play_chunk(1);
    dsound_test::take_capture();  // chunk 0: the leading silence
    dsound_test::advance(frames_per_chunk);
    const std::vector<std::int16_t> heard = dsound_test::take_capture();
    for (std::uint32_t frame = 0; frame < frames_per_chunk; ++frame)
        EXPECT_EQ(heard[2 * frame], static_cast<std::int16_t>(frame % 5 + 1)) << frame;
}

TEST_F(ShortSoundTest, UnloopedSoundStopsOnlyOnceEverythingTakenHasPlayed)
{
    // The byte counts as they start, and as they stand hours into a long sound, where they are about to wrap
    // past 4 GiB (the taken count first).
    for (std::uint32_t hours_in : {0u, 0xFFFFFFBAu}) {
        start(clone);
        voice->Refill(0);
        EXPECT_EQ(voice->stopping, 1u);
        EXPECT_EQ(voice->bytesTaken, 20u);
        voice->bytesTaken += hours_in;
        voice->bytesPlayed += hours_in;
        std::vector<std::int16_t> heard;
        for (int i = 0; i < 4 && voice->IsBufferPlaying(); ++i) {
            play_chunk();
            auto more = dsound_test::take_capture();
            heard.insert(heard.end(), more.begin(), more.end());
        }
        EXPECT_FALSE(voice->IsBufferPlaying());
        // The whole sound was heard after the leading silent chunk: no tail is cut.
        ASSERT_GE(heard.size(), (frames_per_chunk + 5) * 2) << hours_in;
        for (int frame = 0; frame < 5; ++frame)
            EXPECT_EQ(heard[2 * (frames_per_chunk + frame)], frame + 1) << hours_in;
    }
}

TEST_F(ShortSoundTest, LoopedSoundThatYieldsNothingAfterItsRewindEnds)
{
    clone->blockSize = 0;  // an empty sound
    start(clone);
    ASSERT_EQ(voice->Refill(1), S_OK);  // returns instead of rewinding forever
    EXPECT_EQ(voice->stopping, 1u);
}

TEST_F(VoiceTest, MuteSilencesOnceAndRestartNeedsASound)
{
    start(&synth);
    voice->Mute();
    EXPECT_EQ(voice->stopping, 1u);
    voice->attenuation = -100;
    voice->Mute();  // already stopping: the volume is not touched again
    play_chunk();
    play_chunk();
    for (std::int16_t sample : dsound_test::take_capture())
        ASSERT_EQ(sample, 0);

    voice->sound = nullptr;
    EXPECT_EQ(voice->Restart(), CO_E_NOTINITIALIZED);
}

TEST_F(VoiceTest, LostBufferIsRestoredAndRefilledBeforePlaying)
{
    start(&synth);
    dsound_test::lose_buffers(2);
    EXPECT_EQ(voice->PlayBuffer(0, DSBPLAY_LOOPING), S_OK);
    EXPECT_TRUE(voice->IsBufferPlaying());
    EXPECT_EQ(voice->bytesTaken, 16 * chunk);  // filled whole from the start of the sound

    // A loss that outlasts every retry is reported instead of waiting for ever.
    dsound_test::lose_buffers(1000);
    EXPECT_EQ(voice->Refill(0), DSERR_BUFFERLOST);
}

} // namespace
