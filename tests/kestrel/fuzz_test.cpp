// fuzz_test.cpp -- random opcodes, registers and allocator abuse: every slice ends, nothing escapes.
#include "guest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Sets every register to a random value, half of them pointing into the memory so that memory
// forms reach real bytes, and gives A7 room for start_call's push.
void randomize_registers(kestrel& k, std::mt19937& random) {
    for (unsigned n = 0; n < 8; ++n) {
        k.set_dreg(n, random() % 2 ? random() : random() % one_mb);
        k.set_areg(n, random() % 2 ? random() : random() % one_mb);
    }
    k.set_areg(7, 0x1000 + random() % (one_mb - 0x2000));
}

TEST(Fuzz, RandomCodeAndRegistersStayInsideTheMachine) {
    std::mt19937 random(20240601);
    kestrel k(1);
    k.set_slice_cycles(24);
    std::vector<std::uint8_t> code(4096);
    int full_slices = 0, memory_faults = 0;
    for (int run = 0; run < 1000; ++run) {
        for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(random());
        const std::uint32_t start = (random() % (one_mb - 8192)) & ~1u;
        k.copy_to_vm(start, code.data(), static_cast<std::uint32_t>(code.size()));
        randomize_registers(k, random);
        std::uint32_t pc = start;
        // Each fault restarts the machine past the faulting word, so the run goes deep into the code.
        for (int restart = 0; restart < 100; ++restart) {
            if (k.areg_value(7) < 0x1000 || k.areg_value(7) > one_mb - 0x1000) k.set_areg(7, one_mb / 2);
            k.start_call(pc);
            ASSERT_TRUE(k.running());
            for (int s = 0; s < 4; ++s) {
                const int result = k.run_slice();
                ASSERT_TRUE(result == 0 || result == 1);
                if (result == 0) break;
                ++full_slices;
            }
            const kestrel_fault f = k.fault();
            if (f.kind == fault_kind::memory_access) {
                ++memory_faults;
                // A refused access really reached outside the memory (accesses are at most 4 bytes).
                EXPECT_GT(std::uint64_t{f.address} + 4, std::uint64_t{one_mb}) << std::hex << f.address;
                randomize_registers(k, random);
            }
            pc = f.kind != fault_kind::none && f.pc - start < code.size() - 2 ? f.pc + 2
                                                                             : start + (random() % 2048) * 2;
        }
    }
    std::printf("%d slices used up their budget, %d memory faults refused\n", full_slices, memory_faults);
    EXPECT_GT(full_slices, 0);
    EXPECT_GT(memory_faults, 0);
}

TEST(Fuzz, AllocatorSurvivesScribbledHeadersAndBogusFrees) {
    std::mt19937 random(7);
    kestrel k(1);
    std::vector<std::uint32_t> live;
    for (int i = 0; i < 20000; ++i) {
        switch (random() % 6) {
        case 0:
        case 1: {
            const std::uint32_t a = random() % 3 ? k.alloc_mem(random() % 4000, MEMF_CLEAR) : k.alloc_vec(random() % 4000, 0);
            if (a != 0) {
                EXPECT_GE(a, 32u);
                EXPECT_LT(a, one_mb);
                live.push_back(a);
            }
            break;
        }
        case 2:
            if (!live.empty()) {
                const std::size_t at = random() % live.size();
                k.free_mem(live[at], random() % 4000);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 3: k.free_vec(random() % one_mb); break;
        case 4: k.free_mem(random(), random()); break;
        default:
            if (random() % 50 == 0) k.write_long((random() % (one_mb / 4)) * 4, random());  // the guest scribbles
        }
    }
    EXPECT_EQ(k.fault().kind, fault_kind::none);
}

} // namespace
