// Strings across the host boundary: host strings are UTF-16 BSTRs, the component's own are
// narrow strings in the system ANSI code page.
#pragma once

#include "movie/CString.h"
#include "platform/Automation.h"

// A narrow copy of `text` up to its first zero; null reads as empty. Throws swf::Error
// (out of memory) when the copy cannot be made.
CString WideToAnsi(const OLECHAR* text);

// A new host string holding exactly the converted characters of `text` (null reads as
// empty); the caller frees it. Throws swf::Error (out of memory) when it cannot be made.
BSTR AnsiToWide(const char* text);
