// server_fixture.h -- a sound server on the manual sound clock, and small sounds to give it.
#pragma once

#include "platform/dsound/dsound_test_clock.h"
#include "sound/audio_server.h"
#include "sound/server_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ServerTest : public testing::Test {
public:
    // Plays frames on the clock and runs one pass of the playback thread.
    static void play(std::uint32_t frames)
    {
        dsound_test::advance(frames);
        playback_pass();
    }

    static constexpr std::uint32_t chunk_bytes = 11024;
    static constexpr std::uint32_t chunk_frames = chunk_bytes / 4;

protected:
    void SetUp() override
    {
        dsound_test::use_manual_clock(true);
        server = CreateSoundServer();
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(server->ops->Init(server, 44100), 1u);
    }
    void TearDown() override
    {
        server->ops->Release(server);
        dsound_test::use_manual_clock(false);
    }

    AudioServer* server = nullptr;
};

// A synthesis callback that writes a steady tone.
void steady_synth(std::int16_t* frames, std::int32_t count);
