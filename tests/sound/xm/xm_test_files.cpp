// xm_test_files.cpp -- in-memory and on-disk file functions for loading modules in tests.
#include "xm_test_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace xm_test {

namespace {

// Each handle owns its own copy of the bytes, so replacing a memory file later leaves handles
// already open unchanged.
struct open_file {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// Names map to whole file contents, and registering a name again replaces the earlier bytes.
std::map<std::string, std::vector<std::uint8_t>>& memory_files()
{
    static std::map<std::string, std::vector<std::uint8_t>> files;
    return files;
}

// Memory files are looked up first, so a registered name hides a disk file of the same name; null
// when neither exists.
void* open_test_file(const char* name)
{
    auto found = memory_files().find(name);
    if (found != memory_files().end())
        return new open_file{found->second, 0};
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return nullptr;
    return new open_file{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), 0};
}

void close_test_file(void* handle) { delete static_cast<open_file*>(handle); }

std::uint32_t read_test_file(void* buffer, std::uint32_t count, void* handle)
{
    auto* file = static_cast<open_file*>(handle);
    // A seek may leave position past the end, so left is 0 there rather than wrapping. Example: 10
    // bytes at position 8 with count 4 gives n = 2 and position 10.
    std::size_t left = file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
    std::size_t n = std::min<std::size_t>(count, left);
    if (n)
        std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<std::uint32_t>(n);
}

std::int32_t seek_test_file(void* handle, std::int32_t offset, std::int32_t origin)
{
    auto* file = static_cast<open_file*>(handle);
    // Origin 1 counts from the current position; any other origin counts from 0.
    std::int64_t base = origin == 1 ? static_cast<std::int64_t>(file->position) : 0;
    // A negative target is held at 0; a target past the end is kept, and reads from it return
    // nothing.
    file->position = static_cast<std::size_t>(std::max<std::int64_t>(base + offset, 0));
    return 0;
}

std::int32_t tell_test_file(void* handle)
{
    return static_cast<std::int32_t>(static_cast<open_file*>(handle)->position);
}

} // namespace

void install_test_files()
{
    xm_set_file_callbacks(open_test_file, close_test_file, read_test_file, seek_test_file, tell_test_file);
}

void add_memory_file(const std::string& name, std::vector<std::uint8_t> bytes)
{
    memory_files()[name] = std::move(bytes);
}

module_ptr load_file(const std::string& name)
{
    // Installed again on each load because render_song installs the stdio file functions through
    // the same call.
    install_test_files();
    return module_ptr(xm_load(name.c_str(), nullptr));
}

module_ptr load_bytes(const std::vector<std::uint8_t>& bytes)
{
    // Every call uses the one name "memory.xm", so each load replaces the bytes of the last.
    add_memory_file("memory.xm", bytes);
    return load_file("memory.xm");
}

module_ptr load_and_restart(const std::vector<std::uint8_t>& bytes)
{
    module_ptr module = load_bytes(bytes);
    // A refused module comes back null without a restart.
    if (module)
        xm_restart(module.get());
    return module;
}

} // namespace xm_test
