// sound_handles.cpp -- a table from 32-bit handles to sound sources; handles are not reused while alive.
#include "sound/sound_handles.h"

#include <new>
#include <unordered_map>

namespace {

std::unordered_map<SoundHandle, SoundSource*>& handle_table()
{
    static std::unordered_map<SoundHandle, SoundSource*> table;  // guarded by the server lock
    return table;
}

SoundHandle g_lastHandle = 0;  // the most recent handle handed out

} // namespace

SoundHandle register_sound(SoundSource* source)
{
    auto& table = handle_table();
    do
        ++g_lastHandle;
    while (g_lastHandle == 0 || table.contains(g_lastHandle));
    try {
        table.emplace(g_lastHandle, source);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return g_lastHandle;
}

SoundSource* find_sound(SoundHandle handle)
{
    auto& table = handle_table();
    const auto found = table.find(handle);
    return found == table.end() ? nullptr : found->second;
}

SoundSource* unregister_sound(SoundHandle handle)
{
    auto& table = handle_table();
    const auto found = table.find(handle);
    if (found == table.end())
        return nullptr;
    SoundSource* source = found->second;
    table.erase(found);
    return source;
}
