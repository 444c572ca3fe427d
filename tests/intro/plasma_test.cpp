// plasma_test.cpp -- the plasma generator: its random numbers, its known first row and column, its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "intro/plasma.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::uint8_t> fresh_plasma()
{
    std::vector<std::uint8_t> map(plasma_size * plasma_size, 0xAA);
    plasma_height_map(map.data());
    return map;
}

} // namespace

TEST(Plasma, RandomIsTheUpperHalfOfTheLcgStateAsASignedNumber)
{
    plasma_seed = 0;
    EXPECT_EQ(plasma_random(), 38);  // state 2531011 = 0x00269EC3
    EXPECT_EQ(plasma_seed, 2531011u);
    plasma_seed = 0x7FFFFFFFu;      // next state 0x80235AC6: the top bit makes the result negative
    EXPECT_EQ(plasma_random(), static_cast<std::int32_t>(0xFFFF8023u));
}

TEST(Plasma, HeightMapStartsWithTheKnownRowAndColumn)
{
    const auto map = fresh_plasma();
    const std::array<int, 16> first_row = {255, 252, 253, 247, 247, 244, 239, 232,
                                           228, 224, 220, 217, 216, 219, 217, 214};
    const std::array<int, 8> first_column = {255, 251, 247, 244, 243, 239, 234, 233};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(map[x], first_row[x]) << "column " << x;
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(map[y * plasma_size], first_column[y]) << "row " << y;
    EXPECT_EQ(plasma_amplitude, 16);
}

TEST(Plasma, HeightMapLiesBetween90And255AndIsTheSameEveryRun)
{
    const auto map = fresh_plasma();
    const auto [low, high] = std::minmax_element(map.begin(), map.end());
    EXPECT_EQ(*low, 90);
    EXPECT_EQ(*high, 255);
    EXPECT_EQ(map, fresh_plasma());  // the seed is reset, so the picture never changes
}
