// test_support_test.cpp -- the shared test helpers and the debugger output channel.
#include "platform/core/debug_output.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(TestSupport, DigestIsFnv1a64)
{
    // Published FNV-1a 64 vectors.
    EXPECT_EQ(test_support::digest({}), "cbf29ce484222325");
    const std::string a = "a";
    // One byte runs a single xor-multiply round past the starting value.
    EXPECT_EQ(test_support::digest({reinterpret_cast<const std::uint8_t*>(a.data()), a.size()}), "af63dc4c8601ec8c");
}

TEST(DebugOutput, WritesTheStringToStandardErrorOnlyWhenAskedTo)
{
    // Capture covers every call below, so output that should stay off would show up in the
    // comparison.
    testing::internal::CaptureStderr();
    OutputDebugStringA("not asked for\n");
    {
        test_support::debug_output_on on;
        OutputDebugStringA("OUT OF MEMORY\n");
        // A null string writes nothing, since only one line is expected.
        OutputDebugStringA(nullptr);
    }
    // The destructor unset the variable, so output is off again.
    OutputDebugStringA("no longer asked for\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OUT OF MEMORY\n");
}
