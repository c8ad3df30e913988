// An MP3 file laid over movies built byte by byte: where the head and the blocks land, the
// frames and samples they carry, frames added at the end, old streams removed from the top
// level only, and every case that must leave the movie as it was, with a warning.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;
using testing_support::U16;

// A plain movie at 24 fps whose header declares `frames` frames.
Bytes MovieOf(const Bytes& tags, uint16_t frames, uint8_t rate = 24) {
  // The four bytes before the first tag are the frame rate, in 8.8 fixed point with the fraction
  // first, and then the frame count in little-endian order. For example, 300 frames is written as
  // 0x2C then 0x01.
  Bytes movie = testing_support::PlainMovie(tags);
  const size_t at = testing_support::FirstTagOffset(movie);
  movie[at - 4] = 0;
  movie[at - 3] = rate;
  movie[at - 2] = uint8_t(frames);
  movie[at - 1] = uint8_t(frames >> 8);
  return movie;
}

Bytes Frames(int n) {
  Bytes tags;
  // Each frame gets its own SetBackgroundColor, so a shifted or lost frame changes the saved
  // bodies that are compared.
  for (int i = 0; i < n; ++i) {
    tags = Cat({tags, TagRecord(swf::kTagSetBackgroundColor, {uint8_t(i), 2, 3}),
                TagRecord(swf::kTagShowFrame, {})});
  }
  return tags;
}

const Bytes kEnd = TagRecord(swf::kTagEnd, {});

// SetSoundStream takes a file name, so the bytes are written to a temporary file first.
std::string Mp3(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

// A result of -1 means SetSoundStream was never reached.
struct Laid {
  int result = -1;
  Bytes saved;
  Bytes unchanged;  // the movie saved without the sound
  std::string warnings;
  int32_t frameCount = 0;
};

// The baseline comes from a separate processor's plain load and save, not from the source bytes. A
// refused lay must therefore equal a save that touched nothing.
Laid Lay(const Bytes& movie, const std::string& mp3, int32_t start, int32_t all) {
  Laid l;
  {
    CSwfProcessor plain;
    plain.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk);
    l.unchanged = plain.SaveToMemory(0);
  }
  CSwfProcessor p;
  EXPECT_EQ(p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
  {
    // The scope covers only SetSoundStream, so warnings from loading or saving are not collected.
    swf::DiagnosticScope scope([&](std::string_view line) { l.warnings += line; });
    l.result = p.SetSoundStream(mp3.c_str(), start, all);
  }
  l.saved = p.SaveToMemory(0);
  l.frameCount = p.frameCount;
  // The saved movie reads back.
  CSwfProcessor again;
  // A saved movie that does not parse again fails every test that uses Lay.
  EXPECT_EQ(again.LoadMovieFromMemory(l.saved, CSwfProcessor::kModeWalk), 1);
  return l;
}

uint16_t SavedFrameCount(const Bytes& movie) {
  const size_t at = testing_support::FirstTagOffset(movie);
  // The frame count is the last two header bytes before the first tag, in little-endian order.
  return uint16_t(movie[at - 2] | movie[at - 1] << 8);
}

TEST(SoundStream_start, head_and_blocks_land_from_the_start_frame) {
  const Bytes file = testing_support::Mp3File44100(40);
  const std::string mp3 = Mp3("stream-40.mp3", file);
  const Bytes movie = MovieOf(Cat({Frames(5), kEnd}), 5);
  const struct {
    int32_t start;
    size_t headBefore;
    std::vector<size_t> blockFrames;
  } cases[] = {
      {0, 0, {0, 1, 2, 3, 4}},
      {1, 0, {0, 1, 2, 3, 4}},
      {3, 2, {2, 3, 4}},
      {5, 4, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const Laid l = Lay(movie, mp3, c.start, 0);
    EXPECT_EQ(l.result, 1);
    EXPECT_EQ(l.warnings, "");
    const auto s = testing_support::StreamOf(l.saved);
    EXPECT_EQ(s.headCode, swf::kTagSoundStreamHead2);
    EXPECT_EQ(s.format, 0x2F);
    EXPECT_EQ(s.playback, 0x0F);
    EXPECT_EQ(s.samplesPerFrame, 1837);  // 44100 / 24
    EXPECT_EQ(s.latencySeek, 1663);
    EXPECT_EQ(s.headBeforeFrame, c.headBefore);
    EXPECT_EQ(s.blockFrames, c.blockFrames);
    EXPECT_EQ(s.showFrames, 5u);
    EXPECT_EQ(SavedFrameCount(l.saved), 5);
    // The blocks carry the file's first frames, in order.
    ASSERT_LE(s.frames.size(), file.size());
    // With all set to 0, no frames are added. Five movie frames cover only part of the 40 MP3
    // frames, so the blocks hold a prefix of the file.
    EXPECT_EQ(s.frames, Bytes(file.begin(), file.begin() + long(s.frames.size())));
    EXPECT_EQ(s.seeks.front(), 1663);
    // Everything else is as it was.
    auto others = testing_support::MovieTagRecords(l.saved);
    // Once the new head and blocks are removed, each remaining record must match the plain save in
    // order.
    std::erase_if(others, [](const auto& t) {
      return t.code == swf::kTagSoundStreamHead2 || t.code == swf::kTagSoundStreamBlock;
    });
    const auto before = testing_support::MovieTagRecords(l.unchanged);
    ASSERT_EQ(others.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(others[i].body, before[i].body);
  }
}

TEST(SoundStream_all, frames_are_added_until_the_file_has_played) {
  const Bytes file = testing_support::Mp3File44100(40);
  const std::string mp3 = Mp3("stream-all.mp3", file);
  const Bytes movie = MovieOf(Cat({Frames(3), kEnd}), 3);
  // Without all, the movie keeps its 3 frames and the stream is cut to one block per frame.
  const Laid cut = Lay(movie, mp3, 1, 0);
  const auto short_ = testing_support::StreamOf(cut.saved);
  EXPECT_EQ(short_.showFrames, 3u);
  EXPECT_EQ(short_.sampleCounts.size(), 3u);

  const Laid l = Lay(movie, mp3, 1, 1);
  EXPECT_EQ(l.result, 1);
  const auto s = testing_support::StreamOf(l.saved);
  // 40 frames of 1152 samples over 1837 per movie frame: 25 blocks, one a frame.
  EXPECT_EQ(s.sampleCounts.size(), 25u);
  EXPECT_EQ(s.showFrames, 25u);
  EXPECT_EQ(SavedFrameCount(l.saved), 25);
  EXPECT_EQ(l.frameCount, 25);
  std::vector<size_t> everyFrame(25);
  std::iota(everyFrame.begin(), everyFrame.end(), 0);
  EXPECT_EQ(s.blockFrames, everyFrame);
  EXPECT_EQ(s.frames, file);
  // The block sample counts add up to every frame of the file, so no MP3 frame is dropped or
  // counted twice.
  EXPECT_EQ(std::accumulate(s.sampleCounts.begin(), s.sampleCounts.end(), 0u), 40u * 1152);
}

TEST(SoundStream_all, a_movie_without_end_gains_its_frames_at_the_end) {
  const Bytes file = testing_support::Mp3File44100(10);
  // The movie has no End tag, yet the added frames still come after the existing ones. Every
  // ShowFrame gets a block, and the whole file is carried.
  const Laid l = Lay(MovieOf(Frames(2), 2), Mp3("stream-no-end.mp3", file), 1, 1);
  const auto s = testing_support::StreamOf(l.saved);
  EXPECT_EQ(s.showFrames, s.sampleCounts.size());
  EXPECT_EQ(s.frames, file);
}

TEST(SoundStream_all, the_movie_stops_growing_at_65535_frames) {
  const Bytes file = testing_support::Mp3File44100(40);
  Bytes frames;
  // 0x40, 0x00 is the short header of code 1, which is 1 shifted left by 6, with length 0.
  for (int i = 0; i < 65530; ++i) frames.insert(frames.end(), {0x40, 0x00});  // ShowFrame
  const Laid l = Lay(MovieOf(Cat({frames, kEnd}), 65530), Mp3("stream-long.mp3", file), 65530, 1);
  EXPECT_EQ(l.result, 1);
  const auto s = testing_support::StreamOf(l.saved);
  EXPECT_EQ(s.showFrames, 65535u);
  // Starting on frame 65530 leaves room for 1 existing frame plus 5 added ones before the 65535
  // cap, so 6 blocks carry part of the file.
  EXPECT_EQ(s.sampleCounts.size(), 6u);
  EXPECT_EQ(SavedFrameCount(l.saved), 65535);
  EXPECT_NE(l.warnings.find("WARNING: sound stream " + testing_support::TempPath("stream-long.mp3").string() +
                            ": cut off at 65535 frames, the most a movie holds"),
            std::string::npos)
      << l.warnings;
}

TEST(SoundStream_old, old_streams_leave_the_top_level_but_not_sprites) {
  const Bytes file = testing_support::Mp3File44100(8);
  // Both head kinds and every old top-level block must go, while the sprite's own head and block
  // stay inside it.
  const Bytes oldHead = TagRecord(swf::kTagSoundStreamHead, {0x0A, 0x2A, 0x2D, 0x07, 0x7F, 0x06});
  const Bytes oldHead2 = TagRecord(swf::kTagSoundStreamHead2, {0x0A, 0x2A, 0x2D, 0x07, 0, 0});
  const Bytes oldBlock = TagRecord(swf::kTagSoundStreamBlock, {9, 9, 9, 9, 9});
  const Bytes sprite = TagRecord(
      swf::kTagDefineSprite, Cat({U16(5), U16(1), oldHead, oldBlock,
                                  TagRecord(swf::kTagShowFrame, {}), kEnd}));
  // The old stream runs longer than the new one: it goes all the same.
  Bytes tags = Cat({sprite, oldHead, oldHead2});
  // The 12 old blocks outlast the 8-frame file, yet none is kept after the new stream ends.
  for (int i = 0; i < 12; ++i) {
    tags = Cat({tags, TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), oldBlock,
                TagRecord(swf::kTagShowFrame, {})});
  }
  const Laid l = Lay(MovieOf(Cat({tags, kEnd}), 12), Mp3("stream-old.mp3", file), 1, 0);
  EXPECT_EQ(l.result, 1);
  const auto s = testing_support::StreamOf(l.saved);
  EXPECT_EQ(s.oldRecords, 0u);
  EXPECT_EQ(s.frames, file);
  size_t heads = 0;
  for (const auto& t : testing_support::MovieTagRecords(l.saved)) {
    if (t.code == swf::kTagSoundStreamHead2) ++heads;
    if (t.code == swf::kTagSoundStreamBlock) {
      // Any surviving old block would still hold its five 9s.
      EXPECT_NE(t.body, Bytes({9, 9, 9, 9, 9}));
    }
    if (t.code == swf::kTagDefineSprite) {
      // The sprite record must come back byte for byte, long-header flag included.
      EXPECT_EQ(TagRecord(t.code, t.body, t.longHeader), sprite);
    }
  }
  EXPECT_EQ(heads, 1u);
}

TEST(SoundStream_old, a_second_sound_replaces_the_first) {
  const Bytes first = testing_support::Mp3File44100(8);
  const Bytes second = testing_support::Mp3File22050(20, true);
  const std::string a = Mp3("stream-first.mp3", first), b = Mp3("stream-second.mp3", second);
  CSwfProcessor p;
  ASSERT_EQ(p.LoadMovieFromMemory(MovieOf(Cat({Frames(4), kEnd}), 4), 0), 1);
  EXPECT_EQ(p.SetSoundStream(a.c_str(), 1, 0), 1);
  EXPECT_EQ(p.SetSoundStream(b.c_str(), 2, 0), 1);
  const auto s = testing_support::StreamOf(p.SaveToMemory(0));
  // Only the second file's stream remains, so the format is the 22050 file's format. Start 2 puts
  // the head before frame 1 and blocks on frames 1 to 3.
  EXPECT_EQ(s.format, 0x2A);
  EXPECT_EQ(s.headBeforeFrame, 1u);
  EXPECT_EQ(s.blockFrames, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(s.frames, Bytes(second.begin(), second.begin() + long(s.frames.size())));
}

// Each case must return 0, save exactly the plain round trip, and produce one warning line with
// the file and the reason. The withOld movie is used where refusal comes after checks on the file,
// so a removed old head would show in the comparison.
TEST(SoundStream_refused, the_movie_stays_as_it_was_with_a_warning) {
  const std::string good = Mp3("stream-good.mp3", testing_support::Mp3File44100(8));
  const std::string junk = Mp3("stream-junk.mp3", Bytes(5000, 0x21));
  const std::string empty = Mp3("stream-empty.mp3", {});
  const std::string missing = testing_support::TempPath("stream-missing.mp3").string();
  const Bytes movie = MovieOf(Cat({Frames(3), kEnd}), 3);
  // The old stream would be removed if anything were done.
  const Bytes withOld = MovieOf(
      Cat({TagRecord(swf::kTagSoundStreamHead, {0x0A, 0x2A, 0x2D, 0x07}), Frames(3), kEnd}), 3);
  const struct {
    const char* name;
    Bytes movie;
    std::string mp3;
    int32_t start;
    std::string reason;
  } cases[] = {
      {"start frame beyond the movie", movie, good, 4, "start frame 4 is beyond the movie's 3 frames"},
      {"start frame -1", withOld, good, -1, "start frame -1 is before the first frame"},
      {"frame rate 0", MovieOf(Cat({Frames(3), kEnd}), 3, 0), good, 1,
       "the movie's frame rate is 0"},
      {"a file of junk", withOld, junk, 1, "no MP3 frames found"},
      {"an empty file", withOld, empty, 1, "no MP3 frames found"},
      {"a missing file", withOld, missing, 1, "cannot open the file: No such file or directory"},
      {"no frame on the timeline", MovieOf(Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), kEnd}), 1),
       good, 1, "no frame found on the movie's timeline"},
      {"more frames declared than there are", MovieOf(Cat({Frames(3), kEnd}), 9), good, 5,
       "start frame 5 is beyond the movie's 3 frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid l = Lay(c.movie, c.mp3, c.start, 1);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.saved, l.unchanged);
    EXPECT_EQ(l.warnings, "WARNING: sound stream not laid in: " + c.mp3 + ": " + c.reason + "\n");
  }
}

TEST(SoundStream_notes, a_rate_the_movie_cannot_declare_is_laid_in_with_a_warning) {
  // Ten copies of one frame make a file the warning reports as 48000 Hz. The lay still succeeds.
  const Bytes frame = testing_support::Mp3FrameBytes(testing_support::Mp3Header(3, 1, 9, 1), 384, 1);
  Bytes file;
  for (int i = 0; i < 10; ++i) file = Cat({file, frame});
  const std::string mp3 = Mp3("stream-48000.mp3", file);
  const Laid l = Lay(MovieOf(Cat({Frames(3), kEnd}), 3), mp3, 1, 0);
  EXPECT_EQ(l.result, 1);
  EXPECT_EQ(l.warnings, "WARNING: sound stream " + mp3 +
                            ": its sample rate of 48000 Hz cannot be declared in a movie; it "
                            "is declared as 44100 Hz\n");
  // The format matches the 44100 Hz case, which shows that the declared rate is 44100.
  EXPECT_EQ(testing_support::StreamOf(l.saved).format, 0x2F);
}

TEST(SoundStream_refused, a_movie_loaded_for_bitmap_replacement_shows_no_frame) {
  const std::string mp3 = Mp3("stream-replace.mp3", testing_support::Mp3File44100(8));
  CSwfProcessor p;
  // In the image-replacement mode no frame is found on the timeline, so laying a stream is refused
  // even though the movie has 3 ShowFrames.
  ASSERT_EQ(p.LoadMovieFromMemory(MovieOf(Cat({Frames(3), kEnd}), 3),
                                  CSwfProcessor::kModeReplaceImages),
            1);
  const Bytes before = p.SaveToMemory(0);
  std::string warnings;
  {
    swf::DiagnosticScope scope([&](std::string_view line) { warnings += line; });
    EXPECT_EQ(p.SetSoundStream(mp3.c_str(), 1, 1), 0);
  }
  EXPECT_EQ(warnings, "WARNING: sound stream not laid in: " + mp3 +
                          ": no frame found on the movie's timeline\n");
  // The save after the refusal must equal the save before it.
  EXPECT_EQ(p.SaveToMemory(0), before);
}

}  // namespace
