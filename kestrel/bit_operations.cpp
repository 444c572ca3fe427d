// bit_operations.cpp -- BTST, BCHG, BCLR and BSET with an immediate or a register bit number.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

namespace {

constexpr std::uint32_t long_size = 2u << 6;  // size bits 7-6 of a long operand's effective-address byte

} // namespace

// 0x08: the bit number is the word after the opcode, read before the operand's extension words; 4 cycles.
void kestrel::bit_immediate(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4;
    bit_operation(lo, fetch_immediate(word_at_pc), budget);
}

// 0x01-0x0F odd: the bit number is all of the data register in bits 11-9.
void kestrel::bit_register(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    bit_operation(lo, dreg(bits_11_9(hi)), budget);
}

// Bits 7-6 select BTST, BCHG, BCLR, BSET. A data register is a long whose bit number counts modulo 32;
// every other operand is a byte, modulo 8. Z tells whether the bit was 0 before any change; the other
// flags stay. Costs on top of the address: BTST 4 (6 on Dn), BCHG 8, BCLR 8 (10 on Dn), BSET 8.
void kestrel::bit_operation(std::uint32_t lo, std::uint32_t bit, std::int64_t& budget) {
    const bool in_register = bits_5_3(lo) == 0;
    const std::uint32_t mask = 1u << (bit & (in_register ? 31 : 7));
    const std::uint32_t operand = read_operand((in_register ? long_size : 0) | bits_5_0(lo));
    budget -= ea_cycles[bits_5_0(lo)];
    z_src = static_cast<std::int32_t>(operand & mask);
    switch (bits_7_6(lo)) {
    case 0: budget -= in_register ? 6 : 4; break;
    case 1:
        budget -= 8;
        write_operand(operand ^ mask);
        break;
    case 2:
        budget -= in_register ? 10 : 8;
        write_operand(operand & ~mask);
        break;
    default:
        budget -= 8;
        write_operand(operand | mask);
        break;
    }
}
