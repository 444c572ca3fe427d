// local_memory.cpp -- fixed heap blocks over the C heap.
#include "platform/framework/local_memory.h"

#include <cstdlib>

void* LocalAlloc(std::uint32_t /*flags*/, std::size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* LocalFree(void* block)
{
    std::free(block);
    return nullptr;
}
