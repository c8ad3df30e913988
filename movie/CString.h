// The program's owned 8-bit string (system code page): a heap copy or null, where null
// reads as the empty string.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const char* text) { Set(text); }  // NOLINT: implicit like the Windows original
  CString(std::string_view text) { Set(text); }  // NOLINT
  CString(const CString& other) { Set(other.c_str()); }
  CString(CString&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
  CString& operator=(const CString& other) {
    if (this != &other) Set(other.c_str());
    return *this;
  }
  CString& operator=(CString&& other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  CString& operator=(const char* text) {
    Set(text);
    return *this;
  }
  ~CString() { delete[] text_; }

  void Set(const char* text) { Set(text ? std::string_view(text) : std::string_view()); }
  void Set(std::string_view text) {
    char* copy = nullptr;
    if (text.data()) {
      copy = new char[text.size() + 1];
      std::memcpy(copy, text.data(), text.size());
      copy[text.size()] = 0;
    }
    delete[] text_;
    text_ = copy;
  }

  bool IsNull() const { return text_ == nullptr; }
  const char* c_str() const { return text_ ? text_ : ""; }
  operator const char*() const { return c_str(); }  // NOLINT
  size_t size() const { return text_ ? std::strlen(text_) : 0; }
  bool empty() const { return size() == 0; }
  std::string str() const { return c_str(); }

 private:
  char* text_ = nullptr;
};
