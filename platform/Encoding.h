// Code-page conversions. On Linux the system ANSI code page is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes the code point starting at text[i] and moves i past it; -1 (i unchanged) when
// the bytes there are not well-formed UTF-8.
int32_t DecodeUtf8(std::string_view text, size_t& i);

// Strict UTF-8 to UTF-16. Empty optional when the bytes are not well-formed UTF-8
// (overlongs, encoded surrogates and values beyond U+10FFFF are rejected).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. A surrogate pair becomes one four-byte sequence; a lone surrogate is
// written as U+FFFD so the output is always well-formed.
std::string Utf16ToUtf8(std::u16string_view text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Windows-1252 bytes to UTF-8. The five unassigned bytes map to the C1 controls of the
// same value, as the Windows converter does.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-16 to Windows-1252; characters without a mapping become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

}  // namespace platform
