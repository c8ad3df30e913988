/*
 * Maps error codes to their fixed messages, and builds and throws the Error objects that carry a
 * code with an optional detail.
 */
#include "swf/Errors.h"

#include <cstdarg>
#include <cstdio>

namespace swf {

const char* ErrorMessage(int code) noexcept {
  switch (code) {
    case kErrOpenMovie: return "Cannot open movie file.";
    case kErrReadHeader: return "Cannot read movie header.";
    case kErrBadHeader: return "Bad movie header.";
    case kErrBadSize: return "Bad movie size.";
    case kErrOpenWrite: return "Cannot open movie to write.";
    case kErrOutOfMemory: return "Out of memory.";
    case kErrCorrupted: return "Movie corrupted.";
    case kErrLoadFont: return "Cannot load font.";
    case kErrInvalidFile: return "Invalid file.";
    default: return "Unknown Error";
  }
}

// Only the code decides the text; the detail is not part of it.
const char* Error::what() const noexcept { return ErrorMessage(code_); }

std::string DescribeError(const std::string& message, const std::string& detail) {
  if (detail.empty()) return message;
  return message + " (" + detail + ")";
}

std::string Detail(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Text longer than 255 bytes is cut off by the fixed buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Both forms throw, so callers never continue past a Raise.
void Raise(int code) { throw Error(code); }

void Raise(int code, std::string detail) { throw Error(code, std::move(detail)); }

}  // namespace swf
