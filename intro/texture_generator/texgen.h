// texgen.h -- the byte-code texture generator: sixteen work slots of 256 x 256 texels and an output area.
#pragma once

#include <cstddef>
#include <cstdint>

// Memory block, addressed from its base: the scratch texture, work slots 0..15, then the output area, each
// texture 65,536 texels 0xAARRGGBB (byte 0 blue .. byte 3 alpha), row-major, index y * 256 + x.
constexpr int texgen_size = 256;                          // texels per side; coordinates wrap modulo 256
constexpr int texgen_texels = texgen_size * texgen_size;  // texels per texture
constexpr std::size_t texgen_texture_bytes = 0x40000;     // bytes per texture
constexpr int texgen_slot_count = 16;                     // work slots, after the scratch texture
constexpr std::size_t texgen_output_offset = 0x440000;    // byte offset of the output area in the block
constexpr int texgen_code_count = 35;                     // operation codes 0..34; 35..127 end a program

// The 1-bit picture that code 23 draws: 56 rows of 4 bytes (32 columns), then 11 raw rows of 32 bytes
// (256 texels each) written over the bottom rows 245..255; bits run from bit 7 of each row's first byte.
constexpr int texgen_picture_rows = 56;       // rows of the magnified picture
constexpr int texgen_picture_row_bytes = 4;   // bytes per picture row
constexpr int texgen_raw_rows = 11;           // rows written bit for bit at the bottom
constexpr int texgen_raw_row_bytes = 32;      // bytes per raw row
constexpr std::size_t texgen_picture_bytes =
    texgen_picture_rows * texgen_picture_row_bytes + texgen_raw_rows * texgen_raw_row_bytes;  // 576
extern std::uint8_t texgen_picture[texgen_picture_bytes];  // all zero unless a caller fills it

extern std::uint32_t* texgen_base;  // memory block of the last run; null before any run
extern int texgen_emitted;          // textures the last run appended to its output area

// Runs program_length bytes of byte code over the block of block_bytes at base and returns the number of
// textures emitted. Starts with plasma_seed 0 and an empty output area; slots keep what the block held until an
// operation writes them. The program ends at an end code, an unknown code (35..127), an operation cut short by
// the program's end, or an emit that would not fit the block. A null program or a block smaller than
// texgen_output_offset runs nothing.
int texgen_run(std::uint32_t* base, std::size_t block_bytes, const std::uint8_t* program,
               std::size_t program_length);

// Texture n (from 0) that the last run emitted, or null when it emitted fewer than n + 1.
std::uint32_t* texgen_slot(std::uint32_t n);
