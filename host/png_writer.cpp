// png_writer.cpp -- palette PNG files through libpng, gathered in memory and written with one write.
#include "host/png_writer.h"

#include "platform/framework/wide_text.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

struct png_memory_buffer {
    unsigned char* data;  // heap block of the encoded stream so far
    std::uint32_t size;   // bytes in data
};

struct png_writer_state {
    png_structp png;            // libpng's write structure, null between writes
    png_infop info;             // libpng's info structure, null between writes
    png_memory_buffer buffer;   // the encoded stream; its address is libpng's I/O pointer
    std::FILE* file;            // the open output file, null when closed
    std::wstring name;          // the current file name
    bool created_file;          // the open file is a regular file this write created or replaced
    png_bytepp rows;            // the row-pointer array, allocated from the write structure
};

png_writer_state g_png;  // one writer, used on the window thread only

constexpr const char* out_of_memory_message = "The PNG write memory did not correctly allocate.";

// A failed write must not leave a truncated file: remove it when it is a regular file we opened.
void discard_output()
{
    if (g_png.file == nullptr)
        return;
    std::fclose(g_png.file);
    g_png.file = nullptr;
    if (g_png.created_file)
        std::remove(wide_to_utf8(g_png.name).c_str());
}

void png_error_to_jump(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

bool is_regular_file(std::FILE* file)
{
    struct stat info{};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// The encoding half of write_png. libpng reports errors by longjmp to here, so this function holds no
// object with a destructor; the state it touches is static.
const char* encode_png(const screen_buffer* screen, const rgb_palette* palette)
{
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette->rgb[i][0], palette->rgb[i][1], palette->rgb[i][2]};
    g_png.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_to_jump, png_warning_ignored);
    if (g_png.png == nullptr)
        return out_of_memory_message;
    g_png.info = png_create_info_struct(g_png.png);
    if (g_png.info == nullptr)
        return "The PNG write information memory did not correctly allocate.";
    if (setjmp(png_jmpbuf(g_png.png)) != 0)
        return out_of_memory_message;  // libpng's own allocations or the buffer's growth failed
    png_set_IHDR(g_png.png, g_png.info, screen_width, screen_height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(g_png.png, g_png.info, colours, 256);
    g_png.rows = static_cast<png_bytepp>(png_malloc(g_png.png, screen_height * sizeof(png_bytep)));
    for (int y = 0; y < screen_height; ++y)
        g_png.rows[y] = const_cast<png_bytep>(screen->pixel + y * screen_width);
    png_set_rows(g_png.png, g_png.info, g_png.rows);
    png_set_write_fn(g_png.png, &g_png.buffer, png_buffer_write, nullptr);
    png_write_png(g_png.png, g_png.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return nullptr;
}

} // namespace

void make_png_name(const wchar_t* prefix, std::int32_t number)
{
    // Room for the prefix, a sign and ten digits (numbers past 99999 get all their digits), ".png" and the zero.
    const std::size_t capacity = std::wcslen(prefix) + 16;
    std::wstring name(capacity, L'\0');
    const int length = std::swprintf(name.data(), capacity, L"%ls%05d.png", prefix, number);
    name.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    g_png.name = std::move(name);
}

const wchar_t* current_png_name() { return g_png.name.c_str(); }

void png_buffer_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<png_memory_buffer*>(png_get_io_ptr(png));
    if (length > UINT32_MAX - buffer->size)
        png_error(png, "buffer size");
    auto* grown = static_cast<unsigned char*>(std::realloc(buffer->data, buffer->size + length));
    if (grown == nullptr)
        png_error(png, "buffer growth");  // does not return: write_png reports the failure
    buffer->data = grown;
    std::memmove(buffer->data + buffer->size, data, length);
    buffer->size += static_cast<std::uint32_t>(length);
}

void end_png(const char* message)
{
    if (g_png.png != nullptr) {
        if (g_png.rows != nullptr)
            png_free(g_png.png, g_png.rows);
        g_png.rows = nullptr;
        png_destroy_write_struct(&g_png.png, &g_png.info);
    }
    if (g_png.buffer.data != nullptr)
        std::free(g_png.buffer.data);
    g_png.buffer = {nullptr, 0};
    if (g_png.file != nullptr)
        std::fclose(g_png.file);
    g_png.file = nullptr;
    std::printf("%s\n", message);
    std::fflush(stdout);
}

void write_png(const screen_buffer* screen, const rgb_palette* palette)
{
    g_png.info = nullptr;
    g_png.buffer = {nullptr, 0};
    g_png.file = std::fopen(wide_to_utf8(g_png.name).c_str(), "wb");
    if (g_png.file == nullptr) {
        end_png("Cannot open the file.");
        return;
    }
    g_png.created_file = is_regular_file(g_png.file);
    if (const char* failure = encode_png(screen, palette)) {
        discard_output();
        end_png(failure);
        return;
    }
    const bool written = std::fwrite(g_png.buffer.data, 1, g_png.buffer.size, g_png.file) == g_png.buffer.size;
    const bool closed = std::fclose(g_png.file) == 0;
    g_png.file = nullptr;
    if (!written || !closed) {
        if (g_png.created_file)
            std::remove(wide_to_utf8(g_png.name).c_str());
        end_png("Cannot write the file.");
        return;
    }
    end_png("The exit was normal.");
}
