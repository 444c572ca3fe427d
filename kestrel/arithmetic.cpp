// arithmetic.cpp -- integer arithmetic and logic: the immediate group, ADD, SUB, CMP, the logical operations,
// the unary operations and the status-register moves.
#include "kestrel.h"

void kestrel::immediate_group(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::op_unary(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::tst(std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::addq_subq(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::or_op(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::and_op(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::op_sub(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::op_cmp_eor(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
void kestrel::op_add(std::uint32_t, std::uint32_t, std::int64_t&) { raise_fault(fault_kind::unsupported_opcode, 0); }
