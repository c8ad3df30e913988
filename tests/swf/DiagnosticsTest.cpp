// Diagnostic lines go to standard error unless the thread routes them elsewhere.
#include "swf/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Diagnose formats printf-style, so the arguments fill %s and %d before the line reaches standard
// error.
TEST(Diagnostics, lines_go_to_standard_error_by_default) {
  testing::internal::CaptureStderr();
  swf::Diagnose("WARNING: %s %d\n", "tag", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: tag 7\n");
}

// Routes are per thread and nest. Each scope replaces the current route and puts the previous one
// back when it is destroyed. A different thread keeps writing to standard error.
TEST(Diagnostics, a_scope_routes_its_threads_lines_and_gives_back_the_previous_route) {
  std::vector<std::string> outer, inner, otherThread;
  testing::internal::CaptureStderr();
  {
    const swf::DiagnosticScope a([&](std::string_view line) { outer.emplace_back(line); });
    swf::Diagnose("one\n");
    {
      const swf::DiagnosticScope b([&](std::string_view line) { inner.emplace_back(line); });
      // The 300-character argument checks that a long formatted line arrives whole, not cut off at
      // a fixed buffer size.
      swf::Diagnose("two %s\n", std::string(300, 'x').c_str());  // longer than any guess
      std::thread([] { swf::Diagnose("elsewhere\n"); }).join();
    }
    swf::Diagnose("three\n");
  }
  swf::Diagnose("four\n");
  // Only the other thread's line and the line written after both scopes closed reach standard
  // error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "elsewhere\nfour\n");
  EXPECT_EQ(outer, (std::vector<std::string>{"one\n", "three\n"}));
  EXPECT_EQ(inner, (std::vector<std::string>{"two " + std::string(300, 'x') + "\n"}));
}


// Printable characters come back quoted. Control characters such as U+000A, U+007F and U+0085, and
// the lone surrogate U+D800, are named by code point instead.
TEST(Diagnostics_ShownCharacter, quotes_printable_characters_and_names_the_others) {
  const struct {
    char32_t code;
    const char* shown;
  } cases[] = {
      {U'x', "'x'"},          {U'\n', "U+000A"},  {0x7F, "U+007F"},   {0x85, "U+0085"},
      {0xE9, "'\u00e9'"},     {0x4E2D, "'\u4e2d'"}, {0xD800, "U+D800"},
      {0x1F600, "'\U0001F600'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(swf::ShownCharacter(c.code), c.shown) << static_cast<unsigned>(c.code);
  }
}

}  // namespace
