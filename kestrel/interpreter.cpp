// interpreter.cpp -- the slice loop: fetch, dispatch on the opcode's high byte, end-of-instruction step.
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

// One handler per high byte. Families not carried by this build stop the machine with a fault.
const std::array<kestrel::handler, 256> kestrel::dispatch = [] {
    std::array<handler, 256> table{};
    table.fill(&kestrel::op_unsupported);
    for (std::uint32_t hi = 0x10; hi <= 0x3F; ++hi) table[hi] = &kestrel::op_move;  // MOVE.B .L .W, MOVEA
    for (std::uint32_t hi = 0x41; hi <= 0x4F; hi += 2) table[hi] = &kestrel::op_lea;
    table[0x49] = &kestrel::op_lea_extb;
    table[0x48] = &kestrel::op_group_48;
    table[0x4C] = &kestrel::op_movem_to_registers;
    table[0x4E] = &kestrel::op_group_4e;
    for (std::uint32_t hi = 0x70; hi <= 0x7F; ++hi) table[hi] = &kestrel::op_moveq;
    for (std::uint32_t hi = 0xA0; hi <= 0xAF; ++hi) table[hi] = &kestrel::op_no_operation;  // line A
    for (std::uint32_t hi = 0xC0; hi <= 0xCF; ++hi) table[hi] = &kestrel::op_and_mul_exg;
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
    const std::int64_t instruction_cap = std::max<std::int64_t>(1, cycles_per_slice);
    for (std::int64_t executed = 1;; ++executed) {
        instruction_pc = pc;
        const std::uint32_t opcode = guest_load(pc, 2);
        pc += 2;
        if (stopped) return 0;
        const std::uint32_t hi = opcode >> 8, lo = opcode & 0xFF;
        if (is_reserved_encoding(hi, lo)) {
            raise_fault(fault_kind::reserved_encoding, 0);
            return 0;
        }
        (this->*dispatch[hi])(hi, lo, budget);
        if (postinc_code != 0) apply_postinc();
        // A return to address 0 or a fault ends the run; the budget is not stored.
        if (stopped) return 0;
        if (budget <= 0) {
            cycles_left = clamp_to_int32(budget + cycles_per_slice);
            return 1;
        }
        if (executed >= instruction_cap) {
            cycles_left = clamp_to_int32(budget);  // the slice's cycles are not spent: no refill
            return 1;
        }
    }
}

void kestrel::op_unsupported(std::uint32_t, std::uint32_t, std::int64_t&) {
    raise_fault(fault_kind::unsupported_opcode, 0);
}

void kestrel::op_no_operation(std::uint32_t, std::uint32_t, std::int64_t&) {}
