// The committed demo movie is what the builder makes, and it round-trips unchanged.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "examples/SampleMovie.h"
#include "movie/CSwfProcessor.h"

namespace {

TEST(SampleMovie, committed_file_matches_the_builder) {
  const auto committed =
      testing_support::ReadFile(std::string(TALLIS_SOURCE_DIR) + "/examples/sample.swf");
  EXPECT_EQ(committed, examples::BuildSampleMovie(true))
      << "regenerate with: make sample";
}

TEST(SampleMovie, load_and_save_reproduce_it_byte_for_byte) {
  for (const bool compress : {false, true}) {
    const auto movie = examples::BuildSampleMovie(compress);
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    EXPECT_EQ(p.SaveToMemory(compress ? 1 : 0), movie);
  }
}

}  // namespace
