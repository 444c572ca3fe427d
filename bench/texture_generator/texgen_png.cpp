// texgen_png.cpp -- runs a small texture program and writes each emitted texture as an RGB PNG file.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "intro/texture_generator/texgen.h"

namespace {

// The program and the names of the textures it emits, in order.
const std::vector<std::uint8_t> program = {
    6, 0xF0, 0, 64, 2, 3,                  // slot 0: crossed sines
    1,
    3, 0xF1, 24,                           // slot 1: a soft disc
    1,
    4, 0xF2, 64, 16,                       // slot 2: sixteen cells
    1,
    31, 0x24, 0, 255,                      // slot 4: the cells' normal map
    1,
    16, 0x03,                              // slot 3: the plasma
    32, 0x25, 2, 5,                        // slot 5: the cells box-blurred twice, radius 5
    1,
    7, 0x36, 40, 120, 20, 200, 90, 255,    // slot 6: the plasma in colour
    14, 0x67, 0x00, 0x10, 90, 90,          // slot 7: the coloured plasma displaced by the sines
    1,
    0,
};
const char* const names[] = {"sine", "disc", "cells", "normal_map", "box_blur", "displaced"};

// Writes 256 x 256 texels (0xAARRGGBB) as an opaque RGB PNG file.
bool write_texture(const std::filesystem::path& file, const std::uint32_t* texels)
{
    std::vector<std::uint8_t> rgb;
    for (int t = 0; t < texgen_texels; ++t)
        for (const int shift : {16, 8, 0})
            rgb.push_back(static_cast<std::uint8_t>(texels[t] >> shift));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = texgen_size;
    image.height = texgen_size;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 3 * texgen_size, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : "texgen_png";
    std::filesystem::create_directories(folder);
    std::vector<std::uint32_t> block((texgen_output_offset + std::size(names) * texgen_texture_bytes) / 4);
    const int emitted = texgen_run(block.data(), block.size() * 4, program.data(), program.size());
    for (int n = 0; n < emitted; ++n) {
        const std::filesystem::path file = folder / ("texgen_" + std::to_string(n) + "_" + names[n] + ".png");
        if (!write_texture(file, texgen_slot(static_cast<std::uint32_t>(n)))) {
            std::printf("texgen_png: could not write %s\n", file.c_str());
            return 1;
        }
        std::printf("wrote %s\n", file.c_str());
    }
    return 0;
}
