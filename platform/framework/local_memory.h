// local_memory.h -- the fixed heap blocks that the command-line splitter hands out and the host allocates.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t LMEM_FIXED = 0;  // the only kind of block offered: a plain pointer

void* LocalAlloc(std::uint32_t flags, std::size_t bytes);  // a block of bytes, or null when no memory is left
void* LocalFree(void* block);                              // frees a block (null is allowed); returns null
