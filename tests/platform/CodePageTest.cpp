/*
 * Tests the Windows-style text converters on a platform whose ANSI code page is UTF-8, along with
 * a Windows-1252 table and the library's own byte-preserving decoder. ToWide and ToNarrow use the
 * usual two-call pattern. The first call passes a null buffer to get the length, then the string
 * is sized and the second call converts into it. The later tests call the converters directly to
 * check return values and the last-error codes they leave.
 */
#include "platform/CodePage.h"
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// If the sizing call reports zero, the second call is skipped and an empty string comes back, so a
// failed conversion shows up as a mismatch in the caller's comparison.
std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
  const int n =
      MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                  out.data(), n),
              n);
  }
  return out;
}

std::string ToNarrow(UINT codePage, const std::u16string& text) {
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

TEST(CodePage, ansi_is_utf8) {
  EXPECT_EQ(GetACP(), CP_UTF8);
  EXPECT_EQ(ToWide(CP_ACP, "caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00e9 \U0001F600");
  EXPECT_EQ(ToNarrow(CP_ACP, u"caf\u00e9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // Three bytes for one UTF-16 unit: sizes must come from the converter.
  EXPECT_EQ(ToNarrow(CP_ACP, u"\u65b0").size(), 3u);
}

TEST(CodePage, malformed_input) {
  // Without MB_ERR_INVALID_CHARS the stray byte becomes U+FFFD. With the flag, the same input
  // makes the sizing call return zero and set ERROR_NO_UNICODE_TRANSLATION. SetLastError(0) runs
  // first so a stale code can't satisfy the check.
  EXPECT_EQ(ToWide(CP_UTF8, "a\xE9z"), u"a\uFFFDz");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xE9z", 3, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(ToNarrow(CP_UTF8, std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(CodePage, lengths_terminators_and_buffers) {
  // -1 counts the terminating zero.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  char16_t small[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // A zero input length is refused as an invalid parameter, not reported as an empty success.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BOOL used = FALSE;
  // For UTF-8 the used-default pointer must be null, so passing one is rejected.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, windows_1252) {
  EXPECT_EQ(ToWide(CP_WINDOWS_1252, "\x80\xE9\x9F"), u"\u20ac\u00e9\u0178");
  EXPECT_EQ(ToNarrow(CP_WINDOWS_1252, u"\u20ac\u00e9"), "\x80\xE9");
  BOOL used = FALSE;
  char out[4] = {};
  // A default character is supplied, so the character 1252 cannot hold is written as '#'. The
  // count is 2 bytes, and used is set so the caller can tell the text was lossy.
  EXPECT_EQ(WideCharToMultiByte(CP_WINDOWS_1252, 0, u"a\u65b0", 2, out, 4, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "a#");
  EXPECT_TRUE(used);
}

}  // namespace

namespace {

// Text that is not UTF-8 keeps every byte, as a character of the same value.
TEST(Encoding, utf8_or_bytes_loses_nothing) {
  EXPECT_EQ(platform::Utf8ToUtf16OrBytes("caf\xC3\xA9"), u"caf\u00E9");
  // The lone byte is not valid UTF-8, so the whole input falls back to one character per byte,
  // while the lenient variant keeps the valid parts and substitutes U+FFFD.
  EXPECT_EQ(platform::Utf8ToUtf16OrBytes("caf\xE9!"), u"caf\u00E9!");
  EXPECT_EQ(platform::Utf8ToUtf16Lenient("a\xE9" "b"), u"a\uFFFDb");
}

}  // namespace
