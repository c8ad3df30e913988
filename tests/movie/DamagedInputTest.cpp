// Damaged movies never crash, hang or read outside their bytes: truncated, bit-flipped and
// length-lying variants go through load and save (run under the sanitizers in CI).
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "examples/SampleMovie.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

using testing_support::Bytes;

// Loads and, when that worked, saves both ways; any swf::Error is an acceptable outcome.
void Exercise(const Bytes& movie) {
  CSwfProcessor p;
  try {
    if (p.LoadMovieFromMemory(movie, 0) == 1) {
      p.SaveToMemory(1);
      p.SaveToMemory(0);
    }
  } catch (const swf::Error&) {
  }
}

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds = {examples::BuildSampleMovie(false), examples::BuildSampleMovie(true)};
  // A few real movies of different kinds, when the corpus is here.
  const auto corpus = testing_support::CorpusMovies();
  for (size_t i = 0; i < corpus.size() && seeds.size() < 14; i += 97) {
    seeds.push_back(testing_support::ReadFile(corpus[i]));
  }
  return seeds;
}

void SetDeclaredLength(Bytes& movie, uint32_t length) {
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

TEST(DamagedInput, truncated_movies) {
  for (const Bytes& seed : Seeds()) {
    for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64) {
      Exercise(Bytes(seed.begin(), seed.begin() + static_cast<long>(cut)));
      // Truncated but claiming to be complete.
      Bytes lying(seed.begin(), seed.begin() + static_cast<long>(cut));
      if (lying.size() >= 8) {
        SetDeclaredLength(lying, static_cast<uint32_t>(lying.size()));
        Exercise(lying);
      }
    }
  }
}

TEST(DamagedInput, bit_flipped_movies) {
  std::mt19937 random(12345);
  for (const Bytes& seed : Seeds()) {
    // Flip bits of the decompressed form, so the tag structure itself is damaged.
    Bytes plain = testing_support::Decompress(seed);
    if (plain.size() < 22) continue;
    for (int round = 0; round < 150; ++round) {
      Bytes damaged = plain;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int f = 0; f < flips; ++f) {
        const size_t at = 8 + random() % (damaged.size() - 8);
        damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      Exercise(damaged);
    }
  }
}

TEST(DamagedInput, lying_lengths) {
  const uint32_t lengths[] = {0, 20, 21, 22, 100, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
  for (const Bytes& seed : Seeds()) {
    for (const uint32_t length : lengths) {
      Bytes movie = seed;
      SetDeclaredLength(movie, length);
      Exercise(movie);
    }
    // Every tag length field of the plain form set to a huge value, one at a time.
    Bytes plain = testing_support::Decompress(seed);
    for (size_t at = 21; at + 1 < plain.size() && at < 400; ++at) {
      Bytes damaged = plain;
      damaged[at] |= 0x3F;
      Exercise(damaged);
    }
  }
}

}  // namespace
