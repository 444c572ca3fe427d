// server_music_test.cpp -- a module played through the server comes out exactly as the module player renders it.
#include "tests/sound/server/server_fixture.h"
#include "tests/support/song_render.h"

#include <algorithm>

namespace {

// Plays until the stream's voice stops (or a bound), returning what was heard.
std::vector<std::int16_t> play_until_stopped(AudioServer* server, SoundHandle music, std::size_t max_chunks)
{
    std::vector<std::int16_t> heard;
    for (std::size_t i = 0; i < max_chunks && server->ops->IsPlaying(server, music); ++i) {
        ServerTest::play(ServerTest::chunk_frames);
        auto more = dsound_test::take_capture();
        heard.insert(heard.end(), more.begin(), more.end());
    }
    return heard;
}

TEST_F(ServerTest, ModuleIsHeardByteForByteAfterOneSilentChunkThenEndsAndReplays)
{
    const std::vector<std::int16_t> song = render_song(OZK_MUSIC_FILE, chunk_frames);
    ASSERT_GT(song.size(), 44100u * 2 * 30);

    const SoundHandle music = server->ops->OpenStream(server, OZK_MUSIC_FILE);
    ASSERT_EQ(server->ops->Play(server, music), S_OK);
    playback_pass();
    const std::size_t bound = song.size() / 2 / chunk_frames + 40;
    std::vector<std::int16_t> heard = play_until_stopped(server, music, bound);
    EXPECT_EQ(server->ops->IsPlaying(server, music), 0u);

    ASSERT_GE(heard.size(), song.size() + 2 * chunk_frames);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + 2 * chunk_frames, [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(song.begin(), song.end(), heard.begin() + 2 * chunk_frames));
    EXPECT_TRUE(std::all_of(heard.begin() + 2 * chunk_frames + song.size(), heard.end(),
                            [](std::int16_t s) { return s == 0; }));

    // The ended stream stays attached and a new Play starts it again from its first order.
    ASSERT_EQ(server->ops->Play(server, music), S_OK);
    playback_pass();
    for (int i = 0; i < 4; ++i)
        play(chunk_frames);
    const std::vector<std::int16_t> again = dsound_test::take_capture();
    EXPECT_TRUE(std::equal(again.begin() + 2 * chunk_frames, again.end(), song.begin()));
    server->ops->FreeStream(server, music);
}

} // namespace
