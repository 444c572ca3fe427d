// png_reading.cpp -- palette PNG decoding through libpng, for the tests.
#include "png_reading.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// libpng jumps out of this function on a decoding error, so it holds no objects with destructors;
// the image is filled through the pointer.
bool decode(std::FILE* file, palette_image* image)
{
    // With null error handlers, libpng reports a decoding error by jumping to png_jmpbuf, which
    // the setjmp below catches.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Info is only created when png was, so the single null check covers both failed creations.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Returns nonzero only when libpng jumps back from a later call; both structures are then
    // freed and the decode fails.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Only 8-bit palette images are accepted, so each row read is exactly width bytes of indices,
    // matching the indices layout.
    const bool palette_8bit = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    png_colorp colours = nullptr;
    int count = 0;
    if (!palette_8bit || png_get_PLTE(png, info, &colours, &count) == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->width = int(png_get_image_width(png, info));
    image->height = int(png_get_image_height(png, info));
    // The palette is flattened to three bytes per entry, so 256 entries give 768 bytes.
    image->palette.resize(std::size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        image->palette[std::size_t(i) * 3] = colours[i].red;
        image->palette[std::size_t(i) * 3 + 1] = colours[i].green;
        image->palette[std::size_t(i) * 3 + 2] = colours[i].blue;
    }
    image->indices.resize(std::size_t(image->width) * std::size_t(image->height));
    // With no transforms set, each row arrives as raw indices and is written straight at offset y
    // times width.
    for (int y = 0; y < image->height; ++y)
        png_read_row(png, image->indices.data() + std::size_t(y) * std::size_t(image->width), nullptr);
    // Reads the chunks after the image data, so a damaged end also fails through the jump.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<palette_image> read_palette_png(const std::filesystem::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return std::nullopt;
    palette_image image;
    const bool ok = decode(f, &image);
    // The file is closed on both outcomes, because a libpng error jumps back only as far as
    // decode, which then returns false.
    std::fclose(f);
    if (!ok)
        return std::nullopt;
    return image;
}
