// Batch mode of `tallis copy` and `tallis apply`: many movies into one directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "examples/SampleMovie.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::TempPath;
using testing_support::WriteFile;

// Every command line in this file starts with this string, so it must form a command the shell run
// by RunCommand can execute.
const std::string kCli = TALLIS_CLI;

// A fresh, empty directory under the test's temporary folder.
fs::path FreshDir(const std::string& name) {
  // Removing first and then recreating means files from an earlier run cannot satisfy the
  // existence and emptiness checks below.
  const auto dir = TempPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Distinct good movies in `dir`: the sample in both forms and small generated ones.
std::vector<std::string> GoodMovies(const fs::path& dir) {
  std::vector<std::string> paths;
  // Paths are recorded in call order, so movies[0] is sample.swf and movies[1] is
  // sample-plain.swf. The mkdir and usage tests rely on both of these positions.
  auto add = [&](const std::string& name, const Bytes& bytes) {
    WriteFile(dir / name, bytes);
    paths.push_back((dir / name).string());
  };
  add("sample.swf", examples::BuildSampleMovie(true));
  add("sample-plain.swf", examples::BuildSampleMovie(false));
  // SetBackgroundColor, ShowFrame, End.
  const Bytes tags = {0x43, 0x02, 0x10, 0x20, 0x30, 0x40, 0x00, 0x00, 0x00};
  // The same 9 tag bytes go into a version 4 FWS movie here and a version 8 CWS movie on the next
  // line. The header 0x0243 gives code 0x0243 >> 6 = 9 and length 0x0243 & 0x3F = 3. After the
  // colour bytes 0x10 0x20 0x30 come ShowFrame (0x0040) and End (0x0000).
  add("plain4.swf", testing_support::PlainMovie(tags, 4));
  add("packed8.swf", testing_support::CompressedMovie(tags, 8));
  return paths;
}

// Each word gets a leading space, so the result can follow the previous argument directly: {"a",
// "b"} gives " a b".
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += " " + w;
  return out;
}

// The reference for each batch output is a separate single-movie copy of the same input, run with
// the same compression flag.
TEST(Batch_copy, writes_each_movie_under_its_name_with_the_bytes_of_a_single_copy) {
  const auto in = FreshDir("batch-copy-in");
  const auto out = FreshDir("batch-copy-out");
  const auto single = FreshDir("batch-copy-single");
  const auto movies = GoodMovies(in);
  // The out and single directories are not cleared between passes, so the plain pass overwrites
  // the compressed pass's files. The comparisons are made within each pass.
  for (const bool plain : {false, true}) {
    const std::string flag = plain ? " --no-compress" : "";
    std::string err;
    ASSERT_EQ(RunCommand(kCli + " copy" + flag + " --out-dir " + out.string() + Join(movies),
                         nullptr, &err),
              0)
        << err;
    // On success stderr holds nothing but the summary line, and its count is the four movies
    // GoodMovies writes.
    EXPECT_EQ(err, "4 movies, 0 failed\n");
    for (const auto& movie : movies) {
      const auto name = fs::path(movie).filename();
      ASSERT_EQ(RunCommand(kCli + " copy" + flag + " " + movie + " " + (single / name).string()),
                0);
      const Bytes written = ReadFile(out / name);
      ASSERT_FALSE(written.empty()) << name;
      EXPECT_EQ(written, ReadFile(single / name)) << name;
      // The first byte is the signature's first letter: 'C' for the default CWS output, 'F' with
      // --no-compress.
      EXPECT_EQ(written[0], plain ? 'F' : 'C') << name;
    }
  }
}

TEST(Batch_copy, a_directory_that_does_not_exist_is_created) {
  const auto in = FreshDir("batch-mkdir-in");
  // The output path lies two levels below a directory that the next line deletes, so the command
  // must create the intermediate directories itself.
  const auto out = TempPath("batch-mkdir-out") / "a" / "b";
  fs::remove_all(TempPath("batch-mkdir-out"));
  const auto movies = GoodMovies(in);
  ASSERT_EQ(RunCommand(kCli + " copy --out-dir " + out.string() + " " + movies[0]), 0);
  EXPECT_TRUE(fs::exists(out / "sample.swf"));
}

TEST(Batch_copy, goes_on_after_failing_movies_and_reports_them) {
  const auto in = FreshDir("batch-fail-in");
  const auto out = FreshDir("batch-fail-out");
  auto movies = GoodMovies(in);
  const auto bad = (in / "bad.swf").string();
  // The bytes are signature "GWS", version 10, then a little-endian length of 30 for a 10-byte
  // file. The expected message is about the signature, not the size.
  WriteFile(bad, {'G', 'W', 'S', 10, 30, 0, 0, 0, 0, 0});
  const auto missing = (in / "missing.swf").string();
  // Failures in the middle, so later movies are still processed with one worker.
  movies.insert(movies.begin() + 1, bad);
  movies.insert(movies.begin() + 3, missing);
  // Running with 1 job and with 3 checks that the messages and the outputs do not depend on how
  // many workers run.
  for (const char* jobs : {"1", "3"}) {
    // The out directory is removed before each run, so the existence checks below reflect only
    // that run. The command must recreate the directory.
    fs::remove_all(out);
    std::string err;
    // Exit status 1 means some movies failed while the rest were still written.
    EXPECT_EQ(RunCommand(kCli + " copy -j " + jobs + " --out-dir " + out.string() + Join(movies),
                         nullptr, &err),
              1)
        << jobs;
    EXPECT_NE(err.find("tallis: " + bad + ": Bad movie header. (signature \"GWS\" is not FWS, CWS or ZWS)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("tallis: " + missing + ": Cannot open movie file. (No such file or directory)\n"), std::string::npos)
        << err;
    // The summary ends the output, and without a terminal there is no progress bar.
    const std::string summary = "6 movies, 2 failed\n";
    ASSERT_GE(err.size(), summary.size());
    EXPECT_EQ(err.substr(err.size() - summary.size()), summary) << err;
    // A carriage return would come from progress-bar redraws, which must not appear when stderr is
    // captured.
    EXPECT_EQ(err.find('\r'), std::string::npos);
    for (const auto& movie : movies) {
      const auto name = fs::path(movie).filename();
      // Exactly the good movies produce a file under their own name, and the bad and missing ones
      // leave nothing behind.
      const bool good = movie != bad && movie != missing;
      EXPECT_EQ(fs::exists(out / name), good) << name;
    }
  }
}

// Warnings of the model name the movie they are about, since movies run side by side.
TEST(Batch_copy, warnings_name_their_movie) {
  const auto in = FreshDir("batch-warn-in");
  const auto out = FreshDir("batch-warn-out");
  auto movies = GoodMovies(in);
  // The last tag record declares more bytes than the file holds.
  Bytes cut = testing_support::PlainMovie({0x40, 0x00, 0x88, 0x02, 1, 2, 3});
  // Bytes 4 to 7 hold the header's little-endian file length, set here to the real size so that
  // the truncated tag is the only problem.
  for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(cut.size() >> (8 * i));
  WriteFile(in / "cut.swf", cut);
  movies.push_back((in / "cut.swf").string());
  std::string err;
  // The cut movie is only a warning, so the whole batch of five still exits 0 even with two
  // workers.
  ASSERT_EQ(RunCommand(kCli + " copy --out-dir " + out.string() + " -j 2" + Join(movies),
                       nullptr, &err),
            0)
      << err;
  EXPECT_NE(err.find("tallis: " + (in / "cut.swf").string() + ": WARNING: tag 10 at offset"),
            std::string::npos)
      << err;
}

// A single movie's warnings carry the same prefix, whichever command reads it.
TEST(Single_movie, warnings_name_their_movie) {
  const auto in = FreshDir("single-warn-in");
  // This builds the same truncated tag 10 movie as the batch test, with bytes 4 to 7 set to its
  // true size.
  Bytes cut = testing_support::PlainMovie({0x40, 0x00, 0x88, 0x02, 1, 2, 3});
  for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(cut.size() >> (8 * i));
  const std::string movie = (in / "cut.swf").string();
  WriteFile(movie, cut);
  const std::string rules = (in / "rules.json").string();
  // "{}" is a rules file with no rules, enough for apply to run.
  WriteFile(rules, Bytes{'{', '}'});
  for (const std::string& command :
       {"info " + movie, "copy " + movie + " " + (in / "out.swf").string(), "list " + movie,
        "apply " + movie + " " + rules + " -o " + (in / "out2.swf").string()}) {
    std::string err;
    EXPECT_EQ(RunCommand(kCli + " " + command, nullptr, &err), 0) << command << err;
    // Position 0 requires the prefixed warning to start stderr, not merely appear somewhere in it.
    EXPECT_EQ(err.find("tallis: " + movie + ": WARNING: tag 10 at offset"), 0u)
        << command << ": " << err;
  }
}

TEST(Batch_copy, one_worker_and_four_write_the_same_bytes) {
  const auto in = FreshDir("batch-jobs-in");
  auto movies = GoodMovies(in);
  // Real movies make the workers overlap in every part of the walk.
  auto corpus = testing_support::CorpusMovies();
  if (corpus.size() > 60) corpus.resize(60);
  for (const auto& movie : corpus) movies.push_back(movie.string());
  std::vector<fs::path> dirs;
  for (const char* jobs : {"1", "4"}) {
    dirs.push_back(FreshDir(std::string("batch-jobs-") + jobs));
    std::string err;
    const int status = RunCommand(
        kCli + " copy -j " + jobs + " --out-dir " + dirs.back().string() + Join(movies), nullptr,
        &err);
    // Corpus movies may fail (status 1), but a usage error (2) or any higher status fails the
    // test.
    EXPECT_LE(status, 1) << err;
  }
  size_t compared = 0;
  for (const auto& movie : movies) {
    const auto name = fs::path(movie).filename();
    // Both runs must produce the same set of outputs before their bytes are compared.
    ASSERT_EQ(fs::exists(dirs[0] / name), fs::exists(dirs[1] / name)) << name;
    if (!fs::exists(dirs[0] / name)) continue;
    EXPECT_EQ(ReadFile(dirs[0] / name), ReadFile(dirs[1] / name)) << name;
    ++compared;
  }
  // At least the four generated movies must have been compared, even when no corpus is present.
  EXPECT_GE(compared, 4u);
}

// Each case must exit 2, name its problem in the message and leave the output directory empty. The
// cases cover several movies without --out-dir, -j without --out-dir, -j 0, two inputs with the
// same file name, one input given twice, an output directory that is the input directory,
// --out-dir together with -o, apply without -o, and apply with no rules file.
TEST(Batch_usage, bad_combinations_exit_2_and_write_nothing) {
  const auto in = FreshDir("batch-usage-in");
  const auto other = FreshDir("batch-usage-other");
  const auto out = FreshDir("batch-usage-out");
  const auto movies = GoodMovies(in);
  WriteFile(other / "sample.swf", examples::BuildSampleMovie(true));
  const std::string rules = (in / "rules.json").string();
  // The temporary stream writes "{}" and closes at the end of this statement, so the file is
  // complete before any command runs.
  std::ofstream(rules) << "{}";
  const std::string dir = " --out-dir " + out.string();
  const struct {
    std::string args;
    std::string named;  // expected in the message
  } cases[] = {
      {"copy" + Join(movies), "--out-dir"},
      {"copy -j 2 " + movies[0] + " " + (out / "x.swf").string(), "-j"},
      {"copy -j 0" + dir + Join(movies), "--jobs"},
      {"copy" + dir + " " + movies[0] + " " + (other / "sample.swf").string(), "sample.swf"},
      {"copy" + dir + " " + movies[0] + " " + movies[0], "sample.swf"},
      {"copy --out-dir " + in.string() + Join(movies), "overwrite"},
      {"apply" + Join(movies) + " " + rules + " -o " + (out / "x.swf").string(), "--out-dir"},
      {"apply" + dir + " " + movies[0] + " " + rules + " -o " + (out / "x.swf").string(),
       "--output"},
      {"apply " + movies[0] + " " + rules, "--output"},
      {"apply" + dir + " " + movies[0], "FILES"},
      {"apply --out-dir " + in.string() + " " + movies[1] + " " + rules, "overwrite"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(RunCommand(kCli + " " + c.args, nullptr, &err), 2) << c.args;
    EXPECT_NE(err.find(c.named), std::string::npos) << c.args << "\n" << err;
    // Emptiness is checked after every case, so a case that wrote anything fails on its own line.
    EXPECT_TRUE(fs::is_empty(out)) << c.args;
  }
  // The refused overwrite left the inputs alone.
  EXPECT_EQ(ReadFile(movies[1]), examples::BuildSampleMovie(false));
}

// Four good movies plus one missing path make the five in the summary. The missing one alone makes
// the batch exit 1.
TEST(Batch_apply, answers_every_movie_like_the_single_movie_form) {
  const auto in = FreshDir("batch-apply-in");
  const auto out = FreshDir("batch-apply-out");
  const auto single = FreshDir("batch-apply-single");
  auto movies = GoodMovies(in);
  const std::string rules = (in / "rules.json").string();
  std::ofstream(rules) << R"({"OnSubBackgroundColor": [{"set": {"red": 1, "green": 2}}],
                             "OnSubActionGetUrl": [{"set": {"Url": "https://new/"}}]})";
  const auto missing = (in / "missing.swf").string();
  movies.push_back(missing);
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " apply -j 2 --out-dir " + out.string() + Join(movies) + " " + rules,
                       nullptr, &err),
            1);
  EXPECT_NE(err.find("tallis: " + missing + ": Cannot open movie file. (No such file or directory)\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("5 movies, 1 failed\n"), std::string::npos) << err;
  // The missing path is dropped so only movies that were written get compared with single-movie
  // apply.
  movies.pop_back();
  for (const auto& movie : movies) {
    const auto name = fs::path(movie).filename();
    ASSERT_EQ(RunCommand(kCli + " apply " + movie + " " + rules + " -o " + (single / name).string()),
              0);
    const Bytes written = ReadFile(out / name);
    EXPECT_EQ(written, ReadFile(single / name)) << name;
    // SetBackgroundColor with the rule's red and green.
    const Bytes changed = {0x43, 0x02, 0x01, 0x02};
    // apply writes CWS by default, so the output is decompressed before searching for the raw tag
    // bytes.
    const Bytes plain = testing_support::Decompress(written);
    EXPECT_NE(std::search(plain.begin(), plain.end(), changed.begin(), changed.end()), plain.end())
        << name;
  }
}

// The unknown event name must end the run before any movie is read. That means no "N movies,"
// summary and nothing written.
TEST(Batch_apply, bad_rules_stop_before_any_movie) {
  const auto in = FreshDir("batch-apply-rules-in");
  const auto out = FreshDir("batch-apply-rules-out");
  const auto movies = GoodMovies(in);
  const std::string rules = (in / "rules.json").string();
  std::ofstream(rules) << R"({"OnSubFoo": []})";
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " apply --out-dir " + out.string() + Join(movies) + " " + rules,
                       nullptr, &err),
            1);
  EXPECT_NE(err.find("OnSubFoo"), std::string::npos) << err;
  EXPECT_EQ(err.find("movies,"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
