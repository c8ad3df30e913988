// The replacement walk: bitmaps offered by id, every other record carried in runs exactly as
// it was, the frame count kept, and the same bytes as the full walk where nothing changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagUnknown.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;

// Answers every bitmap with `image`, and notes the ids it was asked about.
struct Answer {
  // Path handed back for every bitmap; an empty path declines.
  std::string image;
  int32_t noscale = 0;
  // Each bitmap id the hook was asked about, in order, whether or not it was answered.
  std::vector<uint16_t> ids;
};

// Hook for each bitmap. It records the id, then either returns 0 to decline when no image is set,
// or points image at the answer's path, sets *noscale and returns 1.
int32_t AnswerImage(uint16_t id, CString& image, CString&, int32_t*, int32_t* noscale,
                    void* context) {
  auto* answer = static_cast<Answer*>(context);
  answer->ids.push_back(id);
  if (answer->image.empty()) return 0;
  image = answer->image.c_str();
  *noscale = answer->noscale;
  return 1;
}

// A DefineBitsLossless body: id, a format byte, width and height, then a fixed payload.
Bytes LosslessBody(uint16_t id, uint16_t width, uint16_t height) {
  return Cat({U16(id), U8(5), U16(width), U16(height), Bytes{0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1}});
}

// `movie` with its header's frame count set.
Bytes WithFrameCount(Bytes movie, uint16_t frames) {
  // The frame count is the two bytes just before the first tag, little-endian; e.g. 3 writes 0x03
  // 0x00.
  const size_t at = testing_support::FirstTagOffset(movie) - 2;
  movie[at] = uint8_t(frames), movie[at + 1] = uint8_t(frames >> 8);
  return movie;
}

// What one replacement load yields: the top-level kinds, the saved bytes and every diagnostic
// printed.
struct Pass {
  std::vector<std::string> children;  // the model's kinds, in order
  Bytes saved;                         // plain
  std::string warnings;
};

// Loads in the replacement mode with AnswerImage hooked and `answer` as its context. The
// DiagnosticScope spans the load and the save, so warnings from either land in pass.warnings. The
// load must return 1.
Pass RunPass(const Bytes& movie, Answer* answer) {
  CSwfProcessor processor;
  processor.HookImage = AnswerImage;
  processor.hookContext = answer;
  Pass pass;
  swf::DiagnosticScope scope([&](std::string_view line) { pass.warnings += line; });
  EXPECT_EQ(processor.LoadMovieFromMemory(movie, CSwfProcessor::kModeReplaceImages), 1);
  // Only top-level children are listed.
  for (swf::TagBase* tag = processor.Model().Children(); tag; tag = tag->Next()) {
    pass.children.push_back(tag->Name());
  }
  pass.saved = processor.SaveToMemory(0);
  return pass;
}

// Reference output: the same movie through the full walk, saved the same way.
Bytes Copied(const Bytes& movie) {
  CSwfProcessor processor;
  EXPECT_EQ(processor.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
  return processor.SaveToMemory(0);
}

// Writes to a temporary path and returns it as a string for the hook to hand back.
std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

// Shared records: a shape with id 1, a PlaceObject2, a ShowFrame and an End.
const Bytes kShape = TagRecord(swf::kTagDefineShape, Cat({U16(1), Bytes(9, 0)}));
const Bytes kPlace = TagRecord(swf::kTagPlaceObject2, {0x02, 1, 0, 1, 0});
const Bytes kFrame = TagRecord(swf::kTagShowFrame, {});
const Bytes kEnd = TagRecord(swf::kTagEnd, {});

// With no bitmap the hook is never asked. Every record before End travels as one chunk, so the
// saved bytes equal the input exactly.
TEST(ImageReplacementPass_runs, a_movie_without_bitmaps_is_one_chunk_written_back_as_it_was) {
  // A sprite, a label and a script: nothing is parsed, everything travels in the one run.
  const Bytes sprite = TagRecord(swf::kTagDefineSprite, Cat({U16(2), U16(1), kFrame, kEnd}));
  const Bytes tags = Cat({kShape, kPlace, sprite, TagRecord(swf::kTagFrameLabel, {'a', 0}),
                          TagRecord(swf::kTagDoAction, {0x07, 0}), kFrame, kFrame, kFrame, kEnd});
  const Bytes movie = WithFrameCount(testing_support::PlainMovie(tags), 3);
  Answer answer;
  const Pass pass = RunPass(movie, &answer);
  EXPECT_EQ(pass.children, (std::vector<std::string>{"chunk", "end"}));
  EXPECT_EQ(pass.saved, movie);
  EXPECT_TRUE(answer.ids.empty());
  EXPECT_EQ(pass.warnings, "");
}

// Cases declare a frame count equal to, below or above the number of ShowFrame records; e.g.
// declared 1 with 4 frames must still be saved as 1, as the full walk saves it.
TEST(ImageReplacementPass_frames, the_frame_count_is_the_movies_own) {
  const struct {
    const char* name;
    uint16_t declared;
    int showFrames;
  } cases[] = {{"as declared", 3, 3}, {"declared too few", 1, 4}, {"declared too many", 5, 2}};
  const Bytes bitmap = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(5, 2, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes tags = bitmap;
    // After the one bitmap, each frame adds a placement and a ShowFrame.
    for (int i = 0; i < c.showFrames; ++i) tags = Cat({tags, kPlace, kFrame});
    const Bytes movie = WithFrameCount(testing_support::PlainMovie(Cat({tags, kEnd})), c.declared);
    Answer answer;
    const Pass pass = RunPass(movie, &answer);
    // The header's count, as the full walk keeps it (players take it as the length), never 0.
    const size_t at = testing_support::FirstTagOffset(pass.saved) - 2;
    EXPECT_EQ(pass.saved.at(at) | pass.saved.at(at + 1) << 8, c.declared);
    EXPECT_EQ(pass.saved, Copied(movie));
  }
}

// Each bitmap becomes its own image child and the records between bitmaps form chunks. No empty
// chunk appears between adjacent bitmaps or at either edge; e.g. shape, a, b, place, frame give
// chunk, image, image, chunk, end.
TEST(ImageReplacementPass_runs, bitmaps_split_the_runs_without_empty_chunks) {
  const std::string png = Write("pass-4x4.png", testing_support::MakePng(4, 4, 3, Bytes(48, 9)));
  const Bytes a = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(5, 2, 2));
  const Bytes b = TagRecord(swf::kTagDefineBitsLossless2, LosslessBody(6, 2, 2));
  const struct {
    const char* name;
    Bytes tags;
    std::vector<std::string> children;
    std::vector<uint16_t> ids;
  } cases[] = {
      {"adjacent bitmaps", Cat({kShape, a, b, kPlace, kFrame, kEnd}),
       {"chunk", "image", "image", "chunk", "end"}, {5, 6}},
      {"a bitmap first and last", Cat({a, kFrame, b, kEnd}), {"image", "chunk", "image", "end"},
       {5, 6}},
      {"only an End", kEnd, {"end"}, {}},
      // Without an End the movie ends at the end of its data.
      {"no End", Cat({kShape, a, kFrame}), {"chunk", "image", "chunk"}, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    answer.image = png;
    const Pass pass = RunPass(testing_support::PlainMovie(c.tags), &answer);
    EXPECT_EQ(pass.children, c.children);
    EXPECT_EQ(answer.ids, c.ids);
    EXPECT_EQ(pass.warnings, "");
  }
}

// A bitmap that is declined, or whose replacement cannot be used, keeps its original bytes, header
// length included. A failure shows only as a warning.
TEST(ImageReplacementPass_refusals, bitmaps_not_replaced_keep_their_bytes) {
  const Bytes bitmap = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(5, 2, 2));
  // A long record header on a short body stays long.
  const Bytes longHeader = TagRecord(swf::kTagDefineBitsLossless2, LosslessBody(6, 2, 2), true);
  // A .bmp name is not among the accepted kinds, so the pass warns by name without opening the
  // file.
  const std::string bmp = Write("pass-picture.bmp", testing_support::MakeBmp({.rows = Bytes(4)}));
  const struct {
    const char* name;
    std::string image;
    const char* warning;
  } cases[] = {{"declined", "", ""},
               {"a path of no known kind", bmp, "the name does not end in"},
               {"a missing file", "/nonexistent/pass.png", "cannot open the file"}};
  const Bytes movie = testing_support::PlainMovie(Cat({kShape, bitmap, longHeader, kFrame, kEnd}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    answer.image = c.image;
    const Pass pass = RunPass(movie, &answer);
    EXPECT_EQ(pass.saved, movie);
    // One run: the bitmaps kept join the records around them.
    EXPECT_EQ(pass.children, (std::vector<std::string>{"chunk", "end"}));
    // An empty expected warning means nothing may be printed; otherwise the text must appear
    // somewhere in the diagnostics.
    if (*c.warning) {
      EXPECT_NE(pass.warnings.find(c.warning), std::string::npos) << pass.warnings;
    } else {
      EXPECT_EQ(pass.warnings, "");
    }
  }
}

// Without noscale a decoded replacement is scaled to the old bitmap's 200 by 100; with noscale it
// keeps its own 100 by 50. A JPG, even named in capitals, is stored as it is in a DefineBitsJPEG2
// under the old id.
TEST(ImageReplacementPass_scale, a_replacement_takes_the_old_size_unless_noscale) {
  const std::string png = Write("pass-100x50.png", testing_support::MakePng(100, 50, 3, Bytes(15000, 3)));
  const Bytes jpegBytes = testing_support::MakeJpeg(8, 6, Bytes(144, 77));
  const std::string jpeg = Write("pass-stored.JPG", jpegBytes);
  const Bytes old = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(5, 200, 100));
  const struct {
    const char* name;
    std::string image;
    int32_t noscale;
    int code;
    int width, height;
  } cases[] = {
      {"scaled", png, 0, swf::kTagDefineBitsLossless, 200, 100},
      {"noscale", png, 1, swf::kTagDefineBitsLossless, 100, 50},
      // Embedded as stored: neither decoded nor scaled.
      {"a JPG in capitals, noscale", jpeg, 1, swf::kTagDefineBitsJPEG2, 8, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    answer.image = c.image;
    answer.noscale = c.noscale;
    const Pass pass = RunPass(testing_support::PlainMovie(Cat({kShape, old, kFrame, kEnd})), &answer);
    const auto tags = testing_support::MovieTagRecords(pass.saved);
    // Shape, bitmap, ShowFrame and End, so the bitmap is record 1.
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[1].code, c.code);
    if (c.code == swf::kTagDefineBitsJPEG2) {
      EXPECT_EQ(tags[1].body, Cat({U16(5), jpegBytes}));
      continue;
    }
    const auto decoded = testing_support::DecodeBitmapTag(tags[1].code, tags[1].body);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, 5);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
  }
}

// Over the shared corpus: a pass that replaces nothing writes every tag record of the movie
// (up to its End) exactly as it was, loads or fails just as the full walk does, and saves
// the same tags as a copy through the full walk.
TEST(ImageReplacementPass_corpus, replacing_nothing_keeps_every_record) {
  const auto movies = testing_support::CorpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus";
  size_t compared = 0;
  for (const auto& path : movies) {
    const Bytes file = testing_support::ReadFile(path);
    CSwfProcessor copy, pass;
    Answer answer;
    pass.HookImage = AnswerImage;
    pass.hookContext = &answer;
    swf::DiagnosticScope quiet([](std::string_view) {});
    // Each holds the load's result, or -1 when it threw, so a throw on one side and a return on
    // the other still differ.
    int copied = 0, passed = 0;
    try {
      copied = copy.LoadMovieFromMemory(file, CSwfProcessor::kModeWalk);
    } catch (const swf::Error&) {
      copied = -1;
    }
    try {
      passed = pass.LoadMovieFromMemory(file, CSwfProcessor::kModeReplaceImages);
    } catch (const swf::Error&) {
      passed = -1;
    }
    // Both modes must agree on whether the movie loads.
    ASSERT_EQ(passed, copied) << path;
    if (copied != 1) continue;
    const auto saved = testing_support::MovieTagRecords(pass.SaveToMemory(0));
    // The original is decompressed to compare with the plain save. longHeader is compared too,
    // since a record can use a long header on a short body.
    const auto original = testing_support::MovieTagRecords(testing_support::Decompress(file));
    ASSERT_EQ(saved.size(), original.size()) << path;
    for (size_t i = 0; i < saved.size(); ++i) {
      ASSERT_EQ(saved[i].code, original[i].code) << path << " record " << i;
      ASSERT_EQ(saved[i].body, original[i].body) << path << " record " << i;
      ASSERT_EQ(saved[i].longHeader, original[i].longHeader) << path << " record " << i;
    }
    const Bytes passOut = pass.SaveToMemory(0), copyOut = copy.SaveToMemory(0);
    // Compares from the first tag on, leaving out the header; the version byte at offset 3 is
    // checked apart.
    const auto tagsOf = [](const Bytes& movie) {
      return Bytes(movie.begin() + static_cast<long>(testing_support::FirstTagOffset(movie)),
                   movie.end());
    };
    EXPECT_EQ(passOut.at(3), copyOut.at(3)) << path << ": version";
    EXPECT_TRUE(tagsOf(passOut) == tagsOf(copyOut)) << path << ": differs from a copy";
    ++compared;
  }
  // More than half the corpus must load and be compared, so a wholesale load failure cannot pass
  // unnoticed.
  EXPECT_GT(compared, movies.size() / 2);
}

}  // namespace
