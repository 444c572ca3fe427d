// tagged_record.cpp -- walks a chain of keyed records by their distances, never past the chain's end.
#include "intro/tagged_records/tagged_record.h"

namespace {

constexpr std::size_t header_bytes = 4;  // key byte, then the 24-bit distance to the next header

} // namespace

const std::uint8_t* find_tagged_record(const std::uint8_t* chain, std::size_t size, std::uint8_t key)
{
    if (chain == nullptr)
        return nullptr;
    std::size_t at = 0;  // offset of the current header
    while (size >= header_bytes && at <= size - header_bytes) {
        if (chain[at] == key)
            return chain + at + header_bytes;
        const std::size_t distance = chain[at + 1] | (chain[at + 2] << 8) | (chain[at + 3] << 16);
        if (distance == 0)
            return nullptr;
        at += distance;  // at most size + 2^24: no overflow
    }
    return nullptr;
}
