// module_resources.h -- named resources built into the running program, found by name and type.
#pragma once

#include <cstdint>

struct program_module;           // the running program; the only module this layer knows
struct program_resource;         // one registered resource
using HMODULE = program_module*;
using HRSRC = program_resource*;
using HGLOBAL = const program_resource*;

// The module that started the process for a null name; null for any other name.
HMODULE GetModuleHandleA(const char* name);
// The resource of the module with this name and type (both compared without regard to ASCII case); null when
// there is none or the module is not the program's.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// A handle to the resource's bytes; null for a null resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's size in bytes; 0 for a null resource.
std::uint32_t SizeofResource(HMODULE module, HRSRC resource);
// The resource's first byte, valid while it stays registered; null for a null handle.
const void* LockResource(HGLOBAL loaded);

// Adds a copy of bytes to the program's resources under name and type, after any of the same name and type
// (which stay found first). False when memory runs out.
bool register_program_resource(const char* name, const char* type, const void* bytes, std::uint32_t size);
// Removes every registered resource; pointers from LockResource become invalid.
void clear_program_resources();
