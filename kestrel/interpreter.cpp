// interpreter.cpp -- the slice loop: fetch, dispatch on the opcode's high byte, end-of-instruction step.
#include "kestrel.h"
#include "operand_classes.h"
#include "refused_opcodes.h"
#include "reserved_encodings.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t clamp_to_int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

const opcode_set refused_opcodes = [] {
    opcode_set set;
    for (std::uint32_t opcode = 0; opcode < 65536; ++opcode)
        if (is_reserved_encoding(opcode >> 8, opcode & 0xFF) || refuses_operand(opcode)) set.insert(opcode);
    return set;
}();

// One handler per high byte; where families share a high byte, the group handler routes among them. The
// high bytes with refused encodings check the whole opcode first.
const std::array<kestrel::dispatch_entry, 256> kestrel::dispatch = [] {
    std::array<dispatch_entry, 256> table{};
    auto fill = [&table]<handler h>(std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t hi = first; hi <= last; ++hi) {
            bool any_reserved = false;
            for (std::uint32_t lo = 0; lo < 256; ++lo) any_reserved |= refused_opcodes[hi << 8 | lo];
            table[hi] = any_reserved ? &run_unless_reserved<h> : &run_handler<h>;
        }
    };
    // 0x00-0x0F: the immediate group on the even bytes, the single-bit operations on 0x08 (immediate bit
    // number) and on the odd bytes (bit number in Dn). MOVEP, CMP2/CHK2, CAS and MOVES fault as reserved.
    for (std::uint32_t hi = 0x00; hi <= 0x0F; hi += 2) {
        fill.operator()<&kestrel::immediate_group>(hi, hi);
        fill.operator()<&kestrel::bit_register>(hi + 1, hi + 1);
    }
    fill.operator()<&kestrel::bit_immediate>(0x08, 0x08);
    // MOVE (which checks its operands' classes) and the branches (which have none) have entries of their own.
    for (std::uint32_t hi = 0x10; hi <= 0x3F; ++hi) {  // MOVE.B, MOVE.L and MOVEA.L, MOVE.W and MOVEA.W
        const std::uint32_t bits_13_12 = hi >> 4 & 3;
        table[hi] = move_entries[bits_13_12 == 1 ? 0 : bits_13_12 == 3 ? 1 : 2];
    }
    fill.operator()<&kestrel::op_lea>(0x40, 0x4F);   // LEA on the odd bytes; CHK faults as reserved
    for (std::uint32_t hi = 0x40; hi <= 0x46; hi += 2) fill.operator()<&kestrel::op_unary>(hi, hi);
    fill.operator()<&kestrel::op_group_48>(0x48, 0x48);
    fill.operator()<&kestrel::op_lea_extb>(0x49, 0x49);
    fill.operator()<&kestrel::op_group_4a>(0x4A, 0x4A);
    fill.operator()<&kestrel::op_group_4c>(0x4C, 0x4C);
    fill.operator()<&kestrel::op_group_4e>(0x4E, 0x4E);
    fill.operator()<&kestrel::op_quick>(0x50, 0x5F);
    for (std::uint32_t condition = 0; condition < 16; ++condition)  // BRA, BSR, Bcc
        table[0x60 + condition] = branch_entries[condition];
    fill.operator()<&kestrel::op_moveq>(0x70, 0x7F);
    fill.operator()<&kestrel::op_group_8>(0x80, 0x8F);
    fill.operator()<&kestrel::op_add>(0x90, 0x9F);  // SUB SUBA SUBX
    fill.operator()<&kestrel::op_no_operation>(0xA0, 0xAF);  // line A
    fill.operator()<&kestrel::op_cmp_eor>(0xB0, 0xBF);
    fill.operator()<&kestrel::op_group_c>(0xC0, 0xCF);
    fill.operator()<&kestrel::op_add>(0xD0, 0xDF);
    fill.operator()<&kestrel::op_shift>(0xE0, 0xEF);
    fill.operator()<&kestrel::op_line_f>(0xF0, 0xFF);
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
        const std::uint32_t at = pc & address_mask;
        // A return to address 0 or a fault ends the run (end_run sets fast_limit to 0), so that the end is
        // noticed here, off the fast path; the budget is not stored.
        if (at >= fast_limit && stopped) return 0;
        instruction_pc = pc;
        pc += 2;
        std::uint32_t hi, lo;
        if (at < fast_limit) [[likely]] {
            hi = mem[at];  // two independent byte loads: the dispatch needs no byte swap first
            lo = mem[at + 1];
        } else {
            const std::uint32_t opcode = load(at, 2);
            if (stopped) return 0;  // the fetch faulted
            hi = opcode >> 8;
            lo = opcode & 0xFF;
        }
        dispatch[hi](*this, hi, lo, budget);
        if (postinc_code != 0) apply_postinc();
        if (budget <= 0 || executed >= instruction_cap) [[unlikely]] {
            if (stopped) return 0;
            // A spent budget is refilled (an overrun is carried); at the instruction cap it is not spent.
            cycles_left = clamp_to_int32(budget <= 0 ? budget + cycles_per_slice : budget);
            return 1;
        }
    }
}

void kestrel::op_no_operation(std::uint32_t, std::uint32_t, std::int64_t&) {}
