// x_window_test.cpp -- the real program in an X window under Xvfb: title, client size, and the picture shown.
#include "png_reading.h"
#include "program_running.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

namespace {

// A captured window in the X window dump format: 32-bit TrueColor pixels.
struct window_capture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row-major
};

// Reads four bytes at the offset as one unsigned big-endian value, the byte order of the xwd
// header.
std::uint32_t big_endian(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}

// Reads an xwd file of a 24-bit-depth, 32-bit-per-pixel window; nothing for anything else.
std::optional<window_capture> read_xwd(const std::filesystem::path& file)
{
    const std::string b = file_text(file);
    // A file that cannot be read comes back empty, and this also fails here; 100 bytes covers
    // every header word read below.
    if (b.size() < 100)
        return std::nullopt;
    // Word i of the header is the 32-bit big-endian value at byte 4i.
    const auto field = [&](int i) { return big_endian(b, std::size_t(i) * 4); };
    const std::uint32_t header_size = field(0), format = field(2), width = field(4), height = field(5);
    const std::uint32_t byte_order = field(7), bits_per_pixel = field(11), bytes_per_line = field(12);
    const std::uint32_t red_mask = field(14), colours = field(19);
    // The version and format words must hold the values checked. Only 32-bit pixels with red in
    // the top byte of the mask are decoded.
    if (field(1) != 7 || format != 2 || bits_per_pixel != 32 || red_mask != 0xFF0000)
        return std::nullopt;
    // Pixels follow the header and 12 bytes per colour-map entry; for example, a 100-byte header
    // with 256 entries puts pixels at byte 3172.
    const std::size_t data = std::size_t(header_size) + std::size_t(colours) * 12;
    // Checks that all rows fit inside the file before any pixel is read.
    if (b.size() < data + std::size_t(bytes_per_line) * height)
        return std::nullopt;
    window_capture capture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + std::size_t(y) * bytes_per_line + std::size_t(x) * 4;
            // A byte order of 1 means the most significant byte comes first. Otherwise the low
            // three bytes are assembled from least significant upward.
            const std::uint32_t value = byte_order == 1 ? big_endian(b, at)
                                                        : std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
                                                              std::uint32_t(std::uint8_t(b[at + 2])) << 16;
            capture.pixels.push_back(value & 0xFFFFFF);
        }
    return capture;
}

// Applies the sRGB transfer curve to a component: linear below 0.0031308, a 1/2.4 power above it.
// For example, 128 gives 0.502, which becomes 0.7367, or 188; 0 and 255 map to themselves.
std::uint8_t srgb_of(std::uint8_t component)
{
    const double c = component / 255.0;
    const double e = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return std::uint8_t(std::lround(e * 255.0));
}

// An X server of our own on a free display, ended with the test. Servers starting at the same moment can race
// for one display and lose it after announcing it, so a server that dies at once is started again.
struct virtual_display {
    pid_t server = -1;
    std::string name;  // ":N"

    explicit virtual_display(const std::filesystem::path& xvfb)
    {
        // Up to five servers are tried, stopping once one has announced a display and is still
        // running.
        for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) {
            start(xvfb);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A nonzero waitpid means the server already ended, which also reaps it, so its
            // display is dropped and another attempt is made.
            if (server > 0 && waitpid(server, nullptr, WNOHANG) != 0) {
                server = -1;
                name.clear();
            }
        }
    }
    // The server is asked to stop and given ten seconds; wait_child kills it if it takes longer.
    ~virtual_display()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            wait_child(server, 10);
        }
    }

private:
    // Xvfb picks a free display itself and writes its number to the descriptor given with
    // -displayfd.
    void start(const std::filesystem::path& xvfb)
    {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        server = fork();
        if (server == 0) {
            close(pipe_fds[0]);
            const std::string fd = std::to_string(pipe_fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its write end, so the read returns end-of-file if the server dies
        // without announcing a display.
        close(pipe_fds[1]);
        char text[16] = {};
        const ssize_t got = read(pipe_fds[0], text, sizeof text - 1);
        close(pipe_fds[0]);
        if (got > 0)
            name = ":" + std::to_string(std::atoi(text));
        else if (server > 0) {
            kill(server, SIGTERM);
            wait_child(server, 10);
            server = -1;
        }
    }
};

TEST(XWindow, ShowsTheFrameDoubledThroughThePaletteAndSrgb)
{
    const auto xvfb = find_tool("Xvfb");
    const auto xwd = find_tool("xwd");
    const std::filesystem::path send_key = OZK_X_SEND_KEY;
    if (xvfb.empty() || xwd.empty() || send_key.empty())
        GTEST_SKIP() << "Xvfb, xwd or the X key sender is not installed";
    virtual_display display(xvfb);
    if (display.name.empty())
        GTEST_SKIP() << "no X server could be started";
    const auto folder = test_support::make_temp_dir("x_window");
    // The private X display is set, and removing SDL_VIDEODRIVER and WAYLAND_DISPLAY leaves X as
    // the video path; audio goes to the dummy driver.
    const std::vector<std::string> environment = {"DISPLAY=" + display.name, "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                                                  "SDL_AUDIODRIVER=dummy"};
    const pid_t program = start_child({{OZK_PROGRAM, "-startattime", "3000", "-noerrormsgboxes"}, folder, environment,
                                       folder / "output.txt"});
    ASSERT_GT(program, 0);
    // Each call runs the key sender against the window titled AMIGA, putting its path and the
    // title before the actions.
    const auto keys = [&](std::vector<std::string> which) {
        which.insert(which.begin(), {send_key.string(), "AMIGA"});
        return run_child({which, folder, environment, folder / "keys.txt"}, 60);
    };
    ASSERT_EQ(keys({"wait"}), 0) << "no window titled AMIGA appeared";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(keys({"space"}), 0) << file_text(folder / "keys.txt");  // the picture stands still from here on
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(keys({"return"}), 0) << file_text(folder / "keys.txt");  // screenshot of the frame on show
    // Waits up to ten seconds for the screenshot written after the key press.
    for (int i = 0; i < 100 && !std::filesystem::exists(folder / "sshot00000.png"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int captured = run_child({{xwd.string(), "-name", "AMIGA", "-silent", "-out", (folder / "window.xwd").string()},
                                    folder, environment, {}}, 60);
    // Escape ends the program before the capture is checked, so a failed dump does not leave the
    // program running.
    EXPECT_EQ(keys({"escape"}), 0) << file_text(folder / "keys.txt");
    EXPECT_EQ(wait_child(program, 60), 0) << file_text(folder / "output.txt");
    ASSERT_EQ(captured, 0);

    const auto shot = read_palette_png(folder / "sshot00000.png");
    ASSERT_TRUE(shot) << "no screenshot was written";
    const auto capture = read_xwd(folder / "window.xwd");
    ASSERT_TRUE(capture) << "the window dump is not a 32-bit TrueColor image";
    // The window is the 320 by 240 frame shown at twice its size.
    ASSERT_EQ(capture->width, 640u);
    ASSERT_EQ(capture->height, 480u);
    int differing = 0;
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) {
            // Each 2 by 2 block of window pixels shows one frame pixel; for example, window pixel
            // (5, 3) comes from frame index 1*320 + 2 = 322.
            const std::size_t index = shot->indices[(y / 2) * 320 + x / 2];
            // The expected colour is the palette entry passed through srgb_of per channel, packed
            // as 0x00RRGGBB like the capture.
            const std::uint32_t expected = std::uint32_t(srgb_of(shot->palette[index * 3])) << 16 |
                                           std::uint32_t(srgb_of(shot->palette[index * 3 + 1])) << 8 |
                                           srgb_of(shot->palette[index * 3 + 2]);
            differing += capture->pixels[y * 640 + x] != expected;
        }
    // Every one of the 307200 pixels must match exactly; no tolerance is allowed.
    EXPECT_EQ(differing, 0);
    std::filesystem::remove_all(folder);
}

} // namespace
