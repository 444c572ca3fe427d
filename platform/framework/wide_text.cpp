// wide_text.cpp -- UTF-8 to wide and back, keeping undecodable bytes as escapes.
#include "platform/framework/wide_text.h"

#include <cstdint>

namespace {

// Each invalid byte maps to one unit in U+DC80..U+DCFF; valid UTF-8 never decodes to these because
// surrogates are rejected, so wide_to_utf8 can tell escapes apart and restore the byte.
constexpr char32_t escaped_byte_base = 0xDC80;  // U+DC80 + (byte - 0x80): a byte 0x80..0xFF that was not valid UTF-8

// Length of the sequence a lead byte starts, 0 when it cannot start one.
int sequence_length(unsigned char lead)
{
    // C0 and C1 could only start overlong two-byte forms, and F5..FF would exceed U+10FFFF, so
    // they give 0 and are escaped; a stray continuation byte 80..BF also gives 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

std::wstring utf8_to_wide(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequence_length(lead);
        char32_t code = 0;
        // A sequence cut off by the end of the text is invalid; only its lead byte is escaped, and
        // the bytes after it are then tried on their own.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        if (valid) {
            // The mask keeps the lead's payload bits: 0x7F >> 2 = 0x1F for length 2, 0x0F for 3,
            // 0x07 for 4. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length && valid; ++k) {
                const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
            static constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
            valid = valid && code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (valid) {
            wide.push_back(static_cast<wchar_t>(code));
            i += static_cast<std::size_t>(length);
        } else {
            // Only the lead byte is consumed, so a good sequence right after a bad byte still
            // decodes; for example 0xFF becomes U+DCFF.
            wide.push_back(static_cast<wchar_t>(escaped_byte_base + (lead - 0x80)));
            ++i;
        }
    }
    return wide;
}

std::string wide_to_utf8(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto code = static_cast<std::uint32_t>(unit);
        // Escapes are tested before the ranges below, so U+DC80..U+DCFF come back as single raw
        // bytes instead of three-byte sequences.
        if (code >= escaped_byte_base && code <= escaped_byte_base + 0x7F) {
            bytes.push_back(static_cast<char>(0x80 + (code - escaped_byte_base)));
        } else if (code < 0x80) {
            bytes.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code <= 0x10FFFF) {
            bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            bytes += "\xEF\xBF\xBD";  // not a character: the replacement character
        }
    }
    return bytes;
}
