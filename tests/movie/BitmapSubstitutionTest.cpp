// Bitmaps replaced in the walk: movies built byte by byte, a host naming image files the
// test made, and the saved tags decoded back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;

// What the host answers for every bitmap, and what it saw.
struct ImageHost {
  // What the hook answers for every bitmap: the image path, the mask path, a quality, a noscale
  // flag and a return value. `ids` records each bitmap id the hook was asked about.
  std::string image;
  std::string mask;
  int32_t quality = 0;
  int32_t noscale = 0;
  int32_t answer = 1;
  std::vector<uint16_t> ids;
};

// `context` is the ImageHost that Walk passes as hookContext. Every output is filled in on each
// call, even when the answer is 0.
int32_t AnswerImage(uint16_t id, CString& image, CString& mask, int32_t* quality,
                    int32_t* noscale, void* context) {
  auto* host = static_cast<ImageHost*>(context);
  host->ids.push_back(id);
  image = host->image.c_str();
  mask = host->mask.c_str();
  *quality = host->quality;
  *noscale = host->noscale;
  return host->answer;
}

struct Result {
  std::vector<testing_support::SplitTag> tags;  // of the saved movie
  std::string warnings;
};

// With installHook false the hook stays unset, but the context is still supplied, so only the
// missing hook differs.
Result Walk(const Bytes& tags, ImageHost& host, bool installHook = true) {
  CSwfProcessor processor;
  if (installHook) processor.HookImage = AnswerImage;
  processor.hookContext = &host;
  Result result;
  swf::DiagnosticScope scope([&](std::string_view line) { result.warnings += line; });
  const Bytes movie = testing_support::PlainMovie(
      Cat({tags, TagRecord(swf::kTagShowFrame, {}), TagRecord(swf::kTagEnd, {})}));
  EXPECT_EQ(processor.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk), 1);
  const Bytes saved = processor.SaveToMemory(0);
  result.tags = testing_support::MovieTagRecords(saved);
  return result;
}

std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

// JPEG marker lengths and sizes are big-endian, so these fields are built here rather than with
// U16.
Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

// Bodies of the five bitmap tags for a picture of `width` x `height` (the pixels do not
// matter to the walk, only the fields it reads the size from).
Bytes LosslessBody(uint16_t id, uint16_t width, uint16_t height) {
  // The id, format byte 5, the width and the height, then a fixed 8-byte tail; the walk reads the
  // size only from the width and height fields.
  return Cat({U16(id), U8(5), U16(width), U16(height), Bytes{0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1}});
}
// A minimal JPEG stream: start marker, a 6-byte JFIF segment and a frame segment of length 11,
// then the end marker. The frame segment holds 8-bit precision, height before width, and one
// component. `frame` chooses the marker, 0xC0 by default and 0xC2 for the progressive case.
Bytes JpegData(uint16_t width, uint16_t height, uint8_t frame = 0xC0) {
  return Cat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Be16(6), Bytes{'J', 'F', 'I', 'F'},
              Bytes{0xFF, frame}, Be16(11), U8(8), Be16(height), Be16(width), Bytes{1, 1, 0x11, 0},
              Bytes{0xFF, 0xD9}});
}

constexpr uint16_t kId = 12;

// A movie around one bitmap tag with a shape before it and a frame label after it, whose
// records must come back unchanged.
Bytes Around(const Bytes& bitmap) {
  return Cat({TagRecord(swf::kTagSetBackgroundColor, {1, 2, 3}), bitmap,
              TagRecord(swf::kTagFrameLabel, {'f', 0})});
}

// Expects the five records of Around plus ShowFrame and End, and decodes the bitmap at index 1. On
// any failure it returns an empty DecodedBitmap, so the caller's checks fail instead of crashing.
testing_support::DecodedBitmap Replaced(const Result& r) {
  EXPECT_EQ(r.tags.size(), 5u);  // background, bitmap, label, ShowFrame, End
  if (r.tags.size() < 2) return {};
  auto decoded = testing_support::DecodeBitmapTag(r.tags[1].code, r.tags[1].body);
  EXPECT_TRUE(decoded.has_value()) << "tag " << r.tags[1].code;
  return decoded.value_or(testing_support::DecodedBitmap{});
}

// Pixel (x, y) is (7x, 5y, 100), and the casts to uint8_t wrap larger values.
Bytes Rgb(int width, int height) {
  Bytes out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.insert(out.end(), {uint8_t(x * 7), uint8_t(y * 5), 100});
  }
  return out;
}

// Each of the five bitmap kinds, in several body forms, is replaced by a DefineBitsLossless scaled
// to the old bitmap's size. Only when no size can be read does the PNG keep its own 40 x 30.
TEST(BitmapSubstitution_size, each_bitmap_tag_takes_a_png_at_its_own_size) {
  const std::string png = Write("sub-40x30.png", testing_support::MakePng(40, 30, 3, Rgb(40, 30)));
  Bytes pngInJpeg2 = testing_support::MakePng(17, 9, 3, Rgb(17, 9));
  Bytes gifInJpeg3 = testing_support::MakeGif(13, 6, Bytes(78, 1), Bytes(6, 9));
  const struct {
    const char* name;
    Bytes tag;
    int width, height;
  } cases[] = {
      {"DefineBits", TagRecord(swf::kTagDefineBits, Cat({U16(kId), JpegData(20, 10)})), 20, 10},
      {"DefineBitsJPEG2", TagRecord(swf::kTagDefineBitsJPEG2, Cat({U16(kId), JpegData(64, 48)})),
       64, 48},
      {"DefineBitsJPEG2 with the old erroneous header",
       TagRecord(swf::kTagDefineBitsJPEG2,
                 Cat({U16(kId), Bytes{0xFF, 0xD9, 0xFF, 0xD8}, JpegData(33, 21)})),
       33, 21},
      {"DefineBitsJPEG2 progressive",
       TagRecord(swf::kTagDefineBitsJPEG2, Cat({U16(kId), JpegData(31, 7, 0xC2)})), 31, 7},
      {"DefineBitsJPEG3", TagRecord(swf::kTagDefineBitsJPEG3,
                                    Cat({U16(kId), U16(29), U16(0), JpegData(5, 8), Bytes{1, 2}})),
       5, 8},
      {"DefineBitsJPEG2 holding a PNG",
       TagRecord(swf::kTagDefineBitsJPEG2, Cat({U16(kId), pngInJpeg2})), 17, 9},
      {"DefineBitsJPEG3 holding a GIF",
       TagRecord(swf::kTagDefineBitsJPEG3,
                 Cat({U16(kId), U16(uint16_t(gifInJpeg3.size())), U16(0), gifInJpeg3})),
       13, 6},
      {"DefineBitsLossless", TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 100, 50)),
       100, 50},
      {"DefineBitsLossless2", TagRecord(swf::kTagDefineBitsLossless2, LosslessBody(kId, 3, 200)),
       3, 200},
      // No size found: the picture keeps its own.
      {"DefineBitsJPEG2 without a frame",
       TagRecord(swf::kTagDefineBitsJPEG2, Cat({U16(kId), Bytes{0xFF, 0xD8, 0xFF, 0xD9}})), 40,
       30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    host.image = png;
    const Bytes tags = Around(c.tag);
    const Result r = Walk(tags, host);
    // The hook is asked exactly once, with the bitmap's own id.
    EXPECT_EQ(host.ids, std::vector<uint16_t>{kId});
    EXPECT_EQ(r.warnings, "");
    const auto decoded = Replaced(r);
    EXPECT_EQ(decoded.code, swf::kTagDefineBitsLossless);
    EXPECT_EQ(decoded.id, kId);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    // The other records are byte-identical.
    const auto before = testing_support::SplitTagRecords(tags);
    ASSERT_EQ(r.tags.size(), 5u);
    EXPECT_EQ(r.tags[0].body, before[0].body);
    EXPECT_EQ(r.tags[2].body, before[2].body);
  }
}

// Any nonzero noscale, here -1, keeps the new picture's 200 x 100. Zero scales it to the old 100 x
// 50.
TEST(BitmapSubstitution_scale, noscale_keeps_the_pictures_own_size) {
  const std::string png = Write("sub-200x100.png", testing_support::MakePng(200, 100, 3, Rgb(200, 100)));
  const Bytes tags = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 100, 50));
  for (const int32_t noscale : {0, -1}) {
    ImageHost host;
    host.image = png;
    host.noscale = noscale;
    const Result r = Walk(Around(tags), host);
    const auto decoded = Replaced(r);
    EXPECT_EQ(decoded.width, noscale ? 200 : 100);
    EXPECT_EQ(decoded.height, noscale ? 100 : 50);
    // Scaled by taking every second row and column.
    const uint32_t expected = 0xFF000000u | uint32_t{uint8_t(2 * 7)} << 16 | uint32_t{2 * 5} << 8 | 100;
    EXPECT_EQ(decoded.pixels.at(noscale ? 2 * 200 + 2 : 100 + 1), expected);
  }
}

TEST(BitmapSubstitution_kinds, jpeg_gif_and_masks_take_their_forms) {
  const Bytes jpegBytes = testing_support::MakeJpeg(20, 10, Rgb(20, 10));
  // Upper-case .JPG and .jpeg are both taken as JPEG.
  const std::string jpeg = Write("sub-20x10.JPG", jpegBytes);
  const std::string mask = Write("sub-mask-20x10.jpeg", testing_support::MakeJpeg(20, 10, Bytes(600, 0)));
  const std::string gif = Write("sub-4x2.gif", testing_support::MakeGif(4, 2, {0, 1, 1, 0, 1, 0, 0, 1},
                                                                       {255, 0, 0, 0, 0, 255}, 1));
  const Bytes tag = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 20, 10));
  const struct {
    const char* name;
    std::string image, mask;
    int32_t noscale;
    int code;
    bool alpha;
  } cases[] = {
      {"jpeg re-encoded", jpeg, "", 0, swf::kTagDefineBitsJPEG2, false},
      {"jpeg with a mask", jpeg, mask, 0, swf::kTagDefineBitsJPEG3, true},
      {"jpeg with a mask, noscale", jpeg, mask, 1, swf::kTagDefineBitsJPEG3, true},
      {"gif expanded", gif, "", 0, swf::kTagDefineBitsLossless2, true},
      {"gif with its colour map", gif, "", 1, swf::kTagDefineBitsLossless2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    host.image = c.image;
    host.mask = c.mask;
    host.noscale = c.noscale;
    host.quality = 90;
    const Result r = Walk(Around(tag), host);
    EXPECT_EQ(r.warnings, "");
    const auto decoded = Replaced(r);
    EXPECT_EQ(decoded.code, c.code);
    // Byte 2 is the Lossless2 format byte, which comes right after the id. It is 3 when the GIF's
    // colour map is kept under noscale, and 5 when the GIF is scaled into 32-bit pixels.
    if (c.mask.empty() && c.code == swf::kTagDefineBitsLossless2) {
      EXPECT_EQ(r.tags[1].body[2], c.noscale ? 3 : 5);  // colour-mapped or 32-bit
    }
    if (!c.mask.empty()) {
      // A black mask makes the picture fully transparent.
      for (uint32_t p : decoded.pixels) ASSERT_EQ(p >> 24, 0u);
    }
  }
  // With noscale and no mask a JPEG is embedded as stored.
  ImageHost host;
  host.image = jpeg;
  host.noscale = 1;
  const Result r = Walk(Around(tag), host);
  ASSERT_EQ(r.tags.size(), 5u);
  EXPECT_EQ(r.tags[1].code, swf::kTagDefineBitsJPEG2);
  // Stored means exactly the id followed by the file's own bytes.
  EXPECT_EQ(r.tags[1].body, Cat({U16(kId), jpegBytes}));
}

TEST(BitmapSubstitution_refusals, unusable_files_leave_the_tag_as_it_was_with_a_warning) {
  const Bytes pngBytes = testing_support::MakePng(4, 4, 3, Rgb(4, 4));
  const std::string png = Write("sub-real.png", pngBytes);
  const std::string fakeJpeg = Write("sub-fake.jpg", pngBytes);
  const std::string truncated =
      Write("sub-truncated.png", Bytes(pngBytes.begin(), pngBytes.end() - 30));
  // A BMP is refused here, because only the listed extensions are accepted.
  const std::string bmp = Write("sub-picture.bmp", {'B', 'M', 0, 0});
  const std::string jpeg = Write("sub-mask-src.jpg", testing_support::MakeJpeg(8, 8, Rgb(8, 8)));
  const std::string smallMask = Write("sub-small-mask.jpg", testing_support::MakeJpeg(4, 4, Rgb(4, 4)));
  const struct {
    const char* name;
    std::string image, mask;
    int32_t noscale;
    std::string warning;  // empty: no warning
  } cases[] = {
      {"missing", "/nonexistent/logo.png", "", 0,
       "bitmap 12 kept: /nonexistent/logo.png: cannot open the file: No such file or directory"},
      {"extension lies", fakeJpeg, "", 0, "bitmap 12 kept: " + fakeJpeg + ": not a JPEG file"},
      {"extension lies, stored", fakeJpeg, "", 1, "bitmap 12 kept: " + fakeJpeg + ": not a JPEG file"},
      {"truncated", truncated, "", 0, "bitmap 12 kept: " + truncated + ": damaged PNG data"},
      {"bmp", bmp, "", 0, "bitmap 12 kept: " + bmp + ": the name does not end in"},
      {"mask of another size", jpeg, smallMask, 0,
       "bitmap 12 kept: " + smallMask + ": the mask is 4 x 4 pixels, the picture 8 x 8"},
      {"mask that is a png", jpeg, png, 0, "bitmap 12 kept: " + png + ": a mask must be a JPEG"},
  };
  // For every refusal, the tag body must come back exactly as LosslessBody built it.
  const Bytes tag = TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 8, 8));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    host.image = c.image;
    host.mask = c.mask;
    host.noscale = c.noscale;
    const Result r = Walk(Around(tag), host);
    ASSERT_EQ(r.tags.size(), 5u);
    EXPECT_EQ(r.tags[1].code, swf::kTagDefineBitsLossless);
    EXPECT_EQ(r.tags[1].body, LosslessBody(kId, 8, 8));
    // Starting rfind at position 0 makes this a prefix test. Each warning begins "WARNING: bitmap
    // 12 kept: ", then names the path and the reason, and ends with a newline.
    EXPECT_EQ(r.warnings.rfind("WARNING: " + c.warning, 0), 0u) << r.warnings;
    EXPECT_EQ(r.warnings.back(), '\n');
  }
}

// A damaged tag may claim a size no bitmap can have: the tag is kept rather than scaled to it.
TEST(BitmapSubstitution_refusals, an_impossible_old_size_keeps_the_tag) {
  // The 2 x 2 PNG itself is valid; only the old tag's claimed size causes the refusal.
  const std::string png = Write("sub-any.png", testing_support::MakePng(2, 2, 1, {1, 2, 3, 4}));
  const struct {
    Bytes tag;
    std::string warning;
  } cases[] = {
      {TagRecord(swf::kTagDefineBitsJPEG2,
                 Cat({U16(kId), testing_support::MakePngHeaderOnly(70000, 3)})),
       "the old bitmap claims 70000 x 3 pixels, more than a bitmap holds"},
      {TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 65535, 65535)),
       "the old bitmap's 65535 x 65535 pixels exceed the limit"},
  };
  for (const auto& c : cases) {
    ImageHost host;
    host.image = png;
    const Result r = Walk(Around(c.tag), host);
    ASSERT_EQ(r.tags.size(), 5u);
    // Rebuilding the record with its long-header flag checks that the header is kept along with
    // the body.
    EXPECT_EQ(testing_support::TagRecord(r.tags[1].code, r.tags[1].body, r.tags[1].longHeader),
              c.tag);
    // Exactly one warning line, which names the new file rather than the old tag.
    EXPECT_EQ(r.warnings, "WARNING: bitmap 12 kept: " + png + ": " + c.warning + "\n");
  }
}

TEST(BitmapSubstitution_hook, no_answer_keeps_the_tag_silently) {
  const std::string png = Write("sub-quiet.png", testing_support::MakePng(2, 2, 1, {1, 2, 3, 4}));
  const Bytes tags = Around(TagRecord(swf::kTagDefineBitsLossless, LosslessBody(kId, 8, 8)));
  const struct {
    const char* name;
    bool installed;
    int32_t answer;
    std::string image;
  } cases[] = {{"no hook", false, 1, png}, {"answer 0", true, 0, png}, {"empty path", true, 1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    host.image = c.image;
    host.answer = c.answer;
    const Result r = Walk(tags, host, c.installed);
    EXPECT_EQ(r.warnings, "");
    ASSERT_EQ(r.tags.size(), 5u);
    EXPECT_EQ(r.tags[1].body, LosslessBody(kId, 8, 8));
  }
  // A body too short for its id is not offered.
  ImageHost host;
  host.image = png;
  // A one-byte body cannot hold a two-byte id, so the hook is never called for it.
  Walk(Around(TagRecord(swf::kTagDefineBitsJPEG2, {7})), host);
  EXPECT_TRUE(host.ids.empty());
}

}  // namespace
