// tagged_record_test.cpp -- the record lookup along a chain of keyed records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/tagged_records/tagged_record.h"

TEST(TaggedRecord, FindsTheKeyAndStaysInsideTheChain)
{
    // Records: key 1 (distance 8), key 2 (distance 6), key 3 (distance 0, the last).
    const std::vector<std::uint8_t> chain = {1, 8, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4, 2, 6, 0, 0, 0xB1, 0xB2, 3, 0, 0, 0};
    const struct {
        std::vector<std::uint8_t> chain;
        std::uint8_t key;
        int body;  // offset of the expected body, -1 for null
    } rows[] = {
        {chain, 1, 4},
        {chain, 2, 12},
        {chain, 3, 18},                                        // the last record's body may be empty
        {chain, 4, -1},                                        // a distance of 0 ends the chain
        {{1, 0x10, 0, 0, 0, 0, 0, 0}, 9, -1},                  // a distance that leaves the chain
        {{1, 6, 0, 0, 0, 0, 9, 0}, 9, -1},                     // the next header does not fit
        {{1, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 3}, 3, -1},         // 2^24 - 1 bytes on is far outside
        {{7, 0, 0}, 7, -1},                                    // no whole header
        {{}, 0, -1},
    };
    for (const auto& r : rows) {
        const std::uint8_t* found = find_tagged_record(r.chain.data(), r.chain.size(), r.key);
        if (r.body < 0)
            EXPECT_EQ(found, nullptr) << "key " << int(r.key);
        else
            EXPECT_EQ(found, r.chain.data() + r.body) << "key " << int(r.key);
    }
    EXPECT_EQ(find_tagged_record(nullptr, 16, 0), nullptr);
}
