// command_line.cpp -- the process command line, quoting and splitting by the platform's rules.
#include "platform/framework/command_line.h"

#include "platform/framework/local_memory.h"
#include "platform/framework/wide_text.h"

#include <cstring>

namespace {

std::wstring g_program_path;   // the program's own path, the first word of the process command line
std::wstring g_arguments;      // the arguments, quoted, without the program's path
std::wstring g_command_line;   // the program's path (quoted) followed by the arguments

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

std::vector<std::wstring> split_command_line(const wchar_t* line)
{
    std::vector<std::wstring> words;
    // g_program_path is whatever set_process_command_line last stored, and empty before that.
    if (line == nullptr || *line == L'\0') {
        words.push_back(g_program_path);
        return words;
    }
    const wchar_t* p = line;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == L'\0')
            break;
        std::wstring word;
        bool quoted = false;
        // Blanks end a word only outside quotes, so `"a b"c` is the single word `a bc`.
        while (*p != L'\0' && (quoted || !is_blank(*p))) {
            if (*p == L'\\') {
                std::size_t slashes = 0;
                while (*p == L'\\') {
                    ++slashes;
                    ++p;
                }
                // Example: three backslashes then a quote give one backslash and a literal quote.
                // Two backslashes give one backslash, and the quote then toggles quoting.
                if (*p == L'"') {
                    word.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1) {
                        word.push_back(L'"');
                        ++p;
                    }
                } else {
                    // Backslashes not followed by a quote are literal, so `C:\dir\file` keeps all
                    // of them.
                    word.append(slashes, L'\\');
                }
            } else if (*p == L'"') {
                // Inside quotes, "" yields one quote and quoting continues.
                if (quoted && p[1] == L'"') {
                    word.push_back(L'"');
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                word.push_back(*p++);
            }
        }
        // A word is kept even when empty, so `""` gives one empty word.
        words.push_back(std::move(word));
    }
    return words;
}

wchar_t** CommandLineToArgvW(const wchar_t* line, int* count)
{
    if (count == nullptr)
        return nullptr;
    *count = 0;
    const std::vector<std::wstring> words = split_command_line(line);
    // One block: the pointer array (with a final null), then every word and its terminating zero.
    std::size_t chars = 0;
    for (const auto& word : words)
        chars += word.size() + 1;
    // The pointer array comes first, so the text starts on a multiple of the pointer size. For the
    // words "a" and "bc", that is 3 pointers and then 5 characters.
    const std::size_t pointer_bytes = (words.size() + 1) * sizeof(wchar_t*);
    auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, pointer_bytes + chars * sizeof(wchar_t)));
    if (block == nullptr)
        return nullptr;
    auto** argv = reinterpret_cast<wchar_t**>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + pointer_bytes);
    for (std::size_t i = 0; i < words.size(); ++i) {
        argv[i] = text;
        // Copies the terminating zero along with the word.
        std::memcpy(text, words[i].c_str(), (words[i].size() + 1) * sizeof(wchar_t));
        text += words[i].size() + 1;
    }
    argv[words.size()] = nullptr;
    *count = static_cast<int>(words.size());
    return argv;
}

std::wstring quote_argument(const std::wstring& word)
{
    // Backslashes alone need no quotes, since splitting keeps them literally when no quote
    // follows.
    const bool needs_quotes = word.empty() || word.find_first_of(L" \t\"") != std::wstring::npos;
    if (!needs_quotes)
        return word;
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself is escaped.
        quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled so the closing quote is not escaped: `my dir\` becomes `"my
    // dir\\"`.
    quoted.append(slashes * 2, L'\\');  // before the closing quote
    quoted.push_back(L'"');
    return quoted;
}

void set_process_command_line(int argc, char** argv)
{
    // A missing or null argv[0] leaves the path empty, which quote_argument turns into `""`.
    g_program_path = argc > 0 && argv[0] != nullptr ? utf8_to_wide(argv[0]) : std::wstring();
    g_arguments.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            g_arguments.push_back(L' ');
        g_arguments += quote_argument(utf8_to_wide(argv[i]));
    }
    // The path is quoted too, so a path with spaces still splits as one word.
    g_command_line = quote_argument(g_program_path);
    if (!g_arguments.empty())
        g_command_line += L" " + g_arguments;
}

const wchar_t* GetCommandLineW()
{
    // The pointer stays valid until the next set_process_command_line rebuilds the string.
    return g_command_line.c_str();
}

const wchar_t* process_arguments()
{
    return g_arguments.c_str();
}
