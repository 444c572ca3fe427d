// intro_frames.cpp -- writes marked frames of the show as PNG files for a person to look at.
//
// Usage: intro_frames <folder>. Runs the show from time 0 in steps of 62 ms and writes, into the folder, the
// frames the show tests mark (show_NNNNN.png: the plasma floor, the logo and the letters due) and the same
// run's logo objects drawn alone on black (logo_NNNNN.png).
#include "host/png_writer.h"
#include "intro/intro.h"
#include "intro/palette.h"
#include "intro/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int step_ms = 62;
constexpr int marked_frames[] = {3, 60, 126, 180, 250, 252, 400, 484, 660};

void write_frame(const std::filesystem::path& folder, const char* stem, int frame, const screen_buffer& screen,
                 const rgb_palette& palette)
{
    make_png_name((folder / stem).wstring().c_str(), frame);
    write_png(&screen, &palette);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: intro_frames <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "intro_frames: cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    auto screen = std::make_unique<screen_buffer>();
    auto logo_only = std::make_unique<screen_buffer>();
    rgb_palette palette{};
    intro_options options{0, 0};
    reset_program_start_state();
    intro_set_options(&options);
    intro_init();
    const int last = *std::max_element(std::begin(marked_frames), std::end(marked_frames));
    for (int frame = 1; frame <= last; ++frame) {
        intro_frame(screen.get(), &palette, step_ms);
        if (std::find(std::begin(marked_frames), std::end(marked_frames), frame) == std::end(marked_frames))
            continue;
        write_frame(folder, "show_", frame, *screen, palette);
        // The draw list of this frame still holds the logo's triangles: drawn again alone, on black.
        std::memset(logo_only->pixel, palette_black, sizeof logo_only->pixel);
        draw_polys(logo_only.get(), vertex_pool, poly_list, static_cast<int>(poly_list_write - poly_list));
        write_frame(folder, "logo_", frame, *logo_only, palette);
    }
    return 0;
}
