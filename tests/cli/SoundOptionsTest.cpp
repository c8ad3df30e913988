// Sounds from the command line: `--sound-stream` on copy and apply, single and batch, with
// warnings when the sound is not laid in; event sounds named by rules, listed and replaced.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Mp3Files.h"
#include "TestSupport.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::RunCommand;
using testing_support::TagRecord;
using testing_support::TempPath;
using testing_support::U16;
using testing_support::U32;

const std::string kCli = TALLIS_CLI;

// A plain movie of 4 frames at 24 fps holding event sound 3, exported as "ding".
Bytes SoundMovie() {
  // The sound record holds id 3, format byte 0x3E, a sample count of 2 and eight zero data bytes;
  // the export record has one entry giving id 3 the name "ding".
  Bytes tags = Cat({TagRecord(swf::kTagDefineSound, Cat({U16(3), {0x3E}, U32(2), Bytes(8, 0)})),
                    TagRecord(swf::kTagExportAssets, Cat({U16(1), U16(3), testing_support::Str("ding")}))});
  for (int i = 0; i < 4; ++i) tags = Cat({tags, TagRecord(swf::kTagShowFrame, {})});
  Bytes movie = testing_support::PlainMovie(Cat({tags, TagRecord(swf::kTagEnd, {})}));
  // The header is patched so its frame count matches the four ShowFrame records: the count is the
  // last header field before the first record, and its low byte sits two bytes back.
  movie[testing_support::FirstTagOffset(movie) - 2] = 4;
  return movie;
}

std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

TEST(Cli_sound_stream, copy_and_apply_lay_the_stream_single_and_in_batch) {
  const Bytes file = testing_support::Mp3File44100(40);
  const std::string mp3 = Write("cli-stream.mp3", file);
  const std::string movie = Write("cli-stream-in.swf", SoundMovie());
  const std::string rules = TempPath("cli-stream-rules.json").string();
  std::ofstream(rules) << "{}";
  const auto dir = TempPath("cli-stream-batch");
  const std::string out = TempPath("cli-stream-out.swf").string();
  const std::string sound = " --no-compress --sound-stream " + mp3 + " --sound-start 2 --sound-all ";
  // The four commands cover copy and apply, each with a single output file and with --out-dir; the
  // empty rules change nothing, so only the stream differs from the input.
  const std::string commands[] = {
      "copy" + sound + movie + " " + out,
      "apply" + sound + movie + " " + rules + " -o " + out,
      "copy" + sound + "--out-dir " + dir.string() + " " + movie,
      "apply" + sound + "--out-dir " + dir.string() + " " + movie + " " + rules,
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // The folder is cleared first so a batch check reads the file this command wrote, named after
    // the input.
    std::filesystem::remove_all(dir);
    std::string err;
    ASSERT_EQ(RunCommand(kCli + " " + command, nullptr, &err), 0) << err;
    const bool batch = command.find("--out-dir") != std::string::npos;
    const auto saved = testing_support::ReadFile(batch ? dir / "cli-stream-in.swf" : std::filesystem::path(out));
    const auto s = testing_support::StreamOf(saved);
    // One stream head comes before the first frame, the laid-in MP3 frames are exactly the source
    // file, and the movie has one ShowFrame more than it has stream blocks.
    EXPECT_EQ(s.headBeforeFrame, 1u);
    EXPECT_EQ(s.frames, file);
    EXPECT_EQ(s.showFrames, 1 + s.sampleCounts.size());
  }
}

TEST(Cli_sound_stream, a_sound_not_laid_in_is_a_warning_and_the_movie_is_saved) {
  // 4000 bytes of 0x33 hold no MP3 frame, and start frame 5 is past the four frames SoundMovie
  // declares.
  const std::string junk = Write("cli-junk.mp3", Bytes(4000, 0x33));
  const std::string good = Write("cli-good.mp3", testing_support::Mp3File44100(8));
  const std::string movie = Write("cli-refused.swf", SoundMovie());
  const std::string out = TempPath("cli-refused-out.swf").string();
  const struct {
    std::string options;
    std::string warning;
  } cases[] = {
      {"--sound-stream " + junk,
       "tallis: " + movie + ": WARNING: sound stream not laid in: " + junk + ": no MP3 frames found\n"},
      {"--sound-stream " + good + " --sound-start 5",
       "tallis: " + movie + ": WARNING: sound stream not laid in: " + good +
           ": start frame 5 is beyond the movie's 4 frames\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::string err;
    EXPECT_EQ(RunCommand(kCli + " copy --no-compress " + c.options + " " + movie + " " + out,
                         nullptr, &err),
              0);
    EXPECT_EQ(err, c.warning);
    // A refused sound leaves the output equal to a fresh SoundMovie, which gives the same bytes on
    // every call.
    EXPECT_EQ(testing_support::ReadFile(out), SoundMovie());
  }
  // The other options need the file.
  EXPECT_EQ(RunCommand(kCli + " copy --sound-all " + movie + " " + out), 2);
  EXPECT_EQ(RunCommand(kCli + " copy --sound-start 2 " + movie + " " + out), 2);
}

TEST(Cli_sound_events, list_offers_each_sound_and_apply_replaces_it_from_the_rules_folder) {
  const std::string movie = Write("cli-events.swf", SoundMovie());
  std::string out;
  ASSERT_EQ(RunCommand(kCli + " list --export-table " + movie, &out), 0);
  // Listing with --export-table offers the sound under its exported name, with an empty Mp3File.
  EXPECT_NE(out.find(R"({"event":"OnSubSound","ExportName":"ding","id":3,"Mp3File":"","NeedSub":0})"),
            std::string::npos)
      << out;

  const auto folder = TempPath("sound-rules");
  std::filesystem::create_directories(folder);
  const Bytes frames = testing_support::Mp3File22050(12, true);
  // The MP3 carries an ID3v2 tag in front, and the final check expects the saved sound data to be
  // the frames alone, without that tag.
  testing_support::WriteFile(folder / "jingle.mp3", Cat({testing_support::Id3v2Tag(99), frames}));
  const std::string rules = (folder / "rules.json").string();
  std::ofstream(rules) << R"({"OnSubSound": [{"ExportName": "ding", "set": {"Mp3File": "jingle.mp3"}}]})";
  const auto saved = TempPath("cli-events-out.swf");
  std::string err;
  // From / the relative jingle.mp3 can only be found beside rules.json.
  ASSERT_EQ(RunCommand("cd / && " + kCli + " apply --export-table --no-compress " + movie + " " +
                           rules + " -o " + saved.string(),
                       nullptr, &err),
            0)
      << err;
  EXPECT_EQ(err, "");
  const auto sound = testing_support::DefineSoundOf(testing_support::ReadFile(saved), 3);
  ASSERT_TRUE(sound);
  // The rule replaces sound 3's data and format byte, and the record is still found by its id.
  EXPECT_EQ(sound->format, 0x2A);
  EXPECT_EQ(sound->frames, frames);
}

}  // namespace
