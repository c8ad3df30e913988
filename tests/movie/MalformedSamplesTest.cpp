// Every sample in tests/data/malformed (hand-made faults and inputs that once crashed the
// fuzzer) loads and saves without crashing: an error code is a fine answer.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

TEST(MalformedSamples, load_and_save_never_crash) {
  const std::filesystem::path dir = std::string(TALLIS_SOURCE_DIR) + "/tests/data/malformed";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++seen;
    SCOPED_TRACE(entry.path().filename().string());
    CSwfProcessor p;
    try {
      if (p.LoadMovie(entry.path().c_str(), 0) == 1) {
        p.SaveToMemory(1);
        p.SaveToMemory(0);
      }
    } catch (const swf::Error& e) {
      EXPECT_GE(e.Code(), 0);
      EXPECT_LE(e.Code(), 8);
    }
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
