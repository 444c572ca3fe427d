// program_flow.cpp -- the 0x4E group: NOP, RTS (the way a run ends), LINK, UNLK and the no-operation forms.
#include "kestrel.h"
#include "opcode_fields.h"

// LINK and UNLK are done as the 68000 does them, at no cost like the rest of 0x4E00-0x4E6F: running
// LINK as a no operation would execute its displacement word as code. TRAP, MOVE USP and the
// unassigned forms there stay no operations.
void kestrel::op_group_4e(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (lo >= 0x50 && lo <= 0x57) {
        link(bits_2_0(lo));
    } else if (lo >= 0x58 && lo <= 0x5F) {
        unlk(bits_2_0(lo));
    } else if (lo == 0x71) {
        budget -= 16;  // NOP
    } else if (lo == 0x75) {
        rts(budget);
    } else if (lo >= 0x80) {
        op_unsupported(hi, lo, budget);  // JSR and JMP are not carried
    }
}

// Pops the return address; the address 0 that start_call pushed ends the run.
void kestrel::rts(std::int64_t& budget) {
    budget -= 16;
    const std::uint32_t target = pop_long();
    if (stopped) return;
    if (target == 0) {
        stopped = true;
        return;
    }
    pc = target;
}

void kestrel::link(std::uint32_t reg) {
    const std::uint32_t displacement = sign_extend_16(fetch_immediate(word_at_pc));
    push_long(areg(reg));
    areg(reg) = areg(7);
    areg(7) += displacement;
}

void kestrel::unlk(std::uint32_t reg) {
    areg(7) = areg(reg);
    areg(reg) = pop_long();
}

// Branches, the conditional quick forms, TAS and ILLEGAL.
void kestrel::op_branch(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::scc(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::dbcc(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::trapcc(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::tas(std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::illegal(std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
