// song_render.cpp -- what the module player renders for a whole song, as the server's voice asks for it.
#include "tests/support/song_render.h"

#include "sound/stdio_file.h"
#include "sound/xm/xm_mixer.h"
#include "sound/xm/xm_module.h"

std::vector<std::int16_t> render_song(const char* file, std::uint32_t frames_per_request)
{
    xm_set_file_callbacks(StdioOpen, StdioClose, StdioRead, StdioSeek, StdioTell);
    xm_module* module = xm_load(file, nullptr);
    std::vector<std::int16_t> song;
    if (module == nullptr)
        return song;
    xm_restart(module);
    const auto request = static_cast<std::int32_t>(frames_per_request);
    std::vector<std::int16_t> block(2 * frames_per_request);
    for (;;) {
        const std::int32_t frames = xm_render(module, block.data(), request);
        song.insert(song.end(), block.begin(), block.begin() + 2 * frames);
        if (frames < request)
            break;
    }
    xm_free(module);
    return song;
}
