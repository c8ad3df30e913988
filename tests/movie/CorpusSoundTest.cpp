// The corpus movies with sounds: every event sound takes a replacement MP3 and every movie
// with a streaming sound gets a new one in place of the old, top level only; each saves and
// reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Mp3Files.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"

namespace {

using testing_support::Bytes;

// Every sound offered is answered with the MP3 path held in the std::string behind the context,
// and the hook returns 1.
int32_t Replace(CString&, int32_t, CString& file, void* context) {
  file = static_cast<const std::string*>(context)->c_str();
  return 1;
}

bool Has(const std::vector<testing_support::SplitTag>& tags, int code) {
  return std::any_of(tags.begin(), tags.end(), [code](const auto& t) { return t.code == code; });
}

TEST(CorpusSounds, event_sounds_are_replaced_and_streams_laid_over) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "corpus not present";
  std::string mp3 = testing_support::Mp3Sample("stereo-44100-128k.mp3");
  // These frames are what every replaced event sound must carry, and the stream must carry a
  // prefix of them.
  const Bytes frames = testing_support::FramesBetweenTags(testing_support::ReadFile(mp3));

  int events = 0, streams = 0;
  for (const auto& path : movies) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = testing_support::ReadFile(path);
    Bytes baseline;
    uint16_t frameCount = 0;
    std::string warnings;
    try {
      swf::DiagnosticScope scope([&](std::string_view line) { warnings += line; });
      CSwfProcessor p;
      if (p.LoadMovieFromMemory(file, 0) != 1) continue;
      // The frame count is read from the unhooked load. It decides below whether a new stream can
      // be laid at all.
      frameCount = uint16_t(p.frameCount);
      baseline = p.SaveToMemory(0);
    } catch (const swf::Error&) {
      continue;
    }
    const auto before = testing_support::MovieTagRecords(baseline);
    const bool hasEvents = Has(before, swf::kTagDefineSound);
    const bool hasStream = Has(before, swf::kTagSoundStreamHead) ||
                           Has(before, swf::kTagSoundStreamHead2);
    // Movies with neither event sounds nor a stream head are skipped.
    if (!hasEvents && !hasStream) continue;

    CSwfProcessor p;
    p.HookSound = Replace;
    p.hookContext = &mp3;
    // Warnings from the baseline pass are dropped, so only those of the replacement pass are
    // printed.
    warnings.clear();
    Bytes saved;
    {
      swf::DiagnosticScope scope([&](std::string_view line) { warnings += line; });
      ASSERT_EQ(p.LoadMovieFromMemory(file, 0), 1);
      if (hasStream) {
        // With no frames, SetSoundStream is expected to return 0. Otherwise it must return 1.
        EXPECT_EQ(p.SetSoundStream(mp3.c_str(), 1, 0), frameCount > 0 ? 1 : 0);
      }
      saved = p.SaveToMemory(0);
    }
    CSwfProcessor reloaded;
    ASSERT_EQ(reloaded.LoadMovieFromMemory(saved, 0), 1);
    const auto after = testing_support::MovieTagRecords(saved);
    for (const auto& tag : before) {
      if (tag.code != swf::kTagDefineSound) continue;
      ++events;
      // The sound's character id is the body's first two bytes, little-endian. It finds the same
      // sound in the saved movie.
      const uint16_t id = uint16_t(tag.body[0] | tag.body[1] << 8);
      const auto sound = testing_support::DefineSoundOf(saved, id);
      ASSERT_TRUE(sound) << "sound " << id;
      // Each replaced event sound must report the same format byte as the new stream below.
      EXPECT_EQ(sound->format, 0x2F);
      EXPECT_EQ(sound->frames, frames);
    }
    if (hasStream) {
      ++streams;
      const auto s = testing_support::StreamOf(saved);
      // No old stream records may remain, and exactly one SoundStreamHead2 must be present.
      EXPECT_EQ(s.oldRecords, 0u);
      EXPECT_EQ(std::count_if(after.begin(), after.end(),
                              [](const auto& t) { return t.code == swf::kTagSoundStreamHead2; }),
                1);
      EXPECT_EQ(s.format, 0x2F);
      EXPECT_EQ(s.headBeforeFrame, 0u);
      // The stream may stop early but must match the sample frame for frame. A 3-frame stream is
      // compared with the sample's first 3 frames.
      ASSERT_LE(s.frames.size(), frames.size());
      EXPECT_EQ(s.frames, Bytes(frames.begin(), frames.begin() + long(s.frames.size())));
    }
    // What is not sound stays as it was.
    auto kept = [](std::vector<testing_support::SplitTag> tags) {
      // All four sound record codes are removed, so the rest can be compared position by position.
      std::erase_if(tags, [](const auto& t) {
        return t.code == swf::kTagDefineSound || t.code == swf::kTagSoundStreamHead ||
               t.code == swf::kTagSoundStreamHead2 || t.code == swf::kTagSoundStreamBlock;
      });
      return tags;
    };
    const auto a = kept(before), b = kept(after);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].code, b[i].code) << i;
      EXPECT_EQ(a[i].body, b[i].body) << i;
    }
    // Warnings are printed but never fail the test.
    if (!warnings.empty()) std::printf("%s: %s", path.filename().c_str(), warnings.c_str());
  }
  std::printf("%d event sounds replaced, %d movies with a new stream\n", events, streams);
  // The test passes only if the corpus gave at least one event sound or stream.
  EXPECT_GT(events + streams, 0);
}

}  // namespace
