// logo_bitmap.cpp -- the logo picture: a ring around a hollow diamond, 15 x 11 pixels, one bit each.
#include "intro/logo_objects.h"

// 11 rows of two bytes; column c is bit 7 - (c mod 8) of byte c / 8; the last bit of each row is unused.
// Frames depend on this picture: keep it as it is.
const std::uint8_t logo_bitmap[logo_bitmap_bytes] = {
    0x0F, 0xE0, // ....#######....
    0x30, 0x18, // ..##.......##..
    0x43, 0x84, // .#....###....#.
    0x87, 0xC2, // #....#####....#
    0x8E, 0xE2, // #...###.###...#
    0x9C, 0x72, // #..###...###..#
    0x8E, 0xE2, // #...###.###...#
    0x87, 0xC2, // #....#####....#
    0x43, 0x84, // .#....###....#.
    0x30, 0x18, // ..##.......##..
    0x0F, 0xE0, // ....#######....
};
