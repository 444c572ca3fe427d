// program_test.cpp -- the real program run headless: dumped frames equal the intro's own, and no sound library.
#include "intro/intro.h"
#include "png_reading.h"
#include "program_running.h"
#include "tests/support/song_render.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const std::vector<std::string> headless_environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "DISPLAY",
                                                       "WAYLAND_DISPLAY"};

int count_lines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
        ++count;
    return count;
}

// The first dumped frame f%05d.png under folder that differs (indices or palette) from the intro's own frame
// for 62 ms steps, or -1 when all agree. The intro is computed in a child process: it is made to be
// initialised once per process, and this keeps every test's reference fresh.
int frames_differing_from_intro(const std::filesystem::path& folder, intro_options given, int frames)
{
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) - 1 : frames;
    }
    static intro_options options;
    static screen_buffer screen;
    static rgb_palette palette;
    options = given;
    intro_set_options(&options);
    intro_init();
    for (int i = 0; i < frames; ++i) {
        intro_frame(&screen, &palette, 62);
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.png", i);
        const auto frame = read_palette_png(folder / name);
        if (!frame || !std::equal(frame->indices.begin(), frame->indices.end(), screen.pixel) ||
            !std::equal(frame->palette.begin(), frame->palette.end(), &palette.rgb[0][0]))
            _exit(1 + std::min(i, 200));
    }
    _exit(0);
}

struct dump_case {
    std::vector<std::string> options;  // besides -savepng and -quitafterframe
    intro_options intro;               // what the intro should have been given
    int frames;
};

TEST(Program, DumpsFramesEqualToTheIntrosOwnFrames)
{
    const dump_case cases[] = {
        {{}, {0, 0}, 25},
        {{"-startattime", "20000", "-LightBeat"}, {20000, 1}, 6},
    };
    for (const auto& c : cases) {
        const auto folder = test_support::make_temp_dir("program_dump");
        child_command run{{OZK_PROGRAM}, folder, headless_environment, folder / "output.txt"};
        run.environment.push_back("OZK_DEBUG_OUTPUT=1");  // the framework reports the show's own options there
        run.arguments.insert(run.arguments.end(), c.options.begin(), c.options.end());
        run.arguments.insert(run.arguments.end(), {"-savepng", (folder / "f").string(), "-quitafterframe:" + std::to_string(c.frames)});
        ASSERT_EQ(run_child(run, 240), 0) << file_text(folder / "output.txt");
        const std::string output = file_text(folder / "output.txt");
        EXPECT_EQ(count_lines(output, "The exit was normal."), c.frames);
        EXPECT_NE(output.find("Unrecognized flag: -savepng"), std::string::npos);

        EXPECT_EQ(frames_differing_from_intro(folder, c.intro, c.frames), -1);
        char after_last[32];
        std::snprintf(after_last, sizeof after_last, "f%05d.png", c.frames);
        EXPECT_FALSE(std::filesystem::exists(folder / after_last));  // exactly the frames asked for
        std::filesystem::remove_all(folder);
    }
}

TEST(Program, RunsSilentlyWithoutTheSoundLibraryAndWithoutADisplay)
{
    // A copy of the program in a folder of its own has no sound library beside it; with no display
    // variables it must find the off-screen video driver by itself.
    const auto folder = test_support::make_temp_dir("program_silent");
    const auto copy = folder / "test-kestrel";
    std::filesystem::copy_file(OZK_PROGRAM, copy);
    const child_command run{{copy.string(), "-quitafterframe:3"}, folder,
                            {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "DISPLAY", "WAYLAND_DISPLAY"}, folder / "output.txt"};
    EXPECT_EQ(run_child(run, 120), 0) << file_text(folder / "output.txt");
    std::filesystem::remove_all(folder);
}

TEST(Program, ANormalRunPrintsNothing)
{
    // The sound library beside the program opens whatever audio output the machine has (or fails to find
    // one); neither that, the video drivers nor the debugger output may print anything.
    const auto folder = test_support::make_temp_dir("program_quiet");
    const child_command run{{OZK_PROGRAM, "-quitafterframe:3"}, folder,
                            {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "OZK_DEBUG_OUTPUT"},
                            folder / "output.txt"};
    EXPECT_EQ(run_child(run, 120), 0);
    EXPECT_EQ(file_text(folder / "output.txt"), "");
    std::filesystem::remove_all(folder);
}

// A raw capture of 16-bit stereo samples in the machine's order, as SDL's disk audio driver writes it.
std::vector<std::int16_t> read_capture(const std::filesystem::path& capture)
{
    const std::string bytes = file_text(capture);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

bool is_silent(std::vector<std::int16_t>::const_iterator begin, std::vector<std::int16_t>::const_iterator end)
{
    return std::all_of(begin, end, [](std::int16_t sample) { return sample == 0; });
}

// What the device heard is, after some silence, exactly the module's render (asked for a voice chunk of
// 11,024 bytes at a time, as the server does), until the music was stopped at the end and silence followed.
void expect_heard_the_module(const std::vector<std::int16_t>& heard, const std::filesystem::path& module)
{
    const std::vector<std::int16_t> song = render_song(module.c_str(), 11024 / 4);
    ASSERT_FALSE(song.empty());
    const auto first_sound = [](const std::vector<std::int16_t>& samples) {
        return std::find_if(samples.begin(), samples.end(), [](std::int16_t sample) { return sample != 0; }) -
               samples.begin();
    };
    const auto start = first_sound(heard) - first_sound(song);
    ASSERT_TRUE(start >= 0 && start % 2 == 0) << "no music was heard";
    const auto heard_song = heard.begin() + start;
    const auto compared = std::min<std::ptrdiff_t>(heard.end() - heard_song, std::ssize(song));
    const auto matched = std::mismatch(heard_song, heard_song + compared, song.begin()).first - heard_song;
    EXPECT_GE(matched, 2 * 44100 / 2) << "less than half a second of the module was heard as rendered";
    EXPECT_TRUE(is_silent(heard_song + matched, heard.end()))
        << "something else was heard after " << matched / 2 << " frames of the module";
}

TEST(Program, PlaysTheMusicOnlyWithTheSoundLibraryAndWhileNotDumping)
{
    // SDL's disk audio driver writes what the program plays to a file, in real time.
    const std::filesystem::path module = OZK_MUSIC_MODULE;
    const std::filesystem::path library = std::filesystem::path(OZK_PROGRAM).parent_path() / "libozk-snd.so";
    if (!std::filesystem::exists(module) || !std::filesystem::exists(library))
        GTEST_SKIP() << "the sound library or the music module is not built";
    const struct {
        bool library_beside;
        bool dumping;
        bool sound;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        const auto folder = test_support::make_temp_dir("program_music");
        std::filesystem::copy_file(module, folder / module.filename());
        auto program = std::filesystem::path(OZK_PROGRAM);
        if (!c.library_beside) {
            program = folder / "test-kestrel";
            std::filesystem::copy_file(OZK_PROGRAM, program);
        }
        const auto capture = folder / "audio.raw";
        // Frames wait for the display's refresh, so 120 frames last two seconds at least.
        child_command run{{program.string(), "-quitafterframe:120"}, folder,
                          {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(),
                           "DISPLAY", "WAYLAND_DISPLAY"},
                          folder / "output.txt"};
        if (c.dumping)
            run.arguments.insert(run.arguments.end(), {"-savepng", (folder / "f").string()});
        ASSERT_EQ(run_child(run, 240), 0) << file_text(folder / "output.txt");
        const std::vector<std::int16_t> heard = read_capture(capture);
        if (c.sound)
            expect_heard_the_module(heard, module);
        else
            EXPECT_TRUE(is_silent(heard.begin(), heard.end())) << c.library_beside << c.dumping;
        std::filesystem::remove_all(folder);
    }
}

} // namespace
