// hunk_writer.cpp -- the blocks of a hunk file, appended long by long, and the file's bytes.
#include "hunk_writer.h"

#include "kestrel/big_endian.h"

// Builds a hunk file as a vector of 32-bit longs: each method appends one block's longs in call
// order and returns the writer so calls chain, and bytes() turns the whole into big-endian bytes.
// Nothing checks the block order, so the file follows the caller's sequence of header, contents or
// bss, relocations and end.
hunk_writer& hunk_writer::put(std::initializer_list<std::uint32_t> values) {
    longs.insert(longs.end(), values);
    return *this;
}

hunk_writer& hunk_writer::header(const std::vector<std::uint32_t>& size_longs) {
    const auto n = static_cast<std::uint32_t>(size_longs.size());
    // For three sizes this writes hunk_header, 0, 3, 0, 2, followed by the three sizes.
    put({hunk_header, 0, n, 0, n - 1});
    longs.insert(longs.end(), size_longs.begin(), size_longs.end());
    return *this;
}

hunk_writer& hunk_writer::contents(const std::vector<std::uint32_t>& values, std::uint32_t type) {
    put({type, static_cast<std::uint32_t>(values.size())});
    longs.insert(longs.end(), values.begin(), values.end());
    return *this;
}

hunk_writer& hunk_writer::bss(std::uint32_t size_longs) { return put({hunk_bss, size_longs}); }

hunk_writer& hunk_writer::reloc32(std::uint32_t target, const std::vector<std::uint32_t>& offsets) {
    // Each group is a count, then the target hunk, then that many offsets; the trailing zero count
    // closes the block.
    put({hunk_reloc32, static_cast<std::uint32_t>(offsets.size()), target});
    longs.insert(longs.end(), offsets.begin(), offsets.end());
    return put({0});
}

hunk_writer& hunk_writer::reloc32(const std::map<std::uint32_t, std::set<std::uint32_t>>& offsets_by_target) {
    put({hunk_reloc32});
    for (const auto& [target, offsets] : offsets_by_target) {
        // The map yields targets in ascending order, and each set's offsets come out sorted and
        // without duplicates.
        put({static_cast<std::uint32_t>(offsets.size()), target});
        longs.insert(longs.end(), offsets.begin(), offsets.end());
    }
    return put({0});
}

hunk_writer& hunk_writer::end() { return put({hunk_end}); }

std::vector<std::uint8_t> hunk_writer::bytes() const {
    std::vector<std::uint8_t> out(longs.size() * 4);
    // Long i fills bytes i*4 to i*4+3, most significant byte first.
    for (std::size_t i = 0; i < longs.size(); ++i) put_big_endian(&out[i * 4], 4, longs[i]);
    return out;
}
