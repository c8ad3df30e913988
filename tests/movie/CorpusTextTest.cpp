// Every movie of the shared corpus with texts, rebuilt with every text left as it was: it
// still saves, the saved movie loads again and its texts read back unchanged. Prints what
// was rebuilt and every failure.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "movie/TextMovies.h"
#include "swf/Errors.h"
#include "swf/TagFont.h"

namespace {

using namespace text_movies;

void Collect(swf::TagBase* first, const char* name, std::vector<swf::TagBase*>& out) {
  for (swf::TagBase* tag = first; tag; tag = tag->Next()) {
    if (tag->IsA(name)) out.push_back(tag);
    Collect(tag->Children(), name, out);
  }
}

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

TEST(CorpusText, UnchangedTextsSaveAndLoadAgain) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  int unexpected = 0;
  int withTexts = 0, texts = 0, edits = 0, fallbackMovies = 0, changedText = 0;
  std::vector<std::string> failures;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    bool loads = true;
    try {
      CSwfProcessor plain;
      loads = plain.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) == 1;
    } catch (const swf::Error&) {
      loads = false;
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    if (!loads) continue;  // not a text matter
    CSwfProcessor processor;
    Host host;
    Attach(processor, host);
    std::string stage = "load";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    try {
      if (processor.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk) == 1 &&
          host.beforeCalls > 0) {
        ++withTexts;
        std::vector<swf::TagBase*> found;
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
          const FontInfoRecord* info = processor.FontInfoTable.Find(font->Id());
          const std::string wanted = info ? info->name : "";
          if (!wanted.empty() && !StartsWithNoCase(font->GetName() ? font->GetName() : "", wanted)) {
            fallback = true;
          }
        }
        fallbackMovies += fallback;
        stage = "save";
        const Bytes saved = processor.SaveToMemory(0);
        stage = "reload";
        CSwfProcessor again;
        Host back;
        Attach(again, back);
        if (again.LoadMovieFromMemory(saved, CSwfProcessor::kModeWalk) != 1) {
          throw swf::Error(swf::kErrCorrupted);
        }
        // The rebuilt texts spell what the movie said, spaces included.
        std::string before, after;
        for (const RunSeen& r : host.runs) before += r.text;
        for (const RunSeen& r : back.runs) after += r.text;
        for (const EditSeen& e : host.edits) before += "|" + e.text;
        for (const EditSeen& e : back.edits) after += "|" + e.text;
        if (before != after) {
          ++changedText;
          if (changedText <= 5) {
            std::printf("  %s: text read back differs\n    before: %s\n    after:  %s\n",
                        path.filename().c_str(), before.substr(0, 200).c_str(),
                        after.substr(0, 200).c_str());
          }
        }
      }
    } catch (const swf::Error& e) {
      ++unexpected;
      failures.push_back(path.filename().string() + ": " + stage + " failed with error " +
                         std::to_string(e.Code()) + " (" + swf::ErrorMessage(e.Code()) + ")");
    }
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

}  // namespace
