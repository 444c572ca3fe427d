// hunk_writer.h -- builds a hunk file long by long: the converter's output, and the tests' and benchmarks' files.
#pragma once

#include "kestrel/hunk_format.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

struct hunk_writer {
    std::vector<std::uint32_t> longs;  // the file so far

    // Appends longs as they stand.
    hunk_writer& put(std::initializer_list<std::uint32_t> values);
    // The header for hunks of the given size longs: no library names, hunks 0 to N - 1.
    hunk_writer& header(const std::vector<std::uint32_t>& size_longs);
    // A code (or data) block with its contents.
    hunk_writer& contents(const std::vector<std::uint32_t>& values, std::uint32_t type = hunk_code);
    // A bss block: the size long is all it has.
    hunk_writer& bss(std::uint32_t size_longs);
    // A relocation block with one group: offsets in the current hunk that get hunk target's address.
    hunk_writer& reloc32(std::uint32_t target, const std::vector<std::uint32_t>& offsets);
    // A relocation block with one group per target hunk, in the targets' order.
    hunk_writer& reloc32(const std::map<std::uint32_t, std::set<std::uint32_t>>& offsets_by_target);
    hunk_writer& end();

    // The file: each long big-endian.
    std::vector<std::uint8_t> bytes() const;
};
