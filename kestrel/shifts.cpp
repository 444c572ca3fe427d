// shifts.cpp -- ASL ASR LSL LSR ROL ROR ROXL ROXR in register and memory form, and the 68020 bit fields.
#include "kestrel.h"

void kestrel::op_shift(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
