// xm_file.h -- the installable file functions through which the module player reads its files.
#pragma once

#include <cstdint>

#include "sound/xm/xm_module.h"

// One open file: the handle the installed open function gave.
struct xm_file {
    void* handle;  // owned by the installed file functions
};

// True while all five file functions are installed.
bool xm_file_functions_installed();

// Opens a file through the installed open function; null when it fails or none is installed.
xm_file* xm_file_open(const char* name);

// Closes the file and releases the holder; nothing for null.
void xm_file_close(xm_file* file);

// Reads up to byte_count bytes; the installed read function's result, 0 for a null file.
std::uint32_t xm_file_read(void* buffer, std::uint32_t byte_count, xm_file* file);

// Seeks from the start (origin 0) or the current position (origin 1); nothing for a null file.
void xm_file_seek(xm_file* file, std::int32_t offset, std::int32_t origin);

// The position from the start; 0 for a null file.
std::int32_t xm_file_tell(xm_file* file);

// Reads the whole file into the module (header, patterns, instruments, sample data); false for a file that is
// not an XM module or whose counts and sizes the model can't hold. Used by xm_load, which frees on failure.
bool xm_read_module(xm_module* module, xm_file* file);
