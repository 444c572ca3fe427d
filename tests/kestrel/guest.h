// guest.h -- helpers the interpreter tests share: placing guest code and reaching the operand layer.
#pragma once

#include "kestrel/big_endian.h"
#include "kestrel/kestrel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

// Opens the private operand layer and machine fields to the tests that check them directly.
struct kestrel_probe {
    static std::uint32_t decode_ea(kestrel& k, std::uint32_t ea_byte, std::uint32_t size) { return k.decode_ea(ea_byte, size); }
    static std::uint32_t read_operand(kestrel& k, std::uint32_t ea_byte) { return k.read_operand(ea_byte); }
    static std::uint32_t write_operand(kestrel& k, std::uint32_t value) { return k.write_operand(value); }
    static std::uint32_t fetch_immediate(kestrel& k, std::uint32_t ea_byte) { return k.fetch_immediate(ea_byte); }
    static bool test_condition(const kestrel& k, std::uint32_t code) { return k.test_condition(code); }
    static void apply_postinc(kestrel& k) { k.apply_postinc(); }
    static bool in_memory(const kestrel& k) { return k.operand_in_memory; }
    static std::uint32_t operand_address(const kestrel& k) { return k.operand_ptr; }
    static std::uint32_t postinc_code(const kestrel& k) { return k.postinc_code; }
    static void set_pc(kestrel& k, std::uint32_t pc) { k.pc = pc; }
    static void set_flag_sources(kestrel& k, std::int32_t n, std::int32_t z, std::int32_t v, std::int32_t c) {
        k.n_src = n;
        k.z_src = z;
        k.v_src = v;
        k.c_src = c;
    }
};

// Stores a sequence of 16-bit words big-endian from a VM address on; returns the address after the last.
template <typename Words>
std::uint32_t put_code(kestrel& k, std::uint32_t address, const Words& words) {
    for (std::uint16_t w : words) {
        std::uint8_t bytes[2];
        put_big_endian(bytes, 2, w);
        k.copy_to_vm(address, bytes, 2);
        address += 2;
    }
    return address;
}

// The same for a braced list of words.
inline void put_words(kestrel& k, std::uint32_t address, std::initializer_list<std::uint16_t> words) {
    put_code(k, address, words);
}

// Reads the big-endian word at a VM address.
inline std::uint32_t word_at(kestrel& k, std::uint32_t address) { return big_endian_at(k.host_ptr(address, 2), 2); }

// Memory of kestrel(1), and the guest layout the tests use in it.
inline constexpr std::uint32_t one_mb = 1u << 20;
inline constexpr std::uint32_t code_at = 0x1000;    // program start
inline constexpr std::uint32_t data_at = 0x8000;    // scratch data
inline constexpr std::uint32_t stack_top = 0x80000; // initial A7

// RTS: the last word of a program started here, which returns to the address 0 that ends the run.
inline constexpr std::uint16_t rts = 0x4E75;

// Places a program at code_at and starts it with the stack at stack_top.
inline void start_program(kestrel& k, std::initializer_list<std::uint16_t> words) {
    put_words(k, code_at, words);
    k.set_areg(7, stack_top);
    k.start_call(code_at);
}

// Places one instruction (with its extension words) at code_at and runs it alone in a slice whose budget is
// 1 cycle; returns what it cost (for instructions that cost at least one cycle).
inline std::int32_t run_instruction(kestrel& k, std::initializer_list<std::uint16_t> words) {
    k.set_slice_cycles(1);
    start_program(k, words);
    k.run_slice();
    return 2 - k.slice_budget();
}

// One row of a table of instruction costs: an instruction with its extension words, and the cycles it charges
// (0 for one that charges none).
struct cost_row {
    const char* what;
    std::vector<std::uint16_t> code;
    int cycles;
};

// Runs each row's instruction alone, with A0 at data_at and A1 at data_at + 0x100, in a slice whose budget is
// 1 cycle, and checks that it took exactly its words and charged its cycles.
inline void expect_costs(std::span<const cost_row> rows) {
    for (const cost_row& r : rows) {
        kestrel k(1);
        k.set_areg(0, data_at);
        k.set_areg(1, data_at + 0x100);
        k.set_slice_cycles(1);
        put_code(k, code_at, r.code);
        k.set_areg(7, stack_top);
        k.start_call(code_at);
        EXPECT_EQ(k.run_slice(), 1) << r.what;
        EXPECT_EQ(k.program_counter(), code_at + 2 * r.code.size()) << r.what;
        // One instruction ran: a charged one leaves 1 - cost + the slice's 1, a free one leaves the budget.
        EXPECT_EQ(k.slice_budget(), r.cycles == 0 ? 1 : 2 - r.cycles) << r.what;
    }
}

// Runs slices until the program ends (or a bound is reached); returns the number of slices run.
inline int run_to_end(kestrel& k, int max_slices = 1000) {
    int slices = 0;
    while (slices < max_slices && k.run_slice() != 0) ++slices;
    return slices;
}
