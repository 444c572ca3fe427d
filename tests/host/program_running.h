// program_running.h -- starting the real program (or a tool) as a child process, with a time limit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A child's command: its arguments (the first is the program), its folder and its environment changes
// ("NAME=value" sets, "NAME" alone removes).
struct child_command {
    std::vector<std::string> arguments;
    std::filesystem::path folder;
    std::vector<std::string> environment;
    std::filesystem::path output;  // standard output and error go here; empty: /dev/null
};

// Starts the child; -1 when it cannot be started.
pid_t start_child(const child_command& command);

// Waits at most seconds for the child: its exit code, or -1 when it was killed for taking too long or
// ended by a signal.
int wait_child(pid_t child, double seconds);

// Starts, waits, and returns the exit code as wait_child does.
int run_child(const child_command& command, double seconds);

// The full path of a tool found on PATH, or empty when it is not installed.
std::filesystem::path find_tool(const std::string& name);

// The whole content of a file (empty when it cannot be read).
std::string file_text(const std::filesystem::path& file);
