// allocator_test.cpp -- block headers, first fit, splitting, merging, and what the allocator refuses.
#include "allocator_model.h"
#include "guest.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct header {
    std::uint32_t next, prev, size, used;
};

header header_at(kestrel& k, std::uint32_t h) {
    return {k.read_long(h), k.read_long(h + 4), k.read_long(h + 8), k.read_long(h + 12)};
}

TEST(Allocator, FreshMachineHasOneFreeBlockOverItsMemory) {
    kestrel k(0);
    EXPECT_EQ(k.memory_size(), one_mb);
    const header h = header_at(k, 16);
    EXPECT_EQ(h.next, 0u);
    EXPECT_EQ(h.prev, 0u);
    EXPECT_EQ(h.size, 1048560u);
    EXPECT_EQ(h.used, 0u);
}

TEST(Allocator, SmallRequestSplitsTheFirstBlock) {
    kestrel k(1);
    EXPECT_EQ(k.alloc_mem(1, 0), 32u);
    const header taken = header_at(k, 16);
    EXPECT_EQ(taken.next, 48u);
    EXPECT_EQ(taken.size, 32u);
    EXPECT_EQ(taken.used, 1u);
    const header rest = header_at(k, 48);
    EXPECT_EQ(rest.prev, 16u);
    EXPECT_EQ(rest.size, one_mb - 48);
    EXPECT_EQ(rest.used, 0u);
}

TEST(Allocator, SizesThatCannotBeServedReturnZero) {
    kestrel k(1);
    EXPECT_EQ(k.alloc_mem(0, MEMF_CLEAR), 0u);
    EXPECT_EQ(k.alloc_mem(0xFFFFFFF1u, 0), 0u);  // rounds (wraps) to 0
    EXPECT_EQ(k.alloc_mem(one_mb, 0), 0u);       // larger than the whole memory
    EXPECT_EQ(k.alloc_vec(0xFFFFFFF8u, 0), 0u);  // size + 16 would wrap
    EXPECT_EQ(header_at(k, 16).size, one_mb - 16);
}

TEST(Allocator, SmallFreeBlockIsTakenWholeOnlyWhenItFits) {
    kestrel k(1);
    const std::uint32_t a = k.alloc_mem(16, 0);
    const std::uint32_t b = k.alloc_mem(16, 0);
    const std::uint32_t c = k.alloc_mem(16, 0);
    k.free_mem(b, 16);  // a 32-byte free block between two allocated ones
    EXPECT_EQ(header_at(k, b - 16).used, 0u);
    const std::uint32_t past = k.alloc_mem(17, 0);
    EXPECT_GT(past, c);
    EXPECT_EQ(k.alloc_mem(5, 0), b);
    EXPECT_EQ(header_at(k, b - 16).size, 32u);
    EXPECT_EQ(header_at(k, b - 16).next, c - 16);
    EXPECT_EQ(a, 32u);
}

TEST(Allocator, ClearFlagZeroesTheRoundedRequest) {
    kestrel k(1);
    const std::uint8_t junk[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    k.copy_to_vm(32, junk, 40);
    const std::uint32_t a = k.alloc_mem(20, MEMF_CLEAR);
    ASSERT_EQ(a, 32u);
    for (std::uint32_t i = 0; i < 32; ++i) EXPECT_EQ(*k.host_ptr(a + i, 1), 0) << i;
}

TEST(Allocator, VectorRemembersItsSizeAndFreesItself) {
    kestrel k(1);
    const std::uint32_t v = k.alloc_vec(100, 0);
    ASSERT_NE(v, 0u);
    EXPECT_EQ(k.read_long(v - 16), 116u);
    k.free_vec(v);
    EXPECT_EQ(header_at(k, 16).size, one_mb - 16);
    EXPECT_EQ(header_at(k, 16).used, 0u);
}

TEST(Allocator, FreesMergeNeighboursBackIntoOneBlock) {
    kestrel k(1);
    const std::uint32_t a = k.alloc_mem(100, 0);
    const std::uint32_t b = k.alloc_mem(200, 0);
    const std::uint32_t c = k.alloc_mem(300, 0);
    const std::uint32_t a_size = header_at(k, a - 16).size, b_size = header_at(k, b - 16).size;
    k.free_mem(a, 100);
    k.free_mem(b, 200);
    const header ab = header_at(k, a - 16);
    EXPECT_EQ(ab.size, a_size + b_size);
    EXPECT_EQ(ab.next, c - 16);
    EXPECT_EQ(header_at(k, c - 16).prev, a - 16);
    k.free_mem(c, 300);
    const header all = header_at(k, 16);
    EXPECT_EQ(all.size, one_mb - 16);
    EXPECT_EQ(all.next, 0u);
    EXPECT_EQ(all.used, 0u);
}

TEST(Allocator, MismatchedSizeFreesWithoutMerging) {
    kestrel k(1);
    const std::uint32_t a = k.alloc_mem(100, 0);
    k.free_mem(a, 5);
    EXPECT_EQ(header_at(k, a - 16).used, 0u);
    EXPECT_EQ(header_at(k, a - 16).size, 128u);
}

// A block taken whole with spare bytes frees without merging, and its merge waits: an allocation that fits a
// free block as it stands leaves the list unmerged, and one that only the merged memory can serve merges it.
TEST(Allocator, MergesFreeNeighboursRatherThanRefuseAnAllocation) {
    kestrel k(1);
    const std::uint32_t small = k.alloc_vec(8, 0);             // a 48-byte block at 16
    const std::uint32_t whole = k.alloc_vec(one_mb - 112, 0);  // the rest, taken whole with 16 bytes spare
    ASSERT_EQ(header_at(k, 64).size, one_mb - 64);
    k.free_vec(small);
    k.free_vec(whole);
    const std::uint32_t fitting = k.alloc_mem(32, 0);
    EXPECT_EQ(fitting, 32u);
    EXPECT_EQ(header_at(k, 16).next, 64u);
    k.free_mem(fitting, 1);  // a size that does not match: still unmerged, two free blocks side by side
    EXPECT_EQ(header_at(k, 16).size, 48u);
    EXPECT_EQ(header_at(k, 64).used, 0u);
    EXPECT_EQ(k.alloc_vec(one_mb - 48, 0), 48u);  // all the memory, as on a fresh machine
    const header all = header_at(k, 16);
    EXPECT_EQ(all.next, 0u);
    EXPECT_EQ(all.size, one_mb - 16);
    EXPECT_EQ(all.used, 1u);
}

// Whether a block was taken whole: its header is larger than the rounded request and the header.
bool taken_whole(kestrel& k, const live_block& b) {
    const std::uint32_t request = b.vector ? b.size + 16 : b.size, header = b.address - (b.vector ? 32 : 16);
    return k.read_long(header + 8) > ((request + 15) & ~15u) + 16;
}

// Random allocations and frees, among them blocks taken whole, frees of the wrong size and allocations that
// only a merge can serve, leave the memory exactly as the plain algorithm does after every call.
TEST(Allocator, AgreesWithThePlainAlgorithmOverRandomCalls) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        kestrel k(1);
        allocator_model model(one_mb);
        std::vector<live_block> live;
        int whole = 0;
        for (int call = 0; call < 1000; ++call) {
            const std::size_t before = live.size();
            random_allocator_call(k, model, random, live);
            ASSERT_TRUE(same_memory(k, model)) << "after call " << call;
            if (live.size() > before && taken_whole(k, live.back())) ++whole;
        }
        EXPECT_GT(whole, 0);
    }
}

TEST(Allocator, ForeignStaleAndRepeatedFreesAreIgnored) {
    kestrel k(1);
    const std::uint32_t a = k.alloc_mem(16, 0);
    const std::uint32_t b = k.alloc_mem(16, 0);
    const std::uint32_t c = k.alloc_mem(16, 0);
    for (std::uint32_t bad : {0u, 8u, 16u, a + 4, a + 16, one_mb - 4, one_mb + 64, 0xFFFFFFF0u}) k.free_mem(bad, 16);
    EXPECT_EQ(header_at(k, a - 16).used, 1u);
    EXPECT_EQ(header_at(k, b - 16).used, 1u);
    k.free_mem(a, 16);
    k.free_mem(b, 16);  // merges into a's block; b's old header is no longer in the list
    const header merged = header_at(k, a - 16);
    k.free_mem(b, 16);
    k.free_mem(a, 16);
    k.free_vec(c);  // not a vector: the long before it is a header field
    EXPECT_EQ(header_at(k, a - 16).size, merged.size);
    EXPECT_EQ(header_at(k, a - 16).next, merged.next);
    EXPECT_EQ(header_at(k, c - 16).used, 1u);
    EXPECT_FALSE(k.running());
    EXPECT_EQ(k.fault().kind, fault_kind::none);
}

TEST(Allocator, CorruptedHeadersStopTheWalkSafely) {
    struct corruption {
        std::uint32_t field, value;
    };
    for (const corruption& bad : {corruption{0, 48}, corruption{0, 0xFFFFFFF0u}, corruption{8, 0},
                                  corruption{8, 0xFFFFFFF0u}, corruption{8, 24}, corruption{4, 999},
                                  corruption{12, 7}}) {
        kestrel k(1);
        const std::uint32_t a = k.alloc_mem(16, 0);
        const std::uint32_t b = k.alloc_mem(16, 0);
        k.write_long(b - 16 + bad.field, bad.value);  // the guest scribbled over b's header
        k.free_mem(b, 16);
        EXPECT_EQ(k.read_long(b - 16 + bad.field), bad.value);
        EXPECT_EQ(k.alloc_mem(64, 0), 0u) << bad.field << " " << bad.value;  // no sound block past a
        k.free_mem(a, 16);
        EXPECT_EQ(k.read_long(a - 16 + 12), 0u);
    }
}

} // namespace
