// How the model's strings are written: UTF-8 from version 6 on, and in the 8-bit code page
// of their authors (Windows-1252 here) in older movies, which players read that way.
#pragma once

#include <string>
#include <string_view>

namespace swf {

enum class StringForm { kUtf8, kWindows1252 };

// For its lifetime, model strings written on this thread take `form`. A save is one
// thread's work, so concurrent saves of different movies do not meet.
class StringFormScope {
 public:
  explicit StringFormScope(StringForm form);
  ~StringFormScope();
  StringFormScope(const StringFormScope&) = delete;
  StringFormScope& operator=(const StringFormScope&) = delete;

  // Whether a string written in the scope held a character the form cannot, and the first
  // such string (as the model holds it).
  bool Lossy() const { return lossy_; }
  const std::string& FirstLossy() const { return firstLossy_; }

 private:
  friend std::string EncodeModelString(std::string_view text);
  StringForm form_;
  StringFormScope* outer_;
  bool lossy_ = false;
  std::string firstLossy_;
};

// The bytes a model string is written as, without its terminator. UTF-8 that is not
// well-formed is written as it stands; in Windows-1252 a character the page lacks becomes
// '?' and makes the scope lossy.
std::string EncodeModelString(std::string_view text);

}  // namespace swf
