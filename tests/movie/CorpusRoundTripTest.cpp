// Every loadable movie of the shared corpus saves back with its tag records byte-identical,
// apart from what a save changes on purpose (header fields, closing ShowFrame/End).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

using testing_support::Bytes;

struct Record {
  int code;
  Bytes bytes;  // header and body as stored
};

// Top-level records after the movie header, up to and including End (or the data's end).
std::vector<Record> Records(const Bytes& movie) {
  std::vector<Record> out;
  movie::ByteReader r(movie);
  r.Seek(8);
  r.ReadRect();
  r.ReadU16();
  r.ReadU16();
  while (r.Remaining() >= 2) {
    const size_t start = r.Position();
    const uint16_t word = r.ReadU16();
    uint32_t length = word & 63;
    if (length == 63) {
      if (r.Remaining() < 4) break;
      length = r.ReadU32();
    }
    if (length > r.Remaining()) break;  // a cut-off record is not part of the movie
    const size_t end = r.Position() + length;
    out.push_back({word >> 6, Bytes(movie.begin() + static_cast<long>(start),
                                    movie.begin() + static_cast<long>(end))});
    r.Seek(end);
    if ((word >> 6) == 0) break;
  }
  return out;
}

TEST(CorpusRoundTrip, tag_records_survive_a_load_and_save) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";

  std::map<std::string, int> failures;  // reason -> count
  int loaded = 0;
  int exact = 0;
  std::string examples;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    CSwfProcessor p;
    try {
      if (p.LoadMovieFromMemory(file, 0) != 1) {
        ++failures["short file (not walked)"];
        continue;
      }
    } catch (const swf::Error& e) {
      ++failures[std::string("load: ") + e.what()];
      continue;
    }
    ++loaded;
    Bytes saved;
    try {
      saved = p.SaveToMemory(1);
    } catch (const swf::Error& e) {
      ADD_FAILURE() << path << ": save failed: " << e.what();
      continue;
    }
    const auto in = Records(testing_support::Decompress(file));
    auto expected = in;
    // The save supplies what a movie must end with.
    if (expected.empty() || expected.back().code != 0) {
      if (expected.empty() || expected.back().code != 1) expected.push_back({1, {0x40, 0}});
      expected.push_back({0, {0, 0}});
    }
    const auto out = Records(testing_support::Decompress(saved));
    bool same = out.size() == expected.size();
    for (size_t i = 0; same && i < out.size(); ++i) same = out[i].bytes == expected[i].bytes;
    if (same) {
      ++exact;
    } else {
      ADD_FAILURE() << path << ": tag records differ after a round trip";
    }
  }
  std::printf("corpus: %zu movies, %d loaded, %d round-trip exactly\n", movies.size(), loaded,
              exact);
  for (const auto& [reason, count] : failures) std::printf("  not loaded: %s: %d\n", reason.c_str(), count);
}

}  // namespace
