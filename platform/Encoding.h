// Code-page conversions. On Linux the system ANSI code page is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Strict UTF-8 to UTF-16. Empty optional when the bytes are not well-formed UTF-8
// (overlongs, encoded surrogates and values beyond U+10FFFF are rejected).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// Lenient UTF-8 to UTF-16: each malformed byte becomes U+FFFD on its own, so the bytes
// after it are decoded normally.
std::u16string Utf8ToUtf16Lenient(std::string_view text);

// UTF-8 to UTF-16, or, for text that is not UTF-8 after all, each byte as its own
// character: nothing of the text is lost.
std::u16string Utf8ToUtf16OrBytes(std::string_view text);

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

// Well-formed UTF-8 to Windows-1252 without loss: empty when a character has no byte there
// or the text is not UTF-8. The inverse of Cp1252ToUtf8.
std::optional<std::string> Utf8ToCp1252Exact(std::string_view text);

}  // namespace platform
