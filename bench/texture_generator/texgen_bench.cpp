// texgen_bench.cpp -- times a texture program that uses every operation once, whole and one operation at a time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/median_ms.h"
#include "intro/texture_generator/texgen.h"

namespace {

constexpr int runs = 30;  // each figure is the median of this many runs

struct operation {
    const char* name;                  // what it does
    std::vector<std::uint8_t> bytes;   // its code and operands
    std::vector<std::uint8_t> before{};  // timed alone, the operation needs these first; their time is taken off
};

// Every code once (the end codes 2, 9, 10, 12 and 13 stop a program, so only code 0 closes it); blurs make one
// pass and the cells sixteen rounds.
const std::vector<operation> program = {
    {"16 plasma", {16, 0x00}},
    {"3 disc", {3, 0xF1, 40}},
    {"4 cells n=16", {4, 0xF2, 40, 16}},
    {"5 add", {5, 0x13, 0x02}},
    {"6 sine", {6, 0xF4, 0, 0, 3, 5}},
    {"7 remap", {7, 0x45, 0, 255, 40, 200, 255, 0}},
    {"8 seed advance", {8}},
    {"11 cross blur", {11, 0x06, 1}},
    {"14 displacement", {14, 0x07, 0x04, 0x14, 30, 30}},
    {"15 shift", {15, 0x08, 10, 20}},
    {"17 noise", {17, 0xF9, 0x01, 0x00}},
    {"18 noise", {18, 0xF9, 0x00, 0x10}},
    {"19 noise", {19, 0xF9, 0x00, 0x01}},
    {"20 noise", {20, 0xF9, 0x10, 0x00}},
    {"21 noise", {21, 0xF9, 0x00, 0xFF}},
    {"22 noise", {22, 0xF9, 0xFF, 0xFF}},
    {"23 picture", {23, 0xFA}},
    {"24 levels", {24, 0xFB, 0xF0, 30, 220}},
    {"25 subtract", {25, 0x1C, 0x02}},
    {"26 multiply", {26, 0x1D, 0x04}},
    {"27 fold", {27, 0x1E, 0x02}},
    {"28 blend", {28, 0x1F, 0x42}},
    {"29 box", {29, 0xF3, 100, 60}},
    {"30 gradient", {30, 0xF3, 64}},
    {"31 normal map", {31, 0x0D, 0, 4}},
    {"32 box blur", {32, 0x0E, 1, 3}},
    {"33 dots", {33, 0xF5, 0x00, 0x10}},
    {"34 scale", {34, 0x0F, 32, 32}},
    {"1 emit", {1}, {29, 0xF3, 100, 60}},
    {"0 end", {0}},
};

// Median milliseconds of running code over the block.
double program_ms(std::vector<std::uint32_t>& block, const std::vector<std::uint8_t>& code)
{
    const std::size_t bytes = block.size() * sizeof(std::uint32_t);
    return median_ms(runs, [&] { texgen_run(block.data(), bytes, code.data(), code.size()); });
}

} // namespace

int main()
{
    // The scratch texture, sixteen slots and the one emitted texture.
    std::vector<std::uint32_t> block((texgen_output_offset + texgen_texture_bytes) / sizeof(std::uint32_t));
    std::vector<std::uint8_t> whole;
    for (const operation& op : program)
        whole.insert(whole.end(), op.bytes.begin(), op.bytes.end());
    std::printf("texgen_bench: %zu operations, %zu bytes, median of %d runs\n", program.size(), whole.size(), runs);
    std::printf("whole program: %.3f ms (target below 10 ms)\n", program_ms(block, whole));

    std::vector<std::pair<double, const char*>> each;
    for (const operation& op : program) {  // the slots hold the whole program's results
        std::vector<std::uint8_t> code = op.before;
        code.insert(code.end(), op.bytes.begin(), op.bytes.end());
        const double before_ms = op.before.empty() ? 0.0 : program_ms(block, op.before);
        each.emplace_back(program_ms(block, code) - before_ms, op.name);
    }
    std::sort(each.rbegin(), each.rend());
    std::printf("operations, slowest first:\n");
    for (const auto& [ms, name] : each)
        std::printf("  %-16s %.3f ms\n", name, ms);
    return 0;
}
