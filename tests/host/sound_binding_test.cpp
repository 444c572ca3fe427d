// sound_binding_test.cpp -- loading the sound library, and the music protocol against a recording server.
#include "host/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A server in this process that records the calls of the music protocol.
struct recording_server {
    // Each call is recorded as its name and handle. The members are static so that plain function
    // pointers in the ops table can reach them.
    static inline std::vector<std::string> calls;
    static inline std::uint32_t playing = 0;  // what IsPlaying answers
    // The server argument is ignored; only the handle is recorded, so rows can check that stream 9
    // was used.
    static std::uint32_t IsPlaying(AudioServer*, SoundHandle h) { calls.push_back("IsPlaying " + std::to_string(h)); return playing; }
    static SoundResult Play(AudioServer*, SoundHandle h) { calls.push_back("Play " + std::to_string(h)); return 0; }
    static void FreeStream(AudioServer*, SoundHandle h) { calls.push_back("FreeStream " + std::to_string(h)); }
    static void Release(AudioServer*) { calls.push_back("Release"); }
};

// Only the four calls the music code is expected to make are filled in.
AudioServerOps recording_ops()
{
    AudioServerOps ops{};
    ops.IsPlaying = recording_server::IsPlaying;
    ops.Play = recording_server::Play;
    ops.FreeStream = recording_server::FreeStream;
    ops.Release = recording_server::Release;
    return ops;
}

// A row gives the dumping flag, what IsPlaying answers, and the calls expected from start_music
// and from keep_music_going.
struct protocol_case {
    int save_png;
    std::uint32_t playing;
    std::vector<std::string> start_calls;  // start_music
    std::vector<std::string> frame_calls;  // keep_music_going
};

TEST(MusicProtocol, StartAndRestartOnlyWhileNotDumping)
{
    // The rows expect start_music to play only when not dumping. keep_music_going always asks
    // IsPlaying, and calls Play again only when not dumping and the answer is 0.
    const protocol_case cases[] = {
        {0, 0, {"Play 9"}, {"IsPlaying 9", "Play 9"}},
        {0, 1, {"Play 9"}, {"IsPlaying 9"}},
        {1, 0, {}, {"IsPlaying 9"}},
        {1, 1, {}, {"IsPlaying 9"}},
    };
    // The server holds the ops table by address, so the table lives for the whole test.
    static const AudioServerOps ops = recording_ops();
    AudioServer server{&ops};
    for (const auto& c : cases) {
        // The globals are set again for each row, so each row starts from the same server and
        // handle.
        g_pSoundServer = &server;
        g_hMusic = 9;
        g_bSavePng = std::uint8_t(c.save_png);
        recording_server::playing = c.playing;
        recording_server::calls.clear();
        start_music();
        EXPECT_EQ(recording_server::calls, c.start_calls);
        recording_server::calls.clear();
        keep_music_going();
        EXPECT_EQ(recording_server::calls, c.frame_calls);
    }
    g_bSavePng = 0;
    recording_server::calls.clear();
    // Shutting down frees the stream before releasing the server and clears both globals, as the
    // next checks show.
    shut_down_sound();
    EXPECT_EQ(recording_server::calls, (std::vector<std::string>{"FreeStream 9", "Release"}));
    EXPECT_EQ(g_pSoundServer, nullptr);
    EXPECT_EQ(g_hMusic, 0u);
    recording_server::calls.clear();
    // With the server pointer cleared, none of these calls reaches the recording server.
    start_music();
    keep_music_going();
    shut_down_sound();
    EXPECT_TRUE(recording_server::calls.empty());  // after the shut-down no sound call is made
}

TEST(SoundBinding, LoadsTheLibraryBesideTheProgramAndDrivesIt)
{
    // Binding is expected to load the fake library, create and initialise a server, and open the
    // music stream, for which the fake returns handle 5.
    bind_sound_library(L"ozk-snd-fake.dll");
    ASSERT_NE(g_hSoundLibrary, nullptr) << "libozk-snd-fake.so is built beside the tests";
    ASSERT_NE(g_pSoundServer, nullptr);
    EXPECT_EQ(g_hMusic, 5u);
    // A second reference keeps the library loaded after the program unloads it, so its log stays readable.
    const HMODULE kept = LoadLibraryW(L"ozk-snd-fake.dll");
    using log_function = const char* (*)();
    const auto read_log = reinterpret_cast<log_function>(GetProcAddress(kept, "fake_sound_log"));
    ASSERT_NE(read_log, nullptr);
    g_bSavePng = 0;
    start_music();
    shut_down_sound();
    EXPECT_EQ(g_hSoundLibrary, nullptr);
    // The log runs in call order: binding made the first three entries, start_music the Play, and
    // shut_down_sound freed the stream before the release.
    EXPECT_EQ(std::string(read_log()),
              "CreateSoundServer\nInit(44100)\nOpenStream(zr-qe-velour-2023-2.xm)\nPlay(5)\nFreeStream(5)\nRelease\n");
    FreeLibrary(kept);
}

TEST(SoundBinding, MissingLibraryOrExportMeansNoSoundCall)
{
    // When the library cannot be loaded, all three globals stay empty.
    bind_sound_library(L"ozk-snd-absent.dll");
    EXPECT_EQ(g_hSoundLibrary, nullptr);
    EXPECT_EQ(g_pSoundServer, nullptr);
    EXPECT_EQ(g_hMusic, 0u);
    // A library that loads without the creator export leaves a library handle but no creator and
    // no server.
    bind_sound_library(L"libm.so.6");  // loads, but has no CreateSoundServer
    EXPECT_NE(g_hSoundLibrary, nullptr);
    EXPECT_EQ(g_pfnCreateSoundServer, nullptr);
    EXPECT_EQ(g_pSoundServer, nullptr);
    shut_down_sound();  // unloads it, makes no sound call
    EXPECT_EQ(g_hSoundLibrary, nullptr);
}

} // namespace
