// program_flow.cpp -- the 0x4E group (NOP, the returns, LINK, UNLK, JMP, JSR and the no operations), TAS and ILLEGAL.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

// LINK and UNLK are done as the 68000 does them, at no cost like the rest of 0x4E00-0x4E6F: running
// LINK as a no operation would execute its displacement word as code. TRAP and MOVE USP (there is
// no user stack pointer) and the unassigned forms there stay no operations.
void kestrel::op_group_4e(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo >= 0x50 && lo <= 0x57) {
        link(bits_2_0(lo), sign_extend_16(fetch_immediate(word_at_pc)));
    } else if (lo >= 0x58 && lo <= 0x5F) {
        unlk(bits_2_0(lo));
    } else if (lo == 0x71) {
        budget -= 16;  // NOP
    } else if (lo >= 0x74 && lo <= 0x77) {
        return_group(lo, budget);
    } else if (lo >= 0x80) {
        jump(lo, budget);
    }
}

// RTD, RTS, TRAPV and RTR, 16 cycles each. RTD frees its argument bytes after popping the PC; RTR pops
// the condition codes before the PC. TRAPV does nothing: with V set it would trap, and there are no
// exceptions. The other 0x4E7x encodings fault as reserved before they get here.
void kestrel::return_group(std::uint32_t lo, std::int64_t& budget) {
    budget -= 16;
    switch (lo) {
    case 0x74: {  // RTD #d16
        const std::uint32_t displacement = sign_extend_16(fetch_immediate(word_at_pc));
        const std::uint32_t target = pop_long();
        areg(7) += displacement;
        return_to(target);
        break;
    }
    case 0x75: return_to(pop_long()); break;  // RTS
    case 0x77: {                                // RTR
        const std::uint32_t ccr = guest_load(areg(7), 2);
        areg(7) += 2;
        set_condition_codes(static_cast<std::uint8_t>(ccr));
        return_to(pop_long());
        break;
    }
    default: break;  // TRAPV
    }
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
void kestrel::jump(std::uint32_t lo, std::int64_t& budget) {
    const bool subroutine = !(lo & 0x40);
    budget -= (subroutine ? 12 : 4) + ea_cycles[bits_5_0(lo)];
    decode_ea(bits_5_0(lo), 2);
    if (subroutine) push_long(pc);  // the address after the extension words
    pc = operand_ptr;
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
