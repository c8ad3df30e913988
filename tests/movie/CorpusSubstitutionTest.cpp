// Every loadable movie of the shared corpus, with every getURL URL, every pushed and pooled
// string and every frame label lengthened: the movie still saves, and its scripts read back
// as the same instructions with every branch and body landing where it did.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "platform/Encoding.h"
#include "swf/ActionTestReader.h"
#include "swf/Errors.h"
#include "swf/TagCode.h"
#include "swf/TagUnknown.h"

namespace {

using testing_support::Bytes;

// Appended to every offered string; no string of the corpus contains it.
constexpr char kSuffix[] = "~@~";

struct Lengthened {
  int strings = 0;
  int urls = 0;
  int labels = 0;
};

int32_t LengthenUrl(CString&, CString& url, void* context) {
  ++static_cast<Lengthened*>(context)->urls;
  url = (url.str() + kSuffix).c_str();
  return 1;
}
int32_t LengthenString(CString& text, void* context) {
  ++static_cast<Lengthened*>(context)->strings;
  text = (text.str() + kSuffix).c_str();
  return 1;
}
int32_t Keep(CString&, void*) { return 0; }
int32_t LengthenLabel(CString& text, void* context) {
  ++static_cast<Lengthened*>(context)->labels;
  text = (text.str() + kSuffix).c_str();
  return 1;
}

using Tag = testing_support::SplitTag;

// Tag records of a timeline in file order, sprites' records after their sprite; stops at
// End or at a record cut off by the end of the bytes.
void CollectTags(std::span<const uint8_t> bytes, std::vector<Tag>& out, int depth = 0) {
  for (Tag& tag : testing_support::SplitTagRecords(bytes)) {
    const bool enter = tag.code == swf::kTagDefineSprite && tag.body.size() >= 4 && depth < 32;
    const Bytes body = enter ? tag.body : Bytes{};
    out.push_back(std::move(tag));
    if (enter) CollectTags(std::span(body).subspan(4), out, depth + 1);
  }
}

std::vector<Tag> MovieTags(const Bytes& plain) {
  std::vector<Tag> tags;
  const size_t start = testing_support::FirstTagOffset(plain);
  if (start > plain.size()) return tags;
  CollectTags(std::span(plain).subspan(start), tags);
  return tags;
}

std::vector<Tag> Scripts(const std::vector<Tag>& tags) {
  std::vector<Tag> out;
  for (const Tag& t : tags) {
    if (t.code == swf::kTagDoAction) out.push_back(t);
    if (t.code == swf::kTagDoInitAction && t.body.size() >= 2) {
      out.push_back({t.code, Bytes(t.body.begin() + 2, t.body.end()), t.longHeader});
    }
  }
  return out;
}

int CountLabelsWithSuffix(const std::vector<Tag>& tags) {
  int n = 0;
  for (const Tag& t : tags) {
    if (t.code != swf::kTagFrameLabel) continue;
    const std::string body(t.body.begin(), t.body.end());
    if (body.find(kSuffix) != std::string::npos) ++n;
  }
  return n;
}

// Whether the model kept each script as a parsed TagDoAction, in file order.
void ScriptKinds(swf::TagBase* tag, std::vector<bool>& rewritten) {
  for (swf::TagBase* child = tag->Children(); child; child = child->Next()) {
    if (child->IsA("doaction")) rewritten.push_back(true);
    if (auto* raw = dynamic_cast<swf::TagUnknown*>(child)) {
      if (raw->Code() == swf::kTagDoAction || raw->Code() == swf::kTagDoInitAction) rewritten.push_back(false);
    }
    if (auto* run = dynamic_cast<swf::TagChunk*>(child)) {
      const std::span<const uint8_t> records(run->Bytes(), static_cast<size_t>(run->Size()));
      for (const auto& record : testing_support::SplitTagRecords(records)) {
        if (record.code == swf::kTagDoAction || record.code == swf::kTagDoInitAction) {
          rewritten.push_back(false);
        }
      }
    }
    ScriptKinds(child, rewritten);
  }
}

std::string Strip(std::string text) {
  for (size_t at; (at = text.find(kSuffix)) != std::string::npos;) {
    text.erase(at, sizeof kSuffix - 1);
  }
  return text;
}

// What the test reader found wrong with byte code, in a few words.
std::string Fault(const std::string& message) {
  if (message.starts_with("position inside")) return "a branch or block boundary inside a record";
  if (message.starts_with("bad push type")) return "an unknown push type";
  if (message.starts_with("operands of")) return "operands not used up";
  if (message.starts_with("read past")) return "a record or body runs past its tag";
  if (message.starts_with("bytes after End")) return "bytes after End";
  return message;
}

std::optional<std::string> Read(std::span<const uint8_t> body, std::string* fault) {
  try {
    return action_test::ReadActions(body);
  } catch (const std::exception& e) {
    if (fault) *fault = Fault(e.what());
    return std::nullopt;
  }
}

TEST(CorpusSubstitution, lengthened_strings_keep_every_instruction_and_target) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";

  int loaded = 0;
  int scripts = 0;
  int rewritten = 0;
  Lengthened total;
  std::map<std::string, int> verbatim;       // why the script was kept byte for byte
  std::map<std::string, int> withWarning;    // rewritten although not faithful
  std::map<std::string, int> notLoaded;
  for (const auto& path : movies) {
    SCOPED_TRACE(path.string());
    const Bytes file = testing_support::ReadFile(path);
    // A hook that changes nothing makes the walk parse every script, as the host's do.
    CSwfProcessor plain;
    plain.HookString = Keep;
    // The walk's warnings about damaged movies are not what this test is about.
    testing::internal::CaptureStderr();
    try {
      if (plain.LoadMovieFromMemory(file, 0) != 1) {
        testing::internal::GetCapturedStderr();
        ++notLoaded["short file"];
        continue;
      }
    } catch (const swf::Error& e) {
      testing::internal::GetCapturedStderr();
      ++notLoaded[e.what()];
      continue;
    }
    ++loaded;
    const bool old = plain.version < 6;
    CSwfProcessor p;
    Lengthened counts;
    p.HookGetUrl = LengthenUrl;
    p.HookString = LengthenString;
    p.HookFrameLabel = LengthenLabel;
    p.hookContext = &counts;
    Bytes baseline, saved;
    try {
      EXPECT_EQ(p.LoadMovieFromMemory(file, 0), 1);
      baseline = plain.SaveToMemory(0);
      saved = p.SaveToMemory(0);
    } catch (const swf::Error& e) {
      testing::internal::GetCapturedStderr();
      ADD_FAILURE() << "save failed: " << e.what();
      continue;
    }
    testing::internal::GetCapturedStderr();
    total.strings += counts.strings;
    total.urls += counts.urls;
    total.labels += counts.labels;

    const Bytes input = testing_support::Decompress(file);
    // Old movies keep their version and their scripts' Windows-1252 strings.
    if (old) {
      EXPECT_EQ(saved[3], input[3]);
    }
    const auto inputTags = MovieTags(input);
    const auto savedTags = MovieTags(saved);
    const auto in = Scripts(inputTags);
    const auto base = Scripts(MovieTags(baseline));
    const auto out = Scripts(savedTags);
    std::vector<bool> kinds;
    ScriptKinds(&p.Model(), kinds);
    EXPECT_EQ(CountLabelsWithSuffix(savedTags), counts.labels);
    if (in.size() != out.size() || in.size() != base.size() || in.size() != kinds.size()) {
      ADD_FAILURE() << "script counts differ: " << in.size() << " read, " << out.size()
                    << " saved, " << kinds.size() << " in the model";
      continue;
    }
    for (size_t i = 0; i < in.size(); ++i) {
      ++scripts;
      std::string fault;
      std::optional<std::string> expected = Read(in[i].body, &fault);
      // 2-byte constant-pool indexes below 256 are saved in the 1-byte form.
      if (!expected && fault == "16-bit lookup below 256") expected = Read(base[i].body, &fault);
      // Byte code that stops at the end of its tag without an End record.
      bool noEnd = false;
      if (!expected && fault == "a record or body runs past its tag") {
        Bytes withEnd(in[i].body.begin(), in[i].body.end());
        withEnd.push_back(0);
        expected = Read(withEnd, nullptr);
        if (expected) noEnd = true, fault = "no End record";
      }
      if (!kinds[i]) {
        ++verbatim[expected && !noEnd ? "readable by the test reader" : fault];
        EXPECT_TRUE(std::equal(in[i].body.begin(), in[i].body.end(), out[i].body.begin(),
                               out[i].body.end()))
            << "script " << i << " kept but changed";
        continue;
      }
      if (!expected || noEnd) ++withWarning[fault];
      if (!expected) continue;
      if (!noEnd) ++rewritten;
      std::string fault2;
      auto actual = Read(out[i].body, &fault2);
      if (!actual) {
        ADD_FAILURE() << "script " << i << " unreadable after saving: " << fault2;
        continue;
      }
      EXPECT_EQ(Strip(*actual), *expected) << "script " << i;
    }
  }
  std::printf("corpus substitution: %zu movies, %d loaded; lengthened %d URLs, %d strings, "
              "%d frame labels\n",
              movies.size(), loaded, total.urls, total.strings, total.labels);
  std::printf("  %d DoAction/DoInitAction tags: %d rewritten faithfully with the same instructions\n",
              scripts, rewritten);
  for (const auto& [why, n] : verbatim) std::printf("  kept verbatim (%s): %d\n", why.c_str(), n);
  for (const auto& [why, n] : withWarning) {
    std::printf("  rewritten with a warning, the instructions checked when readable (%s): %d\n",
                why.c_str(), n);
  }
  for (const auto& [why, n] : notLoaded) std::printf("  not loaded (%s): %d\n", why.c_str(), n);
}

}  // namespace
