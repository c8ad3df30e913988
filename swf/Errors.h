// The system's error codes. Failures inside the movie processor and the object model are
// thrown as swf::Error carrying one of them; the host boundary turns them into messages.
#pragma once

#include <exception>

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

class Error : public std::exception {
 public:
  explicit Error(int code) : code_(code) {}
  int Code() const noexcept { return code_; }
  const char* what() const noexcept override;

 private:
  int code_;
};

// The message of an error code, or "Unknown Error" for a code outside the table.
const char* ErrorMessage(int code) noexcept;

[[noreturn]] void Raise(int code);

}  // namespace swf
