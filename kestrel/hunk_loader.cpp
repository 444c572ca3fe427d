// hunk_loader.cpp -- loads hunk executables into linked, relocated segments of VM memory, and frees them.
#include "big_endian.h"
#include "block_record.h"
#include "hunk_format.h"

#include <cstdio>
#include <vector>

namespace {

// Bytes before a segment's contents: the link long holding the next segment's BPTR.
constexpr std::uint32_t link_bytes = 4;

// The file, read one big-endian long at a time. Every read and skip is checked against the bytes
// left, measured when the file opened, so a count can never carry a read past the end.
class hunk_file {
public:
    explicit hunk_file(const char* name) : file(name ? std::fopen(name, "rb") : nullptr) {
        long size = -1;
        if (file && std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) size = 0;  // unmeasurable: nothing to read
        bytes_left = static_cast<std::uint64_t>(size);
    }
    ~hunk_file() {
        if (file) std::fclose(file);
    }
    hunk_file(const hunk_file&) = delete;
    hunk_file& operator=(const hunk_file&) = delete;

    // Whole longs still unread.
    std::uint64_t longs_left() const { return bytes_left / 4; }

    // The next long; false when fewer than four bytes remain or the read fails.
    bool read(std::uint32_t& value) {
        std::uint8_t bytes[4];
        if (longs_left() == 0 || std::fread(bytes, 1, 4, file) != 4) return false;
        bytes_left -= 4;
        value = big_endian_at(bytes, 4);
        return true;
    }

    // Passes over count longs; false when they run past the end of the file. The bytes passed over are
    // no more than the file's size, which ftell measured as a long, so one seek takes them.
    bool skip(std::uint64_t count) {
        if (count > longs_left() || std::fseek(file, static_cast<long>(count * 4), SEEK_CUR) != 0) return false;
        bytes_left -= count * 4;
        return true;
    }

private:
    std::FILE* file;              // null when the file did not open
    std::uint64_t bytes_left = 0; // bytes from the read position to the end of the file
};

// One hunk's segment in VM memory.
struct segment {
    std::uint32_t contents = 0; // VM address of the contents (the link long sits 4 bytes before)
    std::uint32_t bytes = 0;    // size of the contents in bytes
};

// The loader at work on one file: the segments allocated so far and the hunks the blocks have filled.
class hunk_reader {
public:
    hunk_reader(kestrel& machine, hunk_file& file) : k(machine), in(file) {}

    // Reads the whole file into segments; false refuses it (the segments made so far stay for `release`).
    bool load() { return read_header() && read_blocks(); }

    // The first segment's BPTR.
    std::uint32_t first_bptr() const { return (segments.front().contents - link_bytes) / 4; }

    // Frees every segment allocated so far.
    void release() {
        for (const segment& s : segments) k.free_vec(s.contents - link_bytes);
        segments.clear();
    }

private:
    bool read_header();
    bool read_blocks();
    bool read_contents();
    bool read_relocations();
    bool skip_symbols();

    kestrel& k;
    hunk_file& in;
    std::uint32_t hunk_count = 0;     // table size N from the header
    std::vector<segment> segments;    // one per hunk, in hunk order, as far as allocated
    std::uint32_t filled = 0;         // content blocks read so far: the next one fills hunk `filled`
};

bool hunk_reader::read_header() {
    std::uint32_t type = 0, names = 0, first = 0, last = 0;
    if (!in.read(type) || type != hunk_header || !in.read(names) || names != 0) return false;
    // Every hunk needs its size long and at least a two-long content block after the first and last numbers.
    if (!in.read(hunk_count) || hunk_count == 0 || 3 * std::uint64_t{hunk_count} + 2 > in.longs_left()) return false;
    if (!in.read(first) || !in.read(last) || first != 0 || last != hunk_count - 1) return false;
    for (std::uint32_t i = 0; i < hunk_count; ++i) {
        std::uint32_t size_long = 0, attributes = 0;
        if (!in.read(size_long) || (hunk_has_attribute_long(size_long) && !in.read(attributes))) return false;
        const std::uint64_t bytes = std::uint64_t{hunk_size_in_longs(size_long)} * 4;
        if (bytes + link_bytes > 0xFFFFFFFF) return false;
        const std::uint32_t area = k.alloc_vec(static_cast<std::uint32_t>(bytes) + link_bytes, MEMF_CLEAR);
        if (area == 0) return false;
        segments.push_back({area + link_bytes, static_cast<std::uint32_t>(bytes)});
    }
    // Each link holds the next segment's BPTR; the last stays 0 from the clearing.
    for (std::uint32_t i = 0; i + 1 < hunk_count; ++i)
        k.write_long(segments[i].contents - link_bytes, (segments[i + 1].contents - link_bytes) / 4);
    return true;
}

bool hunk_reader::read_blocks() {
    std::uint32_t type_long = 0;
    while (in.read(type_long)) {
        bool sound = false;
        switch (hunk_block_type(type_long)) {
        case hunk_code:
        case hunk_data: sound = read_contents(); break;
        case hunk_bss: {
            std::uint32_t unused_size = 0;  // the table's size rules
            sound = filled < hunk_count && in.read(unused_size);
            ++filled;
            break;
        }
        case hunk_reloc32: sound = read_relocations(); break;
        case hunk_symbol: sound = skip_symbols(); break;
        case hunk_debug: {
            std::uint32_t count = 0;
            sound = in.read(count) && in.skip(count);
            break;
        }
        case hunk_end: sound = true; break;
        default: break;  // a block whose body this loader cannot step over
        }
        if (!sound) return false;
    }
    return filled == hunk_count;
}

// A code or data block: its longs land in the next hunk from offset 0, as they stand in the file.
bool hunk_reader::read_contents() {
    std::uint32_t count = 0;
    if (filled >= hunk_count || !in.read(count)) return false;
    const segment& s = segments[filled++];
    if (count > s.bytes / 4) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (!in.read(value)) return false;
        k.write_long(s.contents + 4 * i, value);
    }
    return true;
}

// Groups of {count, target hunk, offsets}: each long at an offset in the current hunk gets the target's
// contents address added.
bool hunk_reader::read_relocations() {
    if (filled == 0) return false;  // no current hunk yet
    const segment& current = segments[filled - 1];
    for (;;) {
        std::uint32_t count = 0, target = 0;
        if (!in.read(count)) return false;
        if (count == 0) return true;
        if (!in.read(target) || target >= hunk_count || count > in.longs_left()) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t offset = 0;
            if (!in.read(offset) || std::uint64_t{offset} + 4 > current.bytes) return false;
            const std::uint32_t address = current.contents + offset;
            k.write_long(address, k.read_long(address) + segments[target].contents);
        }
    }
}

// Groups of {name length in longs, the name, one value}, ended by a length of 0.
bool hunk_reader::skip_symbols() {
    for (;;) {
        std::uint32_t name_longs = 0;
        if (!in.read(name_longs)) return false;
        if (name_longs == 0) return true;
        if (!in.skip(std::uint64_t{name_longs} + 1)) return false;
    }
}

} // namespace

std::uint32_t kestrel::load_seg(const char* name) {
    if (!mem) return 0;
    hunk_file file(name);
    const block_record_scope recorded(*this);  // a file of many hunks makes as many allocations and frees
    hunk_reader reader(*this, file);
    if (reader.load()) return reader.first_bptr();
    reader.release();
    return 0;
}

// The guest can rewrite the links, so the walk trusts none of them: it goes on only while a link names
// the caller's area of an allocated vector block. Each step frees the block it names, and a freed block
// no longer qualifies, so even a chain bent into a cycle ends.
int kestrel::unload_seg(std::uint32_t bptr) {
    const block_record_scope recorded(*this);
    int freed = 0;
    while (bptr != 0 && bptr <= 0xFFFFFFFF / 4 && is_allocated_vector(bptr * 4)) {
        const std::uint32_t area = bptr * 4;
        bptr = peek_long(area);
        free_vec(area);
        freed = 1;
    }
    return freed;
}
