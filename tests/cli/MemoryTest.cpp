// Peak memory of the command on hostile movies, built here rather than committed: a zlib
// bomb and a movie of nothing but ShowFrame records. Each run is a child process whose
// peak resident size the kernel reports when it is reaped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testing_support::Bytes;
using testing_support::TempPath;

const std::string kCli = TALLIS_CLI;
constexpr long kMiB = 1 << 20;

struct Usage {
  int status = -1;
  long peakBytes = 0;
};

// Runs the command with its output thrown away. The inputs are files, so the test's own
// buffers are gone before the child is forked (a forked child starts with the parent's
// resident pages, which the kernel would count).
Usage Measure(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Usage run;
  int status = 0;
  rusage usage{};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
    run.peakBytes = usage.ru_maxrss * 1024L;  // kilobytes on Linux
  }
  return run;
}

void Write(const std::string& name, const Bytes& bytes) {
  testing_support::WriteFile(TempPath(name), bytes);
}

// What the command costs with a movie that takes no memory worth counting.
long Baseline() {
  Write("memory-tiny.swf",
        testing_support::PlainMovie(testing_support::TagRecord(swf::kTagShowFrame, {})));
  const Usage run = Measure({kCli, "copy", TempPath("memory-tiny.swf").string(),
                           TempPath("memory-tiny-out.swf").string()});
  EXPECT_EQ(run.status, 0);
  return run.peakBytes;
}

TEST(Memory, a_movie_of_show_frames_costs_at_most_four_times_its_size) {
  constexpr size_t kSize = 25 * kMiB;
  {
    Bytes tags;
    tags.reserve(kSize);
    while (tags.size() + 2 < kSize) tags.insert(tags.end(), {0x40, 0x00});
    Write("memory-frames.swf", testing_support::PlainMovie(tags));
  }
  const long base = Baseline();
  // LZMA is left out: its coder alone keeps several times the movie.
  for (const std::string& form : {std::string("--no-compress"), std::string("--max-size=256")}) {
    const Usage run = Measure({kCli, "copy", form, TempPath("memory-frames.swf").string(),
                             TempPath("memory-frames-out.swf").string()});
    EXPECT_EQ(run.status, 0) << form;
    EXPECT_LE(run.peakBytes - base, 4 * static_cast<long>(kSize) + 16 * kMiB)
        << form << ": peak " << run.peakBytes / kMiB << " MiB, baseline " << base / kMiB;
  }
}

// Movies of one small record repeated: each kind the walk looks at (a character, a placed
// instance, a label, a script, a colour, a text, a font) costs about its bytes whether or not the host is
// asked about it, since records that stay as they were share one block.
TEST(Memory, a_movie_of_small_records_costs_at_most_four_times_its_size) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed blocks in quarantine and pads every allocation, so the peak
  // says nothing about the product's own use for millions of small blocks.
  GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
#endif
  constexpr size_t kSize = 4 * kMiB;
  struct Kind {
    const char* name;
    Bytes record;
  };
  const std::vector<Kind> kinds = {
      {"shape", testing_support::TagRecord(swf::kTagDefineShape, {1, 0, 0, 0, 0, 0})},
      {"place", testing_support::TagRecord(swf::kTagPlaceObject2, {0x02, 1, 0, 1, 0})},
      {"label", testing_support::TagRecord(swf::kTagFrameLabel, {'a', 0})},
      {"script", testing_support::TagRecord(swf::kTagDoAction,
                                            {0x96, 3, 0, 0, 'x', 0, 0x26, 0})},
      {"colour", testing_support::TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3})},
      {"text", testing_support::TagRecord(swf::kTagDefineText, {1, 0, 0, 0, 0, 0})},
      // The same font again and again: only the first stands for its id.
      {"font", testing_support::TagRecord(swf::kTagDefineFont, {1, 0})},
      {"font info", testing_support::TagRecord(swf::kTagDefineFontInfo, {1, 0, 0, 0})},
  };
  // Rules that ask about every item of these kinds and change none.
  const std::string rules =
      R"({"OnSubFrameLabel":[{"String":"zz","set":{"String":"y"}}],)"
      R"("OnSubActionString":[{"String":"zz","set":{"String":"y"}}],)"
      R"("OnSubBackgroundColor":[{"red":9,"set":{"red":1}}],)"
      R"("OnSubText":[{"Text":"zz","set":{"Text":"y"}}]})";
  testing_support::WriteFile(TempPath("memory-rules.json"), Bytes(rules.begin(), rules.end()));
  const long base = Baseline();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string in = TempPath(std::string("memory-records.swf")).string();
    const std::string out = TempPath("memory-records-out.swf").string();
    {
      Bytes tags;
      tags.reserve(kSize + kind.record.size());
      while (tags.size() < kSize) tags.insert(tags.end(), kind.record.begin(), kind.record.end());
      testing_support::WriteFile(in, testing_support::PlainMovie(tags));
    }
    for (const auto& command :
         {std::vector<std::string>{kCli, "copy", "--no-compress", in, out},
          std::vector<std::string>{kCli, "apply", "--no-compress", in,
                                   TempPath("memory-rules.json").string(), "-o", out}}) {
      const Usage run = Measure(command);
      EXPECT_EQ(run.status, 0) << command[1];
      EXPECT_LE(run.peakBytes - base, 4 * static_cast<long>(kSize) + 16 * kMiB)
          << command[1] << ": peak " << run.peakBytes / kMiB << " MiB, baseline "
          << base / kMiB;
    }
  }
}

TEST(Memory, a_zlib_bomb_fails_at_the_limit_without_taking_the_memory) {
  // 64 MiB of zeros deflate to about 64 KB; the header declares 4 GiB.
  Bytes bomb = {'C', 'W', 'S', 10, 0xFF, 0xFF, 0xFF, 0xFF};
  {
    const Bytes zeros(64 * kMiB);
    uLongf packed = compressBound(zeros.size());
    bomb.resize(8 + packed);
    ASSERT_EQ(compress2(bomb.data() + 8, &packed, zeros.data(), zeros.size(), 1), Z_OK);
    bomb.resize(8 + packed);
  }
  Write("memory-bomb.swf", bomb);
  const long base = Baseline();
  const Usage run = Measure({kCli, "copy", TempPath("memory-bomb.swf").string(),
                           TempPath("memory-bomb-out.swf").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_LE(run.peakBytes - base, 4 * static_cast<long>(bomb.size()) + 16 * kMiB)
      << "peak " << run.peakBytes / kMiB << " MiB";
  std::string err;
  testing_support::RunCommand(kCli + " info " + TempPath("memory-bomb.swf").string(), nullptr,
                              &err);
  EXPECT_EQ(err, "tallis: " + TempPath("memory-bomb.swf").string() +
                     ": Out of memory. (the movie declares 4294967295 bytes uncompressed, above "
                     "the limit of 268435456 bytes)\n");
  // Allowed in, it inflates to what it holds: the walk stops at the first zero (an End tag).
  const Usage allowed = Measure({kCli, "copy", "--max-size", "4096",
                               TempPath("memory-bomb.swf").string(),
                               TempPath("memory-bomb-out.swf").string()});
  EXPECT_EQ(allowed.status, 0);
  EXPECT_LE(allowed.peakBytes - base, 4 * 64 * kMiB + 16 * kMiB)
      << "peak " << allowed.peakBytes / kMiB << " MiB";
}

}  // namespace
