// allocator.cpp -- first-fit allocation of VM memory in blocks with 16-byte big-endian headers.
#include "block_record.h"

#include <cstring>
#include <iterator>

namespace {

// Header fields, as byte offsets from the header's VM address.
constexpr std::uint32_t next_field = 0;  // VM address of the next header, 0 for the last block
constexpr std::uint32_t prev_field = 4;  // VM address of the previous header, 0 for the first block
constexpr std::uint32_t size_field = 8;  // bytes of the block with its header, a multiple of 16
constexpr std::uint32_t used_field = 12; // 1 allocated, 0 free
constexpr std::uint32_t header_bytes = 16;

// Size rounded up to a multiple of 16 in 32 bits: sizes above 0xFFFFFFF0 wrap to 0.
constexpr std::uint32_t round_16(std::uint32_t size) { return (size + 15) & ~std::uint32_t{15}; }

} // namespace

// The guest can write anywhere in its memory, headers included, so every header a walk meets is
// checked before it is trusted: inside the memory, aligned, of a plausible size, linked back to the
// block before it, and tiling the memory (next is its own end, or 0 at the memory's end). Because
// every sound step moves strictly forward, a walk over sound headers always ends.
bool kestrel::header_is_sound(std::uint32_t header, std::uint32_t expected_prev) const {
    if (header < block_list || header % 16 != 0 || !in_memory(header, header_bytes)) return false;
    const std::uint32_t size = peek_long(header + size_field);
    const std::uint32_t next = peek_long(header + next_field);
    if (size < 32 || size % 16 != 0 || size > mem_size - header) return false;
    if (peek_long(header + prev_field) != expected_prev || peek_long(header + used_field) > 1) return false;
    return next == 0 ? header + size == mem_size : next == header + size;
}

// Records the blocks a walk over sound headers meets; a walk that stops before the memory's end leaves no record.
kestrel::block_record_scope::block_record_scope(kestrel& machine) : k(machine) {
    std::uint32_t block = k.block_list;
    for (std::uint32_t prev = 0; block != 0 && k.header_is_sound(block, prev);
         prev = block, block = k.peek_long(block + next_field)) {
        record.blocks.insert(block);
        if (k.peek_long(block + used_field) == 0) record.free_blocks.insert(block);
    }
    if (block == 0 && k.record == nullptr) k.record = &record;
}

kestrel::block_record_scope::~block_record_scope() {
    if (k.record == &record) k.record = nullptr;
}

std::uint32_t kestrel::first_fit(std::uint32_t rounded) const {
    const auto fits = [&](std::uint32_t block) {
        return peek_long(block + used_field) == 0 && rounded <= peek_long(block + size_field) - header_bytes;
    };
    if (record) {
        for (const std::uint32_t block : record->free_blocks)
            if (fits(block)) return block;
        return 0;
    }
    for (std::uint32_t block = block_list, prev = 0; block != 0 && header_is_sound(block, prev);
         prev = block, block = peek_long(block + next_field))
        if (fits(block)) return block;
    return 0;
}

void kestrel::take_block(std::uint32_t block, std::uint32_t rounded) {
    const std::uint32_t block_size = peek_long(block + size_field);
    if (block_size >= std::uint64_t{rounded} + 48) {
        const std::uint32_t split = block + header_bytes + rounded;
        const std::uint32_t next = peek_long(block + next_field);
        poke_long(split + next_field, next);
        poke_long(split + prev_field, block);
        poke_long(split + size_field, block_size - (rounded + header_bytes));
        poke_long(split + used_field, 0);
        if (next != 0) poke_long(next + prev_field, split);
        poke_long(block + next_field, split);
        poke_long(block + size_field, rounded + header_bytes);
        if (record) {
            record->blocks.insert(split);
            record->free_blocks.insert(split);
        }
    }
    // A block too small to split is taken whole and keeps its size (up to 16 spare bytes).
    poke_long(block + used_field, 1);
    if (record) record->free_blocks.erase(block);
}

std::uint32_t kestrel::alloc_mem(std::uint32_t size, std::uint32_t flags) {
    const std::uint32_t rounded = round_16(size);
    if (!mem || rounded == 0) return 0;
    std::uint32_t block = first_fit(rounded);
    if (block == 0) {
        // Frees that could not merge may have left neighbouring free blocks that fit together.
        merge_free_blocks();
        block = first_fit(rounded);
        if (block == 0) return 0;
    }
    take_block(block, rounded);
    const std::uint32_t data = block + header_bytes;
    if (flags & MEMF_CLEAR) std::memset(mem + data, 0, rounded);
    return data;
}

std::uint32_t kestrel::allocated_header(std::uint32_t data) const {
    if (!mem || data < block_list + header_bytes) return 0;
    const std::uint32_t target = data - header_bytes;
    if (record) return record->blocks.contains(target) && peek_long(target + used_field) == 1 ? target : 0;
    std::uint32_t block = block_list;
    std::uint32_t prev = 0;
    while (block != 0 && block < target && header_is_sound(block, prev)) {
        prev = block;
        block = peek_long(block + next_field);
    }
    if (block != target || !header_is_sound(block, prev) || peek_long(block + used_field) != 1) return 0;
    return block;
}

void kestrel::free_mem(std::uint32_t address, std::uint32_t size) {
    // Only the data address of an allocated block in the list is freed: a foreign or stale
    // address, a second free, or a walk that meets a corrupted header changes nothing.
    const std::uint32_t block = allocated_header(address);
    if (block == 0) return;
    poke_long(block + used_field, 0);
    if (record) record->free_blocks.insert(block);
    // A size that does not match the header leaves the block free but unmerged.
    if (peek_long(block + size_field) != std::uint64_t{round_16(size)} + header_bytes) return;
    merge_free_blocks();
}

void kestrel::merge_free_blocks() {
    if (record) {
        // A run is a free block followed in the list by the next free blocks in address order.
        std::set<std::uint32_t>& free_blocks = record->free_blocks;
        for (auto first = free_blocks.begin(); first != free_blocks.end();) {
            auto last = first, after = std::next(first);
            while (after != free_blocks.end() && *after == peek_long(*last + next_field)) last = after++;
            if (last != first) {
                merge_run(*first, *last);
                for (auto inner = std::next(first); inner != after; ++inner) record->blocks.erase(*inner);
                free_blocks.erase(std::next(first), after);
            }
            first = after;
        }
        return;
    }
    std::uint32_t run_first = 0, run_last = 0;  // the run of free blocks met so far, 0 for none
    for (std::uint32_t block = block_list, prev = 0; block != 0 && header_is_sound(block, prev);
         prev = block, block = peek_long(block + next_field)) {
        if (peek_long(block + used_field) == 0) {
            if (run_first == 0) run_first = block;
            run_last = block;
            continue;
        }
        if (run_first != run_last) merge_run(run_first, run_last);
        run_first = run_last = 0;
    }
    if (run_first != run_last) merge_run(run_first, run_last);
}

void kestrel::merge_run(std::uint32_t first, std::uint32_t last) {
    const std::uint32_t after = peek_long(last + next_field);
    poke_long(first + next_field, after);
    poke_long(first + size_field, last - first + peek_long(last + size_field));
    if (after != 0) poke_long(after + prev_field, first);
}

std::uint32_t kestrel::alloc_vec(std::uint32_t size, std::uint32_t flags) {
    if (size > 0xFFFFFFFFu - header_bytes) return 0;
    const std::uint32_t data = alloc_mem(size + header_bytes, flags);
    if (data == 0) return 0;
    poke_long(data, size + header_bytes);
    return data + header_bytes;
}

bool kestrel::is_allocated_vector(std::uint32_t address) const {
    return address >= header_bytes && allocated_header(address - header_bytes) != 0;
}

void kestrel::free_vec(std::uint32_t address) {
    if (!mem || address < header_bytes) return;
    free_mem(address - header_bytes, peek_long(address - header_bytes));
}
