// stdio_file.h -- the holder of one open C file stream and the five file callbacks the module player reads through.
#pragma once

#include <cstdint>
#include <cstdio>

// Owns one open file stream.
struct StdioFile {
    std::FILE* stream;  // opened "rb"; closed by StdioClose or the Ogg source's close
};

// The callbacks take and give the holder as an untyped handle, the way the module player stores it.
// Opens name for binary reading; a new StdioFile, or null when the file can't be opened or memory runs out.
void* StdioOpen(const char* name);
// Closes the stream and frees the holder; nothing for null.
void StdioClose(void* file);
// Reads up to byte_count bytes (fread with element size 1); 0 for a null holder.
std::uint32_t StdioRead(void* destination, std::uint32_t byte_count, void* file);
// Seeks by offset from origin's low byte read as signed: 0 start, 1 current, 2 end; fseek's result (0 on
// success), -1 for any other origin; 0 for a null holder.
std::int32_t StdioSeek(void* file, std::int32_t offset, std::int32_t origin);
// The current position (ftell); 0 for a null holder.
std::int32_t StdioTell(void* file);
