// png_writer.h -- writes the 8-bit screen with its palette as an indexed-colour PNG file.
#pragma once

#include "intro/intro.h"

#include <cstddef>
#include <cstdint>
#include <png.h>

// Names the file of the next write_png: prefix, the number as at least five digits, ".png".
void make_png_name(const wchar_t* prefix, std::int32_t number);

// Writes the screen (320 x 240, 8-bit indices) with its palette to the named file and prints one line on
// standard output: "The exit was normal." or what failed. A failed write leaves no file behind.
void write_png(const screen_buffer* screen, const rgb_palette* palette);

// libpng's write callback: appends length bytes to the memory buffer.
void png_buffer_write(png_structp png, png_bytep data, png_size_t length);

// Releases everything the writer holds and prints message on standard output.
void end_png(const char* message);

// The name the last make_png_name set (empty before the first).
const wchar_t* current_png_name();
