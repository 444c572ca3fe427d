// dynamic_library.cpp -- shared libraries over dlopen, looked for beside the executable first.
#include "platform/framework/dynamic_library.h"

#include "platform/framework/wide_text.h"

#include <dlfcn.h>

#include <cwctype>
#include <filesystem>
#include <system_error>

namespace {

// The folder of the running executable, empty when it cannot be found.
std::filesystem::path executable_folder()
{
    // read_symlink on /proc/self/exe yields the executable's own path; on any error the empty path
    // makes LoadLibraryW skip the beside-the-executable attempt.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// The last four characters are lowered with towlower before comparing, so "X.DLL" and "x.Dll" both
// match; names shorter than four characters never do.
bool ends_with_dll(const std::wstring& name)
{
    if (name.size() < 4)
        return false;
    std::wstring tail = name.substr(name.size() - 4);
    for (auto& c : tail)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return tail == L".dll";
}

} // namespace

std::string shared_object_name(const std::wstring& file_name)
{
    if (!ends_with_dll(file_name))
        return wide_to_utf8(file_name);
    // Strips ".dll" and keeps any folder part, so "plugins/Audio.dll" becomes
    // "plugins/libAudio.so"; any other name only changes from wide text to UTF-8.
    const std::filesystem::path name(wide_to_utf8(file_name.substr(0, file_name.size() - 4)));
    return (name.parent_path() / ("lib" + name.filename().string() + ".so")).string();
}

HMODULE LoadLibraryW(const wchar_t* file_name)
{
    if (file_name == nullptr || *file_name == L'\0')
        return nullptr;
    const std::string name = shared_object_name(file_name);
    // Only a bare name is tried in the executable's folder first; a name containing a slash goes
    // straight to dlopen as a path.
    if (name.find('/') == std::string::npos) {
        const auto folder = executable_folder();
        if (!folder.empty()) {
            // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather
            // than at the first call; RTLD_LOCAL keeps the library's symbols out of other
            // libraries' lookups.
            if (void* library = dlopen((folder / name).c_str(), RTLD_NOW | RTLD_LOCAL))
                return library;
        }
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE library, const char* export_name)
{
    if (library == nullptr || export_name == nullptr)
        return nullptr;
    return dlsym(library, export_name);
}

bool FreeLibrary(HMODULE library)
{
    return library != nullptr && dlclose(library) == 0;
}
