// allocator_model.h -- the allocator's algorithm written out plainly over a byte array, to compare a machine with.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class kestrel;

// Walks the whole list from its first header on every call and trusts every header. A free merges the runs
// of free blocks only when its size matches the header; an allocation that finds no fitting block merges
// them and searches once more.
class allocator_model {
public:
    explicit allocator_model(std::uint32_t memory_size);

    std::uint32_t alloc_mem(std::uint32_t size, std::uint32_t flags);
    void free_mem(std::uint32_t address, std::uint32_t size);
    std::uint32_t alloc_vec(std::uint32_t size, std::uint32_t flags);
    void free_vec(std::uint32_t address);

    // The data bytes of the largest block that merging a run of free blocks would make (or that stands).
    std::uint32_t largest_free_run() const;

    std::uint32_t long_at(std::uint32_t address) const;
    void set_long(std::uint32_t address, std::uint32_t value);
    // The model's memory: its headers, vector sizes and cleared bytes, as a machine's should be.
    const std::vector<std::uint8_t>& memory() const { return bytes; }

private:
    std::uint32_t first_fit(std::uint32_t rounded) const;
    void merge();

    std::vector<std::uint8_t> bytes;  // the modelled VM memory, big-endian
};

// A block a random sequence has allocated and not yet freed.
struct live_block {
    std::uint32_t address;  // what alloc_mem or alloc_vec returned
    std::uint32_t size;     // what was asked for
    bool vector;            // from alloc_vec
};

// Makes one random allocator call on the machine and the model alike: mostly small allocations (which reuse
// freed blocks, some whole with spare bytes), now and then a large one that may fail or one of all the
// largest run of free blocks holds (which may need a merge), or a free of a live block, now and then with a
// size that does not match. An allocation the two disagree on is a test failure; one that succeeds joins live.
void random_allocator_call(kestrel& k, allocator_model& model, std::mt19937& random, std::vector<live_block>& live);

// True when the machine's whole memory equals the model's; a difference is reported at its first byte.
bool same_memory(kestrel& k, const allocator_model& model);
