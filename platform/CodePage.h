// The Windows code-page conversions. The ANSI code page of this platform is UTF-8; Windows-1252
// is offered as well for movies written on Western Windows systems.
#pragma once

#include "platform/WinTypes.h"

#ifndef _WIN32

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_WINDOWS_1252 = 1252;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// The ANSI code page: 65001.
UINT GetACP();

// Narrow to UTF-16. A length of -1 means up to and including the terminating zero. With
// `cchWideChar` 0 the result is the number of characters needed. Returns 0 on failure
// (GetLastError tells why). Malformed UTF-8 becomes U+FFFD unless MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// UTF-16 to narrow, with the same length rules. Lone surrogates become U+FFFD in UTF-8;
// characters Windows-1252 lacks become the default character ('?').
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

#endif  // _WIN32
