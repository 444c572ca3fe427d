// arithmetic.cpp -- integer arithmetic and logic: the immediate group, ADD, SUB, CMP, the logical operations,
// the extended operations, the quick forms and the unary operations.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

namespace {

constexpr std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The effective-address byte of a register-pair operand: Dn (mode 0) or -(An) (mode 4) at a size.
constexpr std::uint32_t pair_operand(std::uint32_t size, bool memory, std::uint32_t reg) {
    return size << 6 | (memory ? 4u : 0u) << 3 | reg;
}

} // namespace

// Inlined into every caller, most of which pass a constant operation.
[[gnu::always_inline]] inline void kestrel::alu(alu_op op, std::uint32_t d, std::uint32_t s, std::uint32_t size) {
    switch (op) {
    case alu_op::logical_or: set_move_flags(write_operand(size, d | s)); return;
    case alu_op::logical_and: set_move_flags(write_operand(size, d & s)); return;
    case alu_op::logical_xor: set_move_flags(write_operand(size, d ^ s)); return;
    default: break;
    }
    const bool subtract = op != alu_op::add;
    const std::uint32_t shift = sign_shift(size & 3);
    const std::uint32_t d_top = d << shift, s_top = s << shift;
    const std::uint32_t value = subtract ? d - s : d + s;
    const std::uint32_t r = op == alu_op::compare ? value << shift : write_operand(size, value);
    // Carry out of bit 31 (a borrow for a subtraction); V is the carry into bit 31 differing from it.
    const std::uint32_t carry = subtract ? s_top > d_top : r < d_top;
    n_src = z_src = as_signed(r);
    v_src = as_signed(((d_top ^ s_top ^ r) >> 31) ^ carry);
    c_src = as_signed(carry);
    if (op != alu_op::compare) x_src = c_src;
}

// ADDX, SUBX and NEGX (a SUBX from 0). Z only ever clears, so a chain of them tests the whole wide value.
void kestrel::extended_result(bool subtract, std::uint32_t d, std::uint32_t s, std::uint32_t size) {
    const std::uint32_t x = x_src != 0;
    const std::uint32_t r = write_operand(size, subtract ? d - s - x : d + s + x);
    const std::uint32_t shift = sign_shift(size & 3);
    const std::uint32_t d_top = d << shift, s_top = s << shift;
    // Bit 31 of each: carry (or borrow) out and overflow, from the top bits of source, destination and result.
    const std::uint32_t carry = subtract ? (s_top & ~d_top) | (r & ~d_top) | (s_top & r)
                                         : (s_top & d_top) | (d_top & ~r) | (s_top & ~r);
    const std::uint32_t overflow = subtract ? (~s_top & d_top & ~r) | (s_top & ~d_top & r)
                                            : (s_top & d_top & ~r) | (~s_top & ~d_top & r);
    x_src = c_src = as_signed(carry >> 31);
    v_src = as_signed(overflow >> 31);
    n_src = as_signed(r);
    if (r != 0) z_src = as_signed(r);
}

// ORI ANDI SUBI ADDI EORI CMPI (0x00 0x02 0x04 0x06 0x0A 0x0C; 0x0E holds only reserved encodings).
void kestrel::immediate_group(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    switch (hi) {
    case 0x00: immediate_form(alu_op::logical_or, hi, lo, budget); break;
    case 0x02: immediate_form(alu_op::logical_and, hi, lo, budget); break;
    case 0x04: immediate_form(alu_op::subtract, hi, lo, budget); break;
    case 0x06: immediate_form(alu_op::add, hi, lo, budget); break;
    case 0x0A: immediate_form(alu_op::logical_xor, hi, lo, budget); break;
    default: immediate_form(alu_op::compare, hi, lo, budget); break;
    }
}

// One of them, inlined with its constant operation: the immediate comes before the destination's extension words.
[[gnu::always_inline]] inline void kestrel::immediate_form(alu_op op, std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const bool logical = op == alu_op::logical_or || op == alu_op::logical_and || op == alu_op::logical_xor;
    if (logical && (lo == 0x3C || lo == 0x7C)) {
        status_immediate(hi, lo, budget);
        return;
    }
    with_constant_size(bits_7_6(lo), [&](auto size) __attribute__((always_inline)) {
        const std::uint32_t ea = size << 6 | bits_5_0(lo);
        std::int64_t cost = size < 2 ? 8 : (op == alu_op::logical_and || op == alu_op::compare) ? 14 : 16;
        const std::uint32_t immediate = fetch_immediate(ea);
        const std::uint32_t d = read_operand(ea);
        cost += ea_cycles[bits_5_0(lo)];
        if (op == alu_op::compare && bits_5_3(lo) != 0) cost -= 4;
        budget -= cost;
        alu(op, d, immediate, size);
    });
}

// <ea>,Dn (bit 8 clear) or Dn,<ea> of OR, AND, SUB, ADD, CMP and EOR; inlined with each constant operation.
[[gnu::always_inline]] inline void kestrel::register_form(alu_op op, std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t r = bits_11_9(hi);
    with_constant_size(bits_7_6(lo), [&](auto size) __attribute__((always_inline)) {
        const std::uint32_t ea = size << 6 | bits_5_0(lo);
        if (bit_8(hi)) {
            const std::uint32_t d = read_operand(ea);
            budget -= 8 + ea_cycles[bits_5_0(lo)];
            alu(op, d, dreg(r), size);
            return;
        }
        const std::uint32_t s = read_source(ea);
        budget -= 4 + ea_cycles[bits_5_0(lo)];
        // The result goes to Dn (a compare writes none); a pending (An)+ step stays with the source's register.
        if (op != alu_op::compare) ea_spec = size << 6 | r;
        alu(op, dreg(r), s, size);
    });
}

// ADDA, SUBA, CMPA: a word source is sign-extended and the whole of An takes part; flags only for CMPA.
void kestrel::address_arithmetic(alu_op op, std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4;
    const std::uint32_t s = read_operand((bit_8(hi) ? 2u : 1u) << 6 | bits_5_0(lo));
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t& an = areg(bits_11_9(hi));
    if (op == alu_op::compare)
        alu(op, an, s, 2);
    else
        an = op == alu_op::add ? an + s : an - s;
}

// ADDX and SUBX: Dy,Dx or -(Ay),-(Ax); the source is decremented first.
void kestrel::add_sub_extended(bool subtract, std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t size = bits_7_6(lo);
    const bool memory = bits_5_3(lo) == 1;
    budget -= 8;
    const std::uint32_t source = pair_operand(size, memory, bits_2_0(lo));
    const std::uint32_t s = read_operand(source);
    budget -= ea_cycles[bits_5_0(source)];
    const std::uint32_t destination = pair_operand(size, memory, bits_11_9(hi));
    const std::uint32_t d = read_operand(destination);
    budget -= ea_cycles[bits_5_0(destination)];
    extended_result(subtract, d, s, size);
}

// CMPM (Ay)+,(Ax)+: each register steps as soon as its operand is read, so Ax = Ay compares neighbours.
void kestrel::cmpm(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t size = bits_7_6(lo);
    budget -= 8;
    const std::uint32_t source = size << 6 | 3u << 3 | bits_2_0(lo);
    const std::uint32_t s = read_operand(source);
    budget -= ea_cycles[bits_5_0(source)];
    apply_postinc();
    const std::uint32_t destination = size << 6 | 3u << 3 | bits_11_9(hi);
    const std::uint32_t d = read_operand(destination);
    budget -= ea_cycles[bits_5_0(destination)];
    apply_postinc();
    alu(alu_op::compare, d, s, size);
}

// ADD ADDA ADDX (0xD0-0xDF) and SUB SUBA SUBX (0x90-0x9F) differ only in their operation.
void kestrel::op_add(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const alu_op op = hi >= 0xD0 ? alu_op::add : alu_op::subtract;
    if (bits_7_6(lo) == 3)
        address_arithmetic(op, hi, lo, budget);
    else if (bit_8(hi) && bits_5_3(lo) <= 1)
        add_sub_extended(op == alu_op::subtract, hi, lo, budget);
    else if (op == alu_op::add)
        register_form(alu_op::add, hi, lo, budget);
    else
        register_form(alu_op::subtract, hi, lo, budget);
}

void kestrel::op_cmp_eor(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (bits_7_6(lo) == 3)
        address_arithmetic(alu_op::compare, hi, lo, budget);
    else if (!bit_8(hi))
        register_form(alu_op::compare, hi, lo, budget);
    else if (bits_5_3(lo) == 1)
        cmpm(hi, lo, budget);
    else
        register_form(alu_op::logical_xor, hi, lo, budget);
}

void kestrel::or_op(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    register_form(alu_op::logical_or, hi, lo, budget);
}

void kestrel::and_op(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    register_form(alu_op::logical_and, hi, lo, budget);
}

// ADDQ and SUBQ of 1-8 (a field of 0 means 8); on An the whole register changes and the flags stay.
void kestrel::addq_subq(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t q = ((bits_11_9(hi) + 7) & 7) + 1;
    const bool subtract = bit_8(hi);
    budget -= 4 + ea_cycles[bits_5_0(lo)];
    if (bits_5_3(lo) == 1) {
        std::uint32_t& an = areg(bits_2_0(lo));
        an = subtract ? an - q : an + q;
        return;
    }
    with_constant_size(bits_7_6(lo), [&](auto size) __attribute__((always_inline)) {
        const std::uint32_t d = read_operand(size << 6 | bits_5_0(lo));
        if (subtract)
            alu(alu_op::subtract, d, q, size);
        else
            alu(alu_op::add, d, q, size);
    });
}

// NEGX, CLR, NEG and NOT (0x40 0x42 0x44 0x46) cost only their operand's address; size 3 moves the
// status register or the condition codes.
void kestrel::op_unary(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t size = bits_7_6(lo);
    if (size == 3) {
        move_status_register(hi, lo, budget);
        return;
    }
    budget -= ea_cycles[bits_5_0(lo)];
    with_constant_size(size, [&](auto size) __attribute__((always_inline)) {
        const std::uint32_t ea = size << 6 | bits_5_0(lo);
        switch (hi) {
        case 0x40: extended_result(true, 0, read_operand(ea), size); break;
        case 0x42:  // CLR writes without reading
            decode_destination(ea);
            write_operand(size, 0);
            set_move_flags(0);
            break;
        case 0x44: alu(alu_op::subtract, 0, read_operand(ea), size); break;
        default: alu(alu_op::logical_xor, read_operand(ea), 0xFFFFFFFFu, size); break;
        }
    });
}

void kestrel::tst(std::uint32_t lo, std::int64_t& budget) {
    budget -= 4;
    set_move_flags(read_operand(lo));
    budget -= ea_cycles[bits_5_0(lo)];
}
