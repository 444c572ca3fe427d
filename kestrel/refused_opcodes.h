// refused_opcodes.h -- the dispatch's set of opcode words that stop the machine, and the check that reads it.
#pragma once

#include "kestrel.h"

#include <array>
#include <cstdint>

// One bit per opcode, so the check is a table read.
class opcode_set {
public:
    bool operator[](std::uint32_t opcode) const { return words[opcode >> 6] >> (opcode & 63) & 1; }
    // The same for the opcode's high and low byte, without joining them first.
    bool contains(std::uint32_t hi, std::uint32_t lo) const { return words[hi << 2 | lo >> 6] >> (lo & 63) & 1; }
    void insert(std::uint32_t opcode) { words[opcode >> 6] |= std::uint64_t{1} << (opcode & 63); }

private:
    std::array<std::uint64_t, 65536 / 64> words{};
};

// Set for the reserved encodings and for the opcodes with an operand outside their instruction's class. Hidden,
// so that the library reads it directly rather than through the global offset table.
[[gnu::visibility("hidden")]] extern const opcode_set refused_opcodes;

// Stops the machine on a refused opcode before it consumes a word or changes anything, else runs h.
template <kestrel::handler h>
void kestrel::run_unless_reserved(kestrel& k, std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (refused_opcodes.contains(hi, lo))
        k.raise_fault(fault_kind::reserved_encoding, 0);
    else
        (k.*h)(hi, lo, budget);
}
