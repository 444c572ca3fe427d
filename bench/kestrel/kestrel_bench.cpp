// kestrel_bench.cpp -- runs the kestrel-bench workload (68000 and 68020 builds) to its return and prints
// guest instructions per second, the result checked against the host's, and the time per run.
// Usage: kestrel_bench [runs]
//        kestrel_bench --count 68000|68020|none   (one run of that build, or none, for a deterministic count)
#include "kestrel/kestrel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The workload compiled natively, its entry and result renamed (kestrel/guest_programs).
extern "C" {
extern std::uint32_t workload_result;
void workload_entry(void);
}

namespace {

int runs = 15;  // the figures are the median and the best of this many runs (the first argument, if given)

// A machine with the workload loaded, ready to be started again and again.
struct loaded_workload {
    kestrel machine{1};
    std::uint32_t entry = 0;  // VM address of the entry stub (calls `entry`, returns `result`'s address in D0)

    explicit loaded_workload(const char* hunk) {
        const std::uint32_t bptr = machine.load_seg(hunk);
        if (bptr != 0) entry = bptr * 4 + 4;
    }

    void start() {
        machine.set_areg(7, machine.memory_size());
        machine.start_call(entry);
    }

    // The guest's `result` after a run that ended without a fault.
    bool result(std::uint32_t& value) {
        const kestrel_fault fault = machine.fault();
        if (fault.kind != fault_kind::none) {
            std::printf("  fault %d at pc 0x%X (address 0x%X)\n", static_cast<int>(fault.kind), fault.pc, fault.address);
            return false;
        }
        value = machine.read_long(machine.dreg_value(0));
        return true;
    }
};

// Guest instructions of one run, counted on a machine of their own: with no cycles per slice every slice
// runs exactly one instruction.
std::uint64_t count_instructions(const char* hunk) {
    loaded_workload w(hunk);
    w.machine.set_slice_cycles(0);
    w.start();
    std::uint64_t count = 0;
    while (w.machine.run_slice() != 0) ++count;
    return count + 1;  // the last slice, which returned 0, ran the final RTS
}

// Seconds of one run to the return (callgrind --toggle-collect=*timed_run* counts this part alone).
[[gnu::noinline]] double timed_run(loaded_workload& w) {
    w.start();
    const auto start = std::chrono::steady_clock::now();
    while (w.machine.run_slice() != 0) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const char* name, const char* hunk, std::uint32_t expected) {
    std::printf("%s:\n", name);
    loaded_workload w(hunk);
    if (w.entry == 0) {
        std::printf("  %s did not load\n", hunk);
        return;
    }
    const std::uint64_t instructions = count_instructions(hunk);
    std::uint32_t value = 0;
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        seconds.push_back(timed_run(w));
        if (!w.result(value)) return;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2], best = seconds.front();
    std::printf("  %llu guest instructions per run; result 0x%08X, host 0x%08X: %s\n",
                static_cast<unsigned long long>(instructions), value, expected, value == expected ? "match" : "MISMATCH");
    std::printf("  median %.1f M instructions/s (%.2f ms per run), best %.1f M/s (%.2f ms)\n",
                instructions / median / 1e6, median * 1e3, instructions / best / 1e6, best * 1e3);
}

// One run of a build with nothing around it, or, for "none", everything but the run: under valgrind the
// difference of the two is the host instructions of one run alone.
int count_run(const char* build) {
    const bool is_68020 = std::strcmp(build, "68020") == 0;
    loaded_workload w(is_68020 ? OZK_GUEST_HUNK_WORKLOAD_68020 : OZK_GUEST_HUNK_WORKLOAD_68000);
    std::uint32_t value = 0;
    if (w.entry == 0) return 1;
    if (std::strcmp(build, "none") != 0) {
        timed_run(w);
        if (!w.result(value)) return 1;
    }
    std::printf("%s: result 0x%08X\n", build, value);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--count") == 0) return count_run(argv[2]);
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    workload_entry();
    run("68000 build", OZK_GUEST_HUNK_WORKLOAD_68000, workload_result);
    run("68020 build", OZK_GUEST_HUNK_WORKLOAD_68020, workload_result);
    return 0;
}
