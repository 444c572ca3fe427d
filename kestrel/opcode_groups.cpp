// opcode_groups.cpp -- which entry serves each opcode word: the families that share a high byte told apart.
#include "operand_forms.h"

namespace {

// The operation of ORI ANDI SUBI ADDI EORI CMPI by high byte (0x00 0x02 0x04 0x06 0x0A 0x0C).
template <typename Op>
Op immediate_operation(std::uint32_t hi) {
    switch (hi) {
    case 0x00: return Op::logical_or;
    case 0x02: return Op::logical_and;
    case 0x04: return Op::subtract;
    case 0x06: return Op::add;
    case 0x0A: return Op::logical_xor;
    default: return Op::compare;
    }
}

} // namespace

// Entries chosen here by the fields of the whole word leave the handlers nothing to decode: the size and the
// operand's form select an instance compiled for them. The handlers still routed at run time are the rarer
// families that share a high byte (0x48, 0x4A, 0x4C, the rest of 0x4E, Scc and TRAPcc).
kestrel::opcode_handler kestrel::entry_for(std::uint32_t opcode) {
    const std::uint32_t hi = opcode >> 8, lo = opcode & 0xFF;
    const std::uint32_t size = bits_7_6(lo), form = ea_form_of(lo);
    switch (hi >> 4) {
    case 0x0:
        // The immediate group on the even bytes, the single-bit operations on 0x08 (immediate bit number) and
        // on the odd bytes (bit number in Dn). MOVEP, CMP2/CHK2, CAS and MOVES fault as reserved.
        if (hi == 0x08) return &run_handler<&kestrel::bit_immediate>;
        if (hi & 1) return &run_handler<&kestrel::bit_register>;
        if ((hi == 0x00 || hi == 0x02 || hi == 0x0A) && (lo == 0x3C || lo == 0x7C))
            return &run_handler<&kestrel::status_immediate>;  // to CCR or SR
        if (size == 3 || hi == 0x0E) return &refuse_reserved;
        return immediate_entry(immediate_operation<alu_op>(hi), opcode);
    case 0x1: case 0x2: case 0x3: return move_entry(opcode);
    case 0x4:
        switch (hi) {
        case 0x40: case 0x42: case 0x44: case 0x46:  // NEGX CLR NEG NOT; MOVE from and to SR and CCR
            if (size == 3) return &run_handler<&kestrel::move_status_register>;
            return unary_entry(opcode);
        case 0x48: return size == 1 && form != data_register ? pea_entry(opcode) : &run_handler<&kestrel::op_group_48>;
        case 0x4A: return size == 3 ? &run_handler<&kestrel::op_group_4a> : tst_entry(opcode);
        case 0x4C: return &run_handler<&kestrel::op_group_4c>;
        case 0x4E:
            if (lo >= 0x80) return jump_entry(opcode);
            if (lo >= 0x74 && lo <= 0x77) return return_entry(opcode);
            return &run_handler<&kestrel::op_group_4e>;
        default:  // LEA on the odd bytes, and EXTB.L on 0x49's Dn; CHK faults as reserved
            return hi == 0x49 && form == data_register ? &run_handler<&kestrel::extb> : lea_entry(opcode);
        }
    case 0x5:  // ADDQ and SUBQ unless bits 7-6 are 11, then DBcc on a data register, or Scc and TRAPcc
        if (size != 3) return quick_entry(opcode);
        return form == address_register ? dbcc_entry(opcode) : &run_handler<&kestrel::op_condition_group>;
    case 0x6: return branch_entry(opcode);
    case 0x7: return moveq_entry();
    case 0x8:  // DIVU and DIVS when bits 7-6 are 11, else OR (SBCD, PACK and UNPK fault as reserved)
        if (size == 3) return &run_handler<&kestrel::divide_word>;
        return register_form_entry(alu_op::logical_or, opcode);
    case 0x9: case 0xD: {  // SUB SUBA SUBX, ADD ADDA ADDX
        const bool subtract = hi < 0xD0;
        const alu_op op = subtract ? alu_op::subtract : alu_op::add;
        if (size == 3) return address_arithmetic_entry(op, opcode);
        if (!bit_8(hi)) return register_form_entry(op, opcode);
        if (form <= address_register)
            return subtract ? &run_handler<&kestrel::add_sub_extended<true>> : &run_handler<&kestrel::add_sub_extended<false>>;
        return register_form_entry(op, opcode);
    }
    case 0xA: return &run_handler<&kestrel::op_no_operation>;  // line A
    case 0xB:  // CMP, CMPA, CMPM, EOR
        if (size == 3) return address_arithmetic_entry(alu_op::compare, opcode);
        if (!bit_8(hi)) return register_form_entry(alu_op::compare, opcode);
        if (form == address_register) return &run_handler<&kestrel::cmpm>;
        return register_form_entry(alu_op::logical_xor, opcode);
    case 0xC:  // MULU and MULS when bits 7-6 are 11, EXG on its three register pairings, else AND (ABCD faults)
        if (size == 3) return &run_handler<&kestrel::multiply_word>;
        if (!bit_8(hi)) return register_form_entry(alu_op::logical_and, opcode);
        if (is_exg_pairing(lo)) return &run_handler<&kestrel::exg>;
        return register_form_entry(alu_op::logical_and, opcode);
    case 0xE: return shift_entry(opcode);
    default: return &run_handler<&kestrel::op_line_f>;
    }
}

// 0x4A with bits 7-6 = 11: ILLEGAL is 0x4AFC, the rest TAS.
void kestrel::op_group_4a(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo == 0xFC)
        illegal(budget);
    else
        tas(lo, budget);
}

// 0x4C: MOVEM memory to registers when bit 7 is set, else the long multiply (bit 6 clear) or divide.
void kestrel::op_group_4c(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo & 0x80)
        movem(lo, budget, false);
    else if (lo & 0x40)
        divide_long(lo, budget);
    else
        multiply_long(lo, budget);
}

// 0x50-0x5F with bits 7-6 = 11 but DBcc: TRAPcc on the modes 7.2-7.4 (word, long, no operand), Scc on every
// other mode.
void kestrel::op_condition_group(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (bits_5_3(lo) == 7 && bits_2_0(lo) >= 2 && bits_2_0(lo) <= 4)
        trapcc(hi, lo, budget);
    else
        scc(hi, lo, budget);
}
