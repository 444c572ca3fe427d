// bit_fields.cpp -- the 68020 bit fields BFTST BFEXTU BFCHG BFEXTS BFCLR BFFFO BFSET BFINS, in Dn or memory.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

#include <bit>

namespace {

// Extension-word fields.
constexpr std::uint32_t ext_data_register(std::uint32_t ext) { return (ext >> 12) & 7; }  // Dn of EXTU EXTS FFO INS
constexpr bool offset_in_register(std::uint32_t ext) { return ext & 0x800; }
constexpr std::uint32_t offset_field(std::uint32_t ext) { return (ext >> 6) & 31; }  // 0-31, or Dn in bits 2-0
constexpr bool width_in_register(std::uint32_t ext) { return ext & 0x20; }
constexpr std::uint32_t width_field(std::uint32_t ext) { return ext & 31; }  // 1-31 (0 means 32), or Dn in bits 2-0

// The top `width` bits of a long, width 1-32.
constexpr std::uint32_t top_bits(std::uint32_t width) { return ~0u << (32 - width); }

} // namespace

// The field is handled in a 64-bit window whose upper half starts at the field's first byte (memory) or
// is the register rotated so that the field starts at bit 31 (a register field that runs past bit 0
// wraps around to bit 31, as on the 68020). The flags describe the field before the operation, except for
// BFINS, whose flags describe the inserted value, as the processor sets them.
void kestrel::bit_field(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4;
    const std::uint32_t ext = fetch_immediate(word_at_pc);
    decode_ea(3 << 6 | bits_5_0(lo), 3);
    budget -= ea_cycles[bits_5_0(lo)];
    const std::uint32_t offset = offset_in_register(ext) ? dreg(offset_field(ext)) : offset_field(ext);
    std::uint32_t width = (width_in_register(ext) ? dreg(width_field(ext)) : width_field(ext)) & 31;
    if (width == 0) width = 32;

    std::uint64_t window = 0;
    std::uint32_t bit_offset = 0;  // of the field's first bit from the top of the window, 0-7
    std::uint32_t address = 0, bytes = 0;
    if (operand_in_memory) {
        // Bytes from EA + offset / 8 (rounded towards minus infinity); the field may span five of them.
        address = operand_ptr + static_cast<std::uint32_t>(static_cast<std::int32_t>(offset) >> 3);
        bit_offset = offset & 7;
        bytes = (bit_offset + width + 7) / 8;
        for (std::uint32_t i = 0; i < bytes; ++i)
            window |= std::uint64_t{guest_load(address + i, 1)} << (56 - 8 * i);
    } else {
        window = std::uint64_t{std::rotl(dreg(bits_2_0(lo)), static_cast<int>(offset & 31))} << 32;
    }
    const std::uint32_t mask = top_bits(width);
    const std::uint32_t field = static_cast<std::uint32_t>((window << bit_offset) >> 32) & mask;  // at the top

    std::uint32_t& dn = dreg(ext_data_register(ext));
    std::uint32_t replacement = field;
    std::uint32_t flags_from = field;
    switch (hi & 7) {
    case 0: break;                                   // BFTST
    case 1: dn = field >> (32 - width); break;       // BFEXTU
    case 2: replacement = ~field & mask; break;      // BFCHG
    case 3:                                          // BFEXTS
        dn = static_cast<std::uint32_t>(static_cast<std::int32_t>(field) >> (32 - width));
        break;
    case 4: replacement = 0; break;                  // BFCLR
    case 5:                                          // BFFFO: the bit number counts on from the offset
        dn = offset + (field != 0 ? static_cast<std::uint32_t>(std::countl_zero(field)) : width);
        break;
    case 6: replacement = mask; break;               // BFSET
    default: replacement = flags_from = dn << (32 - width); break;  // BFINS
    }
    n_src = z_src = static_cast<std::int32_t>(flags_from);
    v_src = c_src = 0;
    if (replacement == field) return;

    const std::uint64_t window_mask = (std::uint64_t{mask} << 32) >> bit_offset;
    window = (window & ~window_mask) | ((std::uint64_t{replacement} << 32) >> bit_offset);
    if (operand_in_memory) {
        for (std::uint32_t i = 0; i < bytes; ++i)
            guest_store(address + i, 1, static_cast<std::uint32_t>(window >> (56 - 8 * i)));
    } else {
        dreg(bits_2_0(lo)) = std::rotr(static_cast<std::uint32_t>(window >> 32), static_cast<int>(offset & 31));
    }
}
