// Every loadable movie of the shared corpus saves back with its tag records byte-identical,
// apart from what a save changes on purpose (header fields).
// Timelines without an End tag stay without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"
#include "swf/TagCode.h"

namespace {

using testing_support::Bytes;
using testing_support::SplitTag;
using testing_support::TagRecord;

struct Record {
  int code;
  Bytes bytes;  // header and body as stored
};

// Top-level records after the movie header, as stored (sprites with everything their
// bodies hold).
std::vector<Record> Records(const Bytes& movie) {
  std::vector<Record> out;
  for (const SplitTag& tag : testing_support::MovieTagRecords(movie)) {
    out.push_back({tag.code, TagRecord(tag.code, tag.body, tag.longHeader)});
  }
  return out;
}

// How the script hooks answer: keep every item, or substitute each by itself (which
// rebuilds every script, label and clip name from the model).
enum class Answer { kKeep, kSameValue };

int32_t KeepUrl(CString&, CString&, void*) { return 0; }
int32_t Keep(CString&, void*) { return 0; }
int32_t SameUrl(CString&, CString&, void*) { return 1; }
int32_t Same(CString&, void*) { return 1; }

void RoundTripCorpus(Answer answer) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";

  std::map<std::string, int> failures;  // reason -> count
  int loaded = 0;
  int exact = 0;
  int old = 0;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    CSwfProcessor p;
    // Scripts are parsed and rewritten, not copied.
    const bool same = answer == Answer::kSameValue;
    p.HookGetUrl = same ? SameUrl : KeepUrl;
    p.HookString = p.HookGotoFrame = p.HookSetTarget = p.HookFunctionName =
        p.HookParameterName = p.HookFrameLabel = p.HookClipName = same ? Same : Keep;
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
    // Every movie keeps its version; those below 6 keep their Windows-1252 strings.
    if (file.size() > 3 && saved.size() > 3 && saved[3] != file[3]) {
      ADD_FAILURE() << path << ": version " << int(file[3]) << " saved as " << int(saved[3]);
    }
    if (file.size() > 3 && file[3] < 6) ++old;
    // A movie that came without End (or a last ShowFrame) is written without them too.
    const auto expected = Records(testing_support::Decompress(file));
    const auto out = Records(testing_support::Decompress(saved));
    bool identical = out.size() == expected.size();
    for (size_t i = 0; i < out.size() && i < expected.size() && identical; ++i) {
      identical = out[i].bytes == expected[i].bytes;
    }
    if (identical) {
      ++exact;
    } else {
      ADD_FAILURE() << path << ": tag records differ after a round trip";
    }
  }
  std::printf("corpus: %zu movies, %d loaded (%d below version 6), %d round-trip exactly\n",
              movies.size(), loaded, old, exact);
  for (const auto& [reason, count] : failures) std::printf("  not loaded: %s: %d\n", reason.c_str(), count);
}

TEST(CorpusRoundTrip, tag_records_survive_a_load_and_save) { RoundTripCorpus(Answer::kKeep); }

TEST(CorpusRoundTrip, tag_records_survive_every_string_substituted_by_itself) {
  RoundTripCorpus(Answer::kSameValue);
}

// The corpus's LZMA movies load, and they and a sample of the others come back unchanged
// through an LZMA save and load.
TEST(CorpusRoundTrip, lzma_movies_load_and_lzma_saves_read_back) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";
  int lzmaLoaded = 0;
  int roundTrips = 0;
  for (size_t i = 0; i < movies.size(); ++i) {
    const Bytes file = testing_support::ReadFile(movies[i]);
    const bool lzma = file.size() >= 3 && file[0] == 'Z' && file[1] == 'W' && file[2] == 'S';
    // Every LZMA movie, and one in 10 of the others (LZMA is slow to write).
    if (!lzma && i % 10 != 0) continue;
    CSwfProcessor p;
    try {
      if (p.LoadMovieFromMemory(file, 0) != 1) continue;
    } catch (const swf::Error&) {
      continue;
    }
    if (lzma) {
      ++lzmaLoaded;
      EXPECT_EQ(p.compression, swf::Compression::kLzma) << movies[i];
    }
    const Bytes plain = p.SaveToMemory(0);
    const Bytes packed = p.SaveToMemory(CSwfProcessor::kSaveLzma);
    ASSERT_EQ(packed.at(0), 'Z') << movies[i];
    // liblzma's own container reader agrees with the processor on the body.
    EXPECT_EQ(testing_support::Decompress(packed), plain) << movies[i];
    CSwfProcessor q;
    ASSERT_EQ(q.LoadMovieFromMemory(packed, 0), 1) << movies[i];
    EXPECT_EQ(q.SaveToMemory(0), plain) << movies[i];
    ++roundTrips;
  }
  std::printf("corpus: %d LZMA movies loaded, %d movies round-tripped through LZMA\n", lzmaLoaded,
              roundTrips);
  EXPECT_GT(lzmaLoaded, 0);
}

}  // namespace
