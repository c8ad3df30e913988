/*
 * Outside Windows, supplies the per-thread last-error slot and the two code-page conversions,
 * treating every ANSI code page as UTF-8 and adding Windows-1252. Each conversion validates
 * arguments and flags, builds the whole converted string, then either returns its length
 * (zero-sized output) or copies it out. Failures go through Fail, so a 0 return comes with a
 * reason in GetLastError.
 */
#include "platform/CodePage.h"

#ifndef _WIN32

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace {

// Kept per thread, so a conversion on one thread cannot overwrite another thread's error code.
thread_local DWORD t_lastError = 0;

// All three resolve to UTF-8 here, matching GetACP.
bool IsAnsi(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Strict decoding is chosen by MB_ERR_INVALID_CHARS; an empty result becomes
// ERROR_NO_UNICODE_TRANSLATION below.
std::optional<std::u16string> Utf8ToWide(std::string_view text, bool strict) {
  if (strict) return platform::Utf8ToUtf16(text);
  return platform::Utf8ToUtf16Lenient(text);
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

UINT GetACP() { return CP_UTF8; }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  // A length of 0 or below -1 is rejected, and the output buffer may be null only when its size is
  // 0, the size query.
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (dwFlags & ~MB_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
  // With -1 the view includes the terminating zero, so it is converted and counted too: "ab" gives
  // 3.
  const std::string_view text(lpMultiByteStr,
                              cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                                : static_cast<size_t>(cbMultiByte));
  std::optional<std::u16string> wide;
  if (IsAnsi(CodePage)) {
    wide = Utf8ToWide(text, (dwFlags & MB_ERR_INVALID_CHARS) != 0);
    if (!wide) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else if (CodePage == CP_WINDOWS_1252) {
    // Windows-1252 goes through UTF-8 on its way to UTF-16.
    wide = platform::Utf8ToUtf16(platform::Cp1252ToUtf8(text));
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (wide->size() > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER);
  const auto needed = static_cast<int>(wide->size());
  if (cchWideChar == 0) return needed;
  // Nothing is written when the buffer is too small; the caller gets 0, never a truncated string.
  if (cchWideChar < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  wide->copy(lpWideCharStr, wide->size());
  return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::u16string_view text(
      lpWideCharStr, cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                       : static_cast<size_t>(cchWideChar));
  std::string narrow;
  if (IsAnsi(CodePage)) {
    // As on Windows, UTF-8 has no default character.
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    if (dwFlags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
    // Unpaired surrogates are rejected before converting: a high unit followed by a low one is a
    // pair and is skipped, anything else in D800–DFFF fails, so D83D DE00 passes while a lone DC00
    // or a trailing D83D does not.
    if (dwFlags & WC_ERR_INVALID_CHARS) {
      for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
          ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          return Fail(ERROR_NO_UNICODE_TRANSLATION);
        }
      }
    }
    narrow = platform::Utf16ToUtf8(text);
  } else if (CodePage == CP_WINDOWS_1252) {
    // This code page takes no flags at all.
    if (dwFlags != 0) return Fail(ERROR_INVALID_FLAGS);
    const char fallback = lpDefaultChar ? *lpDefaultChar : '?';
    bool usedDefault = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      // A surrogate pair is one character without a mapping.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        ++i;
        narrow += fallback;
        usedDefault = true;
        continue;
      }
      // Each unit is mapped alone; the converter answers "?" for characters it lacks, which is
      // told apart from a real question mark so only the former becomes the caller's default.
      const std::string mapped = platform::Utf16ToCp1252(std::u16string_view(&c, 1));
      if (mapped == "?" && c != u'?') {
        narrow += fallback;
        usedDefault = true;
      } else {
        narrow += mapped;
      }
    }
    // Reported only here; the UTF-8 branch refuses this pointer.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (narrow.size() > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER);
  const auto needed = static_cast<int>(narrow.size());
  // Same size query and all-or-nothing copy as the other direction.
  if (cbMultiByte == 0) return needed;
  if (cbMultiByte < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  narrow.copy(lpMultiByteStr, narrow.size());
  return needed;
}

#endif  // _WIN32
