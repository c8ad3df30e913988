// `tallis list` and `tallis apply` as a user runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "examples/SampleMovie.h"
#include "host/RulesFile.h"
#include "movie/TextMovies.h"

namespace {

using testing_support::RunCommand;
using testing_support::TempPath;

const std::string kCli = TALLIS_CLI;

std::string Sample(bool compress = true) {
  const auto path = TempPath(compress ? "events-sample.swf" : "events-sample-plain.swf");
  testing_support::WriteFile(path, examples::BuildSampleMovie(compress));
  return path.string();
}

std::string Rules(const std::string& name, const std::string& json) {
  const auto path = TempPath(name);
  std::ofstream(path) << json;
  return path.string();
}

TEST(Cli_list, prints_one_json_object_per_event) {
  std::string out;
  std::string err;
  ASSERT_EQ(RunCommand(kCli + " list --export-table " + Sample(), &out, &err), 0) << err;
  std::istringstream lines(out);
  std::vector<std::string> events;
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.is_object());
    ASSERT_TRUE(j["event"].is_string()) << line;
    events.push_back(j["event"]);
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "OnSubBackgroundColor");
}

TEST(Cli_list, a_missing_movie_is_reported_with_the_components_message) {
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " list " + TempPath("nope.swf").string(), nullptr, &err), 1);
  EXPECT_NE(err.find("Cannot open movie file."), std::string::npos) << err;
}

// Listing answers every text: a text given back as it was draws with the movie's own font,
// so a font name no system font has does not matter. A new string the font cannot spell
// needs a system face: when none can be loaded the failure follows the events seen so far,
// with exit status 1.
TEST(Cli_list, a_font_that_cannot_be_loaded_fails_only_a_text_that_needs_it) {
  text_movies::TextRun run;
  run.fontId = 5;
  run.glyphs = {0, 1};
  const auto path = TempPath("events-no-font.swf");
  testing_support::WriteFile(
      path, text_movies::Movie(text_movies::Cat({text_movies::Font2(5, "/no/such/font.ttf", "Hi"),
                                                 text_movies::Text(11, 7, {run})})));
  std::string out;
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " list " + path.string(), &out, &err), 0) << err;
  EXPECT_NE(out.find("\"event\":\"OnSubText\",\"Text\":\"Hi\""), std::string::npos) << out;

  const auto rules = Rules("events-no-font.json", R"({"OnSubText": [{"set": {"Text": "Ho"}}]})");
  out.clear(), err.clear();
  EXPECT_EQ(RunCommand(kCli + " apply " + path.string() + " " + rules + " -o " +
                           TempPath("events-no-font-out.swf").string(),
                       &out, &err),
            1);
  // The text tag follows the 8-byte header, the frame and the font tag.
  EXPECT_EQ(err, "tallis: " + path.string() +
                     ": Cannot load font. (text 7 at offset 0x3b: font \"/no/such/font.ttf\" "
                     "not found)\n");
}

// File names reach the component as UTF-16; a name that is not UTF-8 is said to be so
// rather than passed on as an empty name.
TEST(Cli_list, a_movie_name_that_is_not_utf8_is_reported) {
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " list \"$(printf '\\377')x.swf\"", nullptr, &err), 1);
  EXPECT_EQ(err, "tallis: \xFFx.swf: the name is not valid UTF-8\n");
}

TEST(Cli_apply, bad_rules_are_rejected_before_the_movie_is_touched) {
  const struct {
    const char* json;
    const char* named;
  } cases[] = {
      {R"({"OnSubFoo": []})", "OnSubFoo"},
      {R"({"OnSubActionGetUrl": [{"Uri": "x"}]})", "\"Uri\""},
      {R"({"OnSubImage": [{"set": {"path": "x"}}]})", "\"path\""},
      {R"({"OnSubImage": [{"id": 1.5}]})", "\"id\""},
      {R"({"OnSubImage": {"id": 1}})", "list of rules"},
      {R"([1, 2])", "JSON object"},
      {R"({"OnSubImage": [)", "not valid JSON"},
  };
  const auto out = TempPath("apply-rejected.swf");
  for (const auto& c : cases) {
    std::filesystem::remove(out);
    std::string err;
    // The movie does not exist: a rules error must come first.
    EXPECT_EQ(RunCommand(kCli + " apply " + TempPath("nope.swf").string() + " " +
                             Rules("bad.json", c.json) + " -o " + out.string(),
                         nullptr, &err),
              1)
        << c.json;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(err.find("Cannot open movie file."), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Rules files are read whole before parsing: up to the limit, never past it.
TEST(Cli_apply, a_rules_file_above_the_size_limit_is_refused) {
  for (const size_t size : {kMaxRulesFileBytes, kMaxRulesFileBytes + 1}) {
    std::string json = "{}";
    json.resize(size, ' ');
    std::string err;
    const int status = RunCommand(kCli + " apply " + Sample() + " " + Rules("big.json", json) +
                                      " -o " + TempPath("apply-big.swf").string(),
                                  nullptr, &err);
    if (size == kMaxRulesFileBytes) {
      EXPECT_EQ(status, 0) << err;
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(err.find("the rules file is larger than 16 MiB"), std::string::npos) << err;
    }
  }
}

TEST(Cli_apply, writes_the_movie_compressed_or_plain) {
  const std::string rules =
      Rules("apply.json", R"({"OnSubBackgroundColor": [{"red": 255, "set": {"red": 0}}],
                              "OnSubActionGetUrl": [{"Url": "http://old/*",
                                                     "set": {"Url": "https://new/"}}]})");
  const auto packed = TempPath("apply-packed.swf");
  const auto plain = TempPath("apply-plain.swf");
  std::string err;
  ASSERT_EQ(RunCommand(kCli + " apply " + Sample() + " " + rules + " -o " + packed.string(),
                       nullptr, &err),
            0)
      << err;
  ASSERT_EQ(RunCommand(kCli + " apply --no-compress " + Sample() + " " + rules + " --output " +
                       plain.string()),
            0);
  EXPECT_EQ(testing_support::ReadFile(packed).at(0), 'C');
  EXPECT_EQ(testing_support::ReadFile(plain).at(0), 'F');
  EXPECT_EQ(RunCommand(kCli + " info " + plain.string()), 0);
}

TEST(Cli_apply, banner_mask_must_be_a_number) {
  const std::string rules = Rules("empty.json", "{}");
  std::string err;
  EXPECT_EQ(RunCommand(kCli + " apply --banner-mask blue " + Sample() + " " + rules + " -o " +
                           TempPath("mask.swf").string(),
                       nullptr, &err),
            1);
  EXPECT_NE(err.find("--banner-mask"), std::string::npos) << err;
  EXPECT_EQ(RunCommand(kCli + " apply --banner-mask 0x00FF00 --banner-alpha 128 " + Sample() + " " +
                       rules + " -o " + TempPath("mask.swf").string()),
            0);
}

TEST(Cli_apply, help_documents_the_rules_format) {
  std::string out;
  ASSERT_EQ(RunCommand(kCli + " apply --help", &out), 0);
  for (const char* word : {"OnSubActionGetUrl", "OnSubEditText", "NeedSub", "\"set\"", "Example",
                           "to the rules file's folder"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word;
  }
}

// A bitmap's file is found next to the rules file whatever the working folder; a file that
// cannot be used is a warning naming the movie, the bitmap and the file, and the run goes on.
TEST(Cli_apply, bitmap_files_are_found_from_the_rules_folder_and_bad_ones_warned_about) {
  const auto folder = TempPath("bitmap-rules");
  std::filesystem::create_directories(folder);
  testing_support::WriteFile(folder / "badge.png",
                             testing_support::MakePng(4, 4, 3, testing_support::Bytes(48, 200)));
  testing_support::WriteFile(folder / "broken.gif", {'G', 'I', 'F'});
  const std::string good = (folder / "good.json").string();
  std::ofstream(good) << R"({"OnSubImage": [{"id": 8, "set": {"image": "badge.png"}}]})";
  const std::string bad = (folder / "bad.json").string();
  std::ofstream(bad) << R"({"OnSubImage": [{"id": 8, "set": {"image": "broken.gif"}}]})";
  const std::string movie = Sample();
  const auto out = TempPath("bitmap-out.swf");
  std::string err;
  ASSERT_EQ(RunCommand("cd / && " + kCli + " apply " + movie + " " + good + " -o " + out.string(),
                       nullptr, &err),
            0);
  EXPECT_EQ(err, "");
  ASSERT_EQ(RunCommand("cd / && " + kCli + " apply " + movie + " " + bad + " -o " + out.string(),
                       nullptr, &err),
            0);
  EXPECT_EQ(err, "tallis: " + movie + ": WARNING: bitmap 8 kept: " +
                     (folder / "broken.gif").string() + ": the GIF holds no picture\n");
}

}  // namespace
