// Warnings and errors of the model and of the walk: one line each, on standard error
// unless the thread doing the work has routed them elsewhere (batch mode names the movie
// and keeps them off its progress bar).
#pragma once

#include <functional>
#include <string_view>

namespace swf {

using DiagnosticSink = std::function<void(std::string_view line)>;

// printf-style; the text should end with a line break.
void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
