// Every movie of the shared corpus with texts, rebuilt with every text left as it was: it
// still saves, the saved movie loads again and its texts read back unchanged. Prints what
// was rebuilt and every failure.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "movie/TextMovies.h"
#include "swf/Errors.h"
#include "swf/TagFont.h"

namespace {

using namespace text_movies;

// Walks the sibling chain from `first` depth first. It appends each tag whose IsA(name) holds,
// then descends into that tag's children, so matches nested in containers are found too, a parent
// before its descendants. A null `first` adds nothing.
void Collect(swf::TagBase* first, const char* name, std::vector<swf::TagBase*>& out) {
  for (swf::TagBase* tag = first; tag; tag = tag->Next()) {
    if (tag->IsA(name)) out.push_back(tag);
    Collect(tag->Children(), name, out);
  }
}

// Compares byte by byte after std::tolower, casting to unsigned char first because a negative char
// passed to tolower is undefined. A prefix longer than the text fails at once, and an empty prefix
// always matches; e.g. text "Sans Bold" with prefix "sans" gives true.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Each movie is loaded twice. The first load is bare and only drops movies that do not load at
// all. The second has a Host attached, and only movies where host.beforeCalls ends above zero
// count as having texts.
TEST(CorpusText, UnchangedTextsSaveAndLoadAgain) {
  const auto movies = testing_support::CorpusMovies();
  // An absent corpus skips rather than fails.
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  // unexpected counts movies that threw in a checked stage, and changedText counts movies whose
  // texts read back differently; both must end at zero.
  int unexpected = 0;
  int withTexts = 0, texts = 0, edits = 0, fallbackMovies = 0, changedText = 0;
  std::vector<std::string> failures;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    // Output of the bare load is captured and discarded, so the log holds only the summary and the
    // reports.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    bool loads = true;
    try {
      CSwfProcessor plain;
      // LoadMovieFromMemory gives 1 on success; any other value, or an swf::Error, marks the movie
      // as not loadable.
      loads = plain.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) == 1;
    } catch (const swf::Error&) {
      loads = false;
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (!loads) continue;  // not a text matter
    CSwfProcessor processor;
    Host host;
    // After Attach, host's counters and lists are read as the record of what this load offered.
    Attach(processor, host);
    // stage names the step in progress, so a caught error can say whether the load, save or reload
    // failed.
    std::string stage = "load";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    try {
      if (processor.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) == 1 &&
          host.beforeCalls > 0) {
        ++withTexts;
        std::vector<swf::TagBase*> found;
        // Counts come from the loaded model, and Collect descends, so texts nested in sprites are
        // counted as well.
        Collect(processor.Model().Children(), "text", found);
        texts += static_cast<int>(found.size());
        found.clear();
        Collect(processor.Model().Children(), "edit", found);
        edits += static_cast<int>(found.size());
        found.clear();
        Collect(processor.Model().Children(), "font", found);
        bool fallback = false;
        for (swf::TagBase* tag : found) {
          auto* font = static_cast<swf::TagFont*>(tag);
          // A font counts as a fallback when its font info gives a name and the font's own name
          // does not start with it, case ignored. E.g. info "Sans" with font "sans bold" is no
          // fallback, but with font "Serif" it is. A font without info, or with an empty info
          // name, never counts.
          const FontInfoRecord* info = processor.FontInfoTable.Find(font->Id());
          const std::string wanted = info ? info->name : "";
          if (!wanted.empty() && !StartsWithNoCase(font->GetName() ? font->GetName() : "", wanted)) {
            fallback = true;
          }
        }
        // The bool adds as 0 or 1, so a movie counts once however many of its fonts fell back.
        fallbackMovies += fallback;
        stage = "save";
        const Bytes saved = processor.SaveToMemory(0);
        // The saved bytes go to a fresh processor with its own Host, so the second reading depends
        // only on what was saved.
        stage = "reload";
        CSwfProcessor again;
        Host back;
        Attach(again, back);
        if (again.LoadMovieFromMemory(saved, CSwfProcessor::kModeWalk) != 1) {
          // A reload that returns other than 1 is turned into kErrCorrupted, so it is counted
          // under the "reload" stage like any thrown error.
          throw swf::Error(swf::kErrCorrupted);
        }
        // The rebuilt texts spell what the movie said, spaces included.
        std::string before, after;
        // Static runs are joined first, then each edit text follows a "|", so an edit text that
        // moves or vanishes still shows as a difference; e.g. runs "Hi" and "!" with edit "x" give
        // "Hi!|x".
        for (const RunSeen& r : host.runs) before += r.text;
        for (const RunSeen& r : back.runs) after += r.text;
        for (const EditSeen& e : host.edits) before += "|" + e.text;
        for (const EditSeen& e : back.edits) after += "|" + e.text;
        if (before != after) {
          ++changedText;
          // Only the first five differences are printed, each cut to 200 characters; all of them
          // are counted.
          if (changedText <= 5) {
            // This goes into the capture; the marker text is searched for after the capture ends,
            // which is how the report reaches the log.
            std::printf("  %s: text read back differs\n    before: %s\n    after:  %s\n",
                        path.filename().c_str(), before.substr(0, 200).c_str(),
                        after.substr(0, 200).c_str());
          }
        }
      }
    } catch (const swf::Error& e) {
      // Errors are gathered with their stage and message rather than asserted, so one bad movie
      // does not stop the survey of the rest.
      ++unexpected;
      failures.push_back(path.filename().string() + ": " + stage + " failed with error " +
                         std::to_string(e.Code()) + " (" + swf::ErrorMessage(e.Code()) + ")");
    }
    // Captured output is thrown away unless it holds the difference report printed above, which is
    // then written out again.
    const std::string printed = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (printed.find("text read back differs") != std::string::npos) std::fputs(printed.c_str(), stdout);
  }
  std::printf("corpus: %zu movies, %d with texts; %d static and %d edit texts rebuilt; "
              "%d movies needed a fallback font; %zu failures\n",
              movies.size(), withTexts, texts, edits, fallbackMovies, failures.size());
  for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
  std::printf("%d movies read back with other text\n", changedText);
  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(changedText, 0);
}

// Given back with the same strings, every text of every corpus movie draws with the movie's
// own glyphs as before: each saved DefineText holds the same runs (font, size, colour,
// position, glyph numbers and advances) as the original, and each font it names is written
// back as the movie defined it, so the outlines are the same.
TEST(CorpusText, SameStringsKeepTheMoviesGlyphRecords) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  int compared = 0, differing = 0;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    // Raw records must be read, so only 'F' (plain) or 'C' (compressed) signatures are compared.
    // Anything shorter than the 8-byte header, or with another signature, is skipped.
    if (file.size() < 8 || (file[0] != 'F' && file[0] != 'C')) continue;
    // Records are read from the plain form so that original bodies compare byte for byte with the
    // saved movie, which Records parses directly.
    const Bytes plain = file[0] == 'C' ? testing_support::Decompress(file) : file;
    CSwfProcessor processor;
    Host host;
    Attach(processor, host);
    Bytes saved;
    testing::internal::CaptureStderr();
    try {
      // A load that fails, whether thrown or returned, or a movie whose host saw no texts, leaves
      // saved empty, and the movie is skipped.
      if (processor.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) == 1 &&
          host.beforeCalls > 0) {
        saved = processor.SaveToMemory(0);
      }
    } catch (const swf::Error&) {
    }
    testing::internal::GetCapturedStderr();
    if (saved.empty()) continue;
    // Texts are stored under the negated tag code and fonts under the positive code. Both kinds
    // share one map without clashing, and text entries sort before all fonts.
    std::map<std::pair<int, uint16_t>, Bytes> before;  // (kind, id): body
    auto collect = [](const Bytes& movie, std::map<std::pair<int, uint16_t>, Bytes>& out) {
      for (const Record& r : Records(movie)) {
        if (r.body.size() < 2) continue;
        // The first two body bytes are the character id, little-endian; e.g. bytes 0x05 0x01 give
        // id 261.
        const auto id = static_cast<uint16_t>(r.body[0] | r.body[1] << 8);
        const bool text = r.code == swf::kTagDefineText || r.code == swf::kTagDefineText2;
        const bool font = r.code == swf::kTagDefineFont || r.code == swf::kTagDefineFont2 ||
                          r.code == swf::kTagDefineFont3;
        // The first definition of an id is the one players keep.
        if (text) out.try_emplace({-r.code, id}, r.body);
        if (font) out.try_emplace({r.code, id}, r.body);
      }
    };
    collect(plain, before);
    std::map<std::pair<int, uint16_t>, Bytes> after;
    collect(saved, after);
    for (const auto& [key, body] : before) {
      // Font entries are skipped; only texts drive the comparison.
      if (key.first >= 0) continue;
      const int code = -key.first;
      // The saved text may have been written as either DefineText kind, so both are looked up. A
      // text absent from the saved movie is not compared.
      auto found = after.find({-swf::kTagDefineText, key.second});
      if (found == after.end()) found = after.find({-swf::kTagDefineText2, key.second});
      if (found == after.end()) continue;
      ++compared;
      // Each body is parsed by its own tag code, so a text written back as the other kind still
      // compares run by run.
      const auto runsBefore = SavedRuns(body, code);
      const auto runsAfter = SavedRuns(found->second, -found->first.first);
      bool same = runsBefore == runsAfter;
      // Beyond equal runs, each font a saved run names must come back byte for byte under the same
      // kind. A font the original defined that is missing or altered afterwards marks the text as
      // drawn otherwise; fonts the original lacked are not checked.
      for (const SavedRun& run : runsAfter) {
        for (int fontCode : {swf::kTagDefineFont, swf::kTagDefineFont2, swf::kTagDefineFont3}) {
          const auto a = before.find({fontCode, static_cast<uint16_t>(run.fontId)});
          const auto b = after.find({fontCode, static_cast<uint16_t>(run.fontId)});
          if (a != before.end() && (b == after.end() || a->second != b->second)) same = false;
        }
      }
      // The && short-circuits, so differing grows only for texts that differ; the first five print
      // their runs before and then after.
      if (!same && ++differing <= 5) {
        std::printf("  %s: text %u drawn otherwise\n", path.filename().c_str(),
                    unsigned{key.second});
        for (const auto* runs : {&runsBefore, &runsAfter}) {
          for (const SavedRun& run : *runs) {
            std::printf("    font %d height %d x %d y %d colour %08x:", run.fontId, run.height,
                        run.x, run.y, run.color);
            // Each glyph prints as number/advance.
            for (const auto& [number, advance] : run.glyphs) std::printf(" %u/%d", number, advance);
            std::printf("\n");
          }
        }
      }
    }
  }
  std::printf("corpus: %d static texts compared, %d drawn otherwise\n", compared, differing);
  EXPECT_EQ(differing, 0);
}

}  // namespace
