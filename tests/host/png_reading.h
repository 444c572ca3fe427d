// png_reading.h -- decodes a palette PNG file back into indices and palette, for comparing frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct palette_image {
    int width = 0, height = 0;           // pixels
    std::vector<std::uint8_t> indices;   // width x height palette indices, row-major
    std::vector<std::uint8_t> palette;   // 3 bytes (red, green, blue) per entry
};

// The file's image, or nothing when it is not a readable 8-bit palette PNG.
std::optional<palette_image> read_palette_png(const std::filesystem::path& file);
