// command_line_test.cpp -- splitting and quoting of the command line, and the UTF-8 to wide conversion.
#include "platform/framework/command_line.h"
#include "platform/framework/local_memory.h"
#include "platform/framework/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that CommandLineToArgvW splits a wide command line by the platform's quoting rules, that
// a line recorded through set_process_command_line quotes each argument so that it splits back
// unchanged, and that UTF-8 text survives the trip to wide text and back, malformed bytes
// included. Each split result is a null-terminated array of word pointers, freed with one
// LocalFree call.
struct split_case {
    const wchar_t* line;
    std::vector<std::wstring> words;
};

TEST(CommandLine, SplitsByThePlatformRules)
{
    // Whitespace separates words and quotes only group them. Backslashes count only before a
    // quote: two backslashes then a quote give one backslash and open the quoted part, while one
    // backslash escapes the quote.
    const split_case cases[] = {
        {L"-savepng frames/f", {L"-savepng", L"frames/f"}},
        {L"  a\t b  ", {L"a", L"b"}},
        {L"\"two words\" x", {L"two words", L"x"}},
        {L"a\"b c\"d", {L"ab cd"}},
        {L"\"\"", {L""}},
        {L"a\\\\b", {L"a\\\\b"}},                  // backslashes not before a quote stay
        {L"a\\\"b", {L"a\"b"}},                    // 1 backslash + quote: a literal quote
        {L"a\\\\\"b c\"", {L"a\\b c"}},            // 2 backslashes + quote: one backslash, quote opens
        {L"\"a\"\"b\"", {L"a\"b"}},                // "" inside quotes: a quote
        {L"\"unterminated quote", {L"unterminated quote"}},
    };
    for (const auto& c : cases) {
        int count = -1;
        wchar_t** argv = CommandLineToArgvW(c.line, &count);
        ASSERT_NE(argv, nullptr) << c.line;
        std::vector<std::wstring> words(argv, argv + count);
        EXPECT_EQ(words, c.words) << c.line;
        // The array ends with a null pointer after its count words, as a C argv does.
        EXPECT_EQ(argv[count], nullptr);
        LocalFree(argv);
    }
}

TEST(CommandLine, EmptyLineGivesTheProgramPath)
{
    char program[] = "/opt/show/test-kestrel";
    char* argv[] = {program};
    set_process_command_line(1, argv);
    // An empty line and a null line both give one word, the program path passed to
    // set_process_command_line.
    for (const wchar_t* line : {L"", static_cast<const wchar_t*>(nullptr)}) {
        int count = 0;
        wchar_t** words = CommandLineToArgvW(line, &count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(std::wstring(words[0]), L"/opt/show/test-kestrel");
        LocalFree(words);
    }
    // Without somewhere to store the count the call fails and returns nullptr.
    EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
}

TEST(CommandLine, ProcessArgumentsSplitBackUnchanged)
{
    char program[] = "/opt/my show/test-kestrel";
    char a1[] = "-savepng";
    // A trailing backslash, embedded quotes and the empty argument each need escaping or quoting
    // when the line is built, or splitting would change them.
    char a2[] = "dir with space/f\\";
    char a3[] = "say \"hi\"";
    char a4[] = "";
    char a5[] = "caf\xC3\xA9";
    char* argv[] = {program, a1, a2, a3, a4, a5};
    set_process_command_line(6, argv);
    EXPECT_EQ(split_command_line(process_arguments()),
              (std::vector<std::wstring>{L"-savepng", L"dir with space/f\\", L"say \"hi\"", L"", L"caf\u00E9"}));
    // The program path holds a space, so it must still come back as a single word.
    EXPECT_EQ(split_command_line(GetCommandLineW()).front(), L"/opt/my show/test-kestrel");
}

TEST(WideText, RoundTripsValidAndInvalidBytes)
{
    const std::string cases[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC and \xF0\x9F\x8E\xB5", "bad \xFF\xC3 tail",
                                 "overlong \xC0\xAF", "surrogate \xED\xA0\x80"};
    for (const auto& text : cases)
        EXPECT_EQ(wide_to_utf8(utf8_to_wide(text)), text);
    EXPECT_EQ(utf8_to_wide("caf\xC3\xA9"), L"caf\u00E9");
    // A lone invalid byte becomes exactly one wide character, and the loop above shows that
    // wide_to_utf8 restores it.
    EXPECT_EQ(utf8_to_wide("\xFF").size(), 1u);
}

} // namespace
