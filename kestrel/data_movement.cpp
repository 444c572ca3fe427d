// data_movement.cpp -- MOVE, MOVEA, MOVEQ, LEA, PEA, SWAP, EXT, EXTB, EXG and MOVEM.
#include "operand_forms.h"

// One instance per size code and form of each operand; MOVE to An is MOVEA.
template <std::uint32_t size, std::uint32_t source_form, std::uint32_t destination_form>
void kestrel::move(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t destination_reg = bits_11_9(opcode >> 8);
    operand<source_form, size> source(*this, opcode);
    const std::uint32_t value = source.read();
    // The source's (An)+ step happens now, so a destination on the same register sees it.
    source.finish();
    if constexpr (destination_form == address_register) {  // MOVEA: the whole sign-extended value, flags unchanged
        areg(destination_reg) = value;
        budget -= (size == 2 ? 8 : 4) + source.cycles;
    } else {
        operand<destination_form, size> destination(*this, destination_reg);
        budget -= (size == 2 ? 8 : 4) + source.cycles + destination.cycles;
        destination.write(value);
        set_move_flags(value);
        destination.finish();
    }
}

// Opcode bits 13-12 select the size (01 byte, 11 word, 10 long), bits 8-6 and 11-9 the destination's form.
kestrel::opcode_handler kestrel::move_entry(std::uint32_t opcode) {
    static constexpr auto entries = entries_by_size_and_form([](auto size, auto destination_form) {
        return entries_by_form([](auto source_form) {
            return &run_form<&kestrel::move<decltype(size)::value, source_form, decltype(destination_form)::value>>;
        });
    });
    const std::uint32_t bits_13_12 = opcode >> 12 & 3;
    const std::uint32_t destination = bits_8_6(opcode >> 8, opcode & 0xFF) << 3 | bits_11_9(opcode >> 8);
    return entries[bits_13_12 == 1 ? 0 : bits_13_12 == 3 ? 1 : 2][ea_form_of(destination)][ea_form_of(opcode)];
}

void kestrel::moveq(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t value = sign_extend_8(opcode);  // bit 8 is not examined
    dreg(bits_11_9(opcode >> 8)) = value;
    set_move_flags(value);
    budget -= 4;
}

kestrel::opcode_handler kestrel::moveq_entry() { return &run_form<&kestrel::moveq>; }

// LEA <ea>,An and PEA <ea> on the control operands (CHK, which shares LEA's high bytes, faults as reserved).
template <std::uint32_t form>
void kestrel::lea(std::uint32_t opcode, std::int64_t& budget) {
    const operand<form, 2> ea(*this, opcode);
    areg(bits_11_9(opcode >> 8)) = ea.address();
    budget -= ea.cycles;
}

template <std::uint32_t form>
void kestrel::pea(std::uint32_t opcode, std::int64_t& budget) {
    const operand<form, 2> ea(*this, opcode);
    budget -= 8 + ea.cycles;
    push_long(ea.address());
}

kestrel::opcode_handler kestrel::lea_entry(std::uint32_t opcode) {
    static constexpr auto entries = entries_by_form([](auto form) { return &run_form<&kestrel::lea<form>>; });
    return entries[ea_form_of(opcode)];
}

kestrel::opcode_handler kestrel::pea_entry(std::uint32_t opcode) {
    static constexpr auto entries = entries_by_form([](auto form) { return &run_form<&kestrel::pea<form>>; });
    return entries[ea_form_of(opcode)];
}

void kestrel::extb(std::uint32_t, std::uint32_t lo, std::int64_t&) {
    std::uint32_t& dn = dreg(bits_2_0(lo));  // EXTB.L costs nothing
    dn = sign_extend_8(dn);
    set_move_flags(dn);
}

// SWAP, EXT.W, EXT.L, LINK.L and MOVEM registers to memory (NBCD faults as reserved; PEA has entries of its own).
void kestrel::op_group_48(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t size = bits_7_6(lo);
    if (bits_5_3(lo) != 0) {
        if (size == 0) {  // LINK.L An,#d32: LINK's cost and the second word of its displacement
            link(bits_2_0(lo), fetch_immediate(long_at_pc));
            budget -= 4;
        } else {
            movem(lo, budget, true);
        }
        return;
    }
    std::uint32_t& dn = dreg(bits_2_0(lo));
    budget -= 4;
    if (size == 1) {
        dn = dn << 16 | dn >> 16;  // SWAP
        set_move_flags(dn);
    } else if (size == 2) {
        dn = (dn & 0xFFFF0000u) | (sign_extend_8(dn) & 0xFFFF);  // EXT.W
        set_move_flags(sign_extend_16(dn));
    } else {
        dn = sign_extend_16(dn);  // EXT.L
        set_move_flags(dn);
    }
}

// Deliberate difference from the 68000 kept here: MOVEM.x list,-(An) with An in the list stores An as
// it is during the transfer, one transfer size below its value before the instruction (as a 68020 does).
void kestrel::movem(std::uint32_t lo, std::int64_t& budget, bool to_memory) {
    const std::uint32_t mask = fetch_immediate(word_at_pc);
    const bool longs = lo & 0x40;
    const std::uint32_t size = longs ? 2 : 1;
    const std::uint32_t step = longs ? 4 : 2;
    const std::uint32_t mode = bits_5_3(lo), reg = bits_2_0(lo);
    decode_ea(size << 6 | bits_5_0(lo), size);
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t address = operand_ptr;

    if (to_memory && mode == 4) {  // reversed mask (bit 0 = A7), stored downwards
        for (std::uint32_t bit = 0; bit < 16; ++bit) {
            if (!(mask >> bit & 1)) continue;
            guest_store(address, step, regs[15 - bit]);
            address -= step;
        }
        areg(reg) = address + step;  // the last register stored (unchanged for an empty list)
        return;
    }
    if (to_memory) {
        for (std::uint32_t r = 0; r < 16; ++r) {
            if (!(mask >> r & 1)) continue;
            guest_store(address, step, regs[r]);
            address += step;
        }
        return;
    }
    budget -= 8;
    for (std::uint32_t r = 0; r < 16; ++r) {
        if (!(mask >> r & 1)) continue;
        const std::uint32_t value = guest_load(address, step);
        // In (An)+ mode the address register itself is stepped, not loaded.
        if (!(mode == 3 && r == 8 + reg)) regs[r] = longs ? value : sign_extend_16(value);
        address += step;
        budget -= longs ? 8 : 4;
    }
    if (mode == 3) {
        areg(reg) = address;
        postinc_code = 0;
    }
}

// EXG Dx,Dy / Ax,Ay / Dx,Ay; entry_for gives this entry to these three pairings only.
void kestrel::exg(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t kind = lo >> 3;
    const std::uint32_t x = (kind == 0x09 ? 8 : 0) + bits_11_9(hi);
    const std::uint32_t y = (kind == 0x08 ? 0 : 8) + bits_2_0(lo);
    const std::uint32_t held = regs[x];
    regs[x] = regs[y];
    regs[y] = held;
    budget -= 6;
}
