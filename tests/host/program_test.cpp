// program_test.cpp -- the real program run headless: dumped frames equal the intro's own, and no sound library.
#include "intro/intro.h"
#include "png_reading.h"
#include "program_running.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// Whether a raw 16-bit audio capture holds any sample that is not silence.
bool has_sound(const std::filesystem::path& capture)
{
    const std::string bytes = file_text(capture);
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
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
        child_command run{{program.string(), "-quitafterframe:20"}, folder,
                          {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(),
                           "DISPLAY", "WAYLAND_DISPLAY"},
                          folder / "output.txt"};
        if (c.dumping)
            run.arguments.insert(run.arguments.end(), {"-savepng", (folder / "f").string()});
        ASSERT_EQ(run_child(run, 240), 0) << file_text(folder / "output.txt");
        EXPECT_EQ(has_sound(capture), c.sound) << c.library_beside << c.dumping;
        std::filesystem::remove_all(folder);
    }
}

} // namespace
