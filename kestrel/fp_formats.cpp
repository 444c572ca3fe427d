// fp_formats.cpp -- the floating-point source formats, moves out of FP0-FP7 and the register-list moves.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Bytes of one operand in a format; specifier 7 has none.
constexpr std::uint32_t format_length(std::uint32_t format) { return format == 7 ? 0 : size_step[8 + format]; }

// One register's slot in a register list: its double in the first 8 of 12 bytes.
constexpr std::uint32_t slot_bytes = 12;

// v truncated toward zero and saturated to a signed integer of the given width (8, 16 or 32 bits),
// returned as its 32-bit pattern; a NaN gives the most negative long, and 0 for words and bytes. The
// range is checked before converting.
std::uint32_t saturated_integer(double v, int bits) {
    const double limit = std::ldexp(1.0, bits - 1);
    const std::uint32_t largest = (std::uint32_t{1} << (bits - 1)) - 1;
    if (std::isnan(v)) return bits == 32 ? 0x80000000u : 0;
    if (v >= limit) return largest;
    if (v < -limit) return ~largest;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

// v rounded to single precision (to nearest), its bits; a finite v beyond the single range rounds to
// the largest single or to infinity as the rounding decides, without an out-of-range conversion.
std::uint32_t single_bits(double v) {
    constexpr double largest = std::numeric_limits<float>::max();
    const double overflow = largest + std::ldexp(1.0, 103);  // half a unit in the last place above it
    if (std::isfinite(v) && std::fabs(v) > largest) {
        const float rounded = std::fabs(v) >= overflow ? std::numeric_limits<float>::infinity()
                                                       : std::numeric_limits<float>::max();
        return std::bit_cast<std::uint32_t>(std::signbit(v) ? -rounded : rounded);
    }
    return std::bit_cast<std::uint32_t>(static_cast<float>(v));
}

double from_single_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

} // namespace

double kestrel::fp_load_double(std::uint32_t address) {
    const std::uint64_t high = guest_load(address, 4);
    return std::bit_cast<double>(high << 32 | guest_load(address + 4, 4));
}

void kestrel::fp_store_double(std::uint32_t address, double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    guest_store(address, 4, static_cast<std::uint32_t>(bits >> 32));
    guest_store(address + 4, 4, static_cast<std::uint32_t>(bits));
}

// The deferred (An)+ step of a floating-point operand: the format's length, 1 for a byte even on A7.
void kestrel::fp_postinc(std::uint32_t format) {
    if (postinc_code == 0) return;
    areg(postinc_reg) += format_length(format);
    postinc_code = 0;
}

// The source value of the last decode in a format. A register source is taken as a signed long, word
// or byte for L, W and B, and as the bits of a single for every other format.
double kestrel::fp_source(std::uint32_t format, std::uint32_t register_value) {
    if (!operand_in_memory) {
        switch (format) {
        case fp_long: return static_cast<std::int32_t>(register_value);
        case fp_word: return static_cast<std::int16_t>(register_value);
        case fp_byte: return static_cast<std::int8_t>(register_value);
        default: return from_single_bits(register_value);
        }
    }
    switch (format) {
    case fp_long: return static_cast<std::int32_t>(guest_load(operand_ptr, 4));
    case fp_single: return from_single_bits(guest_load(operand_ptr, 4));
    case fp_extended: case fp_double: return fp_load_double(operand_ptr);
    case fp_word: return static_cast<std::int16_t>(guest_load(operand_ptr, 2));
    case fp_byte: return static_cast<std::int8_t>(guest_load(operand_ptr, 1));
    default: return 0;  // packed and specifier 7: not converted
    }
}

// Opclass 3: a register's value v stored in a format, to memory or to a data register.
void kestrel::fp_move_out(std::uint32_t lo, std::uint32_t format, double v, std::int64_t& budget) {
    decode_ea(lo, 8 + format);
    budget -= ea_cycles[bits_5_0(lo)];
    if (!operand_in_memory) {
        std::uint32_t& dn = dreg(bits_2_0(lo));
        switch (format) {
        case fp_long: dn = saturated_integer(v, 32); break;
        case fp_word: dn = (dn & 0xFFFF0000u) | (saturated_integer(v, 16) & 0xFFFF); break;
        case fp_byte: dn = (dn & 0xFFFFFF00u) | (saturated_integer(v, 8) & 0xFF); break;
        case fp_single: dn = single_bits(v); break;
        default: dn = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v)); break;  // low half of the double
        }
        return;
    }
    switch (format) {
    case fp_long: guest_store(operand_ptr, 4, saturated_integer(v, 32)); break;
    case fp_word: guest_store(operand_ptr, 2, saturated_integer(v, 16)); break;
    case fp_byte: guest_store(operand_ptr, 1, saturated_integer(v, 8)); break;
    case fp_single: guest_store(operand_ptr, 4, single_bits(v)); break;
    case fp_extended: case fp_double: fp_store_double(operand_ptr, v); break;
    default: break;  // packed and specifier 7: nothing is stored
    }
    fp_postinc(format);
}

// Opclasses 6 (from memory) and 7 (to memory): the registers of the list's low byte, one 12-byte slot
// each. In the predecrement mode bit i names FPi and the slots are stored downwards; otherwise bit i
// names FP(7 - i) and the slots run upwards. Either way FP7 takes the lowest slot of a full list, so a
// list stored with -(An) loads back with (An)+. The operand must be memory.
void kestrel::fp_move_multiple(std::uint32_t lo, std::uint32_t list, bool to_memory, std::int64_t& budget) {
    const std::uint32_t mode = bits_5_3(lo), reg = bits_2_0(lo);
    const std::uint32_t count = static_cast<std::uint32_t>(std::popcount(list));
    const std::uint32_t before = areg(reg);
    decode_ea(lo, to_memory ? 10 : 16);
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t address = operand_ptr;
    postinc_code = 0;  // (An)+ steps by the slots moved, below

    if (to_memory && mode == 4) {
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            if (!(list >> bit & 1)) continue;
            fp_store_double(address, fpreg[bit]);
            address -= slot_bytes;
        }
        areg(reg) = before - slot_bytes * count;
        return;
    }
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        if (!(list >> bit & 1)) continue;
        double& fp = fpreg[7 - bit];
        if (to_memory) {
            fp_store_double(address, fp);
        } else {
            const double value = fp_load_double(address);
            if (stopped) return;  // a refused read loads nothing
            fp = value;
        }
        address += slot_bytes;
    }
    if (!to_memory && mode == 3) areg(reg) = before + slot_bytes * count;
}
