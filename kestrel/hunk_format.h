// hunk_format.h -- the block types and size-long fields of hunk executables, for their loader and writers.
#pragma once

#include <cstdint>

// Block types. A block's type long is compared after its top three bits (memory flags) are masked off.
inline constexpr std::uint32_t hunk_header = 0x3F3;   // starts the file: names, table size, hunk sizes
inline constexpr std::uint32_t hunk_code = 0x3E9;     // count, then that many longs of a hunk's contents
inline constexpr std::uint32_t hunk_data = 0x3EA;     // as hunk_code
inline constexpr std::uint32_t hunk_bss = 0x3EB;      // one size long; the hunk stays zero
inline constexpr std::uint32_t hunk_reloc32 = 0x3EC;  // groups {count, target hunk, offsets}, ended by 0
inline constexpr std::uint32_t hunk_symbol = 0x3F0;   // groups {name longs, name, value}, ended by 0
inline constexpr std::uint32_t hunk_debug = 0x3F1;    // count, then that many longs
inline constexpr std::uint32_t hunk_end = 0x3F2;      // ends a hunk's blocks; no body
inline constexpr std::uint32_t hunk_reloc16 = 0x3ED;  // 16-bit relocations: neither read nor written here
constexpr std::uint32_t hunk_block_type(std::uint32_t type_long) { return type_long & 0x1FFFFFFF; }

// Hunk size long: bits 29-0 the size in longs, bits 31-30 memory attributes. Both attribute bits set
// means a further attribute long follows the size.
inline constexpr std::uint32_t hunk_max_longs = 0x3FFFFFFF;  // the largest size a size long can hold
constexpr std::uint32_t hunk_size_in_longs(std::uint32_t size_long) { return size_long & hunk_max_longs; }
constexpr bool hunk_has_attribute_long(std::uint32_t size_long) { return size_long >> 30 == 3; }
