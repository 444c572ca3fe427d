// hunk_loader_bench.cpp -- times load_seg and unload_seg of files of empty hunks on a 1 MB machine.
// The largest file, 21,845 empty hunks, fills the machine exactly: one 48-byte block per hunk.
#include "kestrel/kestrel.h"
#include "tools/elf_to_hunk/hunk_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int runs = 5;                 // each figure is the best of this many runs
constexpr double target_seconds = 0.1;  // for the largest file's load and its unload, each

// A hunk file of count empty code hunks.
std::vector<std::uint8_t> empty_hunks(std::uint32_t count) {
    hunk_writer file = hunk_writer{}.header(std::vector<std::uint32_t>(count, 0));
    for (std::uint32_t i = 0; i < count; ++i) file.contents({}).end();
    return file.bytes();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "hunk_loader_bench.hunk";
    bool met = true;
    for (std::uint32_t count : {2000u, 8000u, 21845u}) {
        const std::vector<std::uint8_t> bytes = empty_hunks(count);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        double load = 1e9, unload = 1e9;
        for (int run = 0; run < runs; ++run) {
            kestrel machine(1);
            auto start = std::chrono::steady_clock::now();
            const std::uint32_t bptr = machine.load_seg(file.c_str());
            load = std::min(load, seconds_since(start));
            start = std::chrono::steady_clock::now();
            const int freed = machine.unload_seg(bptr);
            unload = std::min(unload, seconds_since(start));
            if (bptr == 0 || freed != 1) {
                std::printf("%u empty hunks: the file did not load and unload\n", count);
                return 1;
            }
        }
        std::printf("%6u empty hunks (%4zu KB): load %8.4f s, unload %8.4f s\n", count, bytes.size() / 1024, load,
                    unload);
        if (count == 21845) met = load < target_seconds && unload < target_seconds;
    }
    std::filesystem::remove(file);
    std::printf("target: load and unload of 21845 empty hunks each under %.1f s: %s\n", target_seconds,
                met ? "met" : "missed");
    return met ? 0 : 1;
}
