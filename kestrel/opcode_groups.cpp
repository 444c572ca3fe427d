// opcode_groups.cpp -- the high bytes that several instruction families share, routed to each family.
#include "kestrel.h"
#include "opcode_fields.h"

// 0x4A: ILLEGAL is 0x4AFC; size 3 is TAS; the other sizes are TST.
void kestrel::op_group_4a(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo == 0xFC)
        illegal(budget);
    else if (bits_7_6(lo) == 3)
        tas(lo, budget);
    else
        tst(lo, budget);
}

// 0x4C: MOVEM memory to registers when bit 7 is set, else the long multiply (bit 6 clear) or divide.
void kestrel::op_group_4c(std::uint32_t, std::uint32_t lo, std::int64_t& budget) {
    if (lo & 0x80)
        movem(lo, budget, false);
    else if (lo & 0x40)
        divide_long(lo, budget);
    else
        multiply_long(lo, budget);
}

// 0x50-0x5F: ADDQ and SUBQ unless bits 7-6 are 11; then DBcc on a data register, TRAPcc on the
// modes 7.2-7.4 (word, long, no operand), Scc on every other mode.
void kestrel::op_quick(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (bits_7_6(lo) != 3)
        addq_subq(hi, lo, budget);
    else if (bits_5_3(lo) == 1)
        dbcc(hi, lo, budget);
    else if (bits_5_3(lo) == 7 && bits_2_0(lo) >= 2 && bits_2_0(lo) <= 4)
        trapcc(hi, lo, budget);
    else
        scc(hi, lo, budget);
}

// 0x80-0x8F: DIVU and DIVS when bits 7-6 are 11, else OR (SBCD, PACK and UNPK fault as reserved).
void kestrel::op_group_8(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (bits_7_6(lo) == 3)
        divide_word(hi, lo, budget);
    else
        or_op(hi, lo, budget);
}

// 0xC0-0xCF: MULU and MULS when bits 7-6 are 11, EXG on its three register pairings, else AND
// (ABCD faults as reserved).
void kestrel::op_group_c(std::uint32_t hi, std::uint32_t lo, std::int64_t& budget) {
    if (bits_7_6(lo) == 3)
        multiply_word(hi, lo, budget);
    else if (bit_8(hi) && is_exg_pairing(lo))
        exg(hi, lo, budget);
    else
        and_op(hi, lo, budget);
}
