// The tallis command as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "examples/SampleMovie.h"

namespace {

using testing_support::RunCommand;
using testing_support::TempPath;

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
  testing_support::WriteFile(bad, {'G', 'W', 'S', 10, 30, 0, 0, 0, 0, 0});
  const auto shortFile = TempPath("cli-short.swf");
  testing_support::WriteFile(shortFile, testing_support::PlainMovie({0, 0}, 10, 500));
  const auto good = TempPath("cli-good.swf");
  testing_support::WriteFile(good, examples::BuildSampleMovie(true));
  const Case cases[] = {
      // The system's message, then where the failure came from.
      {"info /nonexistent.swf", 1,
       "tallis: /nonexistent.swf: Cannot open movie file. (No such file or directory)\n"},
      {"info " + bad.string(), 1,
       "tallis: " + bad.string() + ": Bad movie header. (signature \"GWS\" is not FWS or CWS)\n"},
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
    if (!c.message.empty()) {
      EXPECT_EQ(err, c.message) << c.args;
    }
  }
}

TEST(Cli_help, every_command_has_help) {
  for (const std::string command : {"", "info", "copy"}) {
    std::string out;
    EXPECT_EQ(RunCommand(kCli + " " + command + " --help", &out), 0) << command;
    EXPECT_NE(out.find("Usage"), std::string::npos) << command;
  }
}

}  // namespace
