// song_render.h -- what the module player renders for a whole song, as the server's voice asks for it.
#pragma once

#include <cstdint>
#include <vector>

// The song's 16-bit stereo frames, rendered in requests of frames_per_request until it ends; empty when the
// file can't be loaded.
std::vector<std::int16_t> render_song(const char* file, std::uint32_t frames_per_request);
