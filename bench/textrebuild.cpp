// Text rebuilding cost: every movie of a folder that has texts is loaded with every text
// offered and given back unchanged (each rebuilt), and saved; beside it, in the same run,
// the same movies loaded and saved with texts left as they are, as the reference.
//
//   textrebuild DIR [--runs N]
//
// Each figure is the best of N runs, in milliseconds for all the movies.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct Counts {
  int texts = 0;
};

int32_t Offer(void* context) {
  ++static_cast<Counts*>(context)->texts;
  return 1;
}

int32_t Decline(void* context) {
  ++static_cast<Counts*>(context)->texts;
  return 0;
}

// Loads and saves `file`; false when the movie cannot be loaded.
bool RoundTrip(const Bytes& file, bool rebuild, Counts& counts) {
  try {
    CSwfProcessor p;
    p.HookBeforeSubText = rebuild ? Offer : Decline;
    p.hookContext = &counts;
    if (p.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) != 1) return false;
    p.SaveToMemory(1);
    return true;
  } catch (const swf::Error&) {
    return false;
  }
}

double BestMs(const std::vector<Bytes>& movies, bool rebuild, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    Counts counts;
    const auto start = Clock::now();
    for (const Bytes& m : movies) RoundTrip(m, rebuild, counts);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textrebuild DIR [--runs N]\n");
    return 2;
  }
  const int runs = bench::RunsOption(argc, argv, 2, 3);
  std::vector<Bytes> movies;
  int texts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || entry.path().extension() != ".swf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes file{std::istreambuf_iterator<char>(in), {}};
    Counts counts;
    // Only loadable movies with texts, rebuilt without failing, take part.
    if (file.size() < 8 || !RoundTrip(file, false, counts) || counts.texts == 0) continue;
    Counts rebuilt;
    if (!RoundTrip(file, true, rebuilt)) continue;
    texts += rebuilt.texts;
    movies.push_back(std::move(file));
  }
  if (movies.empty()) {
    std::fprintf(stderr, "textrebuild: no movies with texts in %s\n", argv[1]);
    return 1;
  }
  // The first pass warms the font configuration and the page cache for both.
  BestMs(movies, true, 1);
  const double rebuild = BestMs(movies, true, runs);
  const double reference = BestMs(movies, false, runs);
  std::printf("movies with texts: %zu, texts: %d, best of %d runs\n", movies.size(), texts, runs);
  std::printf("(a) every text rebuilt     %9.1f ms\n", rebuild);
  std::printf("(b) texts kept (reference) %9.1f ms\n", reference);
  std::printf("(a)/(b) = %.2f\n", rebuild / reference);
  return 0;
}
