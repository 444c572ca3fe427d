// module_resources.cpp -- the program's table of built-in resources and the lookups over it.
#include "platform/mmio/module_resources.h"

#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// The address of its single instance, g_program, is the only module handle that GetModuleHandleA
// hands out.
struct program_module {};

struct program_resource {
    std::string name;                // as registered
    std::string type;                // as registered
    std::vector<std::uint8_t> bytes; // the resource's own copy
};

namespace {

program_module g_program;                    // the one module: the running program
std::mutex g_resources_lock;                 // guards g_resources
std::list<program_resource> g_resources;     // a list, so that found resources keep their address

// Only ASCII a..z are folded to upper case; any other byte must match exactly, and the lengths
// must be equal first.
bool same_ignoring_case(const std::string& a, const char* b)
{
    std::size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

HMODULE GetModuleHandleA(const char* name)
{
    // Only a null name, the running program, has a handle; any named module gives null.
    return name == nullptr ? &g_program : nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module != &g_program || name == nullptr || type == nullptr)
        return nullptr;
    // The search runs in registration order, so with a duplicate name and type the first
    // registered resource wins.
    std::lock_guard lock(g_resources_lock);
    for (program_resource& resource : g_resources)
        if (same_ignoring_case(resource.name, name) && same_ignoring_case(resource.type, type))
            return &resource;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    // There is no separate loading step: the found entry is its own loaded handle, valid until
    // clear_program_resources removes it.
    return resource;
}

std::uint32_t SizeofResource(HMODULE, HRSRC resource)
{
    return resource == nullptr ? 0 : static_cast<std::uint32_t>(resource->bytes.size());
}

const void* LockResource(HGLOBAL loaded)
{
    if (loaded == nullptr)
        return nullptr;
    // An empty resource still gives a non-null pointer, the entry's own address, so
    // found-but-empty differs from not found; SizeofResource reports 0 for it.
    return loaded->bytes.empty() ? static_cast<const void*>(loaded) : loaded->bytes.data();
}

bool register_program_resource(const char* name, const char* type, const void* bytes, std::uint32_t size)
{
    if (name == nullptr || type == nullptr || (bytes == nullptr && size > 0))
        return false;
    try {
        // The strings and the byte copy are built inside try, so an allocation failure returns
        // false with nothing registered; the lock is held only for the push.
        program_resource resource{name, type, {}};
        if (size > 0) {
            const auto* first = static_cast<const std::uint8_t*>(bytes);
            resource.bytes.assign(first, first + size);
        }
        std::lock_guard lock(g_resources_lock);
        g_resources.push_back(std::move(resource));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void clear_program_resources()
{
    std::lock_guard lock(g_resources_lock);
    // Clearing destroys every entry, so all handles from FindResourceA and pointers from
    // LockResource become invalid.
    g_resources.clear();
}
