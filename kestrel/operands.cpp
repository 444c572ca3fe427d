// operands.cpp -- effective addresses, operand reads and writes, immediates and condition tests.
#include "operand_forms.h"

// Deliberate differences from the 68000 kept here:
// - -(A7) and (A7)+ step a byte operand by 1, like every other address register (the 68000 keeps A7 even).
// - Extension words always have their 68020 meaning: the scale field counts and bit 8 selects the
//   full format, where a 68000 ignores both.
std::uint32_t kestrel::decode_ea(std::uint32_t ea_byte, std::uint32_t size) {
    ea_spec = ea_byte & 0xFF;
    operand_in_memory = false;
    if (size == 16) size = bits_7_6(ea_byte);
    if (size > 14) size = 4;  // not a size code: no step, no immediate length
    const std::uint32_t n = bits_2_0(ea_byte);
    std::uint32_t& an = areg(n);
    std::uint32_t address = 0;
    switch (bits_5_3(ea_byte)) {
    case 0: return dreg(n);
    case 1: return an;
    case 2:
    case 3: register_indirect_address(ea_byte, 0); return 0;  // no step to make: the size does not matter
    case 4: address = an -= size_step[size]; break;
    case 5: address = an + sign_extend_16(fetch_immediate(word_at_pc)); break;
    case 6: address = indexed_address(an); break;
    default:
        switch (n) {
        case 0: address = sign_extend_16(fetch_immediate(word_at_pc)); break;
        case 1: address = fetch_immediate(long_at_pc); break;
        case 2:
            address = pc;  // the displacement counts from its own word
            address += sign_extend_16(fetch_immediate(word_at_pc));
            break;
        case 3: address = indexed_address(pc); break;
        case 4:
            if (size <= 3) return fetch_immediate(size << 6);
            // Floating-point immediates are read in place; a byte integer is the word's low byte.
            address = size == 14 ? pc + 1 : pc;
            pc += size == 14 ? 2 : size_step[size];
            break;
        default: return 0;  // modes 7.5-7.7 name no operand
        }
    }
    operand_ptr = address;
    operand_in_memory = true;
    return 0;
}

// The full extension-word format: word is the extension word, index its scaled index register.
std::uint32_t kestrel::full_indexed_address(std::uint32_t base, std::uint32_t word, std::uint32_t index) {
    const std::uint32_t f = word & 0xFF;
    if (f & 0x80) base = 0;
    if (f & 0x40) index = 0;
    switch ((f >> 4) & 3) {
    case 2: base += sign_extend_16(fetch_immediate(word_at_pc)); break;
    case 3: base += fetch_immediate(long_at_pc); break;
    default: break;
    }
    if ((f & 7) == 0) return base + index;
    if (!(f & 4)) {  // pre-indexed: the index belongs to the pointer's address
        base += index;
        index = 0;
    }
    base = guest_load(base, 4);
    switch (f & 3) {
    case 2: index += sign_extend_16(fetch_immediate(word_at_pc)); break;
    case 3: index += fetch_immediate(long_at_pc); break;
    default: break;
    }
    return base + index;
}

// The modes after Dn and An: memory, or an immediate.
std::uint32_t kestrel::read_general_operand(std::uint32_t ea_byte) {
    const std::uint32_t value = decode_ea(ea_byte, 16);
    switch (bits_7_6(ea_byte)) {
    case 0: return sign_extend_8(operand_in_memory ? guest_load(operand_ptr, 1) : value);
    case 1: return sign_extend_16(operand_in_memory ? guest_load(operand_ptr, 2) : value);
    default: return operand_in_memory ? guest_load(operand_ptr, 4) : value;
    }
}

const std::array<std::uint16_t, 16> kestrel::condition_table = [] {
    std::array<std::uint16_t, 16> table{};
    for (std::uint32_t code = 0; code < 16; ++code)
        for (std::uint32_t nzvc = 0; nzvc < 16; ++nzvc)
            if (condition_holds(code, nzvc & 8, nzvc & 4, nzvc & 2, nzvc & 1)) table[code] |= 1u << nzvc;
    return table;
}();
