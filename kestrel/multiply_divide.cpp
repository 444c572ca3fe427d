// multiply_divide.cpp -- MULU MULS DIVU DIVS and the 68020 long forms.
#include "kestrel.h"

void kestrel::multiply_word(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::divide_word(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::multiply_long(std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::divide_long(std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
