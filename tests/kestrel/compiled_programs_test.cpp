// compiled_programs_test.cpp -- C programs compiled for the 68000 family, loaded from hunk files and run to
// their return: what they leave in memory must equal what the same programs compute on the host.
#include "guest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

// The programs compiled natively (kestrel/guest_programs), their entry and result renamed.
extern "C" {
extern std::uint64_t wide_integers_result[10];
void wide_integers_entry(void);
extern std::uint64_t doubles_result[8];
void doubles_entry(void);
extern std::uint32_t big_frame_result[4];
void big_frame_entry(void);
#ifdef OZK_GUEST_HUNK_WORKLOAD_68000
extern std::uint32_t workload_result;
void workload_entry(void);
#endif
}

namespace {

// A native entry runs once per process: the programs keep state (a random seed) in their globals.
template <void (*entry)()>
void run_native() {
    static const bool ran = (entry(), true);
    (void)ran;
}

struct compiled_program {
    const char* name;
    const char* hunk;              // the guest build, null when it was not built
    void (*native_entry)();        // runs the host build
    const void* native_result;     // the host build's `result`
    std::uint32_t count;           // elements of `result`
    std::uint32_t element_bytes;   // 4 or 8
};

#ifndef OZK_GUEST_HUNK_WIDE_INTEGERS
#define OZK_GUEST_HUNK_WIDE_INTEGERS nullptr
#endif
#ifndef OZK_GUEST_HUNK_DOUBLES
#define OZK_GUEST_HUNK_DOUBLES nullptr
#endif
#ifndef OZK_GUEST_HUNK_BIG_FRAME
#define OZK_GUEST_HUNK_BIG_FRAME nullptr
#endif

const compiled_program programs[] = {
    {"WideIntegers68020", OZK_GUEST_HUNK_WIDE_INTEGERS, run_native<wide_integers_entry>, wide_integers_result, 10, 8},
    {"Doubles68040", OZK_GUEST_HUNK_DOUBLES, run_native<doubles_entry>, doubles_result, 8, 8},
    {"BigFrame68020", OZK_GUEST_HUNK_BIG_FRAME, run_native<big_frame_entry>, big_frame_result, 4, 4},  // LINK.L
#ifdef OZK_GUEST_HUNK_WORKLOAD_68000
    {"Workload68000", OZK_GUEST_HUNK_WORKLOAD_68000, run_native<workload_entry>, &workload_result, 1, 4},
    {"Workload68020", OZK_GUEST_HUNK_WORKLOAD_68020, run_native<workload_entry>, &workload_result, 1, 4},
#else
    {"Workload68000", nullptr, nullptr, nullptr, 0, 4},
    {"Workload68020", nullptr, nullptr, nullptr, 0, 4},
#endif
};

// Element i of a result: big-endian in guest memory, in the host's order natively.
std::uint64_t guest_element(kestrel& k, std::uint32_t address, std::uint32_t bytes) {
    const std::uint8_t* p = k.host_ptr(address, bytes);
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; p && i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

std::uint64_t native_element(const compiled_program& program, std::uint32_t i) {
    const auto* bytes = static_cast<const unsigned char*>(program.native_result) + i * program.element_bytes;
    if (program.element_bytes == 4) {
        std::uint32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return value;
}

void PrintTo(const compiled_program& program, std::ostream* out) { *out << program.name; }

class CompiledProgram : public testing::TestWithParam<compiled_program> {};

TEST_P(CompiledProgram, LeavesTheHostsResults) {
    const compiled_program& program = GetParam();
    if (!program.hunk) GTEST_SKIP() << "not built: the cross compiler (or the shared workload) is absent";
    kestrel k(1);
    const std::uint32_t bptr = k.load_seg(program.hunk);
    ASSERT_NE(bptr, 0u) << program.hunk;
    k.set_areg(7, k.memory_size());
    k.start_call(bptr * 4 + 4);
    run_to_end(k, 100000);
    const kestrel_fault fault = k.fault();
    ASSERT_EQ(fault.kind, fault_kind::none) << "fault " << static_cast<int>(fault.kind) << " at pc 0x" << std::hex
                                            << fault.pc << ", opcode 0x"
                                            << (k.host_ptr(fault.pc, 2) ? word_at(k, fault.pc) : 0);
    ASSERT_FALSE(k.running());
    // The entry stub returns the address of `result` in D0.
    const std::uint32_t result = k.dreg_value(0);
    program.native_entry();
    for (std::uint32_t i = 0; i < program.count; ++i)
        EXPECT_EQ(guest_element(k, result + i * program.element_bytes, program.element_bytes),
                  native_element(program, i))
            << "result[" << i << "]";
    EXPECT_EQ(k.unload_seg(bptr), 1);
}

INSTANTIATE_TEST_SUITE_P(Guest, CompiledProgram, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<compiled_program>& info) { return info.param.name; });

} // namespace
