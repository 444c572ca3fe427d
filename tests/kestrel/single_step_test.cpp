// single_step_test.cpp -- the data-movement groups of the independent 68000 single-step suite.
#include "guest.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <map>
#include <string>

namespace {

using json = nlohmann::json;

constexpr std::uint32_t bus_mask = 0xFFFFFF;    // the 68000 drives 24 address lines
constexpr std::uint32_t scratch_stack = 17u << 20;  // above the 24-bit space: start_call's push goes here

std::string read_gzip(const std::filesystem::path& file) {
    std::string text;
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) return text;
    char buffer[1 << 16];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    gzclose(in);
    return text;
}

std::uint32_t word_in(kestrel& k, std::uint32_t address) { return word_at(k, address & bus_mask); }

// Extension words an effective address takes (brief format, as on a 68000).
std::uint32_t extension_words(std::uint32_t mode, std::uint32_t reg, std::uint32_t size) {
    if (mode == 5 || mode == 6) return 1;
    if (mode != 7) return 0;
    switch (reg) {
    case 0: case 2: case 3: return 1;
    case 1: return 2;
    case 4: return size == 2 ? 2 : 1;
    default: return 0;
    }
}

// Why the interpreter deliberately differs from the chip on this test, or null when it must match.
const char* deliberate_difference(kestrel& k, std::uint32_t at) {
    const std::uint32_t op = word_in(k, at);
    struct ea {
        std::uint32_t mode, reg, size;
    };
    ea eas[2];
    int count = 0;
    std::uint32_t offset = 2;  // first extension word
    const std::uint32_t mode = (op >> 3) & 7, reg = op & 7;
    if (op >= 0x1000 && op < 0x4000) {
        const std::uint32_t size = ((op >> 12) & 3) == 1 ? 0 : ((op >> 12) & 3) == 3 ? 1 : 2;
        eas[count++] = {mode, reg, size};
        eas[count++] = {(op >> 6) & 7, (op >> 9) & 7, size};
        if (size == 0)
            for (const ea& e : eas)
                if ((e.mode == 3 || e.mode == 4) && e.reg == 7) return "a byte step on A7 is 1, not 2";
    } else if ((op & 0xF1C0) == 0x41C0 || ((op & 0xFFC0) == 0x4840 && mode != 0)) {
        eas[count++] = {mode, reg, 2};  // LEA, PEA
    } else if ((op & 0xFB80) == 0x4880 && mode != 0) {
        const std::uint32_t mask = word_in(k, at + 2);
        offset += 2;
        eas[count++] = {mode, reg, 1};
        if (!(op & 0x0400) && mode == 4 && (mask >> (7 - reg) & 1))
            return "MOVEM -(An) with An in the list stores An less one transfer size, as a 68020 does";
    } else if (op == 0x4E75) {
        if (k.read_long(k.areg_value(7) & bus_mask) == 0) return "a return to address 0 ends the run";
    }
    for (int i = 0; i < count; ++i) {
        const ea& e = eas[i];
        if ((e.mode == 6 || (e.mode == 7 && e.reg == 3)) && (word_in(k, at + offset) & 0x0700))
            return "extension word bits 10-8 have their 68020 meaning (scale, full format)";
        offset += 2 * extension_words(e.mode, e.reg, e.size);
    }
    return nullptr;
}

const char* const register_names[16] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                        "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"};

std::uint32_t active_stack(const json& state) {
    return state["sr"].get<std::uint32_t>() & 0x2000 ? state["ssp"].get<std::uint32_t>() : state["usp"].get<std::uint32_t>();
}

class SingleStep : public testing::TestWithParam<const char*> {};

TEST_P(SingleStep, MatchesTheChip) {
    OZK_REQUIRE_SHARED(dir, "m68000");
    const std::filesystem::path file = dir / (std::string(GetParam()) + ".json.gz");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const json tests = json::parse(read_gzip(file));
    ASSERT_FALSE(tests.empty());

    kestrel k(17);  // 16 MB of bus plus room for start_call's scratch stack
    k.set_address_mask(bus_mask);
    k.set_slice_cycles(0);  // exactly one instruction per slice
    int matched = 0;
    std::map<std::string, int> skipped;
    for (const json& t : tests) {
        if (t["exception"].get<bool>()) {
            ++skipped["the chip took an exception, which this machine does not model"];
            continue;
        }
        const json& in = t["initial"];
        const json& out = t["final"];
        const std::string name = t["name"].get<std::string>();
        for (unsigned n = 0; n < 8; ++n) k.set_dreg(n, in[register_names[n]].get<std::uint32_t>());
        for (unsigned n = 0; n < 7; ++n) k.set_areg(n, in[register_names[8 + n]].get<std::uint32_t>());
        k.set_areg(7, scratch_stack);
        const std::uint32_t at = in["pc"].get<std::uint32_t>() - 4;
        k.start_call(at);
        k.set_areg(7, active_stack(in));
        k.set_condition_codes(static_cast<std::uint8_t>(in["sr"].get<std::uint32_t>() & 0x1F));
        for (const json& cell : in["ram"]) *k.host_ptr(cell[0].get<std::uint32_t>()) = cell[1].get<std::uint8_t>();

        if (const char* reason = deliberate_difference(k, at)) {
            ++skipped[reason];
        } else {
            k.run_slice();
            ASSERT_EQ(k.fault().kind, fault_kind::none) << name;
            for (unsigned n = 0; n < 8; ++n)
                EXPECT_EQ(k.dreg_value(n), out[register_names[n]].get<std::uint32_t>()) << name << " D" << n;
            for (unsigned n = 0; n < 7; ++n)
                EXPECT_EQ(k.areg_value(n), out[register_names[8 + n]].get<std::uint32_t>()) << name << " A" << n;
            EXPECT_EQ(k.areg_value(7), active_stack(out)) << name << " A7";
            EXPECT_EQ(k.condition_codes(), out["sr"].get<std::uint32_t>() & 0x1F) << name << " CCR";
            EXPECT_EQ(k.program_counter(), out["pc"].get<std::uint32_t>() - 4) << name << " PC";
            for (const json& cell : out["ram"])
                EXPECT_EQ(*k.host_ptr(cell[0].get<std::uint32_t>()), cell[1].get<std::uint8_t>())
                    << name << " byte at " << cell[0];
            ++matched;
            if (HasFailure()) break;  // one test's report is enough to debug from
        }
        for (const json* state : {&in, &out})
            for (const json& cell : (*state)["ram"]) *k.host_ptr(cell[0].get<std::uint32_t>()) = 0;
    }
    std::string summary = std::to_string(matched) + " of " + std::to_string(tests.size()) + " run";
    for (const auto& [reason, count] : skipped) summary += "; " + std::to_string(count) + " skipped: " + reason;
    RecordProperty("summary", summary);
    std::printf("%s: %s\n", GetParam(), summary.c_str());
    EXPECT_GT(matched, 0);
}

INSTANTIATE_TEST_SUITE_P(DataMovement, SingleStep,
                         testing::Values("MOVE.b", "MOVE.w", "MOVE.l", "MOVEA.w", "MOVEA.l", "MOVE.q", "MOVEM.w",
                                         "MOVEM.l", "LEA", "PEA", "SWAP", "EXT.w", "EXT.l", "EXG", "NOP", "RTS", "LINK",
                                         "UNLINK"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

} // namespace
