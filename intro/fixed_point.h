// fixed_point.h -- the intro's number formats, the 3 x 4 transform fx_matrix and the integer routines on them.
#pragma once

#include <cstdint>

#include "intro/mesh_records.h"

// Formats: 8.24 (1.0 = 0x1000000) for matrix rotation entries, angles in radians, sine and cosine;
// 24.8 for mesh_vertex coordinates; integer units for translations and depths; 16.16 for raster edges;
// 16-bit turns (low 16 bits of a word) for object angles.
constexpr std::int32_t fx_one = 0x1000000;                 // 1.0 in 8.24
constexpr std::int32_t fx_half_pi = 26353589;              // pi/2 in 8.24 radians
constexpr std::int32_t fx_pi = 52707178;                   // pi in 8.24 radians
constexpr std::int32_t fx_two_pi = 105414357;              // 2 pi in 8.24 radians
constexpr std::int32_t fx_three_half_pi = 79060767;        // 3 pi/2 in 8.24 radians (three times pi/2)

// Three rows of four words, row-major: m[0..2] rotation/scale in 8.24, m[3] translation in integer units;
// row 1 is m[4..7], row 2 (the depth row, also the headlight direction) is m[8..11].
struct fx_matrix {
    std::int32_t m[12];  // m0..m11 as above; implicit fourth row (0, 0, 0, 1)
};

extern std::uint32_t rand_seed;  // state of lcg_rand; 0 at program start, never reseeded

std::uint32_t lcg_rand();                        // next random word: state*214013+2531011, returned rotated by 16
std::uint32_t rand_below(std::uint32_t n);       // 0..n-1 for n up to 65536, from the low half of the new state
std::uint32_t umul_hi(std::uint32_t a, std::uint32_t b);  // high word of the unsigned 64-bit product
std::int32_t mul_hi(std::int32_t a, std::int32_t b);      // high word of the signed 64-bit product (floor)
void mul_64(std::int32_t a, std::int32_t b, std::int32_t* hi, std::uint32_t* lo);  // full signed product
std::int32_t fx_mul(std::int32_t a, std::int32_t b);      // bits 24..55 of a*b: the 8.24 product
std::int32_t q31_mul(std::int32_t a, std::int32_t b);     // bits 31..62 of a*b
std::int32_t fx_sin(std::int32_t x);  // 8.24 sine of an 8.24 angle; valid for -3 pi..3 pi (one fold only)
std::int32_t fx_cos(std::int32_t x);  // fx_sin(x + pi/2)

void mat_rot_x(fx_matrix* m, std::uint32_t angle);  // m = rotation about x; angle in 16-bit turns
void mat_rot_y(fx_matrix* m, std::uint32_t angle);  // m = rotation about y; angle in 16-bit turns
void mat_rot_z(fx_matrix* m, std::uint32_t angle);  // m = rotation about z; angle in 16-bit turns
void mat_translate(fx_matrix* m, std::int32_t tx, std::int32_t ty, std::int32_t tz);  // identity + translation
void mat_copy(fx_matrix* dst, const fx_matrix* src);  // copies the twelve words
void mat_mul(fx_matrix* a, const fx_matrix* b);       // a = a x b (b applied first); b must not be a
// m = camera at eye[0..2] looking at (tx, ty, tz), integer units, world up +z. Eye and target closer than
// 256 units (distance/256 rounds to 0) are measured as 256 apart: rows no longer unit length, but finite.
void mat_look_at(fx_matrix* m, const std::int32_t* eye, std::int32_t tx, std::int32_t ty, std::int32_t tz);

std::int32_t isqrt(std::int32_t v);  // floor of the square root of v (0..2^31-1); 0 for negative v

// Rewrites the face word of each of the first count faces with its packed unit normal
// (x in bits 10..14, y in bits 5..9, z in bits 0..4, signed 5-bit, 15 meaning +1; bit 15 clear).
void face_normals(mesh_face* faces, const mesh_vertex* vertices, int count);

void fill_dwords(void* dst, std::uint32_t value, std::uint32_t bytes);  // bytes/4 words of value from dst
