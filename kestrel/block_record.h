// block_record.h -- the allocator's host-side record of the block list, kept for the length of a loader call.
#pragma once

#include "kestrel.h"

#include <cstdint>
#include <set>
#include <unordered_set>

// The list as the headers in VM memory give it. Kept up to date by every allocator change, it lets a first
// fit visit only the free blocks, a free look its header up, and a merge pass visit only the free blocks.
struct kestrel::block_record {
    std::set<std::uint32_t> free_blocks;       // VM addresses of the free blocks' headers, in list order
    std::unordered_set<std::uint32_t> blocks;  // VM addresses of every header in the list
};

// Keeps a record of the machine's block list while it lives. Only a list that is sound from end to end is
// recorded: with a damaged one there is no record, and every allocator call walks the list as always.
class kestrel::block_record_scope {
public:
    explicit block_record_scope(kestrel& machine);
    ~block_record_scope();
    block_record_scope(const block_record_scope&) = delete;
    block_record_scope& operator=(const block_record_scope&) = delete;

private:
    kestrel& k;
    block_record record;
};
