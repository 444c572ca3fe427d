// allocator_model.cpp -- the plain allocator model and the random calls that compare a machine with it.
#include "allocator_model.h"

#include "kestrel/big_endian.h"
#include "kestrel/kestrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, and sizes above 0xFFFFFFF0 wrap to 0.
std::uint32_t round_16(std::uint32_t size) { return (size + 15) & ~std::uint32_t{15}; }

} // namespace

// Each block has a 16-byte header: next header at +0, previous at +4, block size including the
// header at +8, in-use flag at +12. The first header sits at 16 and starts as one free block
// reaching the end of memory.
allocator_model::allocator_model(std::uint32_t memory_size) : bytes(memory_size) { set_long(24, memory_size - 16); }

std::uint32_t allocator_model::long_at(std::uint32_t address) const { return big_endian_at(&bytes[address], 4); }

void allocator_model::set_long(std::uint32_t address, std::uint32_t value) { put_big_endian(&bytes[address], 4, value); }

std::uint32_t allocator_model::first_fit(std::uint32_t rounded) const {
    for (std::uint32_t h = 16; h != 0; h = long_at(h))
        if (long_at(h + 12) == 0 && rounded <= long_at(h + 8) - 16) return h;
    return 0;
}

std::uint32_t allocator_model::alloc_mem(std::uint32_t size, std::uint32_t flags) {
    const std::uint32_t r = round_16(size);
    // A zero size, or one that wrapped while rounding, allocates nothing.
    if (r == 0) return 0;
    std::uint32_t h = first_fit(r);
    if (h == 0) {
        merge();
        h = first_fit(r);
    }
    if (h == 0) return 0;
    const std::uint32_t block_size = long_at(h + 8);
    // Splits only when at least 32 bytes would remain, a header plus 16 payload bytes; the 64-bit
    // sum keeps r + 48 from wrapping. Example: a 96-byte block and r = 32 give a 48-byte block and
    // a 48-byte remainder at h + 48.
    if (block_size >= std::uint64_t{r} + 48) {
        // The remainder is linked right after h, so list order stays address order, which merge
        // relies on.
        const std::uint32_t split = h + 16 + r, next = long_at(h);
        set_long(split, next);
        set_long(split + 4, h);
        set_long(split + 8, block_size - (r + 16));
        set_long(split + 12, 0);
        if (next != 0) set_long(next + 4, split);
        set_long(h, split);
        set_long(h + 8, r + 16);
    }
    set_long(h + 12, 1);
    if (flags & MEMF_CLEAR) std::fill_n(bytes.begin() + h + 16, r, std::uint8_t{0});
    return h + 16;
}

void allocator_model::free_mem(std::uint32_t address, std::uint32_t size) {
    const std::uint32_t h = address - 16;
    set_long(h + 12, 0);
    // Merging runs only when the given size matches the block's recorded size, so a wrong size
    // leaves the block free but unmerged.
    if (long_at(h + 8) == std::uint64_t{round_16(size)} + 16) merge();
}

void allocator_model::merge() {
    // Folds each free block's run of directly following free blocks into it, fixing the back link
    // of the block after the run.
    for (std::uint32_t h = 16; h != 0; h = long_at(h)) {
        if (long_at(h + 12) != 0) continue;
        std::uint32_t last = h;
        while (long_at(last) != 0 && long_at(long_at(last) + 12) == 0) last = long_at(last);
        if (last == h) continue;
        const std::uint32_t after = long_at(last);
        set_long(h, after);
        set_long(h + 8, last - h + long_at(last + 8));
        if (after != 0) set_long(after + 4, h);
    }
}

// Measures runs of free blocks by address, starting from every header, and reports the largest
// payload such a run would give once merged.
std::uint32_t allocator_model::largest_free_run() const {
    std::uint32_t largest = 0;
    for (std::uint32_t h = 16; h != 0; h = long_at(h)) {
        std::uint32_t end = h;
        while (end != 0 && end < bytes.size() && long_at(end + 12) == 0) end += long_at(end + 8);
        if (end > h) largest = std::max(largest, end - h - 16);
    }
    return largest;
}

std::uint32_t allocator_model::alloc_vec(std::uint32_t size, std::uint32_t flags) {
    // The extra 16 bytes hold the block length in front of the returned address, which free_vec
    // reads back.
    const std::uint32_t a = alloc_mem(size + 16, flags);
    if (a == 0) return 0;
    set_long(a, size + 16);
    return a + 16;
}

void allocator_model::free_vec(std::uint32_t address) { free_mem(address - 16, long_at(address - 16)); }

void random_allocator_call(kestrel& k, allocator_model& model, std::mt19937& random, std::vector<live_block>& live) {
    const auto below = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random); };
    if (!live.empty() && below(2) == 0) {
        const std::size_t at = below(static_cast<std::uint32_t>(live.size()));
        const live_block b = live[at];
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        if (b.vector) {
            k.free_vec(b.address);
            model.free_vec(b.address);
        } else {
            // A third of plain frees pass a size 16 too large, reaching the free-but-unmerged
            // path.
            const std::uint32_t size = below(3) == 0 ? b.size + 16 : b.size;  // a wrong size: free, unmerged
            k.free_mem(b.address, size);
            model.free_mem(b.address, size);
        }
        return;
    }
    const bool vector = below(3) == 0;
    const std::uint32_t kind = below(10);
    // The floor of 16 keeps the vector case from wrapping below zero. Asking for exactly the
    // largest run makes the allocation succeed only after a merge.
    const std::uint32_t largest = std::max(model.largest_free_run(), 16u) - (vector ? 16 : 0);
    const std::uint32_t size = kind == 0 ? 1 + below(400000) : kind == 1 ? largest : 1 + below(96);
    const std::uint32_t flags = below(2) == 0 ? MEMF_CLEAR : 0;
    const std::uint32_t got = vector ? k.alloc_vec(size, flags) : k.alloc_mem(size, flags);
    const std::uint32_t expected = vector ? model.alloc_vec(size, flags) : model.alloc_mem(size, flags);
    EXPECT_EQ(got, expected) << (vector ? "alloc_vec(" : "alloc_mem(") << size << ")";
    if (got != 0) live.push_back({got, size, vector});
}

bool same_memory(kestrel& k, const allocator_model& model) {
    const std::vector<std::uint8_t>& expected = model.memory();
    const std::uint8_t* actual = k.host_ptr(0, static_cast<std::uint32_t>(expected.size()));
    if (std::memcmp(expected.data(), actual, expected.size()) == 0) return true;
    const auto first = std::mismatch(expected.begin(), expected.end(), actual).first;
    // Rounds the first differing byte down to its 4-byte word so both sides report whole longs.
    const auto at = static_cast<std::uint32_t>(first - expected.begin()) & ~std::uint32_t{3};
    ADD_FAILURE() << "memory differs at 0x" << std::hex << at << ": the model has 0x" << model.long_at(at)
                  << ", the machine 0x" << k.read_long(at);
    return false;
}
