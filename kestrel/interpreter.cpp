// interpreter.cpp -- the slice loop and its dispatch table of one entry per opcode word.
#include "kestrel.h"
#include "reserved_encodings.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t clamp_to_int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int64_t kestrel::refuse_reserved(kestrel& k, std::uint32_t) {
    k.raise_fault(fault_kind::reserved_encoding, 0);
    return 0;
}

// One entry per opcode word; the reserved encodings replace whatever entry their word would have.
const std::array<kestrel::opcode_handler, 65536> kestrel::dispatch = [] {
    std::array<opcode_handler, 65536> table{};
    for (std::uint32_t opcode = 0; opcode < 65536; ++opcode)
        table[opcode] = is_reserved_encoding(opcode >> 8, opcode & 0xFF) ? &refuse_reserved : entry_for(opcode);
    return table;
}();

// Deliberate differences from the 68000 kept here: no exceptions are taken (an odd word address, a
// trap or a privileged instruction runs on as the handlers decode it), and each instruction costs the
// fixed figure its handler charges, not the chip's timing (a long operand's address costs what a
// word's does).
int kestrel::run_slice() {
    std::int64_t budget = cycles_left;
    postinc_code = 0;
    if (stopped) return 0;
    // Some instructions cost no cycles (a branch to itself, say), so a slice also ends after as many
    // instructions as it has cycles, which no program of ordinary instructions reaches first.
    std::int64_t instructions_left = std::max<std::int64_t>(1, cycles_per_slice);
    // Neither changes while the slice runs; fast_limit does, when the run ends.
    const std::uint8_t* const memory = mem;
    const std::uint32_t mask = address_mask;
    for (;;) {
        const std::uint32_t at = pc & mask;
        std::uint32_t opcode;
        if (at < fast_limit) [[likely]] {
            opcode = big_endian_at(memory + at, 2);
        } else {
            // A return to address 0 or a fault ends the run (end_run sets fast_limit to 0), so that the end is
            // noticed here, off the fast path; the budget is not stored.
            if (stopped) return 0;
            instruction_pc = pc;
            opcode = load(at, 2);
            if (stopped) {  // the fetch faulted, past its opcode word
                pc += 2;
                return 0;
            }
        }
        instruction_pc = pc;
        pc += 2;
        budget += dispatch[opcode](*this, opcode);
        if (budget <= 0 || --instructions_left == 0) [[unlikely]] {
            if (stopped) return 0;
            // A spent budget is refilled (an overrun is carried); at the instruction cap it is not spent.
            cycles_left = clamp_to_int32(budget <= 0 ? budget + cycles_per_slice : budget);
            return 1;
        }
    }
}

void kestrel::op_no_operation(std::uint32_t, std::uint32_t, std::int64_t&) {}
