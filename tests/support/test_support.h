// test_support.h -- small helpers every test folder shares: material paths, digests, temporary folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace test_support {

// The folder of independent test material (m68000/, xm/), or nothing when it is absent.
std::optional<std::filesystem::path> shared_dir();

// The named sub-folder of the shared material; the calling test is skipped when it is absent.
#define OZK_REQUIRE_SHARED(var, sub)                                                  \
    auto var##_root = ::test_support::shared_dir();                                   \
    if (!var##_root || !std::filesystem::exists(*var##_root / (sub)))                 \
        GTEST_SKIP() << "shared test material " << (sub) << " is absent";             \
    const std::filesystem::path var = *var##_root / (sub)

// 64-bit FNV-1a digest of a byte range, printed as 16 hex digits: golden-frame expectations.
std::string digest(std::span<const std::uint8_t> bytes);

// A fresh empty temporary folder for one test, removed by the caller when it is done.
std::filesystem::path make_temp_dir(const std::string& stem);

// Sends the debugger output to standard error while it lives, for the tests that read that output.
struct debug_output_on {
    debug_output_on();
    ~debug_output_on();
    debug_output_on(const debug_output_on&) = delete;
    debug_output_on& operator=(const debug_output_on&) = delete;
};

} // namespace test_support
