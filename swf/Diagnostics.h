// Warnings and errors of the model and of the walk: one line each, on standard error
// unless the thread doing the work has routed them elsewhere (batch mode names the movie
// and keeps them off its progress bar).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "swf/PrintfFormat.h"

namespace swf {

using DiagnosticSink = std::function<void(std::string_view line)>;

// printf-style; the text should end with a line break.
void Diagnose(const char* format, ...) TALLIS_PRINTF_FORMAT(1, 2);

// A character as diagnostics show it: 'x' when printable, U+000A when not, so a line
// never carries a raw control character.
std::string ShownCharacter(char32_t code);

// Control characters (C0, DEL, C1) have no glyph: a text draws them as nothing.
inline bool IsControlCharacter(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// While it lives, the current thread's diagnostics go to `sink`; the previous route
// comes back when it ends.
class DiagnosticScope {
 public:
  explicit DiagnosticScope(DiagnosticSink sink);
  ~DiagnosticScope();
  DiagnosticScope(const DiagnosticScope&) = delete;
  DiagnosticScope& operator=(const DiagnosticScope&) = delete;

 private:
  DiagnosticSink previous_;
};

}  // namespace swf
