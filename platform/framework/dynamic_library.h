// dynamic_library.h -- loading a shared library by name and looking up its exports, over dlopen.
#pragma once

#include <string>

using HMODULE = void*;  // a loaded library, null for none
using FARPROC = void*;  // an exported symbol's address

// Loads a library by its Windows-style file name: "name.dll" maps to "libname.so", looked for beside the
// executable first and then through the system's library search. Null when it cannot be loaded.
HMODULE LoadLibraryW(const wchar_t* file_name);

// The address of an export of a loaded library, null when there is none.
FARPROC GetProcAddress(HMODULE library, const char* export_name);

// Unloads a library loaded by LoadLibraryW; false for null or on failure.
bool FreeLibrary(HMODULE library);

// The shared-object file name that a Windows-style library name stands for on this system.
std::string shared_object_name(const std::wstring& file_name);
