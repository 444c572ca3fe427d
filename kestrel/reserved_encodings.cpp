// reserved_encodings.cpp -- the table of opcodes that fault instead of running as their neighbours.
#include "reserved_encodings.h"

#include "opcode_fields.h"

bool is_reserved_encoding(std::uint32_t hi, std::uint32_t lo) {
    const std::uint32_t size = bits_7_6(lo);
    const std::uint32_t mode = bits_5_3(lo);
    switch (hi) {
    case 0x00: case 0x02: case 0x04: case 0x06: case 0x0A: case 0x0C:
        return size == 3;  // CMP2, CHK2, CAS, CALLM: would take their extension word as an immediate
    case 0x0E:
        return true;  // MOVES and CAS.L carry an extension word that would run as code
    case 0x48:
        return size == 0 && mode != 1;  // NBCD: would sign-extend a register or take a word as a mask
    case 0x4E:
        // RESET, STOP, RTE and MOVEC (and the unassigned 0x4E78-0x4E79, 0x4E7C-0x4E7F): privileged or
        // carrying words that would run as code. NOP, RTD, RTS, TRAPV and RTR run.
        return lo >= 0x70 && lo <= 0x7F && lo != 0x71 && lo != 0x74 && lo != 0x75 && lo != 0x76 && lo != 0x77;
    default: break;
    }
    if (hi >= 0x01 && hi <= 0x0F && (hi & 1)) return mode == 1;  // MOVEP: would change An
    if (hi >= 0x41 && hi <= 0x4F && (hi & 1)) return size != 3;  // CHK: would load An (or sign-extend Dn)
    if ((hi & 0xF1) == 0x81) return size != 3 && mode <= 1;    // SBCD, PACK, UNPK: would OR into Dy or Ay
    if ((hi & 0xF1) == 0xC1) return size != 3 && mode <= 1 && !is_exg_pairing(lo);  // ABCD, spare forms beside EXG
    return false;
}
