// test_support.cpp -- material paths, digests, temporary folders and the debugger output switch for the tests.
#include "tests/support/test_support.h"

#include "platform/core/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace test_support {

std::optional<std::filesystem::path> shared_dir()
{
    // When OZK_SHARED_DIR is missing or not a folder, the result is empty and OZK_REQUIRE_SHARED
    // skips the test.
    std::filesystem::path dir = OZK_SHARED_DIR;
    if (std::filesystem::is_directory(dir))
        return dir;
    return std::nullopt;
}

std::string digest(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Each byte is xored in and then multiplied by the prime, wrapping modulo 2^64; empty input
    // leaves the starting value.
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    char text[17];
    // Sixteen zero-padded digits and the NUL exactly fill text.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::filesystem::path make_temp_dir(const std::string& stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // An empty path means no folder was made.
    if (mkdtemp(name.data()) == nullptr)
        return {};
    return std::filesystem::path(name.data());
}

debug_output_on::debug_output_on() { setenv(debug_output_variable, "1", 1); }

debug_output_on::~debug_output_on() { unsetenv(debug_output_variable); }

} // namespace test_support
