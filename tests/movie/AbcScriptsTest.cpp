// DoABC tags in the walk: string values offered through the string hook, a changed one
// written into the byte code, any other tag kept byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/AbcSamples.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using abc_samples::Abc;
using abc_samples::Bytes;
using abc_samples::Cat;
using abc_samples::kEnterScope;
using abc_samples::kReturnVoid;
using abc_samples::Parts;
using abc_samples::Trace;
using testing_support::TagRecord;

// Strings: 2 "trace" pushed and a name, 4 "hello" pushed.
Parts Sample() {
  Parts p;
  // Pool indices start at 1, so "" is index 1, "trace" 2, "message" 3 (used only as the name in
  // multiname 2) and "hello" 4.
  p.strings = {"", "trace", "message", "hello"};
  // Trace(4) pushes "hello" and Trace(2) pushes "trace", so string 2 is both a pushed value and
  // the name of multiname 1, while "message" is never pushed.
  p.code = Cat({kEnterScope, Trace(4), Trace(2), kReturnVoid});
  return p;
}

// Each offered value is recorded; "hello" becomes "bye" when `gChange` says so.
std::vector<std::string> gSeen;
// Kept in globals because the hook is a plain function pointer and these tests pass it no context;
// Walk resets both before each movie.
bool gChange = false;
// Records every offered value in order, and changes only "hello", only while gChange is set.
// Returning 1 for every value, changed or not, leaves the keep-or-write decision to the processor.
int32_t Answer(CString& value, void*) {
  gSeen.push_back(value.str());
  if (gChange && value.str() == "hello") value = "bye";
  return 1;
}

struct Result {
  testing_support::SplitTag tag;  // the first tag of the case's code
  std::vector<std::string> warnings;
};

// Wraps `body` in a long-header tag of kind `code`, adds a frame and an end, then loads in mode 0
// and saves. The first saved tag of the same kind is returned; if none is found, result.tag stays
// default-constructed.
Result Walk(int code, const Bytes& body, bool change) {
  Result result;
  // Warning lines are captured only while this scope lives, which covers both the load and the
  // save.
  swf::DiagnosticScope scope([&](std::string_view line) { result.warnings.emplace_back(line); });
  gSeen.clear();
  gChange = change;
  CSwfProcessor p;
  p.HookString = Answer;
  const Bytes movie = testing_support::PlainMovie(
      Cat({TagRecord(code, body, true), TagRecord(swf::kTagShowFrame, {}),
           TagRecord(swf::kTagEnd, {})}));
  EXPECT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
  for (const auto& tag : testing_support::MovieTagRecords(p.SaveToMemory(0))) {
    if (tag.code == code) {
      result.tag = tag;
      break;
    }
  }
  return result;
}

TEST(AbcScripts, values_are_offered_and_a_changed_one_written_back) {
  Parts changed = Sample();
  // Vector index 3 is pool index 4, so this is the pool expected once "hello" has become "bye".
  changed.strings[3] = "bye";
  Parts broken = Sample();
  // The 0xFF lands just before the final returnvoid, after both traces.
  broken.code.insert(broken.code.end() - 1, 0xFF);  // an unknown instruction
  const struct {
    const char* what;
    int code;
    Bytes in;
    bool change;
    Bytes out;
    const char* warning;
  } cases[] = {
      {"DoABC, unchanged", swf::kTagDoABC, abc_samples::DoAbcBody(Abc(Sample())), false,
       abc_samples::DoAbcBody(Abc(Sample())), nullptr},
      {"DoABC, changed", swf::kTagDoABC, abc_samples::DoAbcBody(Abc(Sample())), true,
       abc_samples::DoAbcBody(Abc(changed)), nullptr},
      {"DoABCDefine, changed", swf::kTagDoABCDefine, Abc(Sample()), true, Abc(changed), nullptr},
      {"unknown instruction, unchanged", swf::kTagDoABC, abc_samples::DoAbcBody(Abc(broken)),
       false, abc_samples::DoAbcBody(Abc(broken)), nullptr},
      {"unknown instruction, changed", swf::kTagDoABC, abc_samples::DoAbcBody(Abc(broken)), true,
       abc_samples::DoAbcBody(Abc(broken)),
       "WARNING: DoABC tag at offset 21: a method body holds an unknown instruction; kept as it "
       "was, without its substitutions\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Walk(c.code, c.in, c.change);
    // Every case, including the one with an unknown instruction, still offers both values. So the
    // scan for values reaches every push; an unknown instruction only stops the written
    // substitution.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"trace", "hello"}));
    EXPECT_EQ(r.tag.body, c.out);
    // The saved tag keeps the long header it was written with, even where the body is unchanged.
    EXPECT_TRUE(r.tag.longHeader);
    if (c.warning) {
      EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning});
    } else {
      EXPECT_TRUE(r.warnings.empty());
    }
  }
}

TEST(AbcScripts, a_cut_off_tag_offers_nothing_and_stays) {
  const Bytes abc = Abc(Sample());
  // Twenty bytes stop inside the string pool. The version takes 4 bytes, the three empty counts 3
  // and the pool count 1. Then "" takes 1 and "trace" takes 6, bringing the total to 15, so only 5
  // of the 8 bytes of "message" remain.
  const Bytes cut(abc.begin(), abc.begin() + 20);
  const Result r = Walk(swf::kTagDoABC, abc_samples::DoAbcBody(cut), true);
  EXPECT_EQ(r.tag.body, abc_samples::DoAbcBody(cut));
  EXPECT_TRUE(r.warnings.empty());
}

// The real player runs the changed movie: the new value is traced, and a value shared with
// a name changes only where it is a value.
TEST(AbcScripts, the_player_traces_a_changed_value) {
  const std::filesystem::path tool = TALLIS_SOURCE_DIR "/../shared/tools/render-swf";
  // Skips the test, rather than failing it, on machines without the player tool.
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "no render-swf";
  Parts in = Sample();
  // With 134 strings an appended entry gets an index of at least 135. That index is above 0x7F, so
  // V needs two bytes to encode it.
  in.strings.insert(in.strings.end(), 130, "filler");  // the new entry needs two bytes
  const auto in_path = testing_support::TempPath("abc-trace-in.swf");
  const auto out_path = testing_support::TempPath("abc-trace-out.swf");
  testing_support::WriteFile(in_path, abc_samples::As3Movie(Abc(in)));
  CSwfProcessor p;
  // A capture-free lambda converts to the hook's function pointer; it appends "!" to every offered
  // value.
  p.HookString = [](CString& value, void*) -> int32_t {
    value = (value.str() + "!").c_str();
    return 1;
  };
  ASSERT_EQ(p.LoadMovie(in_path.c_str(), 0), 1);
  ASSERT_EQ(p.SaveToFile(out_path.c_str(), 0), 1);
  auto trace = [&tool](const std::filesystem::path& movie) {
    const auto png = testing_support::TempPath("abc-trace.png");
    const auto text = testing_support::TempPath("abc-trace.txt");
    // Removes any earlier output so that a failed run cannot pass on a stale file.
    std::filesystem::remove(text);
    const int status = testing_support::RunCommand(tool.string() + " " + movie.string() + " " +
                                                   png.string() + " --frames 1 --trace " +
                                                   text.string());
    EXPECT_EQ(status, 0);
    std::ifstream file(text);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
  };
  EXPECT_EQ(trace(in_path), "hello\ntrace\n");
  // "trace!" being printed shows the call still found `trace`. The string shared with multiname 1
  // changed only where it is pushed, not where it names the function.
  EXPECT_EQ(trace(out_path), "hello!\ntrace!\n");
}

}  // namespace
