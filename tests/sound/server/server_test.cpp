// server_test.cpp -- the server's operations on the voice table: streams, samples, loops and the engine's life.
#include "tests/sound/server/server_fixture.h"

#include "sound/sound_handles.h"
#include "sound/sound_source.h"
#include "tests/sound/sources/sound_fixtures.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>


void steady_synth(std::int16_t* frames, std::int32_t count)
{
    for (std::int32_t i = 0; i < 2 * count; ++i)
        frames[i] = 1000;
}

namespace {

// A sample of 16,000 counting bytes, loaded from a WAVE file written into folder.
SoundHandle load_counting_sample(AudioServer* server, const std::filesystem::path& folder)
{
    const auto file = folder / "blip.wav";
    sound_fixtures::write_file(file, sound_fixtures::pcm_wave(sound_fixtures::counting(16000)));
    return server->ops->LoadSample(server, file.c_str());
}

int voices_made()
{
    int made = 0;
    for (const VoiceSlot& slot : g_VoiceSlots)
        made += slot.voice != nullptr;
    return made;
}

TEST(ServerLife, OneServerPerProcessUntilReleased)
{
    AudioServer* first = CreateSoundServer();
    EXPECT_EQ(CreateSoundServer(), first);
    first->ops->Release(first);
    AudioServer* second = CreateSoundServer();
    ASSERT_NE(second, nullptr);
    second->ops->Release(second);
}

TEST(ServerLife, DestructorCalledDirectlyForgetsTheServer)
{
    AudioServer* first = CreateSoundServer();
    first->ops->DeletingDestructor(first, 1);
    AudioServer* second = CreateSoundServer();  // a new object, not the freed one
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ops->IsPlaying(second, 0), 0u);
    second->ops->Release(second);
}

// A program may end without Release: the library's unloading ends the thread and the device in order.
TEST(ServerLife, ProcessMayExitWhileTheEngineRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dsound_test::use_manual_clock(true);
            AudioServer* server = CreateSoundServer();
            server->ops->Init(server, 44100);
            const SoundHandle stream = server->ops->CreateSynthStream(server, steady_synth, 0);
            server->ops->Play(server, stream);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            server->ops->FreeStream(server, stream);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ServerTest, InitMakesThirtyTwoVoicesOfSixteenChunks)
{
    EXPECT_EQ(voices_made(), voice_slot_count);
    EXPECT_EQ(g_VoiceSlots[0].voice->chunkBytes, chunk_bytes);
    EXPECT_EQ(g_VoiceSlots[31].voice->bufferBytes, 16 * chunk_bytes);
    // A rate whose chunk would hold no frame is refused.
    EXPECT_EQ(server->ops->Init(server, 3), 0u);
}

TEST_F(ServerTest, SecondInitDetachesSoundsWithoutDestroyingThem)
{
    const SoundHandle stream = server->ops->CreateSynthStream(server, steady_synth, 0);
    ASSERT_EQ(server->ops->Play(server, stream), S_OK);
    ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    EXPECT_EQ(FindSlotBySound(find_sound(stream)), nullptr);
    EXPECT_EQ(server->ops->IsPlaying(server, stream), 0u);
    EXPECT_EQ(server->ops->Play(server, stream), S_OK);  // still a valid stream
    EXPECT_EQ(server->ops->IsPlaying(server, stream), 1u);
    server->ops->FreeStream(server, stream);
}

TEST_F(ServerTest, LoopIsSetOnlyAfterPlay)
{
    const SoundHandle stream = server->ops->CreateSynthStream(server, steady_synth, 0);
    server->ops->SetLoop(server, stream);  // not attached yet: nothing happens
    server->ops->Play(server, stream);
    VoiceSlot* slot = FindSlotBySound(find_sound(stream));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->loop, 0u);
    server->ops->SetLoop(server, stream);
    EXPECT_EQ(slot->loop, 1u);
    server->ops->FreeStream(server, stream);
}

TEST_F(ServerTest, PlayWithEveryVoiceBusyPlaysNothing)
{
    std::vector<SoundHandle> streams;
    for (int i = 0; i <= voice_slot_count; ++i) {
        streams.push_back(server->ops->CreateSynthStream(server, steady_synth, 0));
        server->ops->Play(server, streams.back());
    }
    EXPECT_EQ(server->ops->IsPlaying(server, streams[0]), 1u);
    EXPECT_EQ(server->ops->IsPlaying(server, streams.back()), 0u);
    // Playing a stream again takes the lowest free voice, which is its own.
    server->ops->Play(server, streams[5]);
    EXPECT_EQ(FindSlotBySound(find_sound(streams[5])), &g_VoiceSlots[5]);
    for (SoundHandle stream : streams)
        server->ops->FreeStream(server, stream);
}

TEST_F(ServerTest, SamplesPlayAsClonesAddressedByTag)
{
    const auto folder = test_support::make_temp_dir("server-sample");
    const SoundHandle sample = load_counting_sample(server, folder);
    ASSERT_NE(sample, 0u);

    server->ops->PlaySample(server, sample, 7, 64);
    server->ops->PlaySample(server, sample, 7, 64);
    StreamingVoice* tagged = FindSampleVoice(find_sound(sample), 7);
    ASSERT_EQ(tagged, g_VoiceSlots[0].voice);
    EXPECT_EQ(g_VoiceSlots[1].voice->sound, nullptr);  // the same voice was used again

    server->ops->PlaySample(server, sample, 0, 64);
    server->ops->PlaySample(server, sample, 0, 32);
    EXPECT_EQ(g_VoiceSlots[1].tag, sample);
    EXPECT_EQ(g_VoiceSlots[2].tag, sample);
    EXPECT_EQ(g_VoiceSlots[2].voice->attenuation, -10000 / 33);
    server->ops->StopSample(server, sample, sample);
    EXPECT_EQ(g_VoiceSlots[1].voice->stopping, 1u);
    EXPECT_EQ(g_VoiceSlots[2].voice->stopping, 0u);
    EXPECT_EQ(server->ops->IsPlaying(server, sample), 1u);

    // Freed while its clones play: they fall silent and the thread destroys them once stopped.
    server->ops->FreeSample(server, sample);
    for (int i = 0; i < 40; ++i)
        play(chunk_frames / 2);
    for (const VoiceSlot& slot : g_VoiceSlots)
        EXPECT_EQ(slot.voice->sound, nullptr);
    std::filesystem::remove_all(folder);
}

// FreeSample on a source that plays as a stream (a stream, or a sample given to Play) detaches it, so no
// voice keeps a destroyed source.
TEST_F(ServerTest, SourceFreedAsASampleWhilePlayingAsAStreamIsDetached)
{
    const SoundHandle freed = server->ops->CreateSynthStream(server, steady_synth, 0);
    server->ops->Play(server, freed);
    server->ops->FreeSample(server, freed);
    EXPECT_EQ(g_VoiceSlots[0].voice->sound, nullptr);
    const SoundHandle other = server->ops->CreateSynthStream(server, steady_synth, 0);
    server->ops->Play(server, other);
    EXPECT_EQ(g_VoiceSlots[0].voice->sound, find_sound(other));
    play(chunk_frames);
    EXPECT_EQ(server->ops->IsPlaying(server, other), 1u);
    server->ops->FreeStream(server, other);
}

// Clones belong to the library: one whose buffer was lost (it no longer plays, so it counts as finished), or
// one still attached when the engine ends, is destroyed (the leak check at exit sees it otherwise).
TEST_F(ServerTest, ClonesOfALostBufferOrOutlivingTheEngineAreDestroyed)
{
    const auto folder = test_support::make_temp_dir("server-clone-end");
    const SoundHandle sample = load_counting_sample(server, folder);
    server->ops->PlaySample(server, sample, 3, 64);
    dsound_test::lose_buffers(1000);
    playback_pass();
    EXPECT_EQ(g_VoiceSlots[0].voice->sound, nullptr);

    ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    server->ops->PlaySample(server, sample, 0, 64);
    server->ops->PlaySample(server, sample, 3, 64);
    server->ops->FreeSample(server, sample);  // muted, still attached until their buffers stop
    ASSERT_NE(g_VoiceSlots[1].voice->sound, nullptr);
    ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    std::filesystem::remove_all(folder);
}

TEST_F(ServerTest, NullAndStaleHandlesAreRefused)
{
    EXPECT_EQ(server->ops->OpenStream(server, nullptr), 0u);
    EXPECT_EQ(server->ops->LoadSample(server, nullptr), 0u);
    EXPECT_EQ(server->ops->CreateSynthStream(server, nullptr, 0), 0u);
    server->ops->FreeStream(server, 0);
    server->ops->FreeSample(server, 0);
    const SoundHandle stream = server->ops->CreateSynthStream(server, steady_synth, 0);
    server->ops->FreeStream(server, stream);
    EXPECT_EQ(server->ops->IsPlaying(server, stream), 0u);
    EXPECT_EQ(server->ops->Play(server, stream), S_FALSE);
    server->ops->FreeStream(server, stream);  // twice: not found, nothing happens
}

// A stream that can't be opened is handed out, and its first refill detaches it.
TEST_F(ServerTest, StreamThatFailedToOpenIsDetachedByItsFirstRefill)
{
    const SoundHandle missing = server->ops->OpenStream(server, "no-such-file.wav");
    ASSERT_NE(missing, 0u);
    server->ops->Play(server, missing);
    playback_pass();
    EXPECT_EQ(FindSlotBySound(find_sound(missing)), nullptr);
    server->ops->FreeStream(server, missing);
}

} // namespace
