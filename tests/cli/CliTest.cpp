// The tallis command as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "examples/SampleMovie.h"

namespace {

using testing_support::RunCommand;
using testing_support::Bytes;
using testing_support::TempPath;

// As in the batch tests, every command line is built by appending arguments to this string.
const std::string kCli = TALLIS_CLI;

TEST(Cli_info, prints_the_header_as_json) {
  const auto path = TempPath("cli-info.swf");
  testing_support::WriteFile(path, examples::BuildSampleMovie(true));
  std::string out;
  ASSERT_EQ(RunCommand(kCli + " info " + path.string(), &out), 0);
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["signature"], "CWS");
  EXPECT_EQ(j["version"], 10);
  EXPECT_EQ(j["frameCount"], 2);
  EXPECT_EQ(j["frameRate"], 24);
  EXPECT_EQ(j["xmin"], 0);
  EXPECT_EQ(j["xmax"], 11000);
  EXPECT_EQ(j["ymax"], 8000);
  EXPECT_GT(j["length"], 21);
}

// The input is the plain sample. The default copy must compress it, and --no-compress must
// reproduce the input byte for byte.
TEST(Cli_copy, compressed_by_default_plain_when_asked) {
  const auto in = TempPath("cli-copy-in.swf");
  testing_support::WriteFile(in, examples::BuildSampleMovie(false));
  const auto packed = TempPath("cli-copy-packed.swf");
  const auto plain = TempPath("cli-copy-plain.swf");
  ASSERT_EQ(RunCommand(kCli + " copy " + in.string() + " " + packed.string()), 0);
  ASSERT_EQ(RunCommand(kCli + " copy --no-compress " + in.string() + " " + plain.string()), 0);
  EXPECT_EQ(testing_support::ReadFile(packed)[0], 'C');
  EXPECT_EQ(testing_support::ReadFile(plain), testing_support::ReadFile(in));
}

TEST(Cli_errors, messages_and_exit_codes) {
  struct Case {
    std::string args;
    int status;
    std::string message;  // expected on stderr
  };
  const auto bad = TempPath("cli-bad.swf");
  // A 10-byte file with signature "GWS", version 10 and declared length 30. The signature is
  // rejected first.
  testing_support::WriteFile(bad, {'G', 'W', 'S', 10, 30, 0, 0, 0, 0, 0});
  const auto shortFile = TempPath("cli-short.swf");
  // The only tag bytes are 0x0000 (End), but the header declares 500 bytes, so the file is shorter
  // than its declared length.
  testing_support::WriteFile(shortFile, testing_support::PlainMovie({0, 0}, 10, 500));
  const auto good = TempPath("cli-good.swf");
  testing_support::WriteFile(good, examples::BuildSampleMovie(true));
  // Cases with status 2 and an empty message are usage errors, where only the exit status is
  // checked.
  const Case cases[] = {
      // The system's message, then where the failure came from.
      {"info /nonexistent.swf", 1,
       "tallis: /nonexistent.swf: Cannot open movie file. (No such file or directory)\n"},
      {"info " + bad.string(), 1,
       "tallis: " + bad.string() + ": Bad movie header. (signature \"GWS\" is not FWS, CWS or ZWS)\n"},
      {"info " + shortFile.string(), 1,
       "tallis: " + shortFile.string() +
           ": Bad movie size. (the file is shorter than its declared length)\n"},
      {"copy " + good.string() + " /nonexistent/dir/x.swf", 1,
       "tallis: /nonexistent/dir/x.swf: Cannot open movie to write. (No such file or directory)\n"},
      {"", 2, ""},
      {"info", 2, ""},
      {"copy a.swf", 2, ""},
      {"frobnicate x", 2, ""},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(RunCommand(kCli + " " + c.args, nullptr, &err), c.status) << c.args;
    // Usage output is not compared, so its wording can change without breaking this test.
    if (!c.message.empty()) {
      EXPECT_EQ(err, c.message) << c.args;
    }
  }
}

TEST(Cli_help, every_command_has_help) {
  // The empty command checks the top-level "tallis --help".
  for (const std::string command : {"", "info", "copy"}) {
    std::string out;
    EXPECT_EQ(RunCommand(kCli + " " + command + " --help", &out), 0) << command;
    EXPECT_NE(out.find("Usage"), std::string::npos) << command;
  }
}

// The round trip writes ZWS with --lzma, has info report it, and decodes it back with
// --no-compress to the exact input bytes.
TEST(Cli_lzma, copy_and_apply_write_zws_that_info_and_copy_read_back) {
  const auto in = TempPath("cli-lzma-in.swf");
  testing_support::WriteFile(in, examples::BuildSampleMovie(false));
  const auto packed = TempPath("cli-lzma.swf");
  const auto plain = TempPath("cli-lzma-plain.swf");
  ASSERT_EQ(RunCommand(kCli + " copy --lzma " + in.string() + " " + packed.string()), 0);
  std::string out;
  ASSERT_EQ(RunCommand(kCli + " info " + packed.string(), &out), 0);
  EXPECT_EQ(nlohmann::json::parse(out)["signature"], "ZWS");
  ASSERT_EQ(RunCommand(kCli + " copy --no-compress " + packed.string() + " " + plain.string()), 0);
  EXPECT_EQ(testing_support::ReadFile(plain), testing_support::ReadFile(in));

  const auto rules = TempPath("cli-lzma-rules.json");
  testing_support::WriteFile(rules, {'{', '}'});
  const auto applied = TempPath("cli-lzma-applied.swf");
  ASSERT_EQ(RunCommand(kCli + " apply --lzma " + in.string() + " " + rules.string() + " -o " +
                       applied.string()),
            0);
  // at(0) throws instead of reading past the end if nothing was written.
  EXPECT_EQ(testing_support::ReadFile(applied).at(0), 'Z');
  // Plain and LZMA at once make no sense.
  EXPECT_EQ(RunCommand(kCli + " copy --lzma --no-compress " + in.string() + " " + plain.string()),
            2);
}

TEST(Cli_streams, dash_reads_standard_input_and_writes_standard_output) {
  const auto in = TempPath("cli-stream-in.swf");
  testing_support::WriteFile(in, examples::BuildSampleMovie(false));
  const auto rules = TempPath("cli-stream-rules.json");
  testing_support::WriteFile(rules, {'{', '}'});
  const auto out = TempPath("cli-stream-out.swf");
  // Redirection covers the file case, and the pipe below checks that input which cannot seek also
  // works.
  const std::string into = " < " + in.string() + " > " + out.string();
  // Through a pipe as well as a redirected file.
  const std::string piped = "cat " + in.string() + " | ";
  const struct {
    std::string command;
    char signature;
  } cases[] = {
      {"(" + kCli + " copy --no-compress - -" + into + ")", 'F'},
      {"(" + kCli + " copy - -" + into + ")", 'C'},
      {"(" + piped + kCli + " copy --lzma - - > " + out.string() + ")", 'Z'},
      {"(" + kCli + " apply - " + rules.string() + " -o -" + into + ")", 'C'},
      {"(" + piped + kCli + " apply --no-compress - " + rules.string() + " -o - > " + out.string() +
           ")",
       'F'},
  };
  for (const auto& c : cases) {
    // Removing the output first stops a file left by an earlier case from satisfying a case that
    // wrote nothing.
    std::filesystem::remove(out);
    std::string err;
    ASSERT_EQ(RunCommand(c.command, nullptr, &err), 0) << c.command << "\n" << err;
    const auto written = testing_support::ReadFile(out);
    ASSERT_FALSE(written.empty()) << c.command;
    EXPECT_EQ(written[0], c.signature) << c.command;
    // Decompress undoes CWS or ZWS and leaves FWS as it is. Empty rules change nothing, so every
    // case must give back the input.
    EXPECT_EQ(testing_support::Decompress(written), testing_support::ReadFile(in)) << c.command;
  }
  std::string json;
  // Plain input is read through a pipe, so info must report FWS.
  ASSERT_EQ(RunCommand("(" + piped + kCli + " info - > " + out.string() + ")"), 0);
  const auto info = testing_support::ReadFile(out);
  EXPECT_EQ(nlohmann::json::parse(std::string(info.begin(), info.end()))["signature"], "FWS");
  std::string events;
  ASSERT_EQ(RunCommand("(" + kCli + " list - < " + in.string() + ")", &events), 0);
  EXPECT_NE(events.find("OnSubActionGetUrl"), std::string::npos);
  // Failures name the stream.
  std::string err;
  // The first three bytes echoed are "not", which becomes the reported signature, and the input is
  // named "stdin".
  EXPECT_EQ(RunCommand("(echo nothing | " + kCli + " info -)", nullptr, &err), 1);
  EXPECT_EQ(err, "tallis: stdin: Bad movie header. (signature \"not\" is not FWS, CWS or ZWS)\n");
}

// A plain movie shorter than its declared length reads the same in every command.
TEST(Cli_errors, a_short_file_is_a_bad_size_of_the_input_in_copy_and_apply) {
  const auto shortFile = TempPath("cli-short-both.swf");
  // End tag only, declared length 500, which is the same short file as in the error table above.
  testing_support::WriteFile(shortFile, testing_support::PlainMovie({0, 0}, 10, 500));
  const auto rules = TempPath("cli-short-rules.json");
  testing_support::WriteFile(rules, {'{', '}'});
  const std::string expected = "tallis: " + shortFile.string() +
                               ": Bad movie size. (the file is shorter than its declared length)\n";
  const auto out = TempPath("cli-short-out.swf");
  // All three commands read the short file as input, so all three must report the same size error
  // and exit 1.
  for (const std::string& command :
       {" copy " + shortFile.string() + " " + out.string(),
        " apply " + shortFile.string() + " " + rules.string() + " -o " + out.string(),
        " list " + shortFile.string()}) {
    std::string err;
    EXPECT_EQ(RunCommand(kCli + command, nullptr, &err), 1) << command;
    EXPECT_EQ(err, expected) << command;
  }
}

TEST(Cli_errors, a_failed_save_keeps_the_file_it_was_to_replace) {
  const auto in = TempPath("cli-keep-in.swf");
  testing_support::WriteFile(in, examples::BuildSampleMovie(false));
  const auto target = TempPath("cli-keep-out.swf");
  // 100 bytes of 0x55 written before the limit applies, to detect any truncation or partial write.
  const Bytes old(100, 0x55);
  testing_support::WriteFile(target, old);
  // ulimit -f counts blocks of 512 bytes (1024 in bash); the sample is larger either way.
  std::string err;
  // The parentheses run ulimit in a subshell, so the file-size limit applies only to this copy.
  // Writing past the limit fails with "File too large".
  EXPECT_EQ(RunCommand("(ulimit -f 1; " + kCli + " copy --no-compress " + in.string() + " " +
                           target.string() + ")",
                       nullptr, &err),
            1);
  EXPECT_EQ(err, "tallis: " + target.string() + ": Cannot open movie to write. (File too large)\n");
  // The target must still hold its old bytes, so the failed save did not replace or truncate it.
  EXPECT_EQ(testing_support::ReadFile(target), old);
}

TEST(Cli_errors, max_size_limits_the_movies_read) {
  const auto in = TempPath("cli-max-in.swf");
  // A tag with a 1 MiB body puts the movie just over 1048576 bytes. That is above --max-size 1,
  // which the message reports as 1048576 bytes, and below --max-size 2.
  const Bytes movie = testing_support::PlainMovie(testing_support::TagRecord(1000, Bytes(1 << 20)));
  testing_support::WriteFile(in, movie);
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " info --max-size 1 " + in.string(), nullptr, &err), 1);
  EXPECT_EQ(err, "tallis: " + in.string() + ": Out of memory. (the movie declares " +
                     std::to_string(movie.size()) +
                     " bytes uncompressed, above the limit of 1048576 bytes)\n");
  EXPECT_EQ(RunCommand(kCli + " info --max-size 2 " + in.string()), 0);
  // A limit of 0 is rejected as a usage error with status 2.
  EXPECT_EQ(RunCommand(kCli + " info --max-size 0 " + in.string()), 2);
}

}  // namespace
