// operand_classes.cpp -- each instruction family's declaration of the class of its operands.
#include "operand_classes.h"

#include "opcode_fields.h"

namespace {

using namespace operand_classes;

// For the opcodes whose bits 5-0 are no effective address (or that the reserved table already stops).
constexpr operand_class unchecked = 0xFFFF;

// An instruction of byte size cannot take an address register, which has no byte to read or write.
constexpr operand_class sized(operand_class accepted, std::uint32_t size) {
    return size == 0 ? accepted & ~address_register : accepted;
}

// MOVE and MOVEA (high bytes 0x10-0x3F): bits 13-12 are the size (01 byte, 11 word, 10 long), the
// destination is bits 11-6 with register and mode swapped, and only MOVEA (word or long) writes An.
bool refuses_move(std::uint32_t hi, std::uint32_t lo) {
    const bool byte = (hi >> 4 & 3) == 1;
    const std::uint32_t destination = bits_8_6(hi, lo) << 3 | bits_11_9(hi);
    return !in_class(byte ? data : all, lo) ||
           !in_class(byte ? data_alterable : data_alterable | address_register, destination);
}

// The class of the effective address in bits 5-0 of every other opcode, by family.
operand_class effective_address_class(std::uint32_t hi, std::uint32_t lo) {
    const std::uint32_t size = bits_7_6(lo), mode = bits_5_3(lo), reg = bits_2_0(lo);
    switch (hi >> 4) {
    case 0x0:
        if (hi == 0x08) return size == 0 ? data & ~immediate : data_alterable;  // BTST, BCHG BCLR BSET #n
        if (hi & 1) return size == 0 ? data : data_alterable;  // the same with Dn (BTST Dn,#imm tests a constant)
        if ((hi == 0x00 || hi == 0x02 || hi == 0x0A) && (lo == 0x3C || lo == 0x7C)) return unchecked;  // to CCR, SR
        if (size == 3 || hi == 0x0E) return unchecked;  // CMP2, CHK2, CAS, MOVES
        return hi == 0x0C ? data & ~immediate : data_alterable;  // CMPI only reads; ORI ANDI SUBI ADDI EORI
    case 0x4:
        switch (hi) {
        case 0x40: case 0x42: return data_alterable;  // NEGX CLR, MOVE from SR and from CCR
        case 0x44: case 0x46: return size == 3 ? data : data_alterable;  // MOVE to CCR and to SR; NEG NOT
        case 0x48:
            if (mode == 0 || size == 0) return unchecked;  // SWAP EXT, and LINK.L (NBCD is reserved)
            return size == 1 ? control : control_alterable | predecrement;  // PEA, MOVEM registers to memory
        case 0x4A:
            if (lo == 0xFC) return unchecked;  // ILLEGAL
            return size == 3 ? data_alterable : sized(all, size);  // TAS, TST
        case 0x4C: return lo & 0x80 ? control | postincrement : data;  // MOVEM memory to registers, MUL.L DIV.L
        case 0x4E: return lo >= 0x80 ? control : unchecked;  // JSR JMP
        default: break;
        }
        if (size != 3 || (hi == 0x49 && mode == 0)) return unchecked;  // CHK is reserved; EXTB.L
        return control;  // LEA
    case 0x5:
        if (size != 3) return sized(alterable, size);  // ADDQ SUBQ
        if (mode == 1 || (mode == 7 && reg >= 2 && reg <= 4)) return unchecked;  // DBcc, TRAPcc
        return data_alterable;  // Scc
    case 0x8: case 0xC:
        if (size == 3 || !bit_8(hi)) return data;  // DIVU DIVS MULU MULS, OR AND <ea>,Dn
        return mode <= 1 ? unchecked : memory_alterable;  // SBCD PACK UNPK ABCD EXG; OR AND Dn,<ea>
    case 0x9: case 0xD:
        if (size == 3) return all;  // SUBA ADDA
        if (!bit_8(hi)) return sized(all, size);  // SUB ADD <ea>,Dn
        return mode <= 1 ? unchecked : memory_alterable;  // SUBX ADDX; SUB ADD Dn,<ea>
    case 0xB:
        if (size == 3) return all;  // CMPA
        if (!bit_8(hi)) return sized(all, size);  // CMP
        return mode == 1 ? unchecked : data_alterable;  // CMPM; EOR
    case 0xE:
        if (size != 3) return unchecked;  // shifts of Dn
        if (!(hi & 8)) return memory_alterable;  // shifts of a memory word
        switch (hi & 7) {
        case 0: case 1: case 3: case 5: return data_register | control;  // BFTST BFEXTU BFEXTS BFFFO
        default: return data_register | control_alterable;             // BFCHG BFCLR BFSET BFINS
        }
    default: return unchecked;  // branches, MOVEQ, line A; line F checks after its command word
    }
}

} // namespace

bool refuses_operand(std::uint32_t opcode) {
    const std::uint32_t hi = opcode >> 8, lo = opcode & 0xFF;
    if (hi >= 0x10 && hi <= 0x3F) return refuses_move(hi, lo);
    return !in_class(effective_address_class(hi, lo), lo);
}

bool refuses_fp_operand(std::uint32_t lo, std::uint32_t command) {
    switch (command >> 13) {
    case 2: return !in_class(data, lo);                              // a source of an operation or FMOVE in
    case 3: return !in_class(data_alterable, lo);                    // FMOVE out
    case 4: return !in_class(all, lo);                               // FMOVE into the control registers
    case 5: return !in_class(alterable, lo);                         // FMOVE out of them
    case 6: return !in_class(control | postincrement, lo);           // FMOVEM from memory
    case 7: return !in_class(control_alterable | predecrement, lo);  // FMOVEM to memory
    default: return false;                                           // register to register, unassigned
    }
}
