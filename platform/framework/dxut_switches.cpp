// dxut_switches.cpp -- reading the window framework's switches from the command line's words.
#include "platform/framework/dxut_switches.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string_view>

namespace {

// Switches accepted and ignored: this framework has one adapter, one output and one kind of device.
constexpr std::wstring_view accepted_only[] = {L"forcefeaturelevel", L"forceapi", L"adapter", L"output", L"forcehal",
                                               L"screenshotexit", L"forceref", L"relaunchmce", L"automation"};

// Compares case-insensitively, one character at a time; a length mismatch fails at once, so a
// prefix never matches.
bool same_name(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// The view is copied so that wcstol reads a terminated string, which a string_view need not be.
std::optional<long> whole_number(std::wstring_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(copy.c_str(), &end, 10);
    // Rejects trailing characters, overflow and anything outside plus or minus 1,000,000, so the
    // later int casts cannot overflow; "12px" and "2000000" both give no value.
    if (*end != L'\0' || errno != 0 || value < -1000000 || value > 1000000)
        return std::nullopt;
    return value;
}

std::optional<float> seconds(std::wstring_view text)
{
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    const float value = std::wcstof(copy.c_str(), &end);
    // Empty text needs its own check because end would sit on the terminator and pass; the negated
    // range test also rejects NaN, so "nan" and "3600" give no value.
    if (copy.empty() || *end != L'\0' || !(value >= 0.0f && value < 3600.0f))
        return std::nullopt;
    return value;
}

} // namespace

dxut_switches parse_dxut_switches(const std::vector<std::wstring>& words, std::vector<std::wstring>* unrecognized)
{
    dxut_switches found;
    for (const std::wstring& word : words) {
        // A word needs '-' or '/' and at least one more character; other words, including a lone
        // '-', are skipped and not reported.
        if (word.size() < 2 || (word[0] != L'-' && word[0] != L'/'))
            continue;
        const std::wstring_view body = std::wstring_view(word).substr(1);
        // The value is everything after the first colon: "-width:800" gives name width and value
        // 800, and without a colon there is no value.
        const std::size_t colon = body.find(L':');
        const std::wstring_view name = body.substr(0, colon);
        const std::optional<std::wstring_view> value =
            colon == std::wstring_view::npos ? std::nullopt : std::optional(body.substr(colon + 1));
        const auto number = [&]() { return value ? whole_number(*value) : std::nullopt; };
        bool known = true;
        if (same_name(name, L"windowed")) {
            found.windowed = true;
        } else if (same_name(name, L"fullscreen")) {
            found.fullscreen = true;
        } else if (same_name(name, L"width") || same_name(name, L"height")) {
            const auto n = number();
            // Zero, negative or unparsable sizes leave the earlier value; among valid switches of
            // the same name, the last one wins.
            if (n && *n > 0)
                (same_name(name, L"width") ? found.width : found.height) = static_cast<int>(*n);
        } else if (same_name(name, L"startx") || same_name(name, L"starty")) {
            if (const auto n = number())
                (same_name(name, L"startx") ? found.startx : found.starty) = static_cast<int>(*n);
        } else if (same_name(name, L"constantframetime")) {
            // A bare switch or an invalid value falls back to 1/30 s.
            found.constant_frame_time = value ? seconds(*value) : std::optional(1.0f / 30.0f);
            if (!found.constant_frame_time)
                found.constant_frame_time = 1.0f / 30.0f;
        } else if (same_name(name, L"quitafterframe")) {
            const auto n = number();
            // Without a positive number this resets to 0 and clears an earlier setting.
            found.quit_after_frame = n && *n > 0 ? static_cast<int>(*n) : 0;
        } else if (same_name(name, L"noerrormsgboxes")) {
            found.no_error_msgboxes = true;
        } else if (same_name(name, L"nostats")) {
            found.no_stats = true;
        } else if (same_name(name, L"forcevsync")) {
            const auto n = number();
            // A bare switch or an unparsable value turns vsync on; only an explicit 0 turns it
            // off.
            found.vsync = !n || *n != 0;
        } else {
            known = false;
            // Names in accepted_only count as known, so they are not reported, yet nothing is set
            // for them.
            for (const std::wstring_view accepted : accepted_only)
                known = known || same_name(name, accepted);
        }
        if (!known && unrecognized != nullptr)
            unrecognized->push_back(word);
    }
    return found;
}
