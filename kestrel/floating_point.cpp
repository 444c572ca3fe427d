// floating_point.cpp -- line F: the floating-point instruction forms, the operations on FP0-FP7 and the constants.
#include "kestrel.h"
#include "opcode_fields.h"
#include "operand_classes.h"
#include "operand_tables.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace {

// Opcode bits 8-6: the coprocessor instruction type.
constexpr std::uint32_t coprocessor_type(std::uint32_t hi, std::uint32_t lo) { return bits_8_6(hi, lo); }

// Command-word fields.
constexpr std::uint32_t opclass(std::uint32_t command) { return command >> 13; }
constexpr std::uint32_t bits_12_10(std::uint32_t command) { return (command >> 10) & 7; }  // format or source
constexpr std::uint32_t bits_9_7(std::uint32_t command) { return (command >> 7) & 7; }    // destination
constexpr std::uint32_t opmode(std::uint32_t command) { return command & 0x7F; }
constexpr std::uint32_t register_list(std::uint32_t command) { return command & 0xFF; }  // opclasses 6, 7

double negated(double v) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63)); }

// d / s, where a zero divisor of either sign gives an infinity with the dividend's sign, or a NaN for a
// zero or NaN dividend.
double divide(double d, double s) {
    if (s != 0) return d / s;
    if (d > 0) return std::numeric_limits<double>::infinity();
    if (d < 0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
}

// The result of an operation on destination d and source s; an opmode outside the subset keeps d.
double operate(std::uint32_t mode, double d, double s) {
    switch (mode) {
    case 0x00: case 0x40: case 0x44: return s;  // FMOVE FSMOVE FDMOVE
    case 0x01: return std::floor(s);            // FINT
    case 0x03: return std::trunc(s);            // FINTRZ
    case 0x04: case 0x41: case 0x45: return std::sqrt(s);
    case 0x0E: return std::sin(s);
    case 0x18: case 0x58: case 0x5C: return std::fabs(s);
    case 0x1A: case 0x5A: case 0x5E: return negated(s);
    case 0x20: case 0x60: case 0x64: return divide(d, s);
    case 0x22: case 0x62: case 0x66: return d + s;
    case 0x23: case 0x63: case 0x67: return d * s;
    case 0x28: case 0x68: case 0x6C: return d - s;
    default: return d;
    }
}

// The constant ROM by offset, as doubles (the powers above 1e256 overflow to infinity); nothing for
// offsets that hold no constant.
std::optional<double> rom_constant(std::uint32_t offset) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256, inf, inf, inf, inf};
    switch (offset) {
    case 0x00: return std::numbers::pi;
    case 0x0B: return 0.30102999566398119521;  // log10(2)
    case 0x0C: return std::numbers::e;
    case 0x0D: return std::numbers::log2e;
    case 0x0E: return std::numbers::log10e;
    case 0x0F: return 0.0;
    case 0x30: return std::numbers::ln2;
    case 0x31: return std::numbers::ln10;
    default:
        if (offset < 0x32 || offset > 0x3F) return std::nullopt;
        return powers_of_ten[offset - 0x32];
    }
}

// Bytes of base and outer displacement that follow a full-format extension word.
constexpr std::uint32_t full_format_tail(std::uint32_t word) {
    constexpr std::uint32_t bytes[4] = {0, 0, 2, 4};  // by size field: reserved, null, word, long
    return bytes[(word >> 4) & 3] + ((word & 7) != 0 ? bytes[word & 3] : 0);
}

} // namespace

// Deliberate differences from a 68881 kept here: registers hold doubles, not extended precision; there
// are no control, status or instruction-address registers, so no floating-point condition codes,
// exceptions or rounding modes (FINT always rounds toward minus infinity, the S and D variants do not
// round to single or double), and the branches, sets, decrement-and-branches and traps never act.
//
// Every line-F word costs 4 cycles and consumes exactly its own words. The conditional forms do nothing;
// FSAVE and FRESTORE are privileged and fault.
void kestrel::op_line_f(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    budget -= 4;
    switch (coprocessor_type(hi, lo)) {
    case 0: fp_general(lo, fetch_immediate(word_at_pc), budget); break;
    case 1: fp_skip_conditional(lo); break;
    case 2: pc += 2; break;  // FBcc.W (FNOP among them): a word displacement
    case 3: pc += 4; break;  // FBcc.L: a long displacement
    case 4: case 5: raise_fault(fault_kind::reserved_encoding, 0); break;  // FSAVE, FRESTORE
    default: pc += 2; break;  // unassigned types: the opcode and one word
    }
}

// The command word says which way the operand goes, so its class is checked here, before the effective
// address's extension words.
void kestrel::fp_general(std::uint32_t lo, std::uint32_t command, std::int64_t& budget) {
    if (refuses_fp_operand(lo, command)) {
        raise_fault(fault_kind::reserved_encoding, 0);
        return;
    }
    switch (opclass(command)) {
    case 0: {
        double& d = fpreg[bits_9_7(command)];
        d = operate(opmode(command), d, fpreg[bits_12_10(command)]);
        break;
    }
    case 1: break;  // unassigned
    case 2: fp_operate_on_operand(lo, command, budget); break;
    case 3: fp_move_out(lo, bits_12_10(command), fpreg[bits_9_7(command)], budget); break;
    case 4: fp_control_move(lo, bits_12_10(command), false, budget); break;
    case 5: fp_control_move(lo, bits_12_10(command), true, budget); break;
    case 6: fp_move_multiple(lo, register_list(command), false, budget); break;
    default: fp_move_multiple(lo, register_list(command), true, budget); break;
    }
}

// Opclass 2: an operation whose source is the effective address in the format of bits 12-10. Packed
// and specifier-7 sources convert no value and leave the register as it was, except for the constant
// ROM load (specifier 7 on effective-address field 0), whose offset stands in the opmode field.
void kestrel::fp_operate_on_operand(std::uint32_t lo, std::uint32_t command, std::int64_t& budget) {
    const std::uint32_t format = bits_12_10(command);
    double& d = fpreg[bits_9_7(command)];
    if (format == fp_format_7 && bits_5_0(lo) == 0) {
        d = rom_constant(opmode(command)).value_or(d);
        return;
    }
    const std::uint32_t register_value = decode_ea(lo, 8 + format);
    budget -= ea_cycles[bits_5_0(lo)];
    const double s = fp_source(format, register_value);
    fp_postinc(format);
    if (stopped || format == fp_packed || format == fp_format_7) return;  // a refused read changes nothing
    d = operate(opmode(command), d, s);
}

// FScc, FDBcc and FTRAPcc: the condition word, then FDBcc's displacement, FTRAPcc's operand or FScc's
// extension words. Nothing is decoded, so no register steps and no memory is touched.
void kestrel::fp_skip_conditional(std::uint32_t lo) {
    // Bytes after the condition word on mode 7, by register: FScc abs.W and abs.L, FTRAPcc.W and .L,
    // FTRAPcc without operand, then the modes that name no operand.
    constexpr std::uint32_t mode_7_bytes[8] = {2, 4, 2, 4, 0, 0, 0, 0};
    pc += 2;
    switch (bits_5_3(lo)) {
    case 1: pc += 2; break;  // FDBcc: the displacement
    case 5: pc += 2; break;  // FScc d16(An)
    case 6: {
        const std::uint32_t word = fetch_immediate(word_at_pc);
        if (word & 0x100) pc += full_format_tail(word);
        break;
    }
    case 7: pc += mode_7_bytes[bits_2_0(lo)]; break;
    default: break;  // FScc on a register, (An), (An)+ or -(An)
    }
}

// Opclasses 4 (into) and 5 (out of, store) the control registers named by bits 12-10, which do not
// exist: the operand is decoded and stepped over, 4 bytes per named register; loads have no effect and
// stores write 0.
void kestrel::fp_control_move(std::uint32_t lo, std::uint32_t registers, bool store, std::int64_t& budget) {
    const std::uint32_t bytes = 4 * static_cast<std::uint32_t>(std::popcount(registers));
    const std::uint32_t mode = bits_5_3(lo), reg = bits_2_0(lo);
    budget -= ea_cycles[bits_5_0(lo)];
    std::uint32_t address = 0;
    if (mode <= 1) {
        if (store) regs[mode * 8 + reg] = 0;
        return;
    }
    if (mode == 3) {
        address = areg(reg);
        areg(reg) += bytes;
    } else if (mode == 4) {
        address = areg(reg) -= bytes;
    } else if (mode == 7 && reg == 4) {
        pc += bytes;  // the immediates, one long per register
        return;
    } else {
        decode_ea(lo, 2);
        if (!operand_in_memory) return;
        address = operand_ptr;
    }
    if (store)
        for (std::uint32_t offset = 0; offset < bytes; offset += 4) guest_store(address + offset, 4, 0);
}
