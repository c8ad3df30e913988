/*
 * Formats diagnostic lines and sends each one to the calling thread's sink, which DiagnosticScope
 * swaps in and restores, or to standard error when no sink is set.
 */
#include "swf/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace swf {
namespace {

// Empty until a DiagnosticScope sets one, so each thread starts on standard error.
thread_local DiagnosticSink currentSink;

}  // namespace

void Diagnose(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf only measures and uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line;
  if (length > 0) {
    // One extra byte for the terminating zero vsnprintf writes, dropped again afterwards.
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

std::string ShownCharacter(char32_t code) {
  // Surrogate halves and control characters cannot be shown as themselves.
  if (IsControlCharacter(code) || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
  }
  std::string text = "'";
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    // E.g. U+00E9 gives the bytes 0xC3 0xA9 between the quotes.
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text + "'";
}

DiagnosticScope::DiagnosticScope(DiagnosticSink sink)
    : previous_(std::exchange(currentSink, std::move(sink))) {}

DiagnosticScope::~DiagnosticScope() { currentSink = std::move(previous_); }

}  // namespace swf
