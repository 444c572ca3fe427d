// single_step.cpp -- the single-step harness: load each test's state, run one instruction, compare with the chip.
#include "single_step.h"
#include "tests/support/test_support.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using json = nlohmann::json;

constexpr std::uint32_t bus_mask = 0xFFFFFF;        // the 68000 drives 24 address lines
constexpr std::uint32_t scratch_stack = 17u << 20;  // above the 24-bit space: start_call's push goes here
constexpr std::uint32_t supervisor_bit = 0x2000;    // S in the status register: A7 is then the supervisor stack

// Returns an empty string if the file cannot be opened. Reading goes in 64 KiB chunks until gzread
// returns zero or less.
std::string read_gzip(const std::filesystem::path& file) {
    std::string text;
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) return text;
    char buffer[1 << 16];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    gzclose(in);
    return text;
}

// Extension words an effective address takes (brief format, as on a 68000).
std::uint32_t extension_words(const ea_operand& e) {
    // Modes 5 (d16,An) and 6 (d8,An,Xn) take one word. Under mode 7, register 0 (abs.W), 2
    // (d16,PC) and 3 (d8,PC,Xn) take one word and register 1 (abs.L) takes two. Register 4
    // (immediate) takes two for a long and one for a byte or word.
    if (e.mode == 5 || e.mode == 6) return 1;
    if (e.mode != 7) return 0;
    switch (e.reg) {
    case 0: case 2: case 3: return 1;
    case 1: return 2;
    case 4: return e.size == 2 ? 2 : 1;
    default: return 0;
    }
}

// The deliberate differences every family shares, found from the instruction's shape.
const char* shared_difference(kestrel& k, std::uint32_t at, const operand_shape& shape) {
    // A byte access through (A7)+ or -(A7) moves A7 by 2 on the chip; this machine moves it by 1,
    // so such tests are skipped.
    for (int i = 0; i < shape.count; ++i) {
        const ea_operand& e = shape.eas[i];
        if (e.size == 0 && (e.mode == 3 || e.mode == 4) && e.reg == 7) return "a byte step on A7 is 1, not 2";
    }
    // The offset starts past the opcode word and any leading bytes, then moves over each address's
    // extension words. This way a second address's index word is read at its true place: two
    // indexed operands with no leading bytes have their words at at+2 and at+4.
    std::uint32_t offset = 2 + shape.leading_bytes;
    for (int i = 0; i < shape.count; ++i) {
        const ea_operand& e = shape.eas[i];
        // The 68000 ignores bits 10-8 of a brief index word. This machine reads them as a 68020
        // scale or full-format selector, so a test with any of them set is skipped.
        if ((e.mode == 6 || (e.mode == 7 && e.reg == 3)) && (word_in(k, at + offset) & 0x0700))
            return "extension word bits 10-8 have their 68020 meaning (scale, full format)";
        offset += 2 * extension_words(e);
    }
    return nullptr;
}

const char* const register_names[16] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                        "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"};

std::uint32_t status_of(const json& state) { return state["sr"].get<std::uint32_t>(); }

// A7 in a test state is whichever of ssp and usp the S bit selects.
std::uint32_t active_stack(const json& state) {
    return status_of(state) & supervisor_bit ? state["ssp"].get<std::uint32_t>() : state["usp"].get<std::uint32_t>();
}

} // namespace

// Addresses are cut to the 24 bits the chip drives before the machine reads them.
std::uint32_t word_in(kestrel& k, std::uint32_t address) { return word_at(k, address & bus_mask); }
std::uint32_t long_in(kestrel& k, std::uint32_t address) { return k.read_long(address & bus_mask); }

// Test names may hold only letters, digits and underscores, so each '.' in a group name becomes
// '_'.
std::string single_step_name(const testing::TestParamInfo<single_step_group>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

TEST_P(SingleStep, MatchesTheChip) {
    const single_step_group& group = GetParam();
    OZK_REQUIRE_SHARED(dir, "m68000");
    const std::filesystem::path file = dir / (std::string(group.name) + ".json.gz");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const json tests = json::parse(read_gzip(file));
    ASSERT_FALSE(tests.empty());

    kestrel k(17);  // 16 MB of bus plus room for start_call's scratch stack
    k.set_address_mask(bus_mask);
    k.set_slice_cycles(0);  // exactly one instruction per slice
    int matched = 0;
    std::map<std::string, int> skipped;
    for (const json& t : tests) {
        // A test where the chip took an exception is counted as a skip under its reason and not
        // run.
        if (t["exception"].get<bool>()) {
            ++skipped["the chip took an exception, which this machine does not model"];
            continue;
        }
        const json& in = t["initial"];
        const json& out = t["final"];
        const std::string name = t["name"].get<std::string>();
        for (unsigned n = 0; n < 8; ++n) k.set_dreg(n, in[register_names[n]].get<std::uint32_t>());
        for (unsigned n = 0; n < 7; ++n) k.set_areg(n, in[register_names[8 + n]].get<std::uint32_t>());
        // A7 points at the scratch stack before start_call, so the call's push lands above the
        // 24-bit space. It is replaced by the test's active stack only afterwards; in the other
        // order, the push could overwrite the test's own memory.
        k.set_areg(7, scratch_stack);
        // The suite's pc lies 4 bytes past the opcode; the same 4 is taken off the final pc when
        // the two are compared.
        const std::uint32_t at = in["pc"].get<std::uint32_t>() - 4;
        k.start_call(at);
        k.set_areg(7, active_stack(in));
        k.set_status_register(static_cast<std::uint16_t>(status_of(in)));
        for (const json& cell : in["ram"]) *k.host_ptr(cell[0].get<std::uint32_t>(), 1) = cell[1].get<std::uint8_t>();

        const operand_shape shape = group.rule(k, at, word_in(k, at));
        // A family's own difference takes precedence; the shared checks run only when the family
        // names none.
        const char* reason = shape.difference ? shape.difference : shared_difference(k, at, shape);
        // XOR of the initial and final status shows whether S changed.
        if (!reason && ((status_of(in) ^ status_of(out)) & supervisor_bit))
            reason = "a change of the S bit switches stacks, and this machine has one stack pointer";
        if (reason) {
            ++skipped[reason];
        } else {
            // With a slice of zero cycles, this runs exactly one instruction.
            k.run_slice();
            ASSERT_EQ(k.fault().kind, fault_kind::none) << name;
            for (unsigned n = 0; n < 8; ++n)
                EXPECT_EQ(k.dreg_value(n), out[register_names[n]].get<std::uint32_t>()) << name << " D" << n;
            for (unsigned n = 0; n < 7; ++n)
                EXPECT_EQ(k.areg_value(n), out[register_names[8 + n]].get<std::uint32_t>()) << name << " A" << n;
            EXPECT_EQ(k.areg_value(7), active_stack(out)) << name << " A7";
            EXPECT_EQ(k.status_register(), status_of(out)) << name << " SR";
            EXPECT_EQ(k.program_counter(), out["pc"].get<std::uint32_t>() - 4) << name << " PC";
            for (const json& cell : out["ram"])
                EXPECT_EQ(*k.host_ptr(cell[0].get<std::uint32_t>(), 1), cell[1].get<std::uint8_t>())
                    << name << " byte at " << cell[0];
            ++matched;
            // After the first failing test the loop stops, so matched falls short of expected_run,
            // but the failure is already recorded.
            if (HasFailure()) break;  // one test's report is enough to debug from
        }
        // Every byte named by the initial or final RAM list is zeroed, whether the test ran or was
        // skipped, so the next test starts from clear memory.
        for (const json* state : {&in, &out})
            for (const json& cell : (*state)["ram"]) *k.host_ptr(cell[0].get<std::uint32_t>(), 1) = 0;
    }
    // The summary counts the tests run and each skip reason with its count; it is recorded as a
    // property and printed.
    std::string summary = std::to_string(matched) + " of " + std::to_string(tests.size()) + " run";
    for (const auto& [reason, count] : skipped) summary += "; " + std::to_string(count) + " skipped: " + reason;
    RecordProperty("summary", summary);
    std::printf("%s: %s\n", group.name, summary.c_str());
    // A skip rule that grows by mistake shows up here as fewer tests run than the group's table states.
    EXPECT_EQ(matched, group.expected_run) << summary;
}
