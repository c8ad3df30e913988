// ActionScript 3 string values over a folder of movies: how many the walk offers, how many
// tags could take a change and why the others could not, the cost of reading and of
// re-encoding them; with --out DIR, each movie is also written there (plain form) with every
// offered value given a new pool entry of the same text and every method body that pushes
// one re-encoded, so that a player can check that the rewritten code runs as before.
//
//   abcstrings DIR [--runs N] [--out DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "movie/AbcFile.h"
#include "movie/CSwfProcessor.h"
#include "platform/Encoding.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagCode.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Counts each string the walk offers by adding one to the long that the context points to, and
// returns 0, which the summary reports as declined; hookContext must point at a long before the
// load.
int32_t Decline(CString&, void* context) {
  ++*static_cast<long*>(context);
  return 0;
}

// Counts from one pass of RepointAll over all movies; main fills movies and offered itself, since
// RepointAll touches neither.
struct Totals {
  long movies = 0;
  long tags = 0;
  long offered = 0;
  long repointed = 0;  // values given a new entry in tags that were re-encoded
  // values in tags whose rewrite failed, so those tags were copied unchanged
  long keptValues = 0;
  std::map<std::string, long> keptTags;  // by reason
};

// Little-endian 32-bit read of b[at..at+3]; the top byte is widened before its shift so it cannot
// overflow int, e.g. bytes 10 27 00 00 give 10000.
uint32_t ReadU32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// The plain movie with each DoABC tag's values repointed.
Bytes RepointAll(const Bytes& fws, Totals& totals) {
  // The frame rectangle's field width is the top five bits of byte 8, so it takes 5 + 4 × width
  // bits; with fws[8] = 0x30 the width is 6, 29 bits round up to 4 bytes, and tags start at 8 + 4
  // + 4 (rate and frame count) = 16.
  const size_t bits = 5 + 4 * (fws[8] >> 3);
  size_t at = 8 + (bits + 7) / 8 + 4;
  Bytes out(fws.begin(), fws.begin() + static_cast<long>(at));
  while (at + 2 <= fws.size()) {
    const uint16_t word = static_cast<uint16_t>(fws[at] | fws[at + 1] << 8);
    const int code = word >> swf::kTagCodeShift;
    size_t length = word & swf::kTagShortLengthMask;
    size_t header = 2;
    if (length == swf::kTagLongLength) {
      length = ReadU32(fws, at + 2);
      header = 6;
    }
    // Clamped so a tag whose length runs past the file stops at the file's end instead of reading
    // beyond it.
    const size_t end = std::min(fws.size(), at + header + length);
    if (code != swf::kTagDoABC && code != swf::kTagDoABCDefine) {
      out.insert(out.end(), fws.begin() + static_cast<long>(at), fws.begin() + static_cast<long>(end));
      at = end;
      continue;
    }
    ++totals.tags;
    size_t codeStart = at + header;
    // A DoABC body starts with four bytes and a zero-terminated name before the ABC data; these
    // are kept ahead of the rewritten code, while DoABCDefine is read here with no such prefix.
    if (code == swf::kTagDoABC) {
      codeStart += 4;
      while (codeStart < end && fws[codeStart] != 0) ++codeStart;
      ++codeStart;
    }
    // If no zero byte was found, codeStart lands past end and the min makes the span empty instead
    // of wrapping around.
    const std::span<const uint8_t> abcBytes(fws.data() + codeStart, end - std::min(end, codeStart));
    const movie::AbcFile abc(abcBytes);
    // Maps each value string to its own text, so the rewrite gives it a new pool entry with
    // unchanged text; strings holding a zero byte or invalid UTF-8 are left out of the map.
    std::map<uint32_t, std::string> same;
    for (const uint32_t index : abc.ValueStrings()) {
      const std::string_view text = abc.String(index);
      if (text.find('\0') == std::string_view::npos && platform::IsValidUtf8(text)) {
        same.emplace(index, std::string(text));
      }
    }
    const char* fault = nullptr;
    // On failure Rewrite yields a false result and sets fault, whose text becomes the reason
    // counted in keptTags.
    const auto rewritten = abc.Rewrite(same, movie::AbcFile::Repoint::kAlways, &fault);
    // Starts from the prefix bytes (none for DoABCDefine), so only the ABC data after them is
    // replaced.
    Bytes body(fws.begin() + static_cast<long>(at + header), fws.begin() + static_cast<long>(codeStart));
    if (rewritten) {
      totals.repointed += static_cast<long>(same.size());
      body.insert(body.end(), rewritten->begin(), rewritten->end());
    } else {
      totals.keptValues += static_cast<long>(same.size());
      ++totals.keptTags[fault];
      // A failed tag keeps its whole original body, and its values count as kept rather than
      // repointed.
      body.assign(fws.begin() + static_cast<long>(at + header), fws.begin() + static_cast<long>(end));
    }
    // Every DoABC tag is written with the long header form, whatever its size, followed by the
    // four-byte little-endian body length.
    out.push_back(static_cast<uint8_t>(code << swf::kTagCodeShift | swf::kTagLongLength));
    out.push_back(static_cast<uint8_t>((code << swf::kTagCodeShift | swf::kTagLongLength) >> 8));
    const auto size = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    at = end;
  }
  // Writes the new total into the header's file length at bytes 4 to 7, so the declared size
  // matches the rewritten file.
  const auto size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

// Walks the tag headers as RepointAll does: true at the first DoABC or DoABCDefine, false at End
// or when fewer than two bytes remain.
bool HasAbc(const Bytes& fws) {
  const size_t bits = 5 + 4 * (fws[8] >> 3);
  size_t at = 8 + (bits + 7) / 8 + 4;
  while (at + 2 <= fws.size()) {
    const uint16_t word = static_cast<uint16_t>(fws[at] | fws[at + 1] << 8);
    const int code = word >> swf::kTagCodeShift;
    size_t length = word & swf::kTagShortLengthMask;
    size_t header = 2;
    if (length == swf::kTagLongLength && at + 6 <= fws.size()) {
      length = ReadU32(fws, at + 2);
      header = 6;
    }
    if (code == swf::kTagDoABC || code == swf::kTagDoABCDefine) return true;
    if (code == swf::kTagEnd) return false;
    // A length past the file needs no clamp here, since the loop condition then fails.
    at += header + length;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: abcstrings DIR [--runs N] [--out DIR]\n");
    return 2;
  }
  // Default of three runs; options are read from argv[2] on, after DIR.
  const int runs = bench::RunsOption(argc, argv, 2, 3);
  std::filesystem::path outDir;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") outDir = argv[i + 1];
  }
  // Diagnostics from loading are dropped for as long as quiet lives.
  swf::DiagnosticScope quiet([](std::string_view) {});
  struct Movie {
    std::filesystem::path path;
    Bytes file;
    Bytes fws;
  };
  std::vector<Movie> movies;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || entry.path().extension() != ".swf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Movie m{entry.path(), Bytes{std::istreambuf_iterator<char>(in), {}}, {}};
    try {
      CSwfProcessor p;
      // Movies that fail to load or throw are skipped; fws is the plain form that RepointAll and
      // HasAbc parse byte by byte.
      if (p.LoadMovieFromMemory(m.file, CSwfProcessor::kModeWalk) != 1) continue;
      m.fws = p.SaveToMemory(0);
    } catch (const swf::Error&) {
      continue;
    }
    if (HasAbc(m.fws)) movies.push_back(std::move(m));
  }
  // Sorted by path so the movies are handled in the same order on every run.
  std::sort(movies.begin(), movies.end(),
            [](const Movie& a, const Movie& b) { return a.path < b.path; });

  Totals totals;
  double bestOffer = 1e30;
  double bestKeep = 1e30;
  double bestRepoint = 1e30;
  for (int run = 0; run < runs; ++run) {
    long offered = 0;
    auto start = Clock::now();
    for (const Movie& m : movies) {
      CSwfProcessor p;
      p.HookString = Decline;
      // offered is a fresh local in each run, so the count is that of one run rather than a sum.
      p.hookContext = &offered;
      p.LoadMovieFromMemory(m.file, CSwfProcessor::kModeWalk);
      p.SaveToMemory(1);
    }
    bestOffer = std::min(bestOffer, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    totals.offered = offered;
    start = Clock::now();
    for (const Movie& m : movies) {
      CSwfProcessor p;
      p.LoadMovieFromMemory(m.file, CSwfProcessor::kModeWalk);
      p.SaveToMemory(1);
    }
    bestKeep = std::min(bestKeep, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // A fresh Totals each run, so the reported counts are those of the last run, not a sum over
    // runs.
    Totals counted;
    start = Clock::now();
    for (const Movie& m : movies) RepointAll(m.fws, counted);
    bestRepoint = std::min(bestRepoint, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    counted.movies = static_cast<long>(movies.size());
    counted.offered = totals.offered;
    totals = counted;
  }
  // Files are written once, after timing, by a second RepointAll whose counts are thrown away.
  if (!outDir.empty()) {
    std::filesystem::create_directories(outDir);
    Totals ignored;
    for (const Movie& m : movies) {
      const Bytes out = RepointAll(m.fws, ignored);
      std::ofstream(outDir / m.path.filename(), std::ios::binary)
          .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
  }
  std::printf("%ld movies with ActionScript 3, %ld DoABC tags\n", totals.movies, totals.tags);
  std::printf("ActionScript 3 string values: %ld in re-encodable tags, %ld in tags kept as "
              "they are; strings the walk offers from every script of these movies: %ld\n",
              totals.repointed, totals.keptValues, totals.offered);
  for (const auto& [reason, count] : totals.keptTags) {
    std::printf("  tags kept: %ld: %s\n", count, reason.c_str());
  }
  std::printf("best of %d runs: load and save, values offered (declined) %.1f ms, "
              "no script hook %.1f ms; every value repointed and re-encoded %.1f ms\n",
              runs, bestOffer, bestKeep, bestRepoint);
  return 0;
}
