/*
 * Converts text among UTF-8, UTF-16 and Windows-1252. Every UTF-8 reader (strict, lenient, byte
 * fallback, validator and exact Windows-1252) loops over DecodeUtf8, which reads one code point
 * and reports malformed bytes without moving. AppendUtf8 and AppendUtf16 write code points back
 * out. The 32-entry table for bytes 0x80..0x9F serves both directions: it is indexed by byte when
 * decoding and searched when encoding.
 */
#include "platform/Encoding.h"

#include <array>

namespace platform {
namespace {

// 0x80..0x9F of Windows-1252; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks one to four bytes by magnitude, putting the high bits in the lead byte and six bits in
// each continuation byte; e.g. U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the code point starting at text[i] and moves i past it; -1 (i unchanged) when
// the bytes there are not well-formed UTF-8.
int32_t DecodeUtf8(std::string_view text, size_t& i) {
  // Precondition: i < text.size(), which each caller's loop guard provides.
  const auto b0 = static_cast<uint8_t>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c;
  char32_t min;
  // The lead byte fixes the number of continuation bytes, the payload bits it carries and the
  // smallest value that length may encode. A stray continuation byte (0x80..0xBF) or 0xF8..0xFF
  // falls to -1.
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // The sequence needs `extra` bytes after i; e.g. "\xE2\x82" at i=0 has 2 - 0 <= 2 and is
  // rejected as truncated.
  if (text.size() - i <= static_cast<size_t>(extra)) return -1;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (0xC0 0x80 decodes to 0, below 0x80), UTF-16 surrogate values, and
  // leads 0xF4..0xF7 that decode past U+10FFFF.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  // i moves only on success, so each caller decides how to step past a bad byte.
  i += extra + 1;
  return static_cast<int32_t>(c);
}

// Splits supplementary code points into a surrogate pair; e.g. U+1F600 gives v = 0xF600, so the
// pair is 0xD83D 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    const char32_t v = c - 0x10000;
    out += static_cast<char16_t>(0xD800 | (v >> 10));
    out += static_cast<char16_t>(0xDC00 | (v & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 has bytes, so this reservation is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int32_t c = DecodeUtf8(text, i);
    // One malformed sequence discards everything decoded so far.
    if (c < 0) return std::nullopt;
    AppendUtf16(out, static_cast<char32_t>(c));
  }
  return out;
}

std::u16string Utf8ToUtf16Lenient(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int32_t c = DecodeUtf8(text, i);
    if (c >= 0) {
      AppendUtf16(out, static_cast<char32_t>(c));
      continue;
    }
    // DecodeUtf8 left i in place, so the bad byte is skipped here; without this the loop would not
    // end. E.g. "\xE2\x82A" gives U+FFFD, U+FFFD, 'A'.
    ++i;
    out += u'\uFFFD';
  }
  return out;
}

std::u16string Utf8ToUtf16OrBytes(std::string_view text) {
  if (auto wide = Utf8ToUtf16(text)) return *std::move(wide);
  std::u16string bytes;
  // Widening through unsigned char maps each byte to U+0000..U+00FF; e.g. 0xE9 becomes U+00E9, not
  // 0xFFE9.
  for (const unsigned char byte : text) bytes.push_back(byte);
  return bytes;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high half followed by a low half combines; e.g. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the low half just consumed.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired half of either kind.
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // Any sequence that fails to decode makes the whole text invalid.
    if (DecodeUtf8(text, i) < 0) return false;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    // Only 0x80..0x9F go through the table. Every other byte equals its code point; e.g. 0x80
    // becomes U+20AC (three bytes) and 0xE9 becomes U+00E9 (two bytes).
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

namespace {

// The Windows-1252 byte of `c`, or -1 when the page has none.
int Cp1252Byte(char32_t c) {
  // ASCII and 0xA0..0xFF map to themselves. The five table entries that hold C1 values, such as
  // 0x0081, map back to their own byte, which keeps the round trip with Cp1252ToUtf8 exact. Other
  // C1 values such as U+0080 return -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (size_t k = 0; k < kCp1252High.size(); ++k) {
    if (kCp1252High[k] == c) return static_cast<int>(0x80 + k);
  }
  return -1;
}

}  // namespace

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works per UTF-16 unit, so a surrogate pair yields two '?'.
  for (const char16_t c : text) {
    const int mapped = Cp1252Byte(c);
    out += static_cast<char>(mapped < 0 ? '?' : mapped);
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252Exact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int32_t c = DecodeUtf8(text, i);
    if (c < 0) return std::nullopt;
    const int mapped = Cp1252Byte(static_cast<char32_t>(c));
    // A character with no Windows-1252 byte fails the whole conversion, like malformed UTF-8.
    if (mapped < 0) return std::nullopt;
    out += static_cast<char>(mapped);
  }
  return out;
}

}  // namespace platform
