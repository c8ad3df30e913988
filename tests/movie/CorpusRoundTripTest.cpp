// Every loadable movie of the shared corpus saves back with its tag records byte-identical,
// apart from what a save changes on purpose (header fields, closing ShowFrame/End of the
// movie and of each sprite).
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

Bytes Header(int code, size_t length, bool longForm) {
  Bytes out;
  if (length < 63 && !longForm) {
    const auto w = static_cast<uint16_t>(code << 6 | length);
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  }
  const auto w = static_cast<uint16_t>(code << 6 | 63);
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(length),
          static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 24)};
}

// Records from the reader's position up to and including End, or the limit; a record
// cut off by the limit is not part of the movie.
std::vector<Record> ReadRecords(movie::ByteReader& r, bool normaliseSprites);

// What a save makes of a sprite record: its own records up to End (bytes after End are
// not kept), ShowFrame and End supplied when missing, the declared frame count kept.
Record NormaliseSprite(const Bytes& body, bool longForm) {
  movie::ByteReader r(body);
  r.Seek(4);
  auto inner = ReadRecords(r, true);
  Bytes out(body.begin(), body.begin() + std::min<long>(4, static_cast<long>(body.size())));
  out.resize(4, 0);
  if (inner.empty() || inner.back().code != 0) {
    if (!inner.empty() && inner.back().code != 1) inner.push_back({1, {0x40, 0}});
    inner.push_back({0, {0, 0}});
  }
  for (const auto& rec : inner) out.insert(out.end(), rec.bytes.begin(), rec.bytes.end());
  Bytes bytes = Header(39, out.size(), longForm && out.size() < 63);
  bytes.insert(bytes.end(), out.begin(), out.end());
  return {39, bytes};
}

std::vector<Record> ReadRecords(movie::ByteReader& r, bool normaliseSprites) {
  std::vector<Record> out;
  while (r.Remaining() >= 2) {
    const size_t start = r.Position();
    const uint16_t word = r.ReadU16();
    uint32_t length = word & 63;
    const bool longForm = length == 63;
    if (longForm) {
      if (r.Remaining() < 4) break;
      length = r.ReadU32();
    }
    if (length > r.Remaining()) break;
    const size_t end = r.Position() + length;
    const int code = word >> 6;
    const auto all = r.Slice(start, end);
    if (code == 39 && normaliseSprites) {
      out.push_back(NormaliseSprite(Bytes(all.begin() + (r.Position() - start), all.end()),
                                    longForm));
    } else {
      out.push_back({code, Bytes(all.begin(), all.end())});
    }
    r.Seek(end);
    if (code == 0) break;
  }
  return out;
}

// Top-level records after the movie header.
std::vector<Record> Records(const Bytes& movie, bool normaliseSprites) {
  movie::ByteReader r(movie);
  r.Seek(8);
  r.ReadRect();
  r.ReadU16();
  r.ReadU16();
  return ReadRecords(r, normaliseSprites);
}

TEST(CorpusRoundTrip, tag_records_survive_a_load_and_save) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";

  std::map<std::string, int> failures;  // reason -> count
  int loaded = 0;
  int exact = 0;
  int converted = 0;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    CSwfProcessor p;
    // Hooks that keep every item: scripts are parsed and rewritten, not copied.
    p.HookGetUrl = [](CString&, CString&, void*) -> int32_t { return 0; };
    p.HookString = [](CString&, void*) -> int32_t { return 0; };
    p.HookFrameLabel = p.HookClipName = p.HookString;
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
    const auto in = Records(testing_support::Decompress(file), true);
    auto expected = in;
    // The save supplies what a movie must end with.
    if (expected.empty() || expected.back().code != 0) {
      if (expected.empty() || expected.back().code != 1) expected.push_back({1, {0x40, 0}});
      expected.push_back({0, {0, 0}});
    }
    const auto out = Records(testing_support::Decompress(saved), false);
    bool same = out.size() == expected.size();
    bool onlyStrings = same;
    for (size_t i = 0; i < out.size() && i < expected.size(); ++i) {
      if (out[i].bytes == expected[i].bytes) continue;
      same = false;
      // Records that carry strings the walk reads (scripts, labels, clip names).
      const int c = out[i].code;
      if (c != 12 && c != 59 && c != 43 && c != 26 && c != 70 && c != 39) onlyStrings = false;
    }
    if (same) {
      ++exact;
    } else if (onlyStrings && file[3] < 6) {
      // Strings of movies before version 6 are converted from Windows-1252 to UTF-8.
      ++converted;
    } else {
      ADD_FAILURE() << path << ": tag records differ after a round trip";
    }
  }
  std::printf("corpus: %zu movies, %d loaded, %d round-trip exactly, %d differ only by strings "
              "converted from Windows-1252\n",
              movies.size(), loaded, exact, converted);
  for (const auto& [reason, count] : failures) std::printf("  not loaded: %s: %d\n", reason.c_str(), count);
}

}  // namespace
