// Event sounds replaced in the walk: a host naming MP3 files for DefineSound tags, found by
// id or by exported name, and the saved sound read back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::Str;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U32;

// Shared between the test and AnswerSound through the hook context: `file` is handed back as the
// file to use, `answer` is what the hook returns, and `seen` collects the export name and id of
// every sound offered, in the order offered.
struct SoundHost {
  std::string file;
  int32_t answer = 1;
  std::vector<std::pair<std::string, int32_t>> seen;  // export name, id
};

// Records the offer first, so `seen` counts calls even when the answer is no. It expects the file
// argument to arrive empty, then fills it from the host. The tests treat an answer of 1 as
// "replace" and 0 as "keep".
int32_t AnswerSound(CString& name, int32_t id, CString& file, void* context) {
  auto* host = static_cast<SoundHost*>(context);
  host->seen.emplace_back(name.str(), id);
  EXPECT_TRUE(file.empty());
  file = host->file.c_str();
  return host->answer;
}

// A DefineSound of a few ADPCM bytes: id, format byte, sample count, data.
Bytes OldSound(uint16_t id) {
  // The body is 37 bytes: a 2-byte id, one format byte, a 4-byte sample count of 100, and 30 bytes
  // of 0x55 as sound data.
  return TagRecord(swf::kTagDefineSound, Cat({U16(id), {0x16}, U32(100), Bytes(30, 0x55)}));
}

struct Result {
  Bytes saved;
  std::string warnings;
};

// The hook and its context must be set before LoadMovieFromMemory, because sounds are offered
// during the walk. The diagnostic scope stays open through SaveToMemory, so any warning from
// loading or saving ends up in `warnings`.
Result Walk(const Bytes& tags, SoundHost& host, bool exportTable = false) {
  CSwfProcessor p;
  p.HookSound = AnswerSound;
  p.hookContext = &host;
  p.exportTable = exportTable;
  Result r;
  // The lambda captures `r` by reference, so each diagnostic line is appended straight into the
  // result that is returned.
  swf::DiagnosticScope scope([&](std::string_view line) { r.warnings += line; });
  const Bytes movie = testing_support::PlainMovie(
      Cat({tags, TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}));
  EXPECT_EQ(p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
  r.saved = p.SaveToMemory(0);
  return r;
}

// Returns the path as a string, ready to be handed to the hook as a file name.
std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

TEST(SoundSubstitution_replace, the_frames_between_the_tags_take_the_sounds_place) {
  // 30 frames at 576 samples each; the ID3 tags wrapped around them must not reach the saved
  // sound.
  const Bytes frames = testing_support::Mp3File22050(30, true);
  SoundHost host;
  host.file = Write("event.mp3", Cat({testing_support::Id3v2Tag(1001), frames,
                                      testing_support::Id3v1Tag()}));
  const Bytes label = TagRecord(swf::kTagFrameLabel, Str("f"));
  const Result r = Walk(Cat({OldSound(3), label, OldSound(4)}), host);
  EXPECT_EQ(r.warnings, "");
  // One file answers both sounds. The first is offered with an empty name because no export table
  // was asked for.
  ASSERT_EQ(host.seen.size(), 2u);
  EXPECT_EQ(host.seen[0], std::make_pair(std::string(), 3));
  for (const uint16_t id : {3, 4}) {
    SCOPED_TRACE(id);
    const auto sound = testing_support::DefineSoundOf(r.saved, id);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->format, 0x2A);
    EXPECT_EQ(sound->sampleCount, 30u * 576);
    EXPECT_EQ(sound->seek, 0);
    EXPECT_EQ(sound->frames, frames);
  }
  // In place, between the records that stay as they were.
  const auto tags = testing_support::MovieTagRecords(r.saved);
  // Sound, label, sound, ShowFrame, End: the replaced sounds stay where the old ones stood.
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[0].code, swf::kTagDefineSound);
  EXPECT_EQ(TagRecord(tags[1].code, tags[1].body), label);
}

TEST(SoundSubstitution_names, a_sound_is_offered_with_its_exported_name_when_asked) {
  // An export count of 1, then id 3 and its name. The record follows the sound, yet the name is
  // expected at offer time.
  const Bytes exports = TagRecord(swf::kTagExportAssets, Cat({U16(1), U16(3), Str("jingle")}));
  for (const bool table : {false, true}) {
    SoundHost host;
    // Answering 0 keeps the sound, so the test checks only what was offered.
    host.answer = 0;
    const Result r = Walk(Cat({OldSound(3), exports}), host, table);
    ASSERT_EQ(host.seen.size(), 1u);
    EXPECT_EQ(host.seen[0].first, table ? "jingle" : "");
  }
}

TEST(SoundSubstitution_kept, a_file_that_cannot_be_used_keeps_the_sound_with_a_warning) {
  // 3000 bytes of 0x42, which contain no MP3 frame.
  const std::string junk = Write("event-junk.mp3", Bytes(3000, 0x42));
  const std::string missing = testing_support::TempPath("event-missing.mp3").string();
  const Bytes frame = testing_support::Mp3File44100(1);
  // Only the first 100 bytes of a single frame, so a frame header can be found but not a whole
  // frame.
  const std::string cut = Write("event-cut.mp3", Bytes(frame.begin(), frame.begin() + 100));
  const struct {
    const char* name;
    std::string file;
    int32_t answer;
    std::string warning;
  } cases[] = {
      {"a no from the host", junk, 0, ""},
      {"no file named", "", 1, ""},
      {"a missing file", missing, 1,
       "WARNING: sound 3 kept: " + missing + ": cannot open the file: No such file or directory\n"},
      {"a file of junk", junk, 1, "WARNING: sound 3 kept: " + junk + ": no MP3 frames found\n"},
      {"a frame cut short", cut, 1,
       "WARNING: sound 3 kept: " + cut + ": no complete MP3 frame found\n"},
  };
  const Bytes old = OldSound(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SoundHost host;
    host.file = c.file;
    host.answer = c.answer;
    const Result r = Walk(old, host);
    EXPECT_EQ(r.warnings, c.warning);
    const auto tags = testing_support::MovieTagRecords(r.saved);
    ASSERT_FALSE(tags.empty());
    // Passing `longHeader` rebuilds the record with its original header form, so the comparison
    // checks the kept sound byte for byte.
    EXPECT_EQ(TagRecord(tags[0].code, tags[0].body, tags[0].longHeader), old);
  }
}

}  // namespace
