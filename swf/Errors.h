// The system's error codes. Failures inside the movie processor and the object model are
// thrown as swf::Error carrying one of them; the host boundary turns them into messages.
#pragma once

#include <exception>
#include <string>

#include "swf/PrintfFormat.h"

namespace swf {

enum ErrorCode : int {
  kErrOpenMovie = 0,
  kErrReadHeader = 1,
  kErrBadHeader = 2,
  kErrBadSize = 3,
  kErrOpenWrite = 4,
  kErrOutOfMemory = 5,
  kErrCorrupted = 6,
  kErrLoadFont = 7,
  kErrInvalidFile = 8,
};

// The code decides the host's message, which stays exactly the system's; the detail (the
// tag, its offset, the font, the file) only tells a person where to look.
class Error : public std::exception {
 public:
  explicit Error(int code, std::string detail = {}) : code_(code), detail_(std::move(detail)) {}
  int Code() const noexcept { return code_; }
  const std::string& Detail() const noexcept { return detail_; }
  // The system's message alone.
  const char* what() const noexcept override;

 private:
  int code_;
  std::string detail_;
};

// The message of an error code, or "Unknown Error" for a code outside the table.
const char* ErrorMessage(int code) noexcept;
// "MESSAGE (DETAIL)", or the message alone when there is no detail.
std::string DescribeError(const std::string& message, const std::string& detail);

// printf-style text for an error's detail.
std::string Detail(const char* format, ...) TALLIS_PRINTF_FORMAT(1, 2);

[[noreturn]] void Raise(int code);
[[noreturn]] void Raise(int code, std::string detail);

}  // namespace swf
