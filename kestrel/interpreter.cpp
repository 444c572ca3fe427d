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

// One handler per high byte; where families share a high byte, the group handler routes among them.
const std::array<kestrel::handler, 256> kestrel::dispatch = [] {
    std::array<handler, 256> table{};
    auto fill = [&table](std::uint32_t first, std::uint32_t last, handler h) {
        for (std::uint32_t hi = first; hi <= last; ++hi) table[hi] = h;
    };
    fill(0x00, 0x0F, &kestrel::op_group_0);
    fill(0x10, 0x3F, &kestrel::op_move);  // MOVE.B .L .W, MOVEA
    fill(0x40, 0x4F, &kestrel::op_lea);   // LEA on the odd bytes; CHK faults as reserved
    for (std::uint32_t hi = 0x40; hi <= 0x46; hi += 2) table[hi] = &kestrel::op_unary;
    table[0x48] = &kestrel::op_group_48;
    table[0x49] = &kestrel::op_lea_extb;
    table[0x4A] = &kestrel::op_group_4a;
    table[0x4C] = &kestrel::op_group_4c;
    table[0x4E] = &kestrel::op_group_4e;
    fill(0x50, 0x5F, &kestrel::op_quick);
    fill(0x60, 0x6F, &kestrel::op_branch);
    fill(0x70, 0x7F, &kestrel::op_moveq);
    fill(0x80, 0x8F, &kestrel::op_group_8);
    fill(0x90, 0x9F, &kestrel::op_sub);
    fill(0xA0, 0xAF, &kestrel::op_no_operation);  // line A
    fill(0xB0, 0xBF, &kestrel::op_cmp_eor);
    fill(0xC0, 0xCF, &kestrel::op_group_c);
    fill(0xD0, 0xDF, &kestrel::op_add);
    fill(0xE0, 0xEF, &kestrel::op_shift);
    fill(0xF0, 0xFF, &kestrel::op_line_f);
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
