// wide_text.h -- conversion between the system's 8-bit UTF-8 text and the wide strings of its interfaces.
#pragma once

#include <string>
#include <string_view>

// Decodes UTF-8; a byte that is not part of a valid sequence becomes U+DC00 + byte, so nothing is lost.
std::wstring utf8_to_wide(std::string_view text);

// Encodes as UTF-8; U+DC80 .. U+DCFF become the single bytes 0x80 .. 0xFF, so file names round-trip.
std::string wide_to_utf8(std::wstring_view text);
