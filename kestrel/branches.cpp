// branches.cpp -- the instructions that act on a condition: BRA, BSR, Bcc, DBcc, Scc and TRAPcc.
#include "operand_forms.h"

#include <utility>

// The target of a branch: with displacement size 0 the opcode's low byte is the 8-bit displacement, with 1
// (a low byte of 0x00) a word follows the opcode, with 2 (0xFF, 68020) a long. The displacement counts from
// the word after the opcode; pc is left after the displacement, where an untaken branch continues.
template <std::uint32_t displacement_size>
std::uint32_t kestrel::branch_target(std::uint32_t opcode) {
    const std::uint32_t base = pc;
    if constexpr (displacement_size == 0) return base + sign_extend_8(opcode);
    if constexpr (displacement_size == 1) return base + sign_extend_16(fetch_immediate(word_at_pc));
    return base + fetch_immediate(long_at_pc);
}

// 0x60 BRA (free), 0x61 BSR (18), 0x62-0x6F Bcc with the condition in bits 11-8 (8, taken or not). One
// instance per high byte and displacement size, so that a Bcc derives only the flags its condition reads.
template <std::uint32_t condition, std::uint32_t displacement_size>
void kestrel::branch(std::uint32_t opcode, std::int64_t& budget) {
    const std::uint32_t target = branch_target<displacement_size>(opcode);
    if constexpr (condition == 0) {
        pc = target;
    } else if constexpr (condition == 1) {
        budget -= 18;
        push_long(pc);
        pc = target;
    } else {
        budget -= 8;
        if (condition_is_true<condition>()) pc = target;
    }
}

kestrel::opcode_handler kestrel::branch_entry(std::uint32_t opcode) {
    static constexpr auto entries = []<std::uint32_t... condition>(std::integer_sequence<std::uint32_t, condition...>) {
        return std::array{std::array{&run_form<&kestrel::branch<condition, 0>>, &run_form<&kestrel::branch<condition, 1>>,
                                     &run_form<&kestrel::branch<condition, 2>>}...};
    }(std::make_integer_sequence<std::uint32_t, 16>{});
    const std::uint32_t lo = opcode & 0xFF;
    return entries[opcode >> 8 & 15][lo == 0x00 ? 1 : lo == 0xFF ? 2 : 0];
}

// DBcc Dn: falls through when the condition holds; otherwise counts the low word of Dn down and
// branches unless it went past 0 to 0xFFFF. The upper word never changes. 12 cycles. One instance per
// condition.
template <std::uint32_t condition>
void kestrel::dbcc(std::uint32_t opcode, std::int64_t& budget) {
    budget -= 12;
    const std::uint32_t target = branch_target<1>(opcode);
    if (condition_is_true<condition>()) return;
    std::uint32_t& counter = dreg(opcode);
    const std::uint32_t count = (counter - 1) & 0xFFFF;
    counter = (counter & 0xFFFF0000u) | count;
    if (count != 0xFFFF) pc = target;
}

kestrel::opcode_handler kestrel::dbcc_entry(std::uint32_t opcode) {
    static constexpr auto entries = []<std::uint32_t... condition>(std::integer_sequence<std::uint32_t, condition...>) {
        return std::array{&run_form<&kestrel::dbcc<condition>>...};
    }(std::make_integer_sequence<std::uint32_t, 16>{});
    return entries[opcode >> 8 & 15];
}

// Scc <ea>: the byte 0xFF when the condition holds, else 0x00. 4 cycles plus the address.
void kestrel::scc(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4 + ea_cycles[bits_5_0(lo)];
    decode_ea(bits_5_0(lo), 0);
    write_operand(test_condition(hi & 0x0F) ? 0xFF : 0x00);
}

// TRAPcc with a word (0x5xFA), a long (0x5xFB) or no operand (0x5xFC): with no exceptions to take it
// does nothing but step past its operand, instead of running as an Scc that writes into the code.
// It costs what an Scc of the same field would.
void kestrel::trapcc(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4 + ea_cycles[bits_5_0(lo)];
    const std::uint32_t reg = bits_2_0(lo);
    if (reg == 2) pc += 2;
    if (reg == 3) pc += 4;
}
