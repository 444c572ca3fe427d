// operand_forms.h -- operands whose addressing form and size are known when compiling, decoded with no tests.
#pragma once

#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

#include <array>
#include <utility>

// Addressing forms: the mode field 0-6 as it stands, then 7 + the register field for mode 7. Forms 12-14
// (modes 7.5-7.7) name no operand: they read 0 and drop what is written.
enum ea_form : std::uint32_t {
    data_register,
    address_register,
    indirect,        // (An)
    postincrement,   // (An)+
    predecrement,    // -(An)
    displacement,    // d16(An)
    indexed,         // indexed on An
    absolute_word,
    absolute_long,
    pc_displacement,
    pc_indexed,
    immediate,
};
inline constexpr std::uint32_t ea_form_count = 15;

// The form of the effective address in bits 5-0 of an opcode.
constexpr std::uint32_t ea_form_of(std::uint32_t opcode) {
    return bits_5_3(opcode) < 7 ? bits_5_3(opcode) : 7 + bits_2_0(opcode);
}
// The instances of an instruction template by form (and by size code 0-2 and form): entry(form) or
// entry(size, form), given std::integral_constant arguments, names one instance.
template <typename Entry>
constexpr auto entries_by_form(Entry entry) {
    using handler = decltype(entry(std::integral_constant<std::uint32_t, 0>{}));
    return [&]<std::uint32_t... form>(std::integer_sequence<std::uint32_t, form...>) {
        return std::array<handler, ea_form_count>{entry(std::integral_constant<std::uint32_t, form>{})...};
    }(std::make_integer_sequence<std::uint32_t, ea_form_count>{});
}
template <typename Entry>
constexpr auto entries_by_size_and_form(Entry entry) {
    auto for_size = [&](auto size) {
        return entries_by_form([&](auto form) { return entry(size, form); });
    };
    return std::array{for_size(std::integral_constant<std::uint32_t, 0>{}),
                      for_size(std::integral_constant<std::uint32_t, 1>{}),
                      for_size(std::integral_constant<std::uint32_t, 2>{})};
}

inline std::uint32_t kestrel::indexed_address(std::uint32_t base) {
    const std::uint32_t word = fetch_immediate(word_at_pc);
    std::uint32_t index = regs[word >> 12];
    if (!(word & 0x800)) index = sign_extend_16(index);  // a word index
    index <<= (word >> 9) & 3;                             // the scale
    if (word & 0x100) [[unlikely]]
        return full_indexed_address(base, word, index);
    return base + sign_extend_8(word) + index;
}

// The operand of one form and size code (0 byte, 1 word, 2 long). Constructing it decodes it as decode_ea
// does (extension words, the -(An) step); finish() makes its (An)+ step, which the instruction makes last.
template <std::uint32_t form, std::uint32_t size>
class kestrel::operand {
public:
    static constexpr std::uint32_t bytes = size_bytes(size);
    static constexpr bool in_register = form <= address_register;
    static constexpr bool in_memory = form >= indirect && form <= pc_indexed;
    static constexpr std::uint32_t cycles = ea_cycles[form < 7 ? form * 8 : 49 + form];  // of decoding it

    // reg is the register field (0-7) of the operand.
    [[gnu::always_inline]] operand(kestrel& k, std::uint32_t reg) : k(k), reg(reg & 7) {
        std::uint32_t& an = k.regs[8 + this->reg];
        if constexpr (in_register) {
            at = form * 8 + this->reg;  // the index into regs
        } else if constexpr (form == indirect || form == postincrement) {
            at = an;
        } else if constexpr (form == predecrement) {
            at = an -= bytes;
        } else if constexpr (form == displacement) {
            at = an + sign_extend_16(k.fetch_immediate(word_at_pc));
        } else if constexpr (form == indexed) {
            at = k.indexed_address(an);
        } else if constexpr (form == absolute_word) {
            at = sign_extend_16(k.fetch_immediate(word_at_pc));
        } else if constexpr (form == absolute_long) {
            at = k.fetch_immediate(long_at_pc);
        } else if constexpr (form == pc_displacement) {
            at = k.pc;  // the displacement counts from its own word
            at += sign_extend_16(k.fetch_immediate(word_at_pc));
        } else if constexpr (form == pc_indexed) {
            at = k.indexed_address(k.pc);
        } else if constexpr (form == immediate) {
            at = k.fetch_immediate(size << 6);
        } else {
            at = 0;
        }
    }

    // The value, sign-extended from its size.
    [[gnu::always_inline]] std::uint32_t read() const {
        std::uint32_t raw;
        if constexpr (in_register)
            raw = k.regs[at];
        else if constexpr (in_memory)
            raw = k.guest_load(at, bytes);
        else
            raw = at;  // the immediate, or 0
        return sign_extended(raw, size);
    }
    // Stores the low bytes of value (a register keeps its other bytes; an immediate or no operand drops it) and
    // returns value with the operand's sign bit at bit 31, as write_operand does.
    [[gnu::always_inline]] std::uint32_t write(std::uint32_t value) {
        if constexpr (in_register) {
            std::uint32_t& r = k.regs[at];
            constexpr std::uint32_t keep = bytes_kept(size);  // a constant, so that a byte or word write is one store
            r = (r & keep) | (value & ~keep);
        } else if constexpr (in_memory) {
            k.guest_store(at, bytes, value);
        }
        return value << sign_shift(size);
    }
    [[gnu::always_inline]] void finish() {
        if constexpr (form == postincrement) k.regs[8 + reg] += bytes;
    }
    // The VM address of a memory operand.
    std::uint32_t address() const { return at; }

private:
    kestrel& k;
    std::uint32_t reg;  // register field, 0-7
    std::uint32_t at;   // index into regs, VM address, or the immediate
};
