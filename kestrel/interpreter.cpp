// interpreter.cpp -- the slice loop and its dispatch table of one entry per opcode word.
#include "kestrel.h"
#include "operand_classes.h"
#include "reserved_encodings.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t clamp_to_int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::int64_t kestrel::refuse_reserved(kestrel& k, std::uint32_t) {
    k.raise_fault(fault_kind::reserved_encoding, 0);
    return -one_instruction;
}

// One entry per opcode word. The refused opcodes, the reserved encodings and the opcodes with an operand
// outside their instruction's class, replace whatever entry their word would have, so that they stop the
// machine before they consume a word or change anything.
const kestrel::dispatch_table& kestrel::dispatch() {
    static const dispatch_table table = [] {
        dispatch_table built{};
        for (std::uint32_t opcode = 0; opcode < 65536; ++opcode) {
            const bool refused = is_reserved_encoding(opcode >> 8, opcode & 0xFF) || refuses_operand(opcode);
            built[opcode] = refused ? &refuse_reserved : entry_for(opcode);
        }
        return built;
    }();
    return table;
}

// Deliberate differences from the 68000 kept here: no exceptions are taken (an odd word address, a
// trap or a privileged instruction runs on as the handlers decode it), and each instruction costs the
// fixed figure its handler charges, not the chip's timing (a long operand's address costs what a
// word's does).
int kestrel::run_slice() {
    postinc_code = 0;
    if (stopped) return 0;
    const std::int64_t budget = cycles_left;
    // Some instructions cost no cycles (a branch to itself, say), so a slice also ends after as many
    // instructions as it has cycles, which no program of ordinary instructions reaches first.
    const std::int64_t instruction_cap = std::max<std::int64_t>(1, cycles_per_slice);
    // The budget and the instruction cap share one meter, so that one test per instruction ends the slice on
    // either. Bits 31-0 count the cycles spent up from 2^31 less the budget (less 0 when none is left, so that
    // one instruction runs), so bit 31 is set once the budget is spent (an instruction's few cycles cannot
    // carry out of them); the bits above count the instructions left less one, so the meter turns negative
    // after the last.
    const std::int64_t cycles_origin = (std::int64_t{1} << 31) - std::max<std::int64_t>(budget, 0);
    std::int64_t meter = (instruction_cap - 1) * one_instruction + cycles_origin;
    constexpr std::int64_t slice_over = std::numeric_limits<std::int64_t>::min() | std::int64_t{1} << 31;
    // None of these changes while the slice runs; fast_limit does, when the run ends.
    const dispatch_table& handlers = dispatch();
    const std::uint8_t* const memory = mem;
    const std::uint32_t mask = address_mask;
    // The opcode's address stays in a register: a handler's fault takes it when the loop stops.
    std::uint32_t opcode_pc = pc;
    for (;;) {
        const std::uint32_t next_pc = pc;
        const std::uint32_t at = next_pc & mask;
        std::uint32_t opcode;
        if (at < fast_limit) [[likely]] {
            opcode = big_endian_at(memory + at, 4) >> 16;  // below the fast limit four bytes can be read
        } else {
            // A return to address 0 or a fault ends the run (end_run sets fast_limit to 0), so that the end is
            // noticed here, off the fast path; the budget is not stored.
            if (stopped) return stop_after(opcode_pc);
            instruction_pc = next_pc;
            opcode = load(at, 2);
            if (stopped) {  // the fetch faulted, past its opcode word
                pc += 2;
                return 0;
            }
        }
        opcode_pc = next_pc;
        pc = opcode_pc + 2;
        meter += handlers[opcode](*this, opcode);
        if (meter & slice_over) [[unlikely]] {
            if (stopped) return stop_after(opcode_pc);
            // A spent budget is refilled (an overrun is carried); at the instruction cap it is not spent.
            const std::int64_t left = budget - ((meter & 0xFFFFFFFF) - cycles_origin);
            cycles_left = clamp_to_int32(left <= 0 ? left + cycles_per_slice : left);
            return 1;
        }
    }
}

// Ends a slice in which the instruction at opcode_pc stopped the run. A fault it raised is its own: no other
// can be raised while the machine runs, so the fault takes the instruction's address here, which spares the
// loop a store of it per instruction.
int kestrel::stop_after(std::uint32_t opcode_pc) {
    if (fault_state.kind != fault_kind::none) fault_state.pc = opcode_pc;
    return 0;
}

void kestrel::op_no_operation(std::uint32_t, std::uint32_t, std::int64_t&) {}
