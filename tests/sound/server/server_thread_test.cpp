// server_thread_test.cpp -- the operations called from one thread while the playback thread refills the voices.
// Its point is a ThreadSanitizer build: every shared thing must be touched only under the library's lock.
#include "platform/dsound/dsound_test_clock.h"
#include "sound/audio_server.h"
#include "sound/server_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

void noise_synth(std::int16_t* frames, std::int32_t count)
{
    static std::uint32_t state = 1;
    for (std::int32_t i = 0; i < 2 * count; ++i)
        frames[i] = static_cast<std::int16_t>((state = state * 1664525u + 1013904223u) >> 16);
}

AudioServer* g_releasing_server = nullptr;
std::atomic<bool> g_released = false;
void releasing_synth(std::int16_t* frames, std::int32_t count)
{
    for (std::int32_t i = 0; i < 2 * count; ++i)
        frames[i] = 0;
    if (!g_released.exchange(true)) {
        g_releasing_server->ops->Release(g_releasing_server);  // from the playback thread itself
    }
}

TEST(ServerThreads, OperationsRaceNothingWithThePlaybackThread)
{
    dsound_test::use_manual_clock(true);
    AudioServer* server = CreateSoundServer();
    ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        const SoundHandle a = server->ops->CreateSynthStream(server, noise_synth, 0);
        const SoundHandle b = server->ops->CreateSynthStream(server, noise_synth, 0);
        server->ops->Play(server, a);
        server->ops->Play(server, b);
        server->ops->SetLoop(server, a);
        server->ops->SetVolume(server, b, 32);
        server->ops->SetModuleGain(server, 40000);
        dsound_test::advance(3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(server->ops->IsPlaying(server, a), 1u);
        server->ops->Stop(server, a);
        server->ops->FreeStream(server, a);
        server->ops->FreeStream(server, b);
    }
    server->ops->Release(server);
    dsound_test::use_manual_clock(false);
}

TEST(ServerThreads, ReleaseFromASynthesisCallbackDoesNotWaitForItself)
{
    dsound_test::use_manual_clock(true);
    g_releasing_server = CreateSoundServer();
    g_released = false;
    ASSERT_EQ(g_releasing_server->ops->Init(g_releasing_server, 44100), 1u);
    const SoundHandle stream = g_releasing_server->ops->CreateSynthStream(g_releasing_server, releasing_synth, 0);
    g_releasing_server->ops->Play(g_releasing_server, stream);
    for (int i = 0; i < 100 && !g_released; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(g_released);
    // A new server can be made and started while the old thread winds down.
    AudioServer* next = CreateSoundServer();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->ops->Init(next, 44100), 1u);
    next->ops->FreeStream(next, stream);
    next->ops->Release(next);
    dsound_test::use_manual_clock(false);
}

// Two callers restart the engine at once while a third plays: each start and end is one caller's at a time.
TEST(ServerThreads, EngineRestartedFromTwoThreadsWhileAThirdPlays)
{
    dsound_test::use_manual_clock(true);
    AudioServer* server = CreateSoundServer();
    std::atomic<bool> done = false;
    auto restart = [&](std::uint32_t rate) {
        while (!done)
            server->ops->Init(server, rate);
    };
    std::jthread first(restart, 44100u);
    std::jthread second(restart, 22050u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) {
        const SoundHandle stream = server->ops->CreateSynthStream(server, noise_synth, 0);
        server->ops->Play(server, stream);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server->ops->IsPlaying(server, stream);
        server->ops->FreeStream(server, stream);
    }
    done = true;
    first.join();
    second.join();
    server->ops->Release(server);
    dsound_test::use_manual_clock(false);
}

// The real output: SDL's audio thread mixes the buffers under the device's own lock while the playback
// thread refills them under the library's.
TEST(ServerThreads, AudioDeviceThreadRacesNothingWithThePlaybackThread)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioServer* server = CreateSoundServer();
    ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    const SoundHandle stream = server->ops->CreateSynthStream(server, noise_synth, 0);
    server->ops->Play(server, stream);
    std::uint32_t played = 0;
    for (int i = 0; i < 100 && played == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server->ops->SetVolume(server, stream, static_cast<std::uint32_t>(i));
        std::lock_guard guard(server_lock());
        played = g_VoiceSlots[0].voice->bytesPlayed;  // the stream took the first voice
    }
    EXPECT_GT(played, 0u);  // the device pulled the mix, so its cursor moved
    server->ops->FreeStream(server, stream);
    server->ops->Release(server);
}

} // namespace
