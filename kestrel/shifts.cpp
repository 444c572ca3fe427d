// shifts.cpp -- ASL ASR LSL LSR ROL ROR ROXL ROXR on a data register or a memory word; routes the bit fields.
#include "operand_forms.h"

namespace {

// The four kinds in the order of their two-bit type field.
enum shift_kind : std::uint32_t { arithmetic = 0, logical = 1, rotate_extend = 2, rotate = 3 };

// What one shift or rotate of a w-bit operand produces.
struct shift_outcome {
    std::uint32_t value;     // the w-bit result, zero-extended
    std::uint32_t carry;     // C, 0 or 1
    std::uint32_t extend;    // X afterwards, 0 or 1 (flags as words, so that the outcome needs no packing)
    std::uint32_t overflow;  // V, 0 or 1
};

// Shifts or rotates the w-bit value v (w from the size code) by n places, 0-63, with x the X flag before.
// All the work is done in 64 bits, so counts of w and more need no special cases.
// Deliberate choices kept here, as the processor does them:
// - ROXL and ROXR rotate the w + 1 bits of X and v, so the count acts modulo w + 1; a count that leaves
//   the value unchanged (0 among them) sets C to X.
// - A count of 0 clears V for ASL and ASR too.
[[gnu::always_inline]] inline shift_outcome shift_value(std::uint32_t kind, bool left, std::uint32_t size, std::uint32_t v,
                                                        std::uint32_t n, bool x) {
    const std::uint32_t w = rotate_width[size];
    const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
    const std::uint64_t value = v & mask;
    if (kind == rotate_extend) {
        const std::uint32_t k = n % (w + 1);
        const std::uint64_t through_x = std::uint64_t{x} << w | value;  // w + 1 bits
        const std::uint32_t by = left ? k : (w + 1 - k) % (w + 1);       // a right rotate is a left one
        const std::uint64_t rotated =
            by == 0 ? through_x : ((through_x << by) | (through_x >> (w + 1 - by))) & (mask << 1 | 1);
        const bool out = (rotated >> w) & 1;
        return {static_cast<std::uint32_t>(rotated & mask), out, out, false};
    }
    if (n == 0) return {static_cast<std::uint32_t>(value), false, x, false};
    if (kind == rotate) {
        const std::uint32_t k = n & rotate_mask[size];
        const std::uint32_t by = left ? k : (w - k) % w;
        const std::uint64_t rotated = by == 0 ? value : ((value << by) | (value >> (w - by))) & mask;
        const bool carry = left ? (rotated & 1) : ((rotated >> (w - 1)) & 1);
        return {static_cast<std::uint32_t>(rotated), carry, x, false};
    }
    if (left) {
        const std::uint64_t shifted = value << n;  // n <= 63: the bits that matter stay in range
        const bool carry = (shifted >> w) & 1;     // bit w - n of v, or 0 past the operand
        bool overflow = false;
        if (kind == arithmetic) {
            // The sign changes at some step unless the top n + 1 bits are all equal (all of v for n >= w,
            // whose last steps bring in zeros).
            if (n >= w) {
                overflow = value != 0;
            } else {
                const std::uint64_t top = value >> (w - n - 1);
                overflow = top != 0 && top != (std::uint64_t{2} << n) - 1;
            }
        }
        return {static_cast<std::uint32_t>(shifted & mask), carry, carry, overflow};
    }
    // Right: ASR brings in copies of the sign, LSR zeros; bits past the operand read as that fill.
    const std::int64_t fill_source = kind == arithmetic ? static_cast<std::int64_t>(value << (64 - w)) >> (64 - w)
                                                        : static_cast<std::int64_t>(value);
    const bool carry = (fill_source >> (n - 1)) & 1;
    return {static_cast<std::uint32_t>(static_cast<std::uint64_t>(fill_source >> n) & mask), carry, carry, false};
}

} // namespace

// Register form (bits 7-6 not 11): count in bits 11-9 (0 means 8) or, with bit 5, in that data register
// modulo 64; type in bits 4-3; one instance per type, direction, size and count source.
template <std::uint32_t kind, bool left, std::uint32_t size, bool count_in_register>
void kestrel::shift_register(std::uint32_t opcode, std::int64_t& budget) {
    budget -= 10;
    const std::uint32_t field = bits_11_9(opcode >> 8);
    const std::uint32_t count = count_in_register ? dreg(field) & 63 : ((field + 7) & 7) + 1;
    const shift_outcome out = shift_value(kind, left, size, dreg(opcode), count, x_src != 0);
    n_src = z_src = static_cast<std::int32_t>(operand<data_register, size>(*this, opcode).write(out.value));
    v_src = out.overflow;
    c_src = out.carry;
    x_src = out.extend;
}

// Memory form (0xE0-0xE7, bits 7-6 = 11): the word at the EA by one place, type in bits 10-9. 0xE8-0xEF with
// bits 7-6 = 11 are the bit fields.
void kestrel::op_shift_memory(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (hi & 8) {
        bit_field(hi, lo, budget);
        return;
    }
    const std::uint32_t operand = read_operand(1 << 6 | bits_5_0(lo));
    budget -= 8 + ea_cycles[bits_5_0(lo)];
    const shift_outcome out = shift_value(bits_11_9(hi) & 3, bit_8(hi), 1, operand, 1, x_src != 0);
    n_src = z_src = static_cast<std::int32_t>(write_operand(out.value));
    v_src = out.overflow;
    c_src = out.carry;
    x_src = out.extend;
}

// The instance of a register shift by type (bits 4-3), direction (bit 8), count source (bit 5) and size.
kestrel::opcode_handler kestrel::shift_entry(std::uint32_t opcode) {
    if (bits_7_6(opcode) == 3) return &run_handler<&kestrel::op_shift_memory>;
    static constexpr auto entries = []<std::uint32_t... i>(std::integer_sequence<std::uint32_t, i...>) {
        // i: type x 4 + direction x 2 + count source
        return std::array{std::array{&run_form<&kestrel::shift_register<i / 4, (i & 2) != 0, 0, (i & 1) != 0>>,
                                     &run_form<&kestrel::shift_register<i / 4, (i & 2) != 0, 1, (i & 1) != 0>>,
                                     &run_form<&kestrel::shift_register<i / 4, (i & 2) != 0, 2, (i & 1) != 0>>}...};
    }(std::make_integer_sequence<std::uint32_t, 16>{});
    return entries[(opcode >> 3 & 3) * 4 + bit_8(opcode >> 8) * 2 + (opcode >> 5 & 1)][bits_7_6(opcode)];
}
