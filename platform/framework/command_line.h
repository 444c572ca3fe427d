// command_line.h -- the process command line as one wide string, and its splitting into words.
#pragma once

#include <string>
#include <vector>

// Splits a command line into words: blanks (space, tab) separate, double quotes group, 2n backslashes
// before a quote give n backslashes, 2n+1 give n and a literal quote, and "" inside quotes is a quote.
// An empty line gives one word, the program's own path. The result is one block for LocalFree;
// null (count 0) when count is null or no memory is left.
wchar_t** CommandLineToArgvW(const wchar_t* line, int* count);

// Records the program's arguments as the process command line (from main's argc and argv).
void set_process_command_line(int argc, char** argv);

// The whole process command line: the program's path and its arguments, each quoted where needed.
const wchar_t* GetCommandLineW();

// The arguments alone (without the program's path), quoted so that CommandLineToArgvW gives them back.
const wchar_t* process_arguments();

// One word quoted for a command line so that splitting returns it unchanged.
std::wstring quote_argument(const std::wstring& word);

// Splits into words as CommandLineToArgvW does, for callers that want a vector.
std::vector<std::wstring> split_command_line(const wchar_t* line);
