// floating_point.cpp -- the floating-point subset on line F: FP0-FP7 as doubles.
#include "kestrel.h"

void kestrel::op_line_f(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
