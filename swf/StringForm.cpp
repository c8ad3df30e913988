#include "swf/StringForm.h"

#include "platform/Encoding.h"

namespace swf {
namespace {

thread_local StringFormScope* current = nullptr;

}  // namespace

StringFormScope::StringFormScope(StringForm form) : form_(form), outer_(current) {
  current = this;
}

StringFormScope::~StringFormScope() { current = outer_; }

std::string EncodeModelString(std::string_view text) {
  // Well-formed UTF-8 is its own UTF-8 form, and text that is not UTF-8 goes as it stands
  // in either form: only Windows-1252 converts.
  if (!current || current->form_ == StringForm::kUtf8) return std::string(text);
  if (auto bytes = platform::Utf8ToCp1252Exact(text)) return *bytes;
  const auto wide = platform::Utf8ToUtf16(text);
  if (!wide) return std::string(text);
  if (!current->lossy_) {
    current->lossy_ = true;
    current->firstLossy_ = std::string(text);
  }
  return platform::Utf16ToCp1252(*wide);
}

}  // namespace swf
