// program_flow.cpp -- the 0x4E group (NOP, the returns, LINK, UNLK, JMP, JSR and the no operations), TAS and ILLEGAL.
#include "operand_forms.h"

// LINK and UNLK are done as the 68000 does them, at no cost like the rest of 0x4E00-0x4E6F: running
// LINK as a no operation would execute its displacement word as code. TRAP and MOVE USP (there is
// no user stack pointer) and the unassigned forms there stay no operations. The returns, JSR and JMP
// have entries of their own.
void kestrel::op_group_4e(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo >= 0x50 && lo <= 0x57) {
        link(bits_2_0(lo), sign_extend_16(fetch_immediate(word_at_pc)));
    } else if (lo >= 0x58 && lo <= 0x5F) {
        unlk(bits_2_0(lo));
    } else if (lo == 0x71) {
        budget -= 16;  // NOP
    }
}

// RTD, RTS, TRAPV and RTR (low byte 0x74-0x77), 16 cycles each. RTD frees its argument bytes after popping
// the PC; RTR pops the condition codes before the PC. TRAPV does nothing: with V set it would trap, and there
// are no exceptions. The other 0x4E7x encodings fault as reserved.
template <std::uint32_t low_byte>
void kestrel::return_from(std::uint32_t, std::int64_t& budget) {
    budget -= 16;
    if constexpr (low_byte == 0x74) {  // RTD #d16
        const std::uint32_t displacement = sign_extend_16(fetch_immediate(word_at_pc));
        const std::uint32_t target = pop_long();
        areg(7) += displacement;
        return_to(target);
    } else if constexpr (low_byte == 0x75) {  // RTS
        return_to(pop_long());
    } else if constexpr (low_byte == 0x77) {  // RTR
        const std::uint32_t ccr = guest_load(areg(7), 2);
        areg(7) += 2;
        set_condition_codes(static_cast<std::uint8_t>(ccr));
        return_to(pop_long());
    }
}

kestrel::opcode_handler kestrel::return_entry(std::uint32_t opcode) {
    static constexpr std::array entries = {&run_form<&kestrel::return_from<0x74>>, &run_form<&kestrel::return_from<0x75>>,
                                           &run_form<&kestrel::return_from<0x76>>, &run_form<&kestrel::return_from<0x77>>};
    return entries[(opcode & 0xFF) - 0x74];
}

// Continues at a popped return address; the address 0 that start_call pushed ends the run.
void kestrel::return_to(std::uint32_t target) {
    if (stopped) return;  // the pop faulted
    if (target == 0)
        end_run();
    else
        pc = target;
}

// LINK.W and LINK.L, with the displacement sign-extended to a long. With A7 the pushed value becomes A7.
void kestrel::link(std::uint32_t reg, std::uint32_t displacement) {
    push_long(areg(reg));
    areg(reg) = areg(7);
    areg(7) += displacement;
}

void kestrel::unlk(std::uint32_t reg) {
    areg(7) = areg(reg);
    areg(reg) = pop_long();
}

// JSR (bit 6 clear) and JMP, on the control operands, the ones that have an address to continue at.
template <bool subroutine, std::uint32_t form>
void kestrel::jump(std::uint32_t opcode, std::int64_t& budget) {
    budget -= (subroutine ? 12 : 4) + operand<form, 2>::cycles;
    const operand<form, 2> ea(*this, opcode);
    if constexpr (subroutine) push_long(pc);  // the address after the extension words
    pc = ea.address();
}

kestrel::opcode_handler kestrel::jump_entry(std::uint32_t opcode) {
    static constexpr auto subroutine = entries_by_form([](auto form) { return &run_form<&kestrel::jump<true, form>>; });
    static constexpr auto jump = entries_by_form([](auto form) { return &run_form<&kestrel::jump<false, form>>; });
    return (opcode & 0x40 ? jump : subroutine)[ea_form_of(opcode)];
}

// TAS tests the byte (N and Z; V and C cleared, X kept) and sets its bit 7, as the processor does.
void kestrel::tas(std::uint32_t lo, std::int64_t& budget) {
    budget -= 4 + ea_cycles[bits_5_0(lo)];
    const std::uint32_t value = read_operand(bits_5_0(lo));  // byte, sign-extended
    set_move_flags(value);
    write_operand(value | 0x80);
}

// ILLEGAL pushes the frame the processor pushes (the address after the opcode, then the status
// register) and stops the machine: there is no exception handler to continue at.
void kestrel::illegal(std::int64_t& budget) {
    budget -= 34;
    push_long(pc);
    areg(7) -= 2;
    guest_store(areg(7), 2, status_register());
    raise_fault(fault_kind::illegal_instruction, 0);
}
