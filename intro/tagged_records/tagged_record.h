// tagged_record.h -- lookup of a keyed record in a chain of records linked by byte distances.
#pragma once

#include <cstddef>
#include <cstdint>

// A record starts with a 4-byte little-endian header: bits 0-7 its key, bits 8-31 the distance in bytes from
// this header to the next one. Returns the body (the byte after the header) of the first record whose key
// matches, or null when a distance of 0 or one leading out of the chain's size bytes ends the chain first.
const std::uint8_t* find_tagged_record(const std::uint8_t* chain, std::size_t size, std::uint8_t key);
