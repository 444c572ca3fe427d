// stdio_callbacks.cpp -- the file callbacks over the C library's buffered streams.
#include "sound/stdio_file.h"

#include <new>

// Each callback works on a heap StdioFile holding a binary-read stream. StdioOpen creates it,
// StdioRead, StdioSeek and StdioTell use it, and StdioClose closes the stream and deletes the
// holder. If the holder can't be allocated, the stream just opened is closed again, so a null
// result leaves nothing open.
void* StdioOpen(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::FILE* stream = std::fopen(name, "rb");
    if (stream == nullptr)
        return nullptr;
    StdioFile* file = new (std::nothrow) StdioFile{stream};
    if (file == nullptr)
        std::fclose(stream);
    return file;
}

void StdioClose(void* file)
{
    if (file == nullptr)
        return;
    auto* holder = static_cast<StdioFile*>(file);
    std::fclose(holder->stream);
    delete holder;
}

std::uint32_t StdioRead(void* destination, std::uint32_t byte_count, void* file)
{
    if (file == nullptr || destination == nullptr)
        return 0;
    // With an element size of 1, fread's count is in bytes. It is short at end of file or on an
    // error.
    return static_cast<std::uint32_t>(std::fread(destination, 1, byte_count, static_cast<StdioFile*>(file)->stream));
}

std::int32_t StdioSeek(void* file, std::int32_t offset, std::int32_t origin)
{
    if (file == nullptr)
        return 0;
    int whence;
    // Only the low byte of origin counts, read as signed. For example, 0x102 gives 2, which is
    // SEEK_END, and 0xFF gives -1, which is refused with -1.
    switch (static_cast<std::int8_t>(origin & 0xFF)) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return -1;
    }
    return std::fseek(static_cast<StdioFile*>(file)->stream, offset, whence);
}

std::int32_t StdioTell(void* file)
{
    if (file == nullptr)
        return 0;
    // ftell's long result is narrowed to 32 bits.
    return static_cast<std::int32_t>(std::ftell(static_cast<StdioFile*>(file)->stream));
}
