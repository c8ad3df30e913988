// The image loaders: pixels as the libraries give them (premultiplied where transparent),
// and every file they must refuse refused with a reason and nothing allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "swf/ImageImport.h"
#include "swf/TagHeader.h"

namespace {

using swf::ImageLoad;
using swf::ImageRecord;
using swf::TagImage;
using testing_support::Bytes;

// Reads each 4-byte pixel big-endian, so the first byte, alpha, becomes the top byte of a
// 0xAARRGGBB word.
std::vector<uint32_t> Pixels(const ImageRecord& r) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < r.width * r.height; ++i) {
    const uint8_t* p = r.data + i * 4;
    out.push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
  }
  return out;
}

// Only the text after the last dot of the final path component counts, compared without regard to
// case. A dot in a directory name, no dot at all, or a null path gives kImageNone.
TEST(ImageImport_kind, the_extension_decides_without_regard_to_case) {
  const struct {
    const char* path;
    int kind;
  } cases[] = {{"logo.JPG", swf::kImageJpeg}, {"a.b.jpeg", swf::kImageJpeg},
               {"x.Png", swf::kImagePng},     {"dir/anim.gif", swf::kImageGif},
               {"photo.bmp", swf::kImageNone}, {"noextension", swf::kImageNone},
               {"dir.png/file", swf::kImageNone}, {"", swf::kImageNone}};
  for (const auto& c : cases) EXPECT_EQ(swf::ImageKindFromName(c.path), c.kind) << c.path;
  EXPECT_EQ(swf::ImageKindFromName(nullptr), swf::kImageNone);
}

TEST(ImageImport_png, every_colour_type_loads_as_32_bit_pixels) {
  const struct {
    const char* name;
    int channels;
    Bytes pixels;  // 2 x 1
    std::optional<uint8_t> transparentGrey;
    bool interlaced;
    bool alpha;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"rgb", 3, {10, 20, 30, 40, 50, 60}, {}, false, false, {0xFF0A141E, 0xFF28323C}},
      {"rgb interlaced", 3, {10, 20, 30, 40, 50, 60}, {}, true, false, {0xFF0A141E, 0xFF28323C}},
      // Colours are premultiplied where alpha is below 255.
      {"rgba", 4, {200, 100, 50, 128, 1, 2, 3, 255}, {}, false, true,
       {0x80643219, 0xFF010203}},
      {"grey", 1, {7, 200}, {}, false, false, {0xFF070707, 0xFFC8C8C8}},
      {"grey alpha", 2, {100, 51, 255, 0}, {}, false, true, {0x33141414, 0x00000000}},
      // A grey picture with a transparency chunk gains an alpha channel.
      {"grey trns", 1, {9, 200}, uint8_t{9}, false, true, {0x00000000, 0xFFC8C8C8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = testing_support::MakePng(2, 1, c.channels, c.pixels, c.transparentGrey,
                                               c.interlaced);
    swf::TagHeader header;
    // Each load is given a TagImage to work with; the refusal tests check that its BlockCount is
    // left unchanged.
    auto* tag = new TagImage(&header);
    ImageRecord record;
    const ImageLoad load = swf::LoadPngData(png, *tag, record);
    ASSERT_TRUE(load) << load.problem;
    EXPECT_EQ(load.format, TagImage::kFormatRgb32);
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.height, 1);
    EXPECT_EQ(record.hasAlpha, c.alpha);
    // For rgba the first pixel has alpha 128, so 200 x 128 / 255 gives 0x64, 100 gives 0x32 and 50
    // gives 0x19. Grey alpha works the same way: 100 at alpha 51 gives 0x14.
    EXPECT_EQ(Pixels(record), c.expected);
  }
}

// JPEG is lossy, so the pixels are compared with a reference decode of the same file, not with the
// input rgb.
TEST(ImageImport_jpeg, decoded_pixels_equal_the_librarys) {
  Bytes rgb;
  for (int i = 0; i < 13 * 7; ++i) rgb.insert(rgb.end(), {uint8_t(i * 3), uint8_t(255 - i), 90});
  const Bytes jpeg = testing_support::MakeJpeg(13, 7, rgb);
  const Bytes reference = testing_support::DecodeJpeg(jpeg);
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  ImageRecord record;
  const ImageLoad load = swf::DecodeJpegData(jpeg, *tag, record);
  ASSERT_TRUE(load) << load.problem;
  EXPECT_EQ(load.format, TagImage::kFormatJpeg);
  ASSERT_EQ(record.width, 13);
  ASSERT_EQ(record.height, 7);
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < reference.size(); i += 3) {
    expected.push_back(0xFF000000u | uint32_t{reference[i]} << 16 | uint32_t{reference[i + 1]} << 8 |
                       reference[i + 2]);
  }
  EXPECT_EQ(Pixels(record), expected);
  // Stored as it is: the same bytes.
  ImageRecord stored;
  // LoadJpegData keeps the file's bytes as they are. The record's width holds the byte count and
  // its height is 0, instead of the picture's size.
  const ImageLoad direct = swf::LoadJpegData(jpeg, *tag, stored);
  ASSERT_TRUE(direct) << direct.problem;
  EXPECT_EQ(direct.format, TagImage::kFormatStoredJpeg);
  EXPECT_EQ(Bytes(stored.data, stored.data + stored.width), jpeg);
  EXPECT_EQ(stored.height, 0);
}

TEST(ImageImport_gif, colour_map_kept_or_expanded) {
  // 3 x 2, four colours, index 2 transparent.
  const Bytes indices = {0, 1, 2, 3, 2, 1};
  const Bytes map = {255, 0, 0, 0, 255, 0, 0, 0, 255, 100, 50, 200};
  const Bytes gif = testing_support::MakeGif(3, 2, indices, map, 2);
  swf::TagHeader header;
  auto* tag = new TagImage(&header);

  ImageRecord kept;
  // With true the palette is kept: a table of 256 entries, followed by one index byte per pixel.
  const ImageLoad withMap = swf::LoadGifData(gif, *tag, kept, true);
  ASSERT_TRUE(withMap) << withMap.problem;
  EXPECT_EQ(withMap.format, TagImage::kFormatColorMapped);
  EXPECT_EQ(kept.hasAlpha, 1);
  // 256 RGBA entries, the transparent one all zero, then rows of pitch 4.
  EXPECT_EQ(Bytes(kept.data, kept.data + 16),
            (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 100, 50, 200, 255}));
  // The row pitch is 3 rounded up to 4, which is why each row's indices are followed by a 0.
  EXPECT_EQ(Bytes(kept.data + 1024, kept.data + 1024 + 8), (Bytes{0, 1, 2, 0, 3, 2, 1, 0}));

  ImageRecord expanded;
  // With false each index is looked up, and the transparent one becomes the all-zero pixel.
  const ImageLoad pixels = swf::LoadGifData(gif, *tag, expanded, false);
  ASSERT_TRUE(pixels) << pixels.problem;
  EXPECT_EQ(pixels.format, TagImage::kFormatRgb32);
  EXPECT_EQ(Pixels(expanded), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0, 0xFF6432C8, 0,
                                                     0xFF00FF00}));

  // Without transparency: a 768-byte table, every one of the 2 rows filled.
  ImageRecord opaque;
  // Without transparency the entries are 3-byte RGB, so the rows start at 256 x 3 = 768.
  ASSERT_TRUE(swf::LoadGifData(testing_support::MakeGif(3, 2, indices, map), *tag, opaque, true));
  EXPECT_EQ(opaque.hasAlpha, 0);
  EXPECT_EQ(Bytes(opaque.data + 768, opaque.data + 768 + 8), (Bytes{0, 1, 2, 0, 3, 2, 1, 0}));
}

TEST(ImageImport_gif, transparent_index_beyond_the_map_is_ignored) {
  // The index in the control block is 5, but the map has 4 entries.
  Bytes gif = testing_support::MakeGif(2, 1, {0, 1}, Bytes(12, 9), 3);
  // Finds the graphic control extension, 0x21 0xF9, and overwrites its transparent-index byte six
  // bytes in.
  for (size_t i = 0; i + 3 < gif.size(); ++i) {
    if (gif[i] == 0x21 && gif[i + 1] == 0xF9) {
      gif[i + 6] = 5;
      break;
    }
  }
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  ImageRecord record;
  ASSERT_TRUE(swf::LoadGifData(gif, *tag, record, false));
  // An index past the 4-entry map matches no pixel, so the picture stays opaque.
  EXPECT_EQ(record.hasAlpha, 0);
}

// 24-bit BMP rows, bottom row first, of 0x00RRGGBB pixels given top row first.
Bytes BmpRows(int width, int height, const std::vector<uint32_t>& top) {
  Bytes rows;
  // Walks y downward so the bottom row is written first, as BMP stores it.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = top[size_t(y * width + x)];
      // Each pixel is stored blue, green, red, the reverse of the 0x00RRGGBB word.
      rows.insert(rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
    while (rows.size() % 4) rows.push_back(0);
  }
  return rows;
}

// A Windows colour value, red in the low byte.
constexpr int32_t kGreenKey = 0x00FF00;
// The pictures' own colours, with red in the high byte, the other way round from a Windows value.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

TEST(ImageImport_bmp, true_colour_pixels_take_the_key_and_alpha) {
  // 3 x 3 red with a green centre. Keyed pixels become all zero; every other one takes the
  // mean alpha of its neighbourhood within the picture, then is premultiplied.
  const std::vector<uint32_t> picture = {kRed, kRed, kRed, kRed, kGreen, kRed, kRed, kRed, kRed};
  const Bytes bmp = testing_support::MakeBmp({.width = 3, .height = 3, .rows = BmpRows(3, 3, picture)});
  const uint32_t corner = 0xBFBF0000;  // (3 x 255) / 4
  const uint32_t side = 0xD4D40000;    // (5 x 255) / 6
  const struct {
    const char* name;
    int32_t key;
    int32_t alpha;
    bool hasAlpha;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"no key: opaque, whatever the alpha", -1, 100, false,
       {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000,
        0xFFFF0000, 0xFFFF0000}},
      {"key", kGreenKey, 255, true, {corner, side, corner, side, 0, side, corner, side, corner}},
      // The alpha's low byte: 128. Corners (3 x 128) / 4 = 96, sides (5 x 128) / 6 = 106.
      {"key and alpha", kGreenKey, 0x7F80, true,
       {0x60600000, 0x6A6A0000, 0x60600000, 0x6A6A0000, 0, 0x6A6A0000, 0x60600000, 0x6A6A0000,
        0x60600000}},
      {"a key no pixel has, alpha 128", 0x123456, 128, true,
       {0x80800000, 0x80800000, 0x80800000, 0x80800000, 0x80008000, 0x80800000, 0x80800000,
        0x80800000, 0x80800000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    ImageRecord record;
    // A key of -1 means no colour key, and the pixels stay opaque whatever alpha is given. In the
    // last case every pixel takes alpha 128, and red premultiplies to 255 x 128 / 255 = 128.
    const ImageLoad load = swf::LoadBmpData(bmp, *tag, record, c.key, c.alpha);
    ASSERT_TRUE(load) << load.problem;
    EXPECT_EQ(load.format, TagImage::kFormatRgb32);
    EXPECT_EQ(record.hasAlpha != 0, c.hasAlpha);
    EXPECT_EQ(Pixels(record), c.pixels);
  }
}

// An 8-bit BMP with a two-entry table; its row of 2 indices is padded to 4 bytes.
TEST(ImageImport_bmp, colour_mapped_pixels_keep_their_table) {
  const Bytes bmp = testing_support::MakeBmp(
      {.width = 2, .bits = 8, .colorsUsed = 2,
       .extra = {0, 0, 255, 0, 0, 255, 0, 0},  // red, green (blue, green, red, reserved)
       .rows = {0, 1, 0, 0}});
  swf::TagHeader header;
  auto* tag = new TagImage(&header);

  ImageRecord plain;
  // Without a key the table is 256 RGB entries, 768 bytes long, before the indices, and unused
  // entries are zero.
  const ImageLoad opaque = swf::LoadBmpData(bmp, *tag, plain, -1, 128);
  ASSERT_TRUE(opaque) << opaque.problem;
  EXPECT_EQ(opaque.format, TagImage::kFormatColorMapped);
  EXPECT_EQ(plain.hasAlpha, 0);
  // 256 RGB entries, then the row padded to 4.
  EXPECT_EQ(Bytes(plain.data, plain.data + 9), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(plain.data + 768, plain.data + 772), (Bytes{0, 1, 0, 0}));

  // With the key green and alpha 128: RGBA entries, premultiplied; the key's entry is zero.
  ImageRecord keyed;
  const ImageLoad transparent = swf::LoadBmpData(bmp, *tag, keyed, kGreenKey, 128);
  ASSERT_TRUE(transparent) << transparent.problem;
  EXPECT_EQ(keyed.hasAlpha, 1);
  // Red at alpha 128 becomes 128, 0, 0, 128, and at 4 bytes per entry the indices start at 1024.
  EXPECT_EQ(Bytes(keyed.data, keyed.data + 12), (Bytes{128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(keyed.data + 1024, keyed.data + 1028), (Bytes{0, 1, 0, 0}));
}

// Nine rows of 4 pixels need 9 x 12 bytes but only 12 are given, so the load is refused with the
// tag and record untouched.
TEST(ImageImport_bmp, a_damaged_bmp_is_refused_with_nothing_allocated) {
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  const size_t blocks = tag->BlockCount();
  ImageRecord record;
  const Bytes tooFewRows = testing_support::MakeBmp({.width = 4, .height = 9, .rows = Bytes(12)});
  const ImageLoad load = swf::LoadBmpData(tooFewRows, *tag, record, kGreenKey, 255);
  EXPECT_FALSE(load);
  EXPECT_NE(load.problem.find("rows"), std::string::npos) << load.problem;
  EXPECT_EQ(tag->BlockCount(), blocks);
  EXPECT_EQ(record.data, nullptr);
  // The reason joins a fixed prefix with the system's text for the failed open.
  EXPECT_EQ(swf::LoadBmpFile("/nonexistent/banner.bmp", *tag, record, -1, 255).problem,
            "cannot open the file: No such file or directory");
}

// ApplyColourKey works in place on decoded pixels in alpha, red, green, blue byte order. With a
// green key and alpha 128, green becomes 0 and red premultiplies to 0x80800000.
TEST(ImageImport_colour_key, decoded_pixels_take_the_key_and_alpha) {
  const struct {
    const char* name;
    int32_t key;
    int32_t alpha;
    bool hasAlpha;
    std::vector<uint32_t> pixels;  // of green, red, blue
  } cases[] = {
      {"no key", -1, 10, false, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF}},
      {"green key", kGreenKey, 255, true, {0, 0xFFFF0000, 0xFF0000FF}},
      {"green key, alpha 128", kGreenKey, 128, true, {0, 0x80800000, 0x80000080}},
      // 0x0000FF is red in a Windows colour.
      {"red key", 0xFF, 255, true, {0xFF00FF00, 0, 0xFF0000FF}},
      {"a key nothing has", 0x010203, 255, false, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t pixels[] = {255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255};
    ImageRecord record{0, 3, 1, pixels};
    swf::ApplyColourKey(c.key, record, c.alpha);
    EXPECT_EQ(record.hasAlpha != 0, c.hasAlpha);
    EXPECT_EQ(Pixels(record), c.pixels);
  }
}

// What each loader must refuse, and that the reason says why.
TEST(ImageImport_refusals, bad_files_are_refused_with_a_reason) {
  Bytes rgb(16 * 16 * 3, 0x55);
  const Bytes jpeg = testing_support::MakeJpeg(16, 16, rgb);
  const Bytes cmyk = testing_support::MakeJpeg(8, 8, Bytes(8 * 8 * 4, 0x20), 90, true);
  const Bytes png = testing_support::MakePng(4, 4, 3, Bytes(48, 1));
  const Bytes gif = testing_support::MakeGif(4, 4, Bytes(16, 1), Bytes(6, 7));
  Bytes noMap = gif;
  noMap[10] &= 0x7F;  // no global map (its 6 bytes taken out), and the image has none either
  noMap.erase(noMap.begin() + 13, noMap.begin() + 19);
  const Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  const Bytes truncatedPng(png.begin(), png.begin() + png.size() - 20);
  Bytes corruptPng = png;
  // Byte 40 lies past the 8-byte signature and the 25-byte header chunk, so flipping it damages a
  // later chunk.
  corruptPng[40] ^= 0xFF;
  swf::ImageLimits small;
  // A limit of 15 pixels is below the 16 pixels of a 4 x 4 file, and far below the 16 x 16 JPEG.
  small.maxPixels = 15;
  enum Loader { kStored, kDecoded, kPng, kGif };
  const struct {
    const char* name;
    Loader loader;
    Bytes file;
    swf::ImageLimits limits;
    const char* reason;
  } cases[] = {
      {"png as stored jpeg", kStored, png, {}, "not a JPEG file"},
      {"png as jpeg", kDecoded, png, {}, "not a JPEG file"},
      {"empty as jpeg", kStored, {}, {}, "not a JPEG file"},
      {"cmyk stored", kStored, cmyk, {}, "CMYK"},
      {"cmyk decoded", kDecoded, cmyk, {}, "CMYK"},
      {"truncated jpeg", kDecoded, truncatedJpeg, {}, "damaged"},
      {"jpeg beyond the limit", kDecoded, jpeg, small, "exceed the limit"},
      {"jpeg as png", kPng, jpeg, {}, "not a PNG file"},
      {"truncated png", kPng, truncatedPng, {}, "damaged PNG data"},
      {"corrupt png", kPng, corruptPng, {}, "damaged PNG data"},
      {"png beyond the limit", kPng, png, small, "exceed the limit"},
      {"png wider than a bitmap", kPng, testing_support::MakePngHeaderOnly(70000, 1), {},
       "at most 65535"},
      {"png taller than a bitmap", kPng, testing_support::MakePngHeaderOnly(1, 65536), {},
       "at most 65535"},
      {"jpeg as gif", kGif, jpeg, {}, "not a GIF file"},
      {"gif without colour map", kGif, noMap, {}, "no colour map"},
      {"gif beyond the limit", kGif, gif, small, "exceeds the limit"},
      {"gif without picture", kGif, Bytes(gif.begin(), gif.begin() + 19), {}, "no picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    // Every refusal must leave the tag's block count as it was and the record's data null.
    const size_t blocks = tag->BlockCount();
    ImageRecord record;
    ImageLoad load;
    switch (c.loader) {
      case kStored: load = swf::LoadJpegData(c.file, *tag, record, c.limits); break;
      case kDecoded: load = swf::DecodeJpegData(c.file, *tag, record, c.limits); break;
      case kPng: load = swf::LoadPngData(c.file, *tag, record, c.limits); break;
      case kGif: load = swf::LoadGifData(c.file, *tag, record, false, c.limits); break;
    }
    EXPECT_FALSE(load);
    EXPECT_NE(load.problem.find(c.reason), std::string::npos) << load.problem;
    EXPECT_EQ(tag->BlockCount(), blocks);
    EXPECT_EQ(record.data, nullptr);
  }
}

// A 10-byte maxFileBytes refuses a GIF that loads under the default limits, and the reason
// mentions the excess.
TEST(ImageImport_files, files_are_read_whole_or_refused) {
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  ImageRecord record;
  const ImageLoad missing = swf::LoadPngFile("/nonexistent/logo.png", *tag, record);
  EXPECT_EQ(missing.problem, "cannot open the file: No such file or directory");
  const auto path = testing_support::TempPath("import.gif");
  testing_support::WriteFile(path, testing_support::MakeGif(2, 2, {0, 1, 1, 0}, Bytes(6, 3)));
  EXPECT_TRUE(swf::LoadGifFile(path.c_str(), *tag, record, false));
  swf::ImageLimits tiny;
  tiny.maxFileBytes = 10;
  EXPECT_NE(swf::LoadGifFile(path.c_str(), *tag, record, false, tiny).problem.find("exceed"),
            std::string::npos);
}

// The ImageMagick-made samples in tests/data/images load with their own sizes; the CMYK one
// is refused.
TEST(ImageImport_samples, every_sample_loads_or_is_refused_as_expected) {
  const auto dir = std::filesystem::path(TALLIS_SOURCE_DIR) / "tests/data/images";
  const struct {
    const char* name;
    int width, height;
    bool alpha;  // -1 width: refused
  } cases[] = {{"baseline-24x16.jpg", 24, 16, false},   {"progressive-24x16.jpg", 24, 16, false},
               {"grey-17x9.jpg", 17, 9, false},         {"cmyk-8x8.jpg", -1, -1, false},
               {"rgba-20x12.png", 20, 12, true},        {"palette-trns-15x10.png", 15, 10, true},
               {"grey16-9x9.png", 9, 9, false},         {"interlaced-21x13.png", 21, 13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    ImageRecord record;
    // JPEG samples go to the decoding loader and the rest to the PNG loader. The CMYK sample must
    // be refused by both JPEG loaders.
    const bool jpeg = swf::ImageKindFromName(path.c_str()) == swf::kImageJpeg;
    const ImageLoad load = jpeg ? swf::DecodeJpegFile(path.c_str(), *tag, record)
                                : swf::LoadPngFile(path.c_str(), *tag, record);
    if (c.width < 0) {
      EXPECT_FALSE(load);
      ImageRecord stored;
      EXPECT_FALSE(swf::LoadJpegFile(path.c_str(), *tag, stored));
      continue;
    }
    ASSERT_TRUE(load) << load.problem;
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.hasAlpha != 0, c.alpha);
    // Premultiplied: no colour byte above its alpha.
    for (int32_t i = 0; i < record.width * record.height; ++i) {
      const uint8_t* p = record.data + i * 4;
      // p[0] is alpha, and no colour byte after it may exceed it.
      ASSERT_TRUE(p[1] <= p[0] && p[2] <= p[0] && p[3] <= p[0]);
    }
  }
}

}  // namespace
