// arithmetic.cpp -- integer arithmetic and logic: the immediate group, ADD, SUB, CMP, the logical operations,
// the extended operations, the quick forms and the unary operations.
#include "operand_forms.h"

namespace {

constexpr std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The effective-address byte of a register-pair operand: Dn (mode 0) or -(An) (mode 4) at a size.
constexpr std::uint32_t pair_operand(std::uint32_t size, bool memory, std::uint32_t reg) {
    return size << 6 | (memory ? 4u : 0u) << 3 | reg;
}

} // namespace

// Inlined into every caller, each of which passes its constant operation.
template <kestrel::alu_op op>
[[gnu::always_inline]] inline std::uint32_t kestrel::alu(std::uint32_t d, std::uint32_t s, std::uint32_t size) {
    const std::uint32_t shift = sign_shift(size & 3);
    if constexpr (op == alu_op::logical_or || op == alu_op::logical_and || op == alu_op::logical_xor) {
        const std::uint32_t value = op == alu_op::logical_or ? d | s : op == alu_op::logical_and ? d & s : d ^ s;
        set_move_flags(value << shift);
        return value;
    } else {
        const bool subtract = op != alu_op::add;
        const std::uint32_t d_top = d << shift, s_top = s << shift;
        const std::uint32_t value = subtract ? d - s : d + s;
        const std::uint32_t r = value << shift;
        // Carry out of bit 31 (a borrow for a subtraction); V is the carry into bit 31 differing from it.
        const std::uint32_t carry = subtract ? s_top > d_top : r < d_top;
        n_src = z_src = as_signed(r);
        v_src = as_signed(((d_top ^ s_top ^ r) >> 31) ^ carry);
        c_src = as_signed(carry);
        if constexpr (op != alu_op::compare) x_src = c_src;
        return value;
    }
}

// ADDX, SUBX and NEGX (a SUBX from 0). Z only ever clears, so a chain of them tests the whole wide value.
std::uint32_t kestrel::extended_result(bool subtract, std::uint32_t d, std::uint32_t s, std::uint32_t size) {
    const std::uint32_t x = x_src != 0;
    const std::uint32_t value = subtract ? d - s - x : d + s + x;
    const std::uint32_t shift = sign_shift(size & 3);
    const std::uint32_t d_top = d << shift, s_top = s << shift, r = value << shift;
    // Bit 31 of each: carry (or borrow) out and overflow, from the top bits of source, destination and result.
    const std::uint32_t carry = subtract ? (s_top & ~d_top) | (r & ~d_top) | (s_top & r)
                                         : (s_top & d_top) | (d_top & ~r) | (s_top & ~r);
    const std::uint32_t overflow = subtract ? (~s_top & d_top & ~r) | (s_top & ~d_top & r)
                                            : (s_top & d_top & ~r) | (~s_top & ~d_top & r);
    x_src = c_src = as_signed(carry >> 31);
    v_src = as_signed(overflow >> 31);
    n_src = as_signed(r);
    if (r != 0) z_src = as_signed(r);
    return value;
}

// #imm,<ea>: the immediate comes before the destination's extension words.
template <kestrel::alu_op op, std::uint32_t size, std::uint32_t form>
void kestrel::immediate_form(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t immediate = fetch_immediate(size << 6);
    operand<form, size> ea(*this, opcode);
    const std::uint32_t d = ea.read();
    std::int64_t cost = size < 2 ? 8 : (op == alu_op::logical_and || op == alu_op::compare) ? 14 : 16;
    cost += ea.cycles;
    if (op == alu_op::compare && form != data_register) cost -= 4;
    budget -= cost;
    const std::uint32_t r = alu<op>(d, immediate, size);
    if constexpr (op != alu_op::compare) ea.write(r);
    ea.finish();
}

// <ea>,Dn (bit 8 clear) or Dn,<ea> of OR, AND, SUB, ADD, CMP and EOR.
template <kestrel::alu_op op, std::uint32_t size, std::uint32_t form, bool to_memory>
void kestrel::register_form(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t r = bits_11_9(opcode >> 8);
    operand<form, size> ea(*this, opcode);
    if constexpr (to_memory) {
        const std::uint32_t d = ea.read();
        budget -= 8 + ea.cycles;
        ea.write(alu<op>(d, dreg(r), size));
    } else {
        const std::uint32_t s = ea.read();
        budget -= 4 + ea.cycles;
        // The result goes to Dn (a compare writes none).
        const std::uint32_t value = alu<op>(dreg(r), s, size);
        if constexpr (op != alu_op::compare) operand<data_register, size>(*this, r).write(value);
    }
    ea.finish();
}

// ADDA, SUBA, CMPA: a word source is sign-extended and the whole of An takes part; flags only for CMPA.
template <kestrel::alu_op op, bool long_source, std::uint32_t form>
void kestrel::address_arithmetic(std::uint32_t opcode, std::int64_t& budget) {
    operand<form, long_source ? 2 : 1> ea(*this, opcode);
    const std::uint32_t s = ea.read();
    budget -= 4 + ea.cycles;
    std::uint32_t& an = areg(bits_11_9(opcode >> 8));
    if constexpr (op == alu_op::compare)
        alu<op>(an, s, 2);
    else
        an = op == alu_op::add ? an + s : an - s;
    ea.finish();
}

// ADDX and SUBX: Dy,Dx or -(Ay),-(Ax); the source is decremented first.
template <bool subtract>
void kestrel::add_sub_extended(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t size = bits_7_6(lo);
    const bool memory = bits_5_3(lo) == 1;
    budget -= 8;
    const std::uint32_t source = pair_operand(size, memory, bits_2_0(lo));
    const std::uint32_t s = read_operand(source);
    budget -= ea_cycles[bits_5_0(source)];
    const std::uint32_t destination = pair_operand(size, memory, bits_11_9(hi));
    const std::uint32_t d = read_operand(destination);
    budget -= ea_cycles[bits_5_0(destination)];
    write_operand(size, extended_result(subtract, d, s, size));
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
    alu<alu_op::compare>(d, s, size);
}

// ADDQ and SUBQ of 1-8 (a field of 0 means 8); on An the whole register changes and the flags stay.
template <bool subtract, std::uint32_t size, std::uint32_t form>
void kestrel::add_sub_quick(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t q = ((bits_11_9(opcode >> 8) + 7) & 7) + 1;
    operand<form, size> ea(*this, opcode);
    budget -= 4 + ea.cycles;
    if constexpr (form == address_register) {
        std::uint32_t& an = areg(opcode);
        an = subtract ? an - q : an + q;
    } else {
        const std::uint32_t d = ea.read();
        ea.write(alu<subtract ? alu_op::subtract : alu_op::add>(d, q, size));
        ea.finish();
    }
}

// NEGX, CLR, NEG and NOT (0x40 0x42 0x44 0x46) cost only their operand's address.
template <std::uint32_t high_byte, std::uint32_t size, std::uint32_t form>
void kestrel::unary(std::uint32_t opcode, std::int64_t& budget) {
    operand<form, size> ea(*this, opcode);
    budget -= ea.cycles;
    if constexpr (high_byte == 0x40) {
        ea.write(extended_result(true, 0, ea.read(), size));
    } else if constexpr (high_byte == 0x42) {  // CLR writes without reading
        ea.write(0);
        set_move_flags(0);
    } else if constexpr (high_byte == 0x44) {
        ea.write(alu<alu_op::subtract>(0, ea.read(), size));
    } else {
        ea.write(alu<alu_op::logical_xor>(ea.read(), 0xFFFFFFFFu, size));
    }
    ea.finish();
}

template <std::uint32_t size, std::uint32_t form>
void kestrel::tst(std::uint32_t opcode, std::int64_t& budget) {
    operand<form, size> ea(*this, opcode);
    set_move_flags(ea.read());
    budget -= 4 + ea.cycles;
    ea.finish();
}

// The entries that pick the instance of an opcode word.
namespace {

// pick(std::integral_constant<Op, op>) for the operation op, so that an instance can be named by it.
template <typename Op, typename Pick>
auto with_constant_operation(Op op, Pick pick) {
    switch (op) {
    case Op::add: return pick(std::integral_constant<Op, Op::add>{});
    case Op::subtract: return pick(std::integral_constant<Op, Op::subtract>{});
    case Op::compare: return pick(std::integral_constant<Op, Op::compare>{});
    case Op::logical_or: return pick(std::integral_constant<Op, Op::logical_or>{});
    case Op::logical_and: return pick(std::integral_constant<Op, Op::logical_and>{});
    default: return pick(std::integral_constant<Op, Op::logical_xor>{});
    }
}

} // namespace

kestrel::opcode_handler kestrel::immediate_entry(alu_op op, std::uint32_t opcode) {
    return with_constant_operation(op, [&](auto op) {
        static constexpr auto entries = entries_by_size_and_form([](auto size, auto form) {
            return &run_form<&kestrel::immediate_form<decltype(op)::value, size, form>>;
        });
        return entries[bits_7_6(opcode)][ea_form_of(opcode)];
    });
}

kestrel::opcode_handler kestrel::register_form_entry(alu_op op, std::uint32_t opcode) {
    return with_constant_operation(op, [&](auto op) {
        static constexpr auto to_register = entries_by_size_and_form([](auto size, auto form) {
            return &run_form<&kestrel::register_form<decltype(op)::value, size, form, false>>;
        });
        static constexpr auto to_memory = entries_by_size_and_form([](auto size, auto form) {
            return &run_form<&kestrel::register_form<decltype(op)::value, size, form, true>>;
        });
        return (bit_8(opcode >> 8) ? to_memory : to_register)[bits_7_6(opcode)][ea_form_of(opcode)];
    });
}

kestrel::opcode_handler kestrel::address_arithmetic_entry(alu_op op, std::uint32_t opcode) {
    return with_constant_operation(op, [&](auto op) {
        static constexpr auto word_source = entries_by_form([](auto form) {
            return &run_form<&kestrel::address_arithmetic<decltype(op)::value, false, form>>;
        });
        static constexpr auto long_source = entries_by_form([](auto form) {
            return &run_form<&kestrel::address_arithmetic<decltype(op)::value, true, form>>;
        });
        return (bit_8(opcode >> 8) ? long_source : word_source)[ea_form_of(opcode)];
    });
}

kestrel::opcode_handler kestrel::quick_entry(std::uint32_t opcode) {
    static constexpr auto add = entries_by_size_and_form([](auto size, auto form) {
        return &run_form<&kestrel::add_sub_quick<false, size, form>>;
    });
    static constexpr auto subtract = entries_by_size_and_form([](auto size, auto form) {
        return &run_form<&kestrel::add_sub_quick<true, size, form>>;
    });
    return (bit_8(opcode >> 8) ? subtract : add)[bits_7_6(opcode)][ea_form_of(opcode)];
}

kestrel::opcode_handler kestrel::unary_entry(std::uint32_t opcode) {
    auto instances = [](auto high_byte) {
        return entries_by_size_and_form([](auto size, auto form) {
            return &run_form<&kestrel::unary<decltype(high_byte)::value, size, form>>;
        });
    };
    static constexpr std::array entries = {instances(std::integral_constant<std::uint32_t, 0x40>{}),
                                           instances(std::integral_constant<std::uint32_t, 0x42>{}),
                                           instances(std::integral_constant<std::uint32_t, 0x44>{}),
                                           instances(std::integral_constant<std::uint32_t, 0x46>{})};
    return entries[bits_11_9(opcode >> 8) & 3][bits_7_6(opcode)][ea_form_of(opcode)];
}

kestrel::opcode_handler kestrel::tst_entry(std::uint32_t opcode) {
    static constexpr auto entries = entries_by_size_and_form([](auto size, auto form) {
        return &run_form<&kestrel::tst<size, form>>;
    });
    return entries[bits_7_6(opcode)][ea_form_of(opcode)];
}

template void kestrel::add_sub_extended<false>(std::uint32_t, std::uint32_t, std::int64_t&);
template void kestrel::add_sub_extended<true>(std::uint32_t, std::uint32_t, std::int64_t&);
