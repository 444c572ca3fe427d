// texgen_test.cpp -- the texture generator: each operation on hand-computable slots, emits, malformed programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "intro/plasma.h"
#include "intro/texture_generator/texgen.h"
#include "intro/texture_generator/texgen_ops.h"

namespace {

using program = std::vector<std::uint8_t>;

// A memory block with room for the scratch texture, the sixteen slots and `outputs` emitted textures.
class Texgen : public ::testing::Test {
protected:
    static constexpr int outputs = 3;
    std::vector<std::uint32_t> block =
        std::vector<std::uint32_t>((texgen_output_offset + outputs * texgen_texture_bytes) / 4, 0);

    std::uint32_t* slot(int n) { return block.data() + (n + 1) * texgen_texels; }
    std::uint32_t texel(int n, int x, int y) { return slot(n)[y * texgen_size + x]; }
    void fill(int n, std::uint32_t value) { std::fill(slot(n), slot(n) + texgen_texels, value); }
    int run(const program& code) { return texgen_run(block.data(), block.size() * 4, code.data(), code.size()); }
};

// The masked texel of value v for a mask nibble (bits 7 alpha, 6 red, 5 green, 4 blue of the operand byte).
std::uint32_t masked(int mask, std::uint32_t v)
{
    return (mask & 8 ? v << 24 : 0xFF000000u) | (mask & 4 ? v << 16 : 0) | (mask & 2 ? v << 8 : 0) | (mask & 1 ? v : 0);
}

} // namespace

TEST_F(Texgen, ProgramsThatEndAtOnceWriteNothing)
{
    std::fill(block.begin(), block.end(), 0xDEADBEEFu);
    const std::vector<std::uint32_t> before = block;
    EXPECT_EQ(texgen_run(block.data(), block.size() * 4, nullptr, 0), 0);
    const program end_programs[] = {{}, {0}, {2}, {9, 3, 0xF0, 16}, {12}, {13}, {35, 29, 0xF0, 1, 1}, {127}};
    for (const program& code : end_programs)
        EXPECT_EQ(run(code), 0) << "first code " << (code.empty() ? -1 : code[0]);
    EXPECT_EQ(block, before);
    EXPECT_EQ(texgen_base, block.data());
}

TEST_F(Texgen, MaskedWriteChoosesChannelsByTheHighNibble)
{
    for (int mask = 0; mask < 16; ++mask) {
        ASSERT_EQ(run({29, static_cast<std::uint8_t>(mask << 4 | 5), 1, 1}), 0);  // v = 255 at (0, 0) only
        EXPECT_EQ(texel(5, 0, 0), masked(mask, 255)) << "mask " << mask;
        EXPECT_EQ(texel(5, 1, 0), masked(mask, 0)) << "mask " << mask;
    }
}

TEST_F(Texgen, PatternOperations)
{
    struct row {
        const char* name;
        program code;  // writes slot 0 with all four channels
        int x, y;
        int v;         // expected value at (x, y)
    };
    const row rows[] = {
        {"disc p=16 centre", {3, 0xF0, 16}, 128, 128, 255},
        {"disc p=16 right", {3, 0xF0, 16}, 128 + 100, 128, 155},
        {"disc p=16 up", {3, 0xF0, 16}, 128, 128 - 127, 128},
        {"disc p=16 at 5", {3, 0xF0, 16}, 128 + 3, 128 - 4, 250},
        {"disc p=16 far corner", {3, 0xF0, 16}, 0, 0, 255 - 181},
        {"box 0 x 0", {29, 0xF0, 0, 0}, 0, 0, 0},
        {"box 255 x 255 inside", {29, 0xF0, 255, 255}, 254, 254, 255},
        {"box 255 x 255 last column", {29, 0xF0, 255, 255}, 255, 3, 0},
        {"box 255 x 255 last row", {29, 0xF0, 255, 255}, 3, 255, 0},
        {"gradient s=0", {30, 0xF0, 0}, 77, 200, 200},
        {"gradient s=128", {30, 0xF0, 128}, 77, 200, 138},
        {"gradient s=128 odd sum", {30, 0xF0, 128}, 3, 4, 3},
        {"sine flat", {6, 0xF0, 0, 0, 0, 0}, 9, 9, 128},
        {"sine crests", {6, 0xF0, 64, 64, 0, 0}, 9, 9, 255},
        {"sine troughs", {6, 0xF0, 192, 192, 0, 0}, 9, 9, 1},
        {"sine quarter along x", {6, 0xF0, 0, 0, 16, 0}, 4, 0, 191},  // the single-precision step stops short of 63.5
        {"cells n=0", {4, 0xF0, 16, 0}, 128, 128, 255},
        {"dots count 0", {33, 0xF0, 0, 0}, 0, 0, 0},
    };
    for (const row& r : rows) {
        fill(0, 0x12345678u);
        ASSERT_EQ(run(r.code), 0) << r.name;
        EXPECT_EQ(texel(0, r.x, r.y), r.v * 0x01010101u) << r.name;
    }
}

TEST_F(Texgen, DiscFallsByOnePerTexelOfDistanceAlongTheAxes)
{
    run({3, 0xF0, 16});
    for (int d = 0; d < 128; ++d) {
        ASSERT_EQ(texel(0, 128 + d, 128), (255u - d) * 0x01010101u) << d;
        ASSERT_EQ(texel(0, 128, 128 - d), (255u - d) * 0x01010101u) << d;
    }
}

TEST_F(Texgen, SineStaysBetween1And255)
{
    std::mt19937 random(6);
    for (int i = 0; i < 20; ++i) {
        const auto b = [&] { return static_cast<std::uint8_t>(random()); };
        run({6, 0xF0, b(), b(), b(), b()});
        // Every texel a grey v x 0x01010101: a v of 256 or more would spill into the next byte and show.
        const auto grey = [](std::uint32_t t) { return t % 0x01010101u == 0; };
        EXPECT_TRUE(std::all_of(slot(0), slot(0) + texgen_texels, grey));
        EXPECT_GE(*std::min_element(slot(0), slot(0) + texgen_texels), 0x01010101u);
    }
}

TEST_F(Texgen, CellsTakeTheDistanceFieldAtARandomOffset)
{
    run({3, 0xF0, 40});  // slot 0: 255 - field
    run({4, 0xF1, 40, 1});  // slot 1: the field at texel t + the first random number of seed 0, 38
    for (int t = 0; t < texgen_texels; ++t)
        ASSERT_EQ(slot(1)[t], 0xFFFFFFFFu - slot(0)[(t + 38) & 0xFFFF]) << t;
}

TEST_F(Texgen, TwoSlotCombinationsWorkPerChannelWithAlphaFromA)
{
    const struct {
        int code;
        std::uint32_t expected;
    } rows[] = {
        {5, 0x80FAA460u},   // min(255, a + b)
        {25, 0x80960000u},  // max(0, a - b)
        {26, 0x80271905u},  // (a b) >> 8
        {27, 0x80C81CD0u},  // a where a >= b, else (2a - b) mod 256
        {28, 0x8031510Fu},  // (q b + (255 - q) a) >> 8 with slot 3 as Q
    };
    for (const auto& r : rows) {
        fill(1, 0x80C84010u);  // A: red 200, green 64, blue 16
        fill(2, 0x11326450u);  // B: red 50, green 100, blue 80
        fill(3, 0x00FF8000u);  // Q: red 255, green 128, blue 0
        run({static_cast<std::uint8_t>(r.code), 0x14, 0x32});
        EXPECT_EQ(texel(4, 17, 99), r.expected) << "code " << r.code;
        EXPECT_EQ(std::count(slot(4), slot(4) + texgen_texels, r.expected), texgen_texels) << "code " << r.code;
    }
}

TEST_F(Texgen, LevelsRemapAndStoreTheChosenBytes)
{
    const struct {
        std::uint8_t w, l, lo, hi;  // w and l as high nibbles: bit 7 blue .. bit 4 alpha
        std::uint32_t source, destination, expected;
    } rows[] = {
        {0xF, 0xF, 64, 192, 0xFF806020u, 0xAABBCCDDu, 0xFF7F3F00u},
        {0x8, 0xF, 64, 192, 0xFF806020u, 0xAABBCCDDu, 0xAABBCC00u},  // only blue stored
        {0xF, 0x1, 64, 192, 0x80806020u, 0xAABBCCDDu, 0x7F806020u},  // only alpha remapped
        {0xF, 0xF, 100, 100, 0x65646320u, 0, 0xFF000000u},            // hi = lo: a hard threshold
        {0xF, 0x8, 200, 100, 0x000000FFu, 0, 0x00000059u},            // span (100 - 200) mod 256 = 156
    };
    for (const auto& r : rows) {
        fill(1, r.source);
        fill(2, r.destination);
        run({24, static_cast<std::uint8_t>(r.w << 4 | 2), static_cast<std::uint8_t>(r.l << 4 | 1), r.lo, r.hi});
        EXPECT_EQ(std::count(slot(2), slot(2) + texgen_texels, r.expected), texgen_texels) << std::hex << r.expected;
    }
}

TEST_F(Texgen, RemapRampsEachColourChannel)
{
    // Blue runs 0..255 (identity), green 255..0 (inverted), red 10..20; alpha is copied.
    const struct {
        std::uint32_t source, expected;
    } rows[] = {
        // blue 0 -> 0; green 128 -> 255 + floor(-254 x 128 / 256) = 128; red 255 -> 10 + floor(11 x 255 / 256) = 20
        {0x40FF8000u, 0x40148000u},
        {0x00000000u, 0x000AFF00u},
        // green 64 -> 255 + floor(-254 x 64 / 256) = 255 - 64: a falling ramp floors, it does not truncate
        {0x00004000u, 0x000ABF00u},
    };
    for (const auto& r : rows) {
        fill(1, r.source);
        run({7, 0x12, 0, 255, 255, 0, 10, 20});
        EXPECT_EQ(texel(2, 5, 5), r.expected) << std::hex << r.source;
    }
}

TEST_F(Texgen, CrossBlurSpreadsALoneTexel)
{
    for (const bool in_place : {false, true}) {
        fill(0, 0);
        slot(0)[10 * 256 + 10] = 0x80808080u;
        run({11, static_cast<std::uint8_t>(in_place ? 0x00 : 0x01), 2});
        const int d = in_place ? 0 : 1;
        EXPECT_EQ(texel(d, 10, 10), 40 * 0x01010101u);  // (4 x 64 + 4 x 16) >> 3
        EXPECT_EQ(texel(d, 11, 10), 16 * 0x01010101u);  // (4 x 16 + 64) >> 3
        EXPECT_EQ(texel(d, 11, 11), 4 * 0x01010101u);   // (16 + 16) >> 3
        EXPECT_EQ(texel(d, 12, 10), 2 * 0x01010101u);   // 16 >> 3
        EXPECT_EQ(texel(d, 13, 10), 0u);
    }
    fill(0, 0x80808080u);
    run({11, 0x01, 0});  // 256 passes over a constant
    EXPECT_EQ(std::count(slot(1), slot(1) + texgen_texels, 0x80808080u), texgen_texels);
}

TEST_F(Texgen, BoxBlurScalesConstantsAndTransposesTwice)
{
    const struct {
        std::uint8_t rounds, flags;
        std::uint32_t source, expected;
    } rows[] = {
        {1, 1, 0xFFFFFFFFu, 0xFDFDFDFDu},     // 3 x 255 x 85 >> 8 = 254, then 3 x 254 x 85 >> 8 = 253
        {1, 0x81, 0xFFFFFFFFu, 0xFEFEFEFEu},  // first pass a copy
        {1, 0xC1, 0xFFFFFFFFu, 0xFFFFFFFFu},  // both passes copies
        {1, 0, 0x12345678u, 0x12345678u},     // a window of one texel copies
        {0, 0, 0x12345678u, 0x12345678u},     // 256 rounds of it
        {2, 63, 0x7F7F7F7Fu, 0x7B7B7B7Bu},    // a window of 127 weighs 2: each pass loses one
    };
    for (const auto& r : rows) {
        fill(0, r.source);
        run({32, 0x01, r.rounds, r.flags});
        EXPECT_EQ(texel(1, 200, 3), r.expected) << int(r.rounds) << " " << int(r.flags);
    }
}

TEST_F(Texgen, BoxBlurPassesRunAlongRowsThenColumns)
{
    for (int t = 0; t < texgen_texels; ++t)
        slot(0)[t] = static_cast<std::uint32_t>(t & 255);  // blue = x
    run({32, 0x01, 1, 0x41});  // the second pass a copy: rows only
    EXPECT_EQ(texel(1, 0, 7), 85u);   // (255 + 0 + 1) x 85 >> 8, wrapping round the row
    EXPECT_EQ(texel(1, 10, 7), 9u);   // (9 + 10 + 11) x 85 >> 8
    run({32, 0x01, 1, 0x81});  // the first pass a copy: columns only, each a constant
    EXPECT_EQ(texel(1, 0, 7), 0u);
    EXPECT_EQ(texel(1, 10, 7), 9u);   // 3 x 10 x 85 >> 8
}

TEST_F(Texgen, NearestRoundsTiesToEven)
{
    const struct {
        double z;
        int expected;
    } rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {0.49999999999999994, 0}, {126.6, 127}};
    for (const auto& r : rows)
        EXPECT_EQ(nearest(r.z), r.expected) << r.z;
}

TEST_F(Texgen, NormalMapOfAFlatSourcePointsStraightUp)
{
    for (const int c : {0, 3, 6}) {  // 6 is taken modulo 4
        fill(0, 0x12345678u);
        run({31, 0x01, static_cast<std::uint8_t>(c), 200});
        EXPECT_EQ(std::count(slot(1), slot(1) + texgen_texels, 0xFF8080FFu), texgen_texels) << c;
    }
    fill(0, 0);
    slot(0)[texel_index(10, 10)] = 0xFFu;  // a lone bump, read from blue
    run({31, 0x01, 0, 1});
    // Left of it gx = -2 x 255: X = -510, Z = 32385: red 128 + nearest(127 x -510 / 32389.0) = 126.
    EXPECT_EQ(texel(1, 9, 10), 0xFF7E80FFu);
    EXPECT_EQ(texel(1, 11, 10), 0xFF8280FFu);
}

TEST_F(Texgen, ShiftScaleAndDisplacementMoveTexels)
{
    for (int t = 0; t < texgen_texels; ++t)
        slot(0)[t] = static_cast<std::uint32_t>(t);  // blue = x, green = y
    const struct {
        const char* name;
        program code;
        int x, y;            // a texel of slot 1
        int from_x, from_y;  // the source texel it must hold
    } rows[] = {
        {"shift", {15, 0x01, 3, 250}, 254, 10, 1, 4},
        {"scale 16 copies", {34, 0x01, 16, 16}, 77, 9, 77, 9},
        {"scale 32 halves", {34, 0x01, 32, 32}, 77, 9, 154, 18},
        {"scale 32 wraps", {34, 0x01, 32, 32}, 200, 130, 144, 4},
        {"displace by zero", {14, 0x01, 0x02, 0x02, 255, 255}, 30, 40, 30, 40},
        {"displace by one texel right", {14, 0x01, 0x03, 0x03, 128, 0}, 255, 40, 0, 40},
        {"displace by one texel down", {14, 0x01, 0x33, 0x33, 0, 128}, 30, 255, 30, 0},
        {"displace, selector 7 taken as 3", {14, 0x01, 0x73, 0x73, 0, 128}, 30, 255, 30, 0},
    };
    fill(2, 0);
    fill(3, 0x02000002u);  // byte 0 and byte 3 hold 2: p = 128 moves by 2 x 128 / 256 = one texel
    for (const auto& r : rows) {
        run(r.code);
        EXPECT_EQ(texel(1, r.x, r.y), slot(0)[texel_index(r.from_x, r.from_y)]) << r.name;
    }
    run({34, 0x01, 8, 8});  // doubling: odd texels lie halfway between two source texels
    EXPECT_EQ(texel(1, 5, 4), 0x0202u);
    EXPECT_EQ(channel(texel(1, 5, 5), 1), 2);  // green halfway between 2 and 3 is 2.5, cut to 2
}

TEST_F(Texgen, PlasmaReproducesTheFloorPlasma)
{
    std::vector<std::uint8_t> floor(texgen_texels);
    plasma_height_map(floor.data());
    ASSERT_EQ(run({16, 0x07, 1}), 1);
    for (int t = 0; t < texgen_texels; ++t)
        ASSERT_EQ(slot(7)[t], 0xFF000000u | floor[t] * 0x010101u) << t;
    EXPECT_TRUE(std::equal(slot(7), slot(7) + texgen_texels, texgen_slot(0)));
}

TEST_F(Texgen, FeedbackNoiseStirsFromTheSeed)
{
    fill(0, 0);
    run({17, 0xF0, 0, 0});
    // stir 0: w = (0 + 1) >> 1 twice; then stir 1 rotated by 1 is 0x8000, so r = -16 + 1 and w = 241 >> 1.
    EXPECT_EQ(slot(0)[0], 0u);
    EXPECT_EQ(slot(0)[1], 0u);
    EXPECT_EQ(slot(0)[2], 120u * 0x01010101u);
    fill(0, 0);
    const std::uint32_t first = [&] { run({0x92, 0x34, 0x12, 0xF0, 0x01, 0x00}); return slot(0)[0]; }();
    EXPECT_EQ(first, ((((0x1234 >> 11) + 1) & 255) >> 1) * 0x01010101u);  // the seed's low half stirs first
}

TEST_F(Texgen, SeedBytesReplaceTheStateAndCode8DrawsOnce)
{
    run({8});
    EXPECT_EQ(plasma_seed, 2531011u);  // one draw from seed 0
    run({0x88, 0x34, 0x12});
    EXPECT_EQ(plasma_seed, 0x1234u * 214013u + 2531011u);
    run({0x80, 0x34});  // the seed is cut short: nothing runs
    EXPECT_EQ(plasma_seed, 0u);
}

TEST_F(Texgen, DotsDrawCountTexelsAtRandomSteps)
{
    run({33, 0x10, 1, 0});  // blue only
    plasma_seed = 0;
    const int position = plasma_random() & 0xFFFF;
    EXPECT_EQ(slot(0)[position], 0xFF0000FFu);
    EXPECT_EQ(std::count(slot(0), slot(0) + texgen_texels, 0xFF000000u), texgen_texels - 1);
    run({33, 0x10, 0, 1});  // 256 dots
    std::vector<std::uint32_t> expected(texgen_texels, 0xFF000000u);
    plasma_seed = 0;
    for (std::uint32_t dot = 0, at = static_cast<std::uint32_t>(plasma_random()); dot < 256; ++dot) {
        expected[at & 0xFFFF] = 0xFF0000FFu;
        at += static_cast<std::uint32_t>(plasma_random());
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), slot(0)));
}

TEST_F(Texgen, PictureIsMagnifiedWithRawRowsAtTheBottom)
{
    run({23, 0x10});  // the table is all zero: blue 0, the other channels 255
    EXPECT_EQ(std::count(slot(0), slot(0) + texgen_texels, 0xFFFFFF00u), texgen_texels);
    std::fill(texgen_picture, texgen_picture + texgen_picture_row_bytes, 0xFF);  // row 0 all set
    texgen_picture[texgen_picture_rows * texgen_picture_row_bytes] = 0x80;     // raw row 0: column 0 only
    texgen_picture[texgen_picture_rows * texgen_picture_row_bytes - 1] = 0x01;  // the last bit of row 55
    run({23, 0xF0});
    std::fill(texgen_picture, texgen_picture + texgen_picture_bytes, 0);
    EXPECT_EQ(texel(0, 0, 0), 0u);             // column 0 of the picture is clear
    EXPECT_EQ(texel(0, 2, 0), 0x7F7F7F7Fu);    // halfway to column 1
    EXPECT_EQ(texel(0, 4, 0), 0xFFFFFFFFu);    // column 1
    EXPECT_EQ(texel(0, 200, 0), 0xFFFFFFFFu);  // right of the picture the row's last bit repeats
    EXPECT_EQ(texel(0, 4, 2), 0x7F7F7F7Fu);    // halfway down to the clear row 1
    EXPECT_EQ(texel(0, 4, 220), 0u);           // rows 1 to 55 are clear but for their last bit
    EXPECT_EQ(texel(0, 200, 220), 0xFFFFFFFFu);
    EXPECT_EQ(texel(0, 0, 230), 0xFFFFFFFFu);  // below the picture the last bit of row 55 repeats
    EXPECT_EQ(texel(0, 0, 245), 0xFFFFFFFFu);
    EXPECT_EQ(texel(0, 1, 245), 0u);
}

TEST_F(Texgen, EmitsCopyTheLastDestinationAndSlotAddressesThem)
{
    EXPECT_EQ(run({1, 29, 0xF3, 1, 1, 1}), 1);  // the first emit has nothing to copy
    // Code 8 keeps slot 3 as the last destination, so the second emit copies it again.
    ASSERT_EQ(run({29, 0xF3, 1, 1, 1, 8, 1, 29, 0xF4, 2, 2, 1}), 3);
    EXPECT_EQ(texgen_emitted, 3);
    for (std::uint32_t n = 0; n < 3; ++n)
        ASSERT_EQ(texgen_slot(n), block.data() + (texgen_output_offset + n * texgen_texture_bytes) / 4) << n;
    EXPECT_EQ(texgen_slot(3), nullptr);
    EXPECT_EQ(std::count(texgen_slot(0), texgen_slot(0) + texgen_texels, 0xFFFFFFFFu), 1);
    EXPECT_EQ(std::count(texgen_slot(1), texgen_slot(1) + texgen_texels, 0xFFFFFFFFu), 1);
    EXPECT_EQ(std::count(texgen_slot(2), texgen_slot(2) + texgen_texels, 0xFFFFFFFFu), 4);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(texgen_slot(0), nullptr);  // the last run emitted nothing
}

TEST_F(Texgen, MalformedProgramsStopSafely)
{
    const struct {
        const char* name;
        program code;
        int emitted;
    } rows[] = {
        {"unknown code", {29, 0xF0, 1, 1, 35, 1}, 0},
        {"unknown code with a seed", {29, 0xF0, 1, 1, 0xFF, 0, 0, 1}, 0},
        {"truncated operands", {29, 0xF0, 1, 1, 1, 6, 0xF0, 1, 2}, 1},
        {"truncated seed", {29, 0xF0, 1, 1, 1, 0x81}, 1},
        {"no end code", {29, 0xF0, 1, 1, 1, 1}, 2},
        {"emits past the block", {29, 0xF0, 1, 1, 1, 1, 1, 1, 1}, 3},
        {"emit without a destination", {1, 8, 1}, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(run(r.code), r.emitted) << r.name;
    // A truncated operation writes nothing.
    fill(0, 0xABCDEF01u);
    run({3, 0xF0});
    EXPECT_EQ(std::count(slot(0), slot(0) + texgen_texels, 0xABCDEF01u), texgen_texels);
    // A block without room for the sixteen slots runs nothing.
    const program box = {29, 0xF0, 1, 1, 1};
    EXPECT_EQ(texgen_run(block.data(), texgen_output_offset - 4, box.data(), box.size()), 0);
    EXPECT_EQ(std::count(slot(0), slot(0) + texgen_texels, 0xABCDEF01u), texgen_texels);
    EXPECT_EQ(texgen_run(nullptr, block.size() * 4, box.data(), box.size()), 0);
}

TEST(TexgenRandom, RandomProgramsStopSafelyOnASmallBlock)
{
    // Room for one emitted texture; under the sanitizers any stray access fails the test.
    std::vector<std::uint32_t> block((texgen_output_offset + texgen_texture_bytes) / 4);
    std::mt19937 random(130);
    for (int i = 0; i < 200; ++i) {
        program code(random() % 48);
        for (auto& byte : code)
            byte = static_cast<std::uint8_t>(random());
        if (!code.empty())
            code[0] %= texgen_code_count;  // start with a known operation, so most programs do some work
        const int emitted = texgen_run(block.data(), block.size() * 4, code.data(), code.size());
        ASSERT_GE(emitted, 0);
        ASSERT_LE(emitted, 1);
        ASSERT_EQ(texgen_slot(0) != nullptr, emitted == 1);
    }
}
