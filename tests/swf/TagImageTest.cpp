// TagImage writes bitmap tags that decode (zlib, libjpeg) back to the pixels put in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImageFiles.h"
#include "TestSupport.h"
#include "swf/TagHeader.h"
#include "swf/TagImage.h"

namespace {

using swf::TagImage;
using testing_support::Bytes;

// Packs four channel bytes into one 0xAARRGGBB word with alpha in the top byte, so Argb(128, 64,
// 32, 16) is 0x80402010.
uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// Puts 0xAARRGGBB pixels into the tag as its 32-bit data.
void Fill(TagImage& tag, int width, int height, const std::vector<uint32_t>& pixels, bool alpha,
          int32_t format) {
  // The tag allocates the block itself. Each pixel takes four bytes, written alpha, red, green,
  // blue in memory order whatever the host byte order, so 0x80402010 becomes 80 40 20 10.
  auto* data = static_cast<uint8_t*>(tag.AllocateBlock(pixels.size() * 4 + 1, "test pixels"));
  for (size_t i = 0; i < pixels.size(); ++i) {
    data[i * 4] = static_cast<uint8_t>(pixels[i] >> 24);
    data[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 16);
    data[i * 4 + 2] = static_cast<uint8_t>(pixels[i] >> 8);
    data[i * 4 + 3] = static_cast<uint8_t>(pixels[i]);
  }
  // The format and the alpha flag together decide which tag code and bitmap form Save picks, as
  // the cases below check.
  tag.SetFormat(format);
  tag.SetImage(width, height, data, alpha);
}

// The one tag record Save wrote.
testing_support::SplitTag Saved(TagImage& tag) {
  swf::Data out;
  // EXPECT rather than ASSERT, so a failed save is reported and the helper still returns something
  // the caller can inspect.
  EXPECT_EQ(tag.Save(out), 0);
  const auto bytes = out.Bytes();
  const auto records = testing_support::SplitTagRecords(bytes);
  EXPECT_EQ(records.size(), 1u);
  // When no record was split off, a default SplitTag is returned rather than indexing an empty
  // vector.
  return records.empty() ? testing_support::SplitTag{} : records.front();
}

// Saves the tag again and decodes its single record; bitmap records are expected to use the long
// header form.
testing_support::DecodedBitmap Decoded(TagImage& tag) {
  const auto record = Saved(tag);
  EXPECT_TRUE(record.longHeader);
  auto decoded = testing_support::DecodeBitmapTag(record.code, record.body);
  EXPECT_TRUE(decoded.has_value());
  // A failed decode yields an empty DecodedBitmap, so the caller's comparisons fail instead of
  // reading an empty optional.
  return decoded.value_or(testing_support::DecodedBitmap{});
}

// Forces alpha to 0xFF. It serves both as opaque input and as the expected output of tags saved
// without alpha, which decode with full alpha.
std::vector<uint32_t> Opaque(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> out;
  for (uint32_t p : pixels) out.push_back(p | 0xFF000000u);
  return out;
}

// `count` distinct colours over a 20 x 15 picture; with `lowBits` every colour has its three
// low bits set in blue.
std::vector<uint32_t> Colors(int count, bool lowBits) {
  std::vector<uint32_t> out;
  for (int i = 0; i < 300; ++i) {
    const int c = i % count;
    out.push_back(Argb(255, uint8_t((c & 0x1F) << 3), uint8_t((c >> 5) << 3),
                       uint8_t(lowBits ? 0x07 : 0x00)));
  }
  return out;
}

TEST(TagImage_save, lossless_forms_decode_to_the_pixels_put_in) {
  // Colour channels never exceed alpha, so these are valid premultiplied pixels, including the
  // fully transparent zero.
  const std::vector<uint32_t> premultiplied = {Argb(255, 10, 20, 30), Argb(0, 0, 0, 0),
                                               Argb(128, 64, 32, 16), Argb(255, 255, 255, 255),
                                               Argb(1, 1, 0, 1), Argb(200, 100, 50, 0)};
  // bitmapFormat is the byte after the 2-byte id: 3 for colour-mapped, 4 for 15-bit and 5 for
  // 32-bit, as in the SWF lossless bitmap layout. The "smallest" cases expect 3 for 7 colours, 4
  // when 300 colours survive 15 bits, and 5 when their blue low bits would be lost.
  const struct {
    const char* name;
    int32_t format;
    bool alpha;
    std::vector<uint32_t> pixels;
    int width, height;
    int code;
    uint8_t bitmapFormat;
  } cases[] = {
      {"rgb32 opaque", TagImage::kFormatRgb32, false, Opaque(premultiplied), 3, 2,
       swf::kTagDefineBitsLossless, 5},
      {"rgb32 alpha", TagImage::kFormatRgb32, true, premultiplied, 2, 3,
       swf::kTagDefineBitsLossless2, 5},
      {"smallest, few colours", TagImage::kFormatLossless, false, Colors(7, false), 20, 15,
       swf::kTagDefineBitsLossless, 3},
      {"smallest, few colours with alpha", TagImage::kFormatLossless, true, premultiplied, 3, 2,
       swf::kTagDefineBitsLossless2, 3},
      // 300 colours that lose nothing in 15 bits, and 300 that would.
      {"smallest, many exact colours", TagImage::kFormatLossless, false, Colors(300, false), 20, 15,
       swf::kTagDefineBitsLossless, 4},
      {"smallest, many fine colours", TagImage::kFormatLossless, false, Colors(300, true), 20, 15,
       swf::kTagDefineBitsLossless, 5},
      {"rgb15", TagImage::kFormatRgb15, false, Colors(300, false), 15, 20,
       swf::kTagDefineBitsLossless, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    tag->SetId(77);
    Fill(*tag, c.width, c.height, c.pixels, c.alpha, c.format);
    const auto record = Saved(*tag);
    EXPECT_EQ(record.code, c.code);
    // body[2] is read only after the body is known to hold the id and the format byte.
    ASSERT_GE(record.body.size(), 3u);
    EXPECT_EQ(record.body[2], c.bitmapFormat);
    const auto decoded = Decoded(*tag);
    EXPECT_EQ(decoded.id, 77);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    // Cases without alpha are compared against the opaque form of their input, because such tags
    // decode with alpha 255.
    EXPECT_EQ(decoded.pixels, c.alpha ? c.pixels : Opaque(c.pixels));
  }
}

TEST(TagImage_save, colour_mapped_data_is_written_as_stored) {
  // 3 x 2 with alpha: 256 RGBA entries, then rows of pitch 4.
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  tag->SetId(5);
  // With alpha, the colour table holds 256 four-byte entries (1024 bytes), followed by 2 rows of 3
  // indices, each padded to a pitch of 4.
  const size_t size = 1024 + 4 * 2;
  auto* data = static_cast<uint8_t*>(tag->AllocateBlock(size, "test"));
  // Zeroing leaves the unused table entries and the row padding at 0, so entry 0 decodes to a
  // fully transparent 0.
  std::memset(data, 0, size);
  // Entries are stored R, G, B, A, so entry 1 decodes to Argb(255, 200, 100, 0). Entry 2 is
  // already premultiplied (colours at most alpha 128).
  const uint8_t entries[3][4] = {{0, 0, 0, 0}, {200, 100, 0, 255}, {64, 32, 16, 128}};
  std::memcpy(data, entries, sizeof entries);
  // Row 0 holds indices 0, 1, 2 plus a pad byte; row 1 holds 2, 1, 0 plus a pad byte. This matches
  // the six expected pixels below.
  const uint8_t rows[8] = {0, 1, 2, 0, 2, 1, 0, 0};
  std::memcpy(data + 1024, rows, 8);
  tag->SetFormat(TagImage::kFormatColorMapped);
  tag->SetImage(3, 2, data, true);
  const auto decoded = Decoded(*tag);
  EXPECT_EQ(decoded.code, swf::kTagDefineBitsLossless2);
  EXPECT_EQ(decoded.pixels, (std::vector<uint32_t>{0, Argb(255, 200, 100, 0), Argb(128, 64, 32, 16),
                                                   Argb(128, 64, 32, 16), Argb(255, 200, 100, 0), 0}));
}

// A smooth picture, so that JPEG loses little of it.
std::vector<uint32_t> Gradient(int width, int height, bool alpha) {
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha falls from 255 at the left edge. Multiplying each colour by a / 255 keeps the pixels
      // premultiplied; at x = 24 of 48, a = 128 and red 127 becomes 63.
      const uint8_t a = alpha ? uint8_t(255 - x * 255 / width) : 255;
      const auto r = uint8_t(x * 255 / width), g = uint8_t(y * 255 / height), b = uint8_t(128);
      out.push_back(Argb(a, uint8_t(r * a / 255), uint8_t(g * a / 255), uint8_t(b * a / 255)));
    }
  }
  return out;
}

// Largest absolute difference of any single channel of any pixel, compared only over the shorter
// of the two vectors.
int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(worst, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    }
  }
  return worst;
}

TEST(TagImage_save, jpeg_forms_decode_close_to_the_pixels_put_in) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    tag->SetId(9);
    // High quality on a smooth picture keeps each channel within 12 of its input, the bound
    // checked below.
    tag->SetQuality(95);
    const auto pixels = Gradient(48, 32, alpha);
    Fill(*tag, 48, 32, pixels, alpha, TagImage::kFormatJpeg);
    const auto record = Saved(*tag);
    EXPECT_EQ(record.code, alpha ? swf::kTagDefineBitsJPEG3 : swf::kTagDefineBitsJPEG2);
    const auto decoded = Decoded(*tag);
    EXPECT_EQ(decoded.width, 48);
    EXPECT_EQ(decoded.height, 32);
    ASSERT_EQ(decoded.pixels.size(), pixels.size());
    EXPECT_LE(MaxDifference(decoded.pixels, pixels), 12);
    if (alpha) {
      // The alpha channel is lossless.
      for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(decoded.pixels[i] >> 24, pixels[i] >> 24);
    }
  }
}

// EncodeJpeg yields two complete streams, each opened by SOI (FF D8) and closed by EOI (FF D9).
// The tables go in the first and the frame and scan in the second.
TEST(TagImage_jpeg, streams_split_into_tables_then_frame_and_scan) {
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  Fill(*tag, 16, 8, Gradient(16, 8, false), false, TagImage::kFormatJpeg);
  swf::Data tables, image;
  tag->EncodeJpeg(tables, image);
  const auto t = tables.Bytes();
  const auto i = image.Bytes();
  ASSERT_GE(t.size(), 4u);
  ASSERT_GE(i.size(), 4u);
  EXPECT_EQ(Bytes(t.begin(), t.begin() + 2), (Bytes{0xFF, 0xD8}));
  EXPECT_EQ(Bytes(t.end() - 2, t.end()), (Bytes{0xFF, 0xD9}));
  EXPECT_EQ(Bytes(i.begin(), i.begin() + 2), (Bytes{0xFF, 0xD8}));
  EXPECT_EQ(Bytes(i.end() - 2, i.end()), (Bytes{0xFF, 0xD9}));
  // Finds a marker as an FF byte followed by the marker code anywhere in the stream.
  auto has = [](std::span<const uint8_t> s, uint8_t marker) {
    for (size_t k = 0; k + 1 < s.size(); ++k) {
      if (s[k] == 0xFF && s[k + 1] == marker) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(t, 0xDB));  // quantisation tables
  EXPECT_TRUE(has(t, 0xC4));  // Huffman tables
  EXPECT_TRUE(has(i, 0xC0));  // the frame
  EXPECT_TRUE(has(i, 0xDA));  // the scan
  // With alpha the offset before the streams is their combined length.
  tag->SetImage(16, 8, static_cast<uint8_t*>(tag->AllocateBlock(16 * 8 * 4, "t")), true);
  std::memset(const_cast<uint8_t*>(tag->Pixels()), 0x40, 16 * 8 * 4);
  const auto record = Saved(*tag);
  ASSERT_EQ(record.code, swf::kTagDefineBitsJPEG3);
  // Reads bytes 2 to 5, just after the id, as a little-endian 32-bit offset. The top byte is
  // widened to uint32_t first, so shifting it by 24 cannot overflow an int.
  const uint32_t offset = record.body[2] | record.body[3] << 8 | record.body[4] << 16 |
                          uint32_t{record.body[5]} << 24;
  swf::Data t2, i2;
  tag->EncodeJpeg(t2, i2);
  // A second encoding of the same pixels is expected to have the same sizes, so its total gives
  // the offset Save should have written.
  EXPECT_EQ(offset, t2.ByteSize() + i2.ByteSize());
}

TEST(TagImage_save, stored_jpeg_is_written_unchanged) {
  // 48 bytes is 4 x 4 pixels of 3 grey bytes each.
  const Bytes jpeg = testing_support::MakeJpeg(4, 4, Bytes(48, 0x80));
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  tag->SetId(300);
  auto* data = static_cast<uint8_t*>(tag->AllocateBlock(jpeg.size(), "JPEGDirect"));
  std::memcpy(data, jpeg.data(), jpeg.size());
  tag->SetFormat(TagImage::kFormatStoredJpeg);
  // For a stored JPEG the width argument carries the byte length and the height is 0.
  tag->SetImage(static_cast<int32_t>(jpeg.size()), 0, data, false);
  const auto record = Saved(*tag);
  EXPECT_EQ(record.code, swf::kTagDefineBitsJPEG2);
  // The body is the id 300 as little-endian 16 bits followed by the JPEG bytes, with nothing
  // inserted.
  EXPECT_EQ(record.body, testing_support::Cat({testing_support::U16(300), jpeg}));
}

TEST(TagImage_scale, nearest_neighbour_takes_every_second_row_and_column) {
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  std::vector<uint32_t> pixels;
  // Red holds the source column and green the source row, so each scaled pixel shows which source
  // pixel it came from.
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) pixels.push_back(Argb(255, uint8_t(x), uint8_t(y), 0));
  }
  Fill(*tag, 100, 50, pixels, false, TagImage::kFormatRgb32);
  // A return of 1 means the image changed. Halving maps output (x, y) to source (2x, 2y).
  ASSERT_EQ(tag->ScaleImage(50, 25), 1);
  EXPECT_EQ(tag->Width(), 50);
  EXPECT_EQ(tag->Height(), 25);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 50; ++x) {
      const uint8_t* p = tag->Pixels() + (y * 50 + x) * 4;
      ASSERT_EQ(p[1], 2 * x);
      ASSERT_EQ(p[2], 2 * y);
    }
  }
  // Growing repeats pixels; a size of 0 or a colour-mapped image changes nothing.
  ASSERT_EQ(tag->ScaleImage(100, 75), 1);
  // Growing 50 columns to 100 maps x = 99 back to column 49, which held red 98 after the halving.
  EXPECT_EQ(tag->Pixels()[(74 * 100 + 99) * 4 + 1], 98);
  // A return of 0 means nothing changed. Width stays 100 after both calls, so neither the zero
  // size nor the colour-mapped format altered the image.
  EXPECT_EQ(tag->ScaleImage(0, 5), 0);
  tag->SetFormat(TagImage::kFormatColorMapped);
  EXPECT_EQ(tag->ScaleImage(5, 5), 0);
  EXPECT_EQ(tag->Width(), 100);
}

TEST(TagImage_mask, grey_levels_become_premultiplied_alpha) {
  swf::TagHeader header;
  auto* tag = new TagImage(&header);
  Fill(*tag, 2, 1, {Argb(255, 200, 100, 50), Argb(255, 10, 20, 30)}, false, TagImage::kFormatJpeg);
  // Two mask pixels: white, then a grey whose third byte, 60, becomes the alpha of the second
  // image pixel.
  uint8_t mask[8] = {255, 255, 255, 255, 255, 30, 60, 90};  // white; grey 60
  EXPECT_EQ(tag->ApplyMaskImage({0, 2, 1, mask}), 0);
  EXPECT_TRUE(tag->HasAlpha());
  // The first pixel keeps its colours under white. The second gets alpha 60 and colours scaled by
  // 60/255, e.g. 10 * 60 / 255 = 2.
  const uint8_t expected[8] = {255, 200, 100, 50, 60, 10 * 60 / 255, 20 * 60 / 255, 30 * 60 / 255};
  EXPECT_EQ(std::memcmp(tag->Pixels(), expected, 8), 0);
  // A 1 x 1 mask does not match the 2 x 1 image, so -1 is returned.
  EXPECT_EQ(tag->ApplyMaskImage({0, 1, 1, mask}), -1);
}

TEST(TagImage_version, alpha_needs_version_3_and_stored_jpeg_nothing) {
  const struct {
    int32_t format;
    bool alpha;
    uint8_t version;
  } cases[] = {{TagImage::kFormatRgb32, false, 2},
               {TagImage::kFormatRgb32, true, 3},
               {TagImage::kFormatJpeg, true, 3},
               {TagImage::kFormatStoredJpeg, false, 0}};
  for (const auto& c : cases) {
    swf::TagHeader header;
    auto* tag = new TagImage(&header);
    Fill(*tag, 1, 1, {0xFFFFFFFF}, c.alpha, c.format);
    // PrepareSave records the tag's needed version in the header. Alpha forms need 3, opaque
    // 32-bit needs 2, and a stored JPEG raises nothing.
    tag->PrepareSave();
    EXPECT_EQ(header.MinimumVersion(), c.version) << c.format;
  }
}

}  // namespace
