// status_register.cpp -- the condition-code and status-register moves: ORI ANDI EORI to CCR and SR, MOVE to and
// from them.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

// There is one stack pointer and no supervisor state: a write of the S bit is kept in the image and
// switches no stack, and a privileged form runs as it would in supervisor mode.

// ORI, ANDI, EORI (high byte 0x00, 0x02, 0x0A) to CCR (low byte 0x3C, a byte immediate) or SR (0x7C, a word).
void kestrel::status_immediate(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 8;
    const std::uint32_t immediate = fetch_immediate(lo);
    const bool whole = lo == 0x7C;
    const std::uint32_t current = whole ? status_register() : condition_codes();
    const std::uint32_t value = hi == 0x00   ? current | immediate
                                : hi == 0x02 ? current & immediate
                                             : current ^ immediate;
    if (whole)
        set_status_register(static_cast<std::uint16_t>(value));
    else
        set_condition_codes(static_cast<std::uint8_t>(value));
}

// MOVE from SR (0x40), from CCR (0x42), to CCR (0x44) and to SR (0x46): word operands that cost only
// their address. The condition codes travel as a word whose upper byte is 0.
void kestrel::move_status_register(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    const std::uint32_t operand = 1u << 6 | bits_5_0(lo);
    if (hi == 0x40 || hi == 0x42) {
        decode_ea(operand, 1);
        write_operand(hi == 0x40 ? status_register() : condition_codes());
    } else {
        const std::uint32_t value = read_operand(operand);
        if (hi == 0x44)
            set_condition_codes(static_cast<std::uint8_t>(value));
        else
            set_status_register(static_cast<std::uint16_t>(value));
    }
    budget -= ea_cycles[bits_5_0(lo)];
}
