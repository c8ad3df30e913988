// The BMP reader: ImageMagick's files against the same picture as a PNG, hand-made files of
// every depth and compression, and damaged files refused with a reason.
#include "swf/BmpDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "swf/ImageImport.h"
#include "swf/TagHeader.h"

namespace {

using swf::BmpImage;
using testing_support::BmpLayout;
using testing_support::Bytes;
using testing_support::Cat;
using testing_support::MakeBmp;
using testing_support::U16;
using testing_support::U32;

// 0x00RRGGBB per pixel, rows top to bottom.
std::vector<uint32_t> Colors(const BmpImage& image) {
  // Indexed images keep one table index per pixel, looked up in colors; direct images keep three
  // bytes per pixel, red first, packed here into 0x00RRGGBB, so bytes 3, 2, 1 give 0x030201.
  std::vector<uint32_t> out;
  const size_t count = size_t(image.width) * size_t(image.height);
  for (size_t i = 0; i < count; ++i) {
    if (image.Indexed()) {
      const uint8_t index = image.pixels[i];
      // An index past the colour table gives a value whose top byte is set, which no 0x00RRGGBB
      // expectation can equal, so the comparison fails instead of reading past the table.
      out.push_back(index < image.colors.size() ? image.colors[index] : 0xDEADBEEF);
    } else {
      const uint8_t* p = &image.pixels[i * 3];
      out.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return out;
}

// DecodeBmp returns either the image or a reason; a reason becomes a test failure and an empty
// image is returned, so the caller's size checks fail rather than the test stopping.
BmpImage Decoded(const Bytes& file, const swf::BmpLimits& limits = {}) {
  auto result = swf::DecodeBmp(file, limits);
  if (auto* problem = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *problem;
    return {};
  }
  return std::get<BmpImage>(std::move(result));
}

// A file that decodes gives "(decoded)", so a refusal test searching for its expected reason fails
// and prints that text.
std::string Problem(const Bytes& file, const swf::BmpLimits& limits = {}) {
  auto result = swf::DecodeBmp(file, limits);
  if (auto* problem = std::get_if<std::string>(&result)) return *problem;
  return "(decoded)";
}

// Colour table entries as the Windows form stores them: blue, green, red, reserved.
Bytes Table(std::initializer_list<uint32_t> colors) {
  Bytes out;
  for (const uint32_t c : colors) {
    // Each colour is written low byte first, which for 0x00RRGGBB is blue, green, red and then a
    // zero byte; for example, 0x112233 becomes 33 22 11 00.
    out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  }
  return out;
}

// The PNG that make-samples wrote beside the BMP files, as 0x00RRGGBB.
std::vector<uint32_t> ReferencePixels(const std::filesystem::path& png, int* width, int* height) {
  swf::TagHeader header;
  auto* tag = new swf::TagImage(&header);
  swf::ImageRecord record;
  // A failed load is reported with its problem text, but the pixels are still read from record.
  const swf::ImageLoad load = swf::LoadPngFile(png.string().c_str(), *tag, record);
  EXPECT_TRUE(load) << load.problem;
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < record.width * record.height; ++i) {
    const uint8_t* p = record.data + i * 4;
    // record.data holds four bytes per pixel; bytes 1 to 3 are taken as red, green and blue, and
    // byte 0 is skipped.
    out.push_back(uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
  }
  *width = record.width;
  *height = record.height;
  return out;
}

TEST(BmpDecoder_samples, every_form_image_magick_writes_gives_the_pngs_pixels) {
  const auto dir = std::filesystem::path(TALLIS_SOURCE_DIR) / "tests/data/images";
  int width = 0, height = 0;
  // All the BMP samples hold the same 13 by 7 picture as this PNG, so one reference serves every
  // case.
  const std::vector<uint32_t> reference = ReferencePixels(dir / "plasma16-13x7.png", &width, &height);
  const struct {
    const char* name;
    uint16_t bits;
    int tolerance;  // per colour component
  } cases[] = {{"bmp-rgb24-13x7.bmp", 24, 0},     {"bmp-pal4-13x7.bmp", 4, 0},
               {"bmp-rle8-13x7.bmp", 8, 0},       {"bmp-os2-rgb24-13x7.bmp", 24, 0},
               {"bmp-os2-pal4-13x7.bmp", 4, 0},   {"bmp-v5-argb32-13x7.bmp", 32, 0},
               // 5 and 6 bits a colour: a step of 255 / 31 and its rounding.
               {"bmp-v5-rgb565-13x7.bmp", 16, 10}};
  // Each sample must match the reference in size before its pixels are compared, so a size
  // mismatch stops that case before any indexing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BmpImage image = Decoded(testing_support::ReadFile(dir / c.name));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_EQ(image.bitsPerPixel, c.bits);
    const std::vector<uint32_t> got = Colors(image);
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Red, green and blue are compared separately at shifts 16, 8 and 0, so the tolerance limits
      // each component rather than the packed value.
      for (int shift : {16, 8, 0}) {
        const int a = int(got[i] >> shift & 0xFF), b = int(reference[i] >> shift & 0xFF);
        ASSERT_LE(std::abs(a - b), c.tolerance) << "pixel " << i;
      }
    }
  }
}

TEST(BmpDecoder_forms, hand_made_files_decode_as_laid_out) {
  // These are red, green and blue masks for the 5-6-5 layout; with them 0x0841 splits into 1, 2
  // and 1, which scale to 8 bits as 1*255/31 and 2*255/63, both about 8, giving 0x080808.
  const Bytes masks565 = Cat({U32(0xF800), U32(0x07E0), U32(0x001F)});
  const struct {
    const char* name;
    BmpLayout layout;
    std::vector<uint32_t> colors;  // 0x00RRGGBB, top row first
    std::vector<uint8_t> indices;  // for 8 bits and less
  } cases[] = {
      {"1 bit, most significant first",
       {.width = 3, .bits = 1, .extra = Table({0x000000, 0xFFFFFF}), .rows = {0b10100000, 0, 0, 0}},
       {0xFFFFFF, 0x000000, 0xFFFFFF}, {1, 0, 1}},
      {"4 bits, high half first",
       {.width = 2, .bits = 4, .colorsUsed = 3, .extra = Table({0x010101, 0x112233, 0x445566}),
        .rows = {0x12, 0, 0, 0}},
       {0x112233, 0x445566}, {1, 2}},
      {"8 bits, rows bottom up",
       {.width = 1, .height = 2, .bits = 8, .colorsUsed = 2, .extra = Table({0xA0A0A0, 0x0000FF}),
        .rows = {0, 0, 0, 0, 1, 0, 0, 0}},
       {0x0000FF, 0xA0A0A0}, {1, 0}},
      {"24 bits, rows top down",
       {.width = 2, .height = -2, .rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
       {0x030201, 0x060504, 0x090807, 0x0C0B0A}, {}},
      {"24 bits, the last row without its padding",
       {.width = 1, .height = 2, .rows = {1, 2, 3, 0, 4, 5, 6}}, {0x060504, 0x030201}, {}},
      {"16 bits, 5 bits a colour",
       {.width = 2, .bits = 16, .rows = Cat({U16(0x7C00), U16(0x001F)})}, {0xFF0000, 0x0000FF}, {}},
      {"16 bits with 5-6-5 masks",
       {.width = 2, .bits = 16, .compression = 3, .extra = masks565,
        .rows = Cat({U16(0x07E0), U16(0x0841)})},
       {0x00FF00, 0x080808}, {}},
      {"32 bits, blue green red and a spare byte", {.width = 1, .bits = 32, .rows = {1, 2, 3, 99}},
       {0x030201}, {}},
      {"32 bits with masks",
       {.width = 1, .bits = 32, .compression = 3,
        .extra = Cat({U32(0xFF000000), U32(0x00FF0000), U32(0x0000FF00)}), .rows = {0, 3, 2, 1}},
       {0x010203}, {}},
      {"OS/2 header, 3-byte colour entries",
       {.width = 2, .bits = 1, .core = true, .extra = {0, 0, 0xFF, 0xFF, 0, 0},
        .rows = {0b01000000, 0, 0, 0}},
       {0xFF0000, 0x0000FF}, {0, 1}},
      {"RLE8: run, end of line, delta, end of bitmap",
       {.width = 4, .height = 3, .bits = 8, .compression = 1, .colorsUsed = 4,
        .extra = Table({0, 0x111111, 0x222222, 0x333333}),
        .rows = {2, 1, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}},
       {}, {0, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
      {"RLE8: a run past the row is cut off; an absolute run is padded",
       {.width = 4, .height = 2, .bits = 8, .compression = 1, .colorsUsed = 10,
        .extra = Bytes(40, 0), .rows = {9, 2, 0, 0, 0, 3, 7, 8, 9, 0, 1, 5, 0, 1}},
       {}, {7, 8, 9, 5, 2, 2, 2, 2}},
      {"RLE4: alternating run, absolute run",
       {.width = 6, .bits = 4, .compression = 2, .colorsUsed = 6, .extra = Bytes(24, 0),
        .rows = {3, 0x12, 0, 3, 0x34, 0x50, 0, 1}},
       {}, {1, 2, 1, 3, 4, 5}},
      // A delta far out of the picture ends it.
      {"RLE8: a delta out of the picture",
       {.width = 2, .bits = 8, .compression = 1, .colorsUsed = 2, .extra = Bytes(8, 0),
        .rows = {1, 1, 0, 2, 200, 200}},
       {}, {1, 0}},
  };
  // A negative height in the layout marks rows stored top down, but the decoded height is always
  // compared as a positive count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BmpImage image = Decoded(MakeBmp(c.layout));
    EXPECT_EQ(image.width, c.layout.width);
    EXPECT_EQ(image.height, std::abs(c.layout.height));
    // Indices are checked only for cases that list them; the run-length cases list no colours,
    // because their colour tables are all zero.
    if (!c.indices.empty()) {
      ASSERT_TRUE(image.Indexed());
      EXPECT_EQ(image.pixels, Bytes(c.indices));
    }
    if (!c.colors.empty()) {
      EXPECT_EQ(Colors(image), c.colors);
    }
  }
}

TEST(BmpDecoder_refusals, damaged_files_fail_with_a_reason) {
  // Each row holds 2 pixels of 3 bytes, which is 6 bytes padded to 8, so 16 bytes fill both rows
  // exactly.
  const Bytes rgb = MakeBmp({.width = 2, .height = 2, .rows = Bytes(16, 7)});
  Bytes notBmp = rgb;
  notBmp[0] = 'X';
  Bytes header20 = rgb;
  // The 14-byte file header comes first, so byte 14 is the low byte of the information header's
  // size; setting it to 20 declares a header size the reader refuses.
  header20[14] = 20;
  // 30 bytes end inside the information header.
  const Bytes cutInHeader(rgb.begin(), rgb.begin() + 30);
  swf::BmpLimits small;
  // The "above the pixel limit" case is 11 by 10, which is 110 pixels, over this limit of 100.
  small.maxPixels = 100;
  const struct {
    const char* name;
    Bytes file;
    const char* problem;
    swf::BmpLimits limits;
  } cases[] = {
      {"another signature", notBmp, "not a BMP file", {}},
      {"empty", {}, "not a BMP file", {}},
      {"a 20-byte header", header20, "information header of 20 bytes", {}},
      {"cut off in its header", cutInHeader, "runs past the end of the file", {}},
      {"no columns", MakeBmp({.width = 0, .rows = Bytes(4)}), "no pixels", {}},
      {"no rows", MakeBmp({.height = 0, .rows = Bytes(4)}), "no pixels", {}},
      {"wider than a bitmap", MakeBmp({.width = 70000, .rows = Bytes(4)}), "at most 65535", {}},
      {"above the pixel limit", MakeBmp({.width = 11, .height = 10, .rows = Bytes(400)}),
       "exceed the limit", small},
      {"more rows than the data",
       MakeBmp({.width = 4, .height = 100, .rows = Bytes(24, 1)}), "rows of 12 bytes", {}},
      {"pixels past the end",
       MakeBmp({.width = 1, .rows = Bytes(4), .pixelOffset = 1000}), "need more", {}},
      {"a colour table past the end",
       MakeBmp({.width = 1, .bits = 8, .colorsUsed = 256, .extra = Bytes(8), .rows = {0}}),
       "colour table of 256 entries", {}},
      {"run-length data without its end",
       MakeBmp({.width = 4, .bits = 8, .compression = 1, .colorsUsed = 1, .extra = Bytes(4),
                .rows = {2, 0}}),
       "ends before the end-of-bitmap marker", {}},
      {"an absolute run cut off",
       MakeBmp({.width = 9, .bits = 8, .compression = 1, .colorsUsed = 1, .extra = Bytes(4),
                .rows = {0, 5, 1}}),
       "inside an absolute run", {}},
      {"a delta cut off",
       MakeBmp({.width = 9, .bits = 8, .compression = 1, .colorsUsed = 1, .extra = Bytes(4),
                .rows = {0, 2, 1}}),
       "inside a delta", {}},
      {"run-length data top down",
       MakeBmp({.width = 1, .height = -1, .bits = 8, .compression = 1, .colorsUsed = 1,
                .extra = Bytes(4), .rows = {0, 1}}),
       "top to bottom", {}},
      {"run-length pixels past the end",
       MakeBmp({.width = 1, .bits = 8, .compression = 1, .colorsUsed = 1, .extra = Bytes(4),
                .rows = {0, 1}, .pixelOffset = 500}),
       "past the end of the file", {}},
      {"RLE4 with 8 bits", MakeBmp({.width = 1, .bits = 8, .compression = 2, .rows = {0, 1}}),
       "cannot be read", {}},
      {"masks with 24 bits", MakeBmp({.width = 1, .compression = 3, .rows = Bytes(4)}),
       "cannot be read", {}},
      {"2 bits", MakeBmp({.width = 1, .bits = 2, .rows = Bytes(4)}), "cannot be read", {}},
      {"JPEG inside", MakeBmp({.width = 1, .compression = 4, .rows = Bytes(4)}), "cannot be read",
       {}},
      {"masks past the end",
       MakeBmp({.width = 1, .bits = 16, .compression = 3, .rows = {1, 2}}), "masks run past", {}},
  };
  // A case passes when its expected words appear anywhere in the reason; on failure the whole
  // reason is printed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Problem(c.file, c.limits).find(c.problem), std::string::npos)
        << Problem(c.file, c.limits);
  }
}

// Every prefix of a valid file of each kind is refused or decoded, never read past.
TEST(BmpDecoder_refusals, every_truncation_of_a_sample_is_handled) {
  const auto dir = std::filesystem::path(TALLIS_SOURCE_DIR) / "tests/data/images";
  for (const char* name : {"bmp-rle8-13x7.bmp", "bmp-os2-pal4-13x7.bmp", "bmp-v5-rgb565-13x7.bmp"}) {
    const Bytes file = testing_support::ReadFile(dir / name);
    size_t decoded = 0;
    // n runs from the empty prefix up to the whole file, so both ends are included.
    for (size_t n = 0; n <= file.size(); ++n) {
      const Bytes prefix(file.begin(), file.begin() + std::ptrdiff_t(n));
      // Only a result holding an image counts; every other prefix must come back as a reason.
      if (std::holds_alternative<BmpImage>(swf::DecodeBmp(prefix))) ++decoded;
    }
    // Only the whole file (and, without its last row's padding, a few bytes less) decodes.
    EXPECT_GE(decoded, 1u) << name;
    // Four allows the whole file plus prefixes that lack some of the final row's padding, which
    // the decoder accepts, as the hand-made case without its last row's padding shows.
    EXPECT_LE(decoded, 4u) << name;
  }
}

}  // namespace
