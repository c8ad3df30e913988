// Diagnostic lines go to standard error unless the thread routes them elsewhere.
#include "swf/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Diagnostics, lines_go_to_standard_error_by_default) {
  testing::internal::CaptureStderr();
  swf::Diagnose("WARNING: %s %d\n", "tag", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: tag 7\n");
}

TEST(Diagnostics, a_scope_routes_its_threads_lines_and_gives_back_the_previous_route) {
  std::vector<std::string> outer, inner, otherThread;
  testing::internal::CaptureStderr();
  {
    const swf::DiagnosticScope a([&](std::string_view line) { outer.emplace_back(line); });
    swf::Diagnose("one\n");
    {
      const swf::DiagnosticScope b([&](std::string_view line) { inner.emplace_back(line); });
      swf::Diagnose("two %s\n", std::string(300, 'x').c_str());  // longer than any guess
      std::thread([] { swf::Diagnose("elsewhere\n"); }).join();
    }
    swf::Diagnose("three\n");
  }
  swf::Diagnose("four\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "elsewhere\nfour\n");
  EXPECT_EQ(outer, (std::vector<std::string>{"one\n", "three\n"}));
  EXPECT_EQ(inner, (std::vector<std::string>{"two " + std::string(300, 'x') + "\n"}));
}

}  // namespace
