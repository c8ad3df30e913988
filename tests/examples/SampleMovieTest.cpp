// The committed demo movie is what the builder makes, and it round-trips unchanged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "examples/SampleMovie.h"
#include "movie/CSwfProcessor.h"
#include "swf/TagUnknown.h"

namespace {

// The committed sample must equal the compressed builder output, and the failure message says how
// to regenerate it.
TEST(SampleMovie, committed_file_matches_the_builder) {
  const auto committed =
      testing_support::ReadFile(std::string(TALLIS_SOURCE_DIR) + "/examples/sample.swf");
  EXPECT_EQ(committed, examples::BuildSampleMovie(true))
      << "regenerate with: make sample";
}

TEST(SampleMovie, load_and_save_reproduce_it_byte_for_byte) {
  // Both forms are loaded and saved back with the same compression flag, expecting the exact input
  // bytes; a successful load returns 1.
  for (const bool compress : {false, true}) {
    const auto movie = examples::BuildSampleMovie(compress);
    CSwfProcessor p;
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    EXPECT_EQ(p.SaveToMemory(compress ? 1 : 0), movie);
  }
}

const std::string kSample = std::string(TALLIS_SOURCE_DIR) + "/examples/sample.swf";

// Each event of a `tallis list` run as "event value" (the URL for getURL, the text of a
// text event, the colour as r,g,b), in order.
std::vector<std::string> ListEvents(const std::string& movie) {
  // Each output line is one JSON object. The fields are tested in a fixed order and the last one
  // present sets the value, so a line with both String and Url shows the URL, an image line shows
  // its id, and a colour line shows r,g,b.
  std::string out;
  std::string err;
  EXPECT_EQ(testing_support::RunCommand(std::string(TALLIS_CLI) + " list " + movie, &out, &err), 0)
      << err;
  std::vector<std::string> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    std::string value;
    if (j.contains("String")) value = j["String"];
    if (j.contains("Url")) value = j["Url"];
    if (j.contains("Text")) value = j["Text"];
    if (j.contains("image")) value = std::to_string(j["id"].get<int>());
    if (j.contains("red")) {
      value = std::to_string(j["red"].get<int>()) + "," + std::to_string(j["green"].get<int>()) +
              "," + std::to_string(j["blue"].get<int>());
    }
    // A line with none of these fields still appears, as the event name followed by a space.
    events.push_back(j["event"].get<std::string>() + " " + value);
  }
  return events;
}

// What `make demo` shows: the sample's events, then the same events after examples/rules.json.
TEST(SampleMovie, demo_rules_personalise_every_kind_of_item) {
  // The positions in this list matter, since the expected result after the rules overwrites
  // entries by index.
  const std::vector<std::string> before = {
      "OnSubBackgroundColor 240,244,250",
      "OnSubClipName badge",
      "OnSubClipName panel",
      "OnBeforeSubText OnBeforeSubText",
      "OnSubText WELCOME, VISITOR!",
      "OnBeforeSubText OnBeforeSubText",
      "OnSubEditText YOUR OFFER IS WAITING.",
      "OnSubClipName offer_line",
      "OnSubImage 8",
      "OnSubActionGetUrl https://example.org/offer",
      "OnSubFrameLabel start",
      "OnSubActionFunctionName greet",
      "OnSubActionParameterName who",
      "OnSubActionString Hello, ",
      "OnSubActionString who",
      "OnSubActionString visitor",
      "OnSubActionString greet",
      "OnSubActionString clicked",
      "OnSubActionString Click to visit example.org",
      "OnSubActionGetUrl https://example.org/welcome",
  };
  EXPECT_EQ(ListEvents(kSample), before);

  const auto personal = testing_support::TempPath("sample-personal.swf");
  std::string err;
  ASSERT_EQ(testing_support::RunCommand(std::string(TALLIS_CLI) + " apply " + kSample + " " +
                                            TALLIS_SOURCE_DIR + "/examples/rules.json -o " +
                                            personal.string(),
                                        nullptr, &err),
            0)
      << err;
  // Only the entries the rules change are replaced; for example index 15, the string "visitor",
  // becomes the visitor's name, while the other strings such as "greet" stay as they were.
  std::vector<std::string> after = before;
  after[0] = "OnSubBackgroundColor 255,248,225";
  after[1] = "OnSubClipName visitor_badge";
  after[4] = "OnSubText Welcome, Ada Lovelace!";
  after[6] = "OnSubEditText Your personal offer: 20% off until Friday.";
  after[9] = "OnSubActionGetUrl https://example.org/offer?visitor=Ada%20Lovelace";
  after[10] = "OnSubFrameLabel welcome";
  after[15] = "OnSubActionString Ada Lovelace";
  after[18] = "OnSubActionString Click to open your personal page";
  after[19] = "OnSubActionGetUrl https://example.org/welcome?visitor=Ada%20Lovelace";
  EXPECT_EQ(ListEvents(personal.string()), after);

  // One font, drawn from the installed face, replaces the sample's pixel font.
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(testing_support::ReadFile(personal), 0), 1);
  int fonts = 0;
  // Font records are found among the top-level records, where they are held as unknown records
  // carrying their tag code, and the three DefineFont codes are counted together.
  for (swf::TagBase* tag = p.Model().Children(); tag; tag = tag->Next()) {
    if (!tag->IsA("unknown")) continue;
    const int code = static_cast<swf::TagUnknown*>(tag)->Code();
    // Adding the comparison counts 1 for a font record and 0 for any other.
    fonts +=
        code == swf::kTagDefineFont || code == swf::kTagDefineFont2 || code == swf::kTagDefineFont3;
  }
  EXPECT_EQ(fonts, 1);

  // The logo is examples/logo.png (found next to the rules), at the old logo's 48 x 48.
  std::optional<testing_support::DecodedBitmap> logo, original;
  CSwfProcessor sample;
  ASSERT_EQ(sample.LoadMovieFromMemory(testing_support::ReadFile(kSample), 0), 1);
  // Both movies are saved uncompressed so their records can be scanned; if a movie had several
  // lossless bitmaps, the last one would be kept.
  for (auto* found : {&logo, &original}) {
    const auto movie = found == &logo ? p.SaveToMemory(0) : sample.SaveToMemory(0);
    for (const auto& tag : testing_support::MovieTagRecords(movie)) {
      if (tag.code == swf::kTagDefineBitsLossless2) {
        *found = testing_support::DecodeBitmapTag(tag.code, tag.body);
      }
    }
  }
  ASSERT_TRUE(logo && original);
  EXPECT_EQ(logo->id, 8);
  EXPECT_EQ(logo->width, 48);
  EXPECT_EQ(logo->height, 48);
  // The size matches the old logo while the pixels differ, which shows the picture was replaced
  // and not kept.
  EXPECT_NE(logo->pixels, original->pixels);
}

// Empty rules still answer every event, and the output, written without a compression option, must
// match the committed compressed file byte for byte.
TEST(SampleMovie, answering_every_event_without_a_change_keeps_it_byte_for_byte) {
  const auto rules = testing_support::TempPath("sample-no-rules.json");
  std::ofstream(rules) << "{}";
  const auto copy = testing_support::TempPath("sample-unchanged.swf");
  ASSERT_EQ(testing_support::RunCommand(std::string(TALLIS_CLI) + " apply " + kSample + " " +
                                        rules.string() + " -o " + copy.string()),
            0);
  EXPECT_EQ(testing_support::ReadFile(copy), testing_support::ReadFile(kSample));
}

}  // namespace
