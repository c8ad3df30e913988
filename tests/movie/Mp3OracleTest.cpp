// mpg123 as the oracle: the sound saved in a movie (an event sound's frames, a stream's
// blocks concatenated) decodes to the same samples as the MP3 file it came from. Skips when
// mpg123 is not installed.
#include <gtest/gtest.h>

#include <string>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U32;

// The samples mpg123 decodes `file` to (16-bit, interleaved, at the file's own rate).
Bytes Decoded(const std::string& file) {
  std::string out, err;
  EXPECT_EQ(testing_support::RunCommand("mpg123 -q -s " + file, &out, &err), 0) << err;
  return Bytes(out.begin(), out.end());
}

int32_t Replace(CString&, int32_t, CString& file, void* context) {
  file = static_cast<const std::string*>(context)->c_str();
  return 1;
}

TEST(Mp3Oracle, saved_frames_decode_to_the_samples_of_the_file) {
  if (testing_support::RunCommand("command -v mpg123") != 0) GTEST_SKIP() << "mpg123 not installed";
  // A movie of one event sound (id 1) and 2 frames at 24 fps.
  Bytes movie = testing_support::PlainMovie(
      Cat({TagRecord(swf::kTagDefineSound, Cat({U16(1), {0x3E}, U32(1), Bytes(4, 0)})),
           TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagShowFrame, {}),
           TagRecord(swf::kTagEnd, {})}));
  movie[testing_support::FirstTagOffset(movie) - 2] = 2;
  for (std::string name : {"stereo-44100-128k.mp3", "mono-44100.mp3", "stereo-22050.mp3",
                           "mono-22050.mp3", "stereo-11025.mp3", "mono-11025.mp3",
                           "stereo-48000.mp3", "mono-24000.mp3", "id3-both-ends.mp3"}) {
    SCOPED_TRACE(name);
    std::string mp3 = testing_support::Mp3Sample(name);
    const Bytes expected = Decoded(mp3);
    ASSERT_GT(expected.size(), 1000u);

    CSwfProcessor p;
    p.HookSound = Replace;
    p.hookContext = &mp3;
    swf::DiagnosticScope quiet([](std::string_view) {});
    ASSERT_EQ(p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
    ASSERT_EQ(p.SetSoundStream(mp3.c_str(), 1, 1), 1);
    const Bytes saved = p.SaveToMemory(0);

    const auto event = testing_support::DefineSoundOf(saved, 1);
    ASSERT_TRUE(event);
    const auto eventFile = testing_support::TempPath("oracle-event.mp3");
    testing_support::WriteFile(eventFile, event->frames);
    EXPECT_EQ(Decoded(eventFile.string()), expected);

    const auto stream = testing_support::StreamOf(saved);
    const auto streamFile = testing_support::TempPath("oracle-stream.mp3");
    testing_support::WriteFile(streamFile, stream.frames);
    EXPECT_EQ(Decoded(streamFile.string()), expected);
  }
}

}  // namespace
