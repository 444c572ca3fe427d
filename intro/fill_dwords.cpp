// fill_dwords.cpp -- fills memory with a repeated 32-bit word.
#include <cstring>

#include "intro/fixed_point.h"

void fill_dwords(void* dst, std::uint32_t value, std::uint32_t bytes)
{
    auto* out = static_cast<unsigned char*>(dst);
    for (std::uint32_t i = 0; i < bytes / 4; ++i)
        std::memcpy(out + 4 * i, &value, 4);
}
