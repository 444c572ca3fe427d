// program_running.cpp -- child processes for the end-to-end tests: start, time-limited wait, tools on PATH.
#include "program_running.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// In sanitized builds the program runs under LeakSanitizer; a system library's own leak is suppressed for every
// child, so a test reports the same whether ctest or a person starts it.
const std::string leak_suppressions =
    "LSAN_OPTIONS=suppressions=" OZK_LSAN_SUPPRESSIONS ":print_suppressions=0";

// This process's environment with the leak suppressions and the command's changes made.
std::vector<std::string> child_environment(const std::vector<std::string>& command_changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    std::vector<std::string> changes{leak_suppressions};
    changes.insert(changes.end(), command_changes.begin(), command_changes.end());
    for (const auto& change : changes) {
        const std::string name = change.substr(0, change.find('=')) + "=";
        std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name); });
        if (change.size() >= name.size())
            environment.push_back(change);
    }
    return environment;
}

} // namespace

pid_t start_child(const child_command& command)
{
    // Everything the child needs is made before the fork: between fork and exec a child of a threaded
    // process may make only async-signal-safe calls, and setenv or a string's allocation is none.
    std::vector<char*> argv;
    for (const auto& a : command.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(command.environment);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* out = command.output.empty() ? "/dev/null" : command.output.c_str();
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (!command.folder.empty() && chdir(command.folder.c_str()) != 0)
        _exit(126);
    const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

int wait_child(pid_t child, double seconds)
{
    if (child <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int run_child(const child_command& command, double seconds)
{
    return wait_child(start_child(command), seconds);
}

std::filesystem::path find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const auto candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string file_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
