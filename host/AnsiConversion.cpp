/*
 * Converts between the host's UTF-16 strings and narrow strings in the system ANSI code page. Each
 * direction makes two passes: it first asks the converter for the size, then has it write into a
 * buffer of exactly that size. Every failure, including a length too large for the converter's int
 * count, is raised as swf::kErrOutOfMemory.
 */
#include "host/AnsiConversion.h"

#include <memory>
#include <new>
#include <string>

#include "swf/Errors.h"

CString WideToAnsi(const OLECHAR* text) {
  const size_t length = text ? std::char_traits<OLECHAR>::length(text) : 0;
  // Null and empty input return an empty string before the converter runs, because the converter's
  // zero result for empty input would be taken as failure by the check below.
  if (length == 0) return CString("");
  if (length > INT32_MAX) swf::Raise(swf::kErrOutOfMemory);
  // The size is asked of the converter: in UTF-8 one UTF-16 unit may take three bytes, more
  // than the two a double-byte code page needs.
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) swf::Raise(swf::kErrOutOfMemory);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(needed) + 1]);
  if (!buffer) swf::Raise(swf::kErrOutOfMemory);
  const int written = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), buffer.get(),
                                          needed, nullptr, nullptr);
  if (written != needed) swf::Raise(swf::kErrOutOfMemory);
  buffer[written] = 0;
  try {
    return CString(std::string_view(buffer.get(), size_t(written)));
  } catch (const std::bad_alloc&) {
    swf::Raise(swf::kErrOutOfMemory);
  }
}

BSTR AnsiToWide(const char* text) {
  const size_t length = text ? std::char_traits<char>::length(text) : 0;
  if (length > INT32_MAX) swf::Raise(swf::kErrOutOfMemory);
  int needed = 0;
  if (length) {
    needed = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (needed <= 0) swf::Raise(swf::kErrOutOfMemory);
  }
  // For empty input `needed` stays 0, so the caller still gets a real, empty BSTR rather than
  // null.
  BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
  if (!wide) swf::Raise(swf::kErrOutOfMemory);
  if (length &&
      MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide, needed) != needed) {
    SysFreeString(wide);
    swf::Raise(swf::kErrOutOfMemory);
  }
  return wide;
}
