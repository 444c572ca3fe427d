// bit_operations.cpp -- BTST, BCHG, BCLR and BSET with an immediate or a register bit number.
#include "kestrel.h"

void kestrel::bit_immediate(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::bit_register(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
