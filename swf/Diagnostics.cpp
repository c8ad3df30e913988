#include "swf/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace swf {
namespace {

thread_local DiagnosticSink currentSink;

}  // namespace

void Diagnose(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line;
  if (length > 0) {
    line.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(line.data(), line.size(), format, again);
    line.resize(static_cast<size_t>(length));
  }
  va_end(again);
  if (line.empty()) return;
  if (currentSink) {
    currentSink(line);
  } else {
    // One write, so lines of threads working side by side do not mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

DiagnosticScope::DiagnosticScope(DiagnosticSink sink)
    : previous_(std::exchange(currentSink, std::move(sink))) {}

DiagnosticScope::~DiagnosticScope() { currentSink = std::move(previous_); }

}  // namespace swf
