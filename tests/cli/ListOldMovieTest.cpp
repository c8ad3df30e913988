// `tallis list` on a movie older than version 6, whose strings are Windows-1252.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testing_support::Cat;
using testing_support::Bytes;
using testing_support::Str;
using testing_support::TagRecord;



// The movie is written as version 5, so every string read from it is Windows-1252 and must reach
// the JSON output as UTF-8: bytes 0xFC 0xDF become ü ß, and 0x80 becomes €.
TEST(Cli_list, strings_of_a_version_5_movie_are_shown_as_windows_1252) {
  const Bytes push = Cat({{0x00}, Str("Gr\xFC\xDF" "e \x80" "5")});
  const Bytes url = Cat({Str("http://caf\xE9.example/"), Str("_blank")});
  // Each action record is a code byte and a two-byte little-endian length, of which only the low
  // byte is filled, so both bodies must stay under 256 bytes; the final zero closes the script.
  const Bytes script = Cat({{0x96, static_cast<uint8_t>(push.size()), 0}, push,
                            {0x83, static_cast<uint8_t>(url.size()), 0}, url, {0}});
  const Bytes tags =
      Cat({TagRecord(swf::kTagDoAction, script), TagRecord(swf::kTagFrameLabel, Str("\xE9t\xE9")),
           TagRecord(swf::kTagPlaceObject2, Cat({{0x22, 1, 0, 1, 0}, Str("na\xEFve")})),
           TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})});
  const auto path = testing_support::TempPath("list-v5.swf");
  testing_support::WriteFile(path, testing_support::PlainMovie(tags, 5));

  std::string out;
  std::string err;
  ASSERT_EQ(testing_support::RunCommand(std::string(TALLIS_CLI) + " list " + path.string(), &out,
                                        &err),
            0)
      << err;
  std::vector<std::string> shown;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    const std::string event = j["event"];
    // Only the URL of the getURL event is kept, not its target. Any event with a String field adds
    // its text, so the expectation lists each in the order the command printed them.
    if (event == "OnSubActionGetUrl") shown.push_back(event + " " + j["Url"].get<std::string>());
    if (j.contains("String")) shown.push_back(event + " " + j["String"].get<std::string>());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"OnSubActionString Grüße €5",
                                             "OnSubActionGetUrl http://café.example/",
                                             "OnSubFrameLabel été", "OnSubClipName naïve"}));
}

}  // namespace
