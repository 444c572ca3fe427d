// multiply_divide.cpp -- MULU MULS DIVU DIVS and the 68020 long forms MULU.L MULS.L DIVU.L DIVS.L.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_tables.h"

namespace {

// Extension-word fields of the long forms.
constexpr std::uint32_t ext_low_register(std::uint32_t ext) { return (ext >> 12) & 7; }  // Dl or Dq
constexpr bool ext_signed(std::uint32_t ext) { return ext & 0x800; }
constexpr bool ext_64_bit(std::uint32_t ext) { return ext & 0x400; }
constexpr std::uint32_t ext_high_register(std::uint32_t ext) { return ext & 7; }  // Dh or Dr

// A long read as a signed number, widened to 64 bits.
constexpr std::int64_t widen_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A quotient and remainder in two's complement, or an overflow.
struct division {
    std::uint64_t quotient;   // fits the quotient width (as a signed number for signed division)
    std::uint64_t remainder;  // has the sign of the dividend, as on the processor
    bool overflow;            // the quotient does not fit: nothing is to be stored
};

// Divides a dividend (already sign-extended to 64 bits for signed division) by a non-zero divisor (sign-
// extended to 32 bits) whose quotient must fit quotient_bits. Works on magnitudes in unsigned 64-bit
// arithmetic, so neither the most negative dividend nor a divisor of -1 meets undefined behaviour.
division divide(std::uint64_t dividend, std::uint32_t divisor, bool is_signed, std::uint32_t quotient_bits) {
    const bool dividend_negative = is_signed && (dividend >> 63);
    const bool divisor_negative = is_signed && (divisor >> 31);
    const std::uint64_t n = dividend_negative ? 0 - dividend : dividend;
    const std::uint64_t d = divisor_negative ? 0u - divisor : divisor;
    const std::uint64_t q = n / d, r = n % d;
    const bool negative = dividend_negative != divisor_negative;
    const std::uint64_t largest = is_signed ? (std::uint64_t{1} << (quotient_bits - 1)) - (negative ? 0 : 1)
                                            : (std::uint64_t{1} << quotient_bits) - 1;
    if (q > largest) return {0, 0, true};
    return {negative ? 0 - q : q, dividend_negative ? 0 - r : r, false};
}

} // namespace

// Dr (bits 11-9) = low word of Dr times the source word, unsigned (bit 8 clear) or signed.
void kestrel::multiply_word(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 7;
    const std::uint32_t source = read_operand(1 << 6 | bits_5_0(lo));
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t& dr = dreg(bits_11_9(hi));
    // Products of sign-extended words are exact modulo 2^32, which is all a 32-bit product keeps.
    dr = bit_8(hi) ? sign_extend_16(source) * sign_extend_16(dr) : (source & 0xFFFF) * (dr & 0xFFFF);
    set_move_flags(dr);
}

// Dr (bits 11-9) divided by the source word: remainder in the upper word, quotient in the lower.
// As on the processor, N and Z come from the 16-bit quotient and the remainder has the dividend's sign;
// an overflow sets V and N and leaves Dr as it was. A zero divisor leaves Dr and sets V: no trap.
void kestrel::divide_word(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 14;
    const std::uint32_t source = read_operand(1 << 6 | bits_5_0(lo));
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t& dr = dreg(bits_11_9(hi));
    const bool is_signed = bit_8(hi);
    c_src = 0;
    v_src = 1;
    const std::uint32_t divisor = is_signed ? source : source & 0xFFFF;
    if ((divisor & 0xFFFF) == 0) return;
    const std::uint64_t dividend = is_signed ? static_cast<std::uint64_t>(widen_signed(dr)) : dr;
    const division result = divide(dividend, divisor, is_signed, 16);
    if (result.overflow) {
        n_src = -1;
        z_src = 1;
        return;
    }
    const std::uint32_t quotient = result.quotient & 0xFFFF;
    dr = static_cast<std::uint32_t>(result.remainder & 0xFFFF) << 16 | quotient;
    n_src = z_src = static_cast<std::int32_t>(quotient << 16);
    v_src = 0;
}

// The long forms' extension word and source long. The extension word comes before the EA's extension
// words, as on the processor (so MULS.L #imm,Dn reads its immediate after it).
std::uint32_t kestrel::long_form_source(std::uint32_t lo, std::int64_t& budget, std::uint32_t& ext) {
    budget -= 4;
    ext = fetch_immediate(word_at_pc);
    const std::uint32_t source = read_operand(2 << 6 | bits_5_0(lo));
    budget -= ea_cycles[bits_5_0(lo)];
    return source;
}

// MULU.L and MULS.L: Dl (extension bits 14-12) times the source long; the 64-bit form puts the high long
// in Dh (bits 2-0).
void kestrel::multiply_long(std::uint32_t lo, std::int64_t& budget) {
    std::uint32_t ext = 0;
    const std::uint32_t source = long_form_source(lo, budget, ext);
    std::uint32_t& dl = dreg(ext_low_register(ext));
    const std::uint64_t product = ext_signed(ext) ? static_cast<std::uint64_t>(widen_signed(source) * widen_signed(dl))
                                                  : std::uint64_t{source} * dl;
    const std::uint32_t low = static_cast<std::uint32_t>(product), high = static_cast<std::uint32_t>(product >> 32);
    z_src = static_cast<std::int32_t>(low | high);  // Z from the whole product
    c_src = 0;
    dl = low;
    if (ext_64_bit(ext)) {
        dreg(ext_high_register(ext)) = high;  // stored after Dl, so Dh wins when both name one register
        n_src = static_cast<std::int32_t>(high);
        v_src = 0;
    } else {
        const std::uint32_t low_extended = ext_signed(ext) && (low >> 31) ? 0xFFFFFFFFu : 0;
        n_src = static_cast<std::int32_t>(low);
        v_src = high != low_extended;
    }
}

// DIVU.L and DIVS.L: Dq (extension bits 14-12) or Dr:Dq (64-bit form) by the source long; Dr (bits 2-0)
// takes the remainder, then Dq the quotient. An overflow (0x80000000 / -1 among them) or a zero divisor
// sets V, clears C and stores nothing.
void kestrel::divide_long(std::uint32_t lo, std::int64_t& budget) {
    std::uint32_t ext = 0;
    const std::uint32_t divisor = long_form_source(lo, budget, ext);
    std::uint32_t& dq = dreg(ext_low_register(ext));
    std::uint32_t& dr = dreg(ext_high_register(ext));
    const bool is_signed = ext_signed(ext);
    c_src = 0;
    v_src = 1;
    if (divisor == 0) return;
    std::uint64_t dividend = dq;
    if (ext_64_bit(ext))
        dividend |= std::uint64_t{dr} << 32;
    else if (is_signed)
        dividend = static_cast<std::uint64_t>(widen_signed(dq));
    const division result = divide(dividend, divisor, is_signed, 32);
    if (result.overflow) return;
    dr = static_cast<std::uint32_t>(result.remainder);
    dq = static_cast<std::uint32_t>(result.quotient);
    n_src = z_src = static_cast<std::int32_t>(dq);
    v_src = 0;
}
