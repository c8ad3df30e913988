// MP3 files cut into sound tags: where the data lies between ID3 tags, the 4-byte header
// search, the stream start, the event sound's and the blocks' frames byte for byte, the
// seek carry, and damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "swf/Mp3Source.h"
#include "swf/Mp3Stream.h"
#include "swf/TagDefineSound.h"
#include "swf/TagHeader.h"
#include "swf/TagSoundStreamBlock.h"
#include "swf/TagSoundStreamHead.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::Id3v1Tag;
using testing_support::Id3v2Tag;
using testing_support::Mp3File22050;
using testing_support::Mp3File44100;
using testing_support::Mp3FrameBytes;

// 0x11 is never the 0xFF sync byte, so junk can never read as a header.
Bytes Junk(size_t n) { return Bytes(n, 0x11); }

// ID3v2 tags at the front are skipped one after another, and an ID3v1 tag at the end is cut off.
// start and end bound the MP3 data as a half-open range.
TEST(Mp3Stream_extent, id3_tags_at_both_ends_are_left_out) {
  Bytes footer = Id3v2Tag(40);
  footer[3] = 4;     // version 2.4
  footer[5] = 0x10;  // a footer follows: 10 bytes more than the size says
  Bytes notSyncSafe = Id3v2Tag(40);
  // An ID3v2 size spans bytes 6 to 9 at seven bits each. A set top bit means no valid size, so the
  // 40 bytes are not taken as a tag and stay in the data.
  notSyncSafe[8] = 0x80;
  Bytes huge = Id3v2Tag(40);
  // 0x7F in byte 6 alone is 0x7F × 2^21 = 266338304 bytes.
  huge[6] = 0x7F;  // 254 MiB
  const Bytes frames = Mp3File44100(3);
  const struct {
    const char* name;
    Bytes file;
    uint64_t start, end;
  } cases[] = {
      {"no tags", frames, 0, frames.size()},
      {"an ID3v2 tag of 3001 bytes", Cat({Id3v2Tag(3001), frames}), 3001, 3001 + frames.size()},
      {"two ID3v2 tags", Cat({Id3v2Tag(11), Id3v2Tag(30), frames}), 41, 41 + frames.size()},
      {"a tag with a footer", Cat({footer, Bytes(10, 0), frames}), 50, 50 + frames.size()},
      {"an ID3v1 tag", Cat({frames, Id3v1Tag()}), 0, frames.size()},
      {"both", Cat({Id3v2Tag(77), frames, Id3v1Tag()}), 77, 77 + frames.size()},
      {"a size that is not 7-bit: no tag", Cat({notSyncSafe, frames}), 0,
       40 + frames.size()},
      {"a tag larger than the file", Cat({huge, frames}), 40 + frames.size(),
       40 + frames.size()},
      {"empty", {}, 0, 0},
      {"only an ID3v1 tag", Id3v1Tag(), 0, 0},
  };
  // A tag larger than the file moves start to the file's end, giving an empty extent rather than
  // one past it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    swf::Mp3Source source(c.file);
    const swf::Mp3Extent extent = swf::FindMp3Extent(source);
    EXPECT_EQ(extent.start, c.start);
    EXPECT_EQ(extent.end, c.end);
  }
}

// Only offsets that are multiples of four and below 10000 are tried. Junk of 1 to 3 bytes puts the
// header between tries, 9996 is the last offset tried, and a header at 10000 lies past the search.
TEST(Mp3Stream_search, headers_are_searched_in_steps_of_four_bytes_up_to_10000) {
  const Bytes frame = Mp3File44100(1);
  const struct {
    size_t junk;
    bool found;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {9996, true},
               {9997, false}, {10000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.junk);
    const Bytes file = Cat({Junk(c.junk), frame});
    swf::Mp3Source source(file);
    const auto found = swf::ReadFrameHeader(source, 0, file.size());
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->at, c.junk);
      EXPECT_EQ(found->header.frameLength, 417u);
    }
  }
}

TEST(Mp3Stream_start, a_stray_header_that_no_frame_confirms_is_passed_over) {
  // A valid 48000 Hz header, then the 44100 Hz stream, whose frames every 1252 bytes stand
  // four bytes apart from the start.
  const uint8_t stray[] = {0xFF, 0xFB, 0x94, 0x44};
  const Bytes file = Cat({Bytes(stray, stray + 4), Mp3File44100(15)});
  swf::Mp3Source source(file);
  // The 48000 Hz header at 0 has no frame confirming it, so the start moves on to offset 4.
  const auto start = swf::FindStreamStart(source, 0, file.size());
  ASSERT_TRUE(start);
  EXPECT_EQ(start->at, 4u);
  EXPECT_EQ(start->header.sampleRate, 44100);

  // With nothing to confirm it, the first header is taken.
  const Bytes single = Mp3File44100(1);
  swf::Mp3Source one(single);
  const auto alone = swf::FindStreamStart(one, 0, single.size());
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->at, 0u);
}

// Moving a Made moves the unique_ptr, not the TagHeader, so the parent address given to
// MakeDefineSound stays valid after DefineSoundOf returns.
struct Made {
  std::unique_ptr<swf::TagHeader> root = std::make_unique<swf::TagHeader>();
  swf::TagDefineSound* sound = nullptr;
  std::string problem;
  swf::Mp3Notes notes;
};

// Makes the sound with id 7 under root. On failure the returned sound is null and problem holds
// the reason.
Made DefineSoundOf(const Bytes& file) {
  Made m;
  swf::Mp3Source source(file);
  m.sound = swf::MakeDefineSound(source, 7, m.root.get(), m.problem, &m.notes);
  return m;
}

// An MPEG-1 layer 3 frame carries 1152 samples, hence 10 × 1152.
TEST(Mp3Stream_define_sound, the_frames_between_the_tags_are_copied_byte_for_byte) {
  const Bytes frames = Mp3File44100(10);
  const Made m = DefineSoundOf(Cat({Id3v2Tag(3001), frames, Id3v1Tag()}));
  ASSERT_NE(m.sound, nullptr) << m.problem;
  EXPECT_EQ(m.sound->Id(), 7);
  EXPECT_EQ(m.sound->Format(), 0x2F);  // MP3, 44100 Hz, 16-bit, stereo
  EXPECT_EQ(m.sound->SampleCount(), 10u * 1152);
  EXPECT_EQ(Bytes(m.sound->Frames().begin(), m.sound->Frames().end()), frames);
  EXPECT_TRUE(m.notes.Warnings().empty());
}

// MPEG-2 and 2.5 layer 3 frames carry 576 samples each. In the format byte, 2 in the top four bits
// means MP3, followed by two rate bits, a 16-bit flag and a stereo flag. So 0x2B is 22050 Hz
// stereo, 0x2A the same in mono, and 0x27 is 11025 Hz stereo.
TEST(Mp3Stream_define_sound, formats_by_version_and_channels) {
  const Bytes mpeg25 = Mp3FrameBytes(testing_support::Mp3Header(0, 1, 2, 0), 104, 1);
  const struct {
    const char* name;
    Bytes file;
    uint8_t format;
    uint32_t samples;
  } cases[] = {
      {"mono 22050 Hz", Mp3File22050(5, true), 0x2A, 5 * 576},
      {"joint stereo 22050 Hz", Mp3File22050(5, false), 0x2B, 5 * 576},
      {"stereo 11025 Hz", Cat({mpeg25, mpeg25, mpeg25}), 0x27, 3 * 576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Made m = DefineSoundOf(c.file);
    ASSERT_NE(m.sound, nullptr) << m.problem;
    EXPECT_EQ(m.sound->Format(), c.format);
    EXPECT_EQ(m.sound->SampleCount(), c.samples);
    // With no tags, the whole file is frames.
    EXPECT_EQ(Bytes(m.sound->Frames().begin(), m.sound->Frames().end()), c.file);
  }
}

// A rate the format byte cannot hold is declared as its version's rate (44100, 22050 or 11025 Hz).
// Exactly one warning names both rates.
TEST(Mp3Stream_define_sound, rates_a_movie_cannot_declare_are_declared_by_version_with_a_note) {
  const struct {
    const char* name;
    Bytes header;
    size_t length;
    uint8_t format;
    const char* warning;
  } cases[] = {
      {"MPEG-1 48000 Hz", testing_support::Mp3Header(3, 1, 9, 1), 384, 0x2F,
       "its sample rate of 48000 Hz cannot be declared in a movie; it is declared as 44100 Hz"},
      {"MPEG-1 32000 Hz", testing_support::Mp3Header(3, 1, 9, 2), 576, 0x2F,
       "its sample rate of 32000 Hz cannot be declared in a movie; it is declared as 44100 Hz"},
      {"MPEG-2 24000 Hz", testing_support::Mp3Header(2, 1, 4, 1), 96, 0x2B,
       "its sample rate of 24000 Hz cannot be declared in a movie; it is declared as 22050 Hz"},
      {"MPEG-2 16000 Hz", testing_support::Mp3Header(2, 1, 4, 2), 144, 0x2B,
       "its sample rate of 16000 Hz cannot be declared in a movie; it is declared as 22050 Hz"},
      {"MPEG-2.5 8000 Hz", testing_support::Mp3Header(0, 1, 2, 2), 144, 0x27,
       "its sample rate of 8000 Hz cannot be declared in a movie; it is declared as 11025 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes frame = testing_support::Mp3FrameBytes(c.header, c.length, 3);
    const Made m = DefineSoundOf(Cat({frame, frame, frame, frame, frame}));
    ASSERT_NE(m.sound, nullptr) << m.problem;
    EXPECT_EQ(m.sound->Format(), c.format);
    ASSERT_EQ(m.notes.Warnings().size(), 1u);
    EXPECT_EQ(m.notes.Warnings()[0], c.warning);
  }
}

// Seed 17 makes the noise the same on every run. Having no header and having a header whose frame
// overruns the data give different problems. Either way nothing is added under root.
TEST(Mp3Stream_damaged, files_without_a_complete_frame_make_nothing) {
  std::mt19937 random(17);
  Bytes noise(50000);
  for (auto& b : noise) b = uint8_t(random());
  const Bytes frame = Mp3File44100(1);
  const struct {
    const char* name;
    Bytes file;
    const char* problem;
  } cases[] = {
      {"empty", {}, "no MP3 frames found"},
      {"random bytes", noise, "no MP3 frames found"},
      {"only tags", Cat({Id3v2Tag(500), Id3v1Tag()}), "no MP3 frames found"},
      {"a frame cut short", Bytes(frame.begin(), frame.begin() + 200),
       "no complete MP3 frame found"},
      {"a header alone", Bytes(frame.begin(), frame.begin() + 4), "no complete MP3 frame found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Made m = DefineSoundOf(c.file);
    EXPECT_EQ(m.sound, nullptr);
    EXPECT_EQ(m.problem, c.problem);
    EXPECT_EQ(m.root->Children(), nullptr);
  }
}

// Cutting 100 bytes leaves the sixth frame short of its 418 bytes. It is dropped with a warning,
// and five frames remain.
TEST(Mp3Stream_damaged, a_last_frame_past_the_end_is_left_out_with_a_note) {
  const Bytes frames = Mp3File44100(6);
  const Bytes file(frames.begin(), frames.end() - 100);
  const Made m = DefineSoundOf(file);
  ASSERT_NE(m.sound, nullptr);
  EXPECT_EQ(m.sound->SampleCount(), 5u * 1152);
  const size_t fifth = 417 + 417 + 418 + 417 + 417;
  EXPECT_EQ(Bytes(m.sound->Frames().begin(), m.sound->Frames().end()),
            Bytes(frames.begin(), frames.begin() + fifth));
  ASSERT_EQ(m.notes.Warnings().size(), 1u);
  EXPECT_EQ(m.notes.Warnings()[0], "the frame at offset " + std::to_string(fifth) +
                                       " claims 418 bytes, past the end of the data; it is "
                                       "left out");
}

struct Streamed {
  Bytes file;  // the source reads it in place
  std::unique_ptr<swf::TagHeader> root = std::make_unique<swf::TagHeader>();
  std::unique_ptr<swf::Mp3Stream> stream;
  swf::TagSoundStreamHead* head = nullptr;
  std::string problem;
};

// The stream reads the struct's own copy of the file. A null head comes with its reason in
// problem.
Streamed Stream(const Bytes& file, float frameRate) {
  Streamed s;
  s.file = file;
  s.stream = swf::OpenMp3Stream(std::make_unique<swf::Mp3Source>(s.file));
  s.head = swf::MakeStreamHead(*s.stream, frameRate, s.root.get(), s.problem);
  return s;
}

// At 12 fps each movie frame needs 44100 / 12 = 3675 samples, and 46080 / 3675 gives 12 whole
// blocks. The carry is the target less the samples taken: 5338 − 4 × 1152 = 730, then 4405 − 3 ×
// 1152 = 949.
TEST(Mp3Stream_blocks, the_seek_carry_example_at_12_fps_and_44100_hz) {
  const Bytes frames = Mp3File44100(40);
  Streamed s = Stream(Cat({Id3v2Tag(123), frames}), 12);
  ASSERT_NE(s.head, nullptr) << s.problem;
  EXPECT_EQ(s.head->Format(), 0x2F);
  EXPECT_EQ(s.head->SamplesPerFrame(), 3675);
  EXPECT_EQ(s.head->LatencySeek(), 1663);
  EXPECT_EQ(swf::CountStreamBlocks(*s.stream), 40u * 1152 / 3675);

  // 1663 + 3675 samples less one frame: 4 frames, carry 730; then 730 + 3675: 3 frames.
  swf::TagSoundStreamBlock* first = swf::NextStreamBlock(*s.stream, s.root.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->SampleCount(), 4 * 1152);
  EXPECT_EQ(first->SeekSamples(), 1663);
  EXPECT_EQ(s.stream->seekCarry, 730);
  // The first block holds exactly the first four frames, 1669 bytes.
  EXPECT_EQ(Bytes(first->Frames().begin(), first->Frames().end()),
            Bytes(frames.begin(), frames.begin() + 417 + 417 + 418 + 417));
  swf::TagSoundStreamBlock* second = swf::NextStreamBlock(*s.stream, s.root.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->SampleCount(), 3 * 1152);
  EXPECT_EQ(second->SeekSamples(), 730);
  EXPECT_EQ(s.stream->seekCarry, 949);

  // Every frame comes out once, in order, and the samples add up.
  Bytes all(first->Frames().begin(), first->Frames().end());
  all.insert(all.end(), second->Frames().begin(), second->Frames().end());
  uint32_t samples = first->SampleCount() + second->SampleCount();
  while (swf::TagSoundStreamBlock* block = swf::NextStreamBlock(*s.stream, s.root.get())) {
    all.insert(all.end(), block->Frames().begin(), block->Frames().end());
    samples += block->SampleCount();
  }
  ASSERT_EQ(all.size(), frames.size());
  EXPECT_EQ(all, frames);
  EXPECT_EQ(samples, 40u * 1152);
  // Once the frames run out, the stream is marked exhausted and further calls keep returning null.
  EXPECT_TRUE(s.stream->exhausted);
  EXPECT_EQ(swf::NextStreamBlock(*s.stream, s.root.get()), nullptr);
}

// Samples per frame is the declared rate divided by the frame rate, fraction dropped: 44100 / 24 =
// 1837.5 gives 1837, as does 22050 / 12, and 44100 / 120 gives 367.
TEST(Mp3Stream_blocks, samples_per_frame_follow_the_declared_rate) {
  const struct {
    const char* name;
    Bytes file;
    float frameRate;
    uint8_t format;
    uint16_t perFrame;
  } cases[] = {
      {"44100 Hz at 24 fps", Mp3File44100(3), 24, 0x2F, 1837},
      {"mono 22050 Hz at 12 fps", Mp3File22050(3, true), 12, 0x2A, 1837},
      {"22050 Hz at 1 fps", Mp3File22050(3, false), 1, 0x2B, 22050},
      {"44100 Hz at 120 fps", Mp3File44100(3), 120, 0x2F, 367},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Streamed s = Stream(c.file, c.frameRate);
    ASSERT_NE(s.head, nullptr) << s.problem;
    EXPECT_EQ(s.head->Format(), c.format);
    EXPECT_EQ(s.head->SamplesPerFrame(), c.perFrame);
  }
}

// Each failure names its cause and leaves root without children.
TEST(Mp3Stream_blocks, no_head_without_frames_or_without_a_frame_rate) {
  const struct {
    const char* name;
    Bytes file;
    float frameRate;
    const char* problem;
  } cases[] = {
      {"empty file", {}, 12, "no MP3 frames found"},
      {"junk", Junk(3000), 12, "no MP3 frames found"},
      {"frame rate 0", Mp3File44100(3), 0,
       "a frame rate of 0 frames per second gives no whole number of samples per frame"},
      {"frame rate below 1", Mp3File44100(3), 0.5f,
       "a frame rate of 0.5 frames per second gives no whole number of samples per frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Streamed s = Stream(c.file, c.frameRate);
    EXPECT_EQ(s.head, nullptr);
    EXPECT_EQ(s.problem, c.problem);
    EXPECT_EQ(s.root->Children(), nullptr);
  }
}

}  // namespace
