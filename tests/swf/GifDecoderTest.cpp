// The GIF decoder against a reference decoder (giflib, a test oracle only) on the samples in
// tests/data/gif, and on hand-made code streams for the cases the samples cannot reach.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "swf/GifDecoder.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::U16;
using testing_support::U8;

// The TALLIS_SOURCE_DIR macro roots the path, so the samples are found whatever directory the
// tests run in.
const std::filesystem::path kSamples = std::filesystem::path(TALLIS_SOURCE_DIR) / "tests/data/gif";

// On failure, records a non-fatal test failure and returns an empty GifFile so the caller can
// carry on.
swf::GifFile Decoded(const Bytes& bytes, swf::GifLimits limits = {}) {
  auto result = swf::DecodeGif(bytes, limits);
  if (auto* file = std::get_if<swf::GifFile>(&result)) return std::move(*file);
  ADD_FAILURE() << "decode failed";
  return {};
}

// Collects the images from the block list in order, skipping extensions, so they line up with the
// oracle's SavedImages.
std::vector<const swf::GifImage*> Images(const swf::GifFile& file) {
  std::vector<const swf::GifImage*> out;
  for (const swf::GifBlock& b : file.blocks) {
    if (const auto* image = std::get_if<swf::GifImage>(&b.content)) out.push_back(image);
  }
  return out;
}

Bytes Raster(const swf::GifImage& image) {
  const auto pixels = image.Pixels();
  return Bytes(pixels.begin(), pixels.end());
}

// Builds entries in the decoder's 0xFFRRGGBB form, with opaque alpha in the top byte. A null map
// gives an empty list, matching an absent map on the decoder's side.
std::vector<uint32_t> OracleMap(const ColorMapObject* map) {
  std::vector<uint32_t> out;
  if (!map) return out;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    out.push_back(0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
  }
  return out;
}

// The paths are sorted so the order of comparisons and traces does not depend on the directory
// listing.
std::vector<std::filesystem::path> Samples() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
    if (entry.path().extension() == ".gif") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whole files: every header field, colour map, extension and index equals the oracle's.
TEST(GifDecoder_samples, complete_files_equal_the_reference_decoder) {
  int compared = 0;
  for (const auto& path : Samples()) {
    // Truncated samples are skipped here because DGifSlurp cannot read them whole; the next test
    // handles them.
    if (path.filename().string().starts_with("truncated")) continue;
    SCOPED_TRACE(path.filename().string());
    int error = 0;
    GifFileType* oracle = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(oracle, nullptr);
    ASSERT_EQ(DGifSlurp(oracle), GIF_OK) << GifErrorString(oracle->Error);
    const swf::GifFile ours = Decoded(testing_support::ReadFile(path));

    EXPECT_EQ(ours.screen.width, oracle->SWidth);
    EXPECT_EQ(ours.screen.height, oracle->SHeight);
    EXPECT_EQ(ours.screen.background, oracle->SBackGroundColor);
    EXPECT_EQ(ours.screen.globalMap.entries, OracleMap(oracle->SColorMap));
    const auto images = Images(ours);
    ASSERT_EQ(images.size(), size_t(oracle->ImageCount));
    size_t block = 0;
    for (int i = 0; i < oracle->ImageCount; ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      const SavedImage& saved = oracle->SavedImages[i];
      const swf::GifImage& image = *images[i];
      EXPECT_EQ(image.left, saved.ImageDesc.Left);
      EXPECT_EQ(image.top, saved.ImageDesc.Top);
      ASSERT_EQ(image.width, saved.ImageDesc.Width);
      ASSERT_EQ(image.height, saved.ImageDesc.Height);
      EXPECT_EQ(image.interlaced, saved.ImageDesc.Interlace);
      EXPECT_EQ(image.localMap.entries, OracleMap(saved.ImageDesc.ColorMap));
      // The product is taken in size_t so a large picture does not overflow narrower arithmetic.
      const size_t n = size_t{image.width} * image.height;
      EXPECT_EQ(Raster(image), Bytes(saved.RasterBits, saved.RasterBits + n));
      // The extensions before this image, in order, with their bytes.
      std::vector<const swf::GifExtension*> extensions;
      // block carries on from the previous image, so each pass collects only the extensions
      // between the last image and this one.
      for (; block < ours.blocks.size(); ++block) {
        if (std::holds_alternative<swf::GifImage>(ours.blocks[block].content)) break;
        extensions.push_back(&std::get<swf::GifExtension>(ours.blocks[block].content));
      }
      // Steps past the image block itself.
      ++block;
      // giflib lists a function code block, then the data blocks of each extension.
      std::vector<std::pair<int, Bytes>> expected, got;
      for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
        const ExtensionBlock& x = saved.ExtensionBlocks[e];
        expected.emplace_back(x.Function, Bytes(x.Bytes, x.Bytes + x.ByteCount));
      }
      // Flattens the decoder's extensions the same way: the first sub-block carries the
      // extension's label and each later one carries CONTINUE_EXT_FUNC_CODE.
      for (const swf::GifExtension* x : extensions) {
        bool first = true;
        for (const auto& sub : x->subBlocks) {
          got.emplace_back(first ? x->label : CONTINUE_EXT_FUNC_CODE, Bytes(sub.begin(), sub.end()));
          first = false;
        }
      }
      EXPECT_EQ(got, expected);
    }
    DGifCloseFile(oracle, &error);
    ++compared;
  }
  // Keeps a missing or emptied samples directory from passing with nothing compared.
  EXPECT_GE(compared, 14);
}

// Truncated files: the rows the oracle could read agree; the rest reads as zeros or what
// the stream still gave, and the decode does not fail.
TEST(GifDecoder_samples, truncated_files_keep_the_rows_they_hold) {
  for (const char* name : {"truncated-large-200x150.gif", "truncated-in-colour-map.gif"}) {
    SCOPED_TRACE(name);
    const auto path = kSamples / name;
    const swf::GifFile ours = Decoded(testing_support::ReadFile(path));
    int error = 0;
    GifFileType* oracle = DGifOpenFileName(path.c_str(), &error);
    if (!oracle) {
      // Cut inside the colour map: the oracle refuses it; ours reads zeros for the rest.
      EXPECT_EQ(ours.screen.globalMap.entries.size(), 256u);
      EXPECT_EQ(ours.screen.globalMap.entries.back(), 0xFF000000u);
      continue;
    }
    GifRecordType type;
    // Reads the oracle one record and one line at a time, because a whole-file read gives nothing
    // for a cut-off image.
    ASSERT_EQ(DGifGetRecordType(oracle, &type), GIF_OK);
    ASSERT_EQ(type, IMAGE_DESC_RECORD_TYPE);
    ASSERT_EQ(DGifGetImageDesc(oracle), GIF_OK);
    const int width = oracle->Image.Width;
    const auto images = Images(ours);
    ASSERT_EQ(images.size(), 1u);
    std::vector<GifPixelType> line(width);
    int rows = 0;
    // Stops at the first line the oracle cannot read; every row before it must match the decoder's
    // row exactly.
    while (rows < oracle->Image.Height && DGifGetLine(oracle, line.data(), width) == GIF_OK) {
      const auto row = images[0]->Row(rows);
      EXPECT_TRUE(std::equal(row.begin(), row.end(), line.begin())) << "row " << rows;
      ++rows;
    }
    // Checks that the cut falls inside the raster, which this test depends on.
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, oracle->Image.Height);
    // The last rows were never reached.
    const auto last = images[0]->Row(images[0]->height - 1);
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](uint8_t v) { return v == 0; }));
    DGifCloseFile(oracle, &error);
  }
}

// A tiny GIF writer for hand-made code streams: each code is written with the width the
// decoder will read it with.
class CodeWriter {
 public:
  // Every stream begins with a clear code written at the initial width.
  explicit CodeWriter(int minimumSize) : minimumSize_(minimumSize) {
    Restart();
    Clear();
  }

  // The clear code goes out at the current width, and only then does the width drop back, which is
  // the point at which the decoder resets.
  void Clear() {
    Put(1 << minimumSize_);
    Restart();
  }
  void Code(int code) { Put(code); }
  // The end code is the clear code plus one.
  void End() { Put((1 << minimumSize_) + 1); }

  // The raster's data: the minimum code size, sub-blocks, the empty sub-block.
  Bytes Data() const {
    // Flushes the pending partial byte onto a copy, so Data can be called without changing the
    // writer.
    Bytes bytes = bytes_;
    if (count_ > 0) bytes.push_back(static_cast<uint8_t>(bits_));
    Bytes out = {static_cast<uint8_t>(minimumSize_)};
    // Splits the stream into sub-blocks of at most 255 bytes, each preceded by its length byte.
    for (size_t i = 0; i < bytes.size(); i += 255) {
      const size_t n = std::min<size_t>(255, bytes.size() - i);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), bytes.begin() + i, bytes.begin() + i + n);
    }
    out.push_back(0);
    return out;
  }
  int Width() const { return width_; }

 private:
  // Codes start one bit wider than the minimum size, and the first free table entry comes right
  // after the clear and end codes.
  void Restart() {
    width_ = minimumSize_ + 1;
    nextFree_ = (1 << minimumSize_) + 2;
  }
  // Packs each code least significant bit first and moves out whole bytes as they fill.
  void Put(int code) {
    bits_ |= uint32_t(code) << count_;
    count_ += width_;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
    // Each written code advances nextFree_. Once it passes 2^width, the width grows, up to 12
    // bits, so later codes go out at the width the decoder reads them with. The counter stops at
    // 4097.
    if (nextFree_ < 4097 && ++nextFree_ > (1 << width_) && width_ < 12) ++width_;
  }

  int minimumSize_;
  int width_ = 0;
  int nextFree_ = 0;
  // bits_ holds the count_ pending bits that have not yet moved into bytes_.
  uint32_t bits_ = 0;
  int count_ = 0;
  Bytes bytes_;
};

// A GIF89a with a 2^bits global map of greys and one image of the given data.
Bytes Gif(uint16_t width, uint16_t height, const Bytes& data, bool interlaced = false,
          int bits = 4, const char* signature = "GIF89a", bool trailer = true) {
  // The header is the signature and the screen size, then a packed byte with the global-map flag
  // and bits - 1, giving 2^bits entries, then zero background and aspect bytes.
  Bytes out(signature, signature + 6);
  out = Cat({out, U16(width), U16(height), U8(static_cast<uint8_t>(0x80 | (bits - 1))), U8(0), U8(0)});
  // A grey ramp: entry i is (i, i, i).
  for (int i = 0; i < (1 << bits); ++i) out = Cat({out, {uint8_t(i), uint8_t(i), uint8_t(i)}});
  // The image descriptor sits at 0, 0 and covers the whole screen, with 0x40 set for interlace and
  // no local map, followed by the raster data.
  out = Cat({out, U8(','), U16(0), U16(0), U16(width), U16(height),
             U8(interlaced ? 0x40 : 0x00), data});
  if (trailer) out.push_back(';');
  return out;
}

// Writes only literal codes with no clear in between. end appends the end code, so a test can
// leave it off.
Bytes Literals(int minimumSize, std::initializer_list<int> codes, bool end = true) {
  CodeWriter w(minimumSize);
  for (int c : codes) w.Code(c);
  if (end) w.End();
  return w.Data();
}

// Only the first three bytes of the signature matter, so GIFxyz decodes while GIX89a fails. Empty
// input fails as well.
TEST(GifDecoder_signature, any_gif_signature_decodes_and_others_fail) {
  const Bytes data = Literals(2, {1, 2, 3});
  const struct {
    const char* signature;
    bool decodes;
  } cases[] = {{"GIF89a", true}, {"GIF87a", true}, {"GIFxyz", true}, {"\x89PNG\r\n", false},
               {"GIX89a", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    auto result = swf::DecodeGif(Gif(3, 1, data, false, 2, c.signature));
    EXPECT_EQ(std::holds_alternative<swf::GifFile>(result), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(Raster(*Images(std::get<swf::GifFile>(result))[0]), (Bytes{1, 2, 3}));
    }
  }
  EXPECT_FALSE(std::holds_alternative<swf::GifFile>(swf::DecodeGif(Bytes{})));
}

TEST(GifDecoder_raster, interlaced_rows_come_in_four_passes) {
  // Row k of the stream holds the value k.
  const Bytes data = Literals(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const swf::GifFile file = Decoded(Gif(1, 10, data, true));
  const Bytes expected = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};  // rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9
  EXPECT_EQ(Raster(*Images(file)[0]), expected);
}

// 4094 one-pixel codes at minimum size 2 take the writer to 12 bits. The clear must reset the
// decoder to 3-bit codes, which the three codes after it test across 4097 pixels.
TEST(GifDecoder_raster, clear_code_after_4094_codes_restarts_with_narrow_codes) {
  CodeWriter w(2);
  for (int i = 0; i < 4094; ++i) w.Code(i % 4);
  EXPECT_EQ(w.Width(), 12);
  w.Clear();
  EXPECT_EQ(w.Width(), 3);
  for (int c : {3, 2, 1}) w.Code(c);
  w.End();
  const swf::GifFile file = Decoded(Gif(4097, 1, w.Data(), false, 2));
  const Bytes raster = Raster(*Images(file)[0]);
  ASSERT_EQ(raster.size(), 4097u);
  // Pixel 4093 is the last one before the clear, and its value is 4093 % 4 = 1.
  EXPECT_EQ(raster[4093], 4093 % 4);
  EXPECT_EQ(raster[4094], 3);
  EXPECT_EQ(raster[4095], 2);
  EXPECT_EQ(raster[4096], 1);
}

TEST(GifDecoder_raster, table_codes_and_the_code_being_defined_expand) {
  // 1, 2, then 6 (= "1 2"), then 8 being defined (= "1 2" + "1"), then 4 ... 7 (= "2 1").
  const Bytes data = Literals(2, {1, 2, 6, 8, 7});
  const swf::GifFile file = Decoded(Gif(9, 1, data, false, 2));
  EXPECT_EQ(Raster(*Images(file)[0]), (Bytes{1, 2, 1, 2, 1, 2, 1, 2, 1}));
}

TEST(GifDecoder_raster, faults_end_the_row_and_later_rows_go_on) {
  const struct {
    const char* name;
    Bytes data;
    Bytes raster;  // 3 x 2
  } cases[] = {
      // An undefined table code ends row 0; row 1 takes the codes after it.
      {"undefined code", Literals(2, {1, 7, 2, 3, 1}), {1, 0, 0, 2, 3, 1}},
      // The end code ends its row wherever it stands.
      {"end code mid-row", [] {
         CodeWriter w(2);
         w.Code(1);
         w.End();
         for (int c : {2, 2, 2}) w.Code(c);
         return w.Data();
       }(),
       {1, 0, 0, 2, 2, 2}},
      // A stream that ends early leaves zeros.
      {"short stream", Literals(2, {3, 3, 3, 1}, false), {3, 3, 3, 1, 0, 0}},
      // A minimum code size above 11 leaves every row blank.
      {"code size 12", Bytes{12, 2, 0xFF, 0xFF, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const swf::GifFile file = Decoded(Gif(3, 2, c.data, false, 2));
    EXPECT_EQ(Raster(*Images(file)[0]), c.raster);
  }
}

// A missing trailer still keeps the image. Every prefix of at least three bytes decodes to a file,
// reading zeros past the cut; shorter prefixes fail.
TEST(GifDecoder_file, last_image_without_trailer_is_kept_and_truncation_reads_zeros) {
  const Bytes data = Literals(2, {1, 2, 3, 1});
  const Bytes whole = Gif(2, 2, data, false, 2, "GIF89a", false);
  EXPECT_EQ(Raster(*Images(Decoded(whole))[0]), (Bytes{1, 2, 3, 1}));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    auto result = swf::DecodeGif(std::span<const uint8_t>(whole).first(cut));
    EXPECT_EQ(std::holds_alternative<swf::GifFile>(result), cut >= 3);
  }
}

// The comment extension's two sub-blocks must stay separate, not joined, and each extension keeps
// its own label.
TEST(GifDecoder_file, extensions_keep_their_sub_blocks) {
  const Bytes gce = {'!', 0xF9, 4, 0x01, 0x00, 0x00, 3, 0};
  const Bytes comment = {'!', 0xFE, 2, 'h', 'i', 1, '!', 0};
  Bytes file = Gif(1, 1, Literals(2, {3}), false, 2);
  // The image descriptor starts after 6 signature bytes, 7 screen bytes and a 4-entry map of 3
  // bytes each: 6 + 7 + 12 = 25.
  const size_t image = 6 + 7 + 12;
  file.insert(file.begin() + image, comment.begin(), comment.end());
  // The control extension is inserted second at the same offset, so it ends up first.
  file.insert(file.begin() + image, gce.begin(), gce.end());
  const swf::GifFile decoded = Decoded(file);
  ASSERT_EQ(decoded.blocks.size(), 3u);
  const auto& first = std::get<swf::GifExtension>(decoded.blocks[0].content);
  EXPECT_EQ(first.label, 0xF9);
  EXPECT_EQ(first.subBlocks, (std::vector<Bytes>{{0x01, 0x00, 0x00, 3}}));
  const auto& second = std::get<swf::GifExtension>(decoded.blocks[1].content);
  EXPECT_EQ(second.subBlocks, (std::vector<Bytes>{{'h', 'i'}, {'!'}}));
  EXPECT_EQ(decoded.blocks[2].separator, ',');
}

// maxPixels bounds width times height: 10 x 10 = 100 fits, while 10 x 11 = 110 is refused.
TEST(GifDecoder_limits, pictures_beyond_the_pixel_limit_are_refused) {
  const Bytes data = Literals(2, {1});
  swf::GifLimits limits;
  limits.maxPixels = 100;
  EXPECT_TRUE(std::holds_alternative<swf::GifFile>(swf::DecodeGif(Gif(10, 10, data), limits)));
  EXPECT_EQ(std::get<swf::GifFailure>(swf::DecodeGif(Gif(10, 11, data), limits)),
            swf::GifFailure::kTooLarge);
  // Two images count together unless only the first is wanted.
  Bytes two = Gif(10, 6, data, false, 4, "GIF89a", false);
  // Skips the header and the 16-entry map (6 + 7 + 48 bytes) and copies the descriptor and data,
  // so appending them makes a second 10 x 6 image. Together, 60 + 60 = 120 pixels exceed 100.
  const Bytes second(two.begin() + 6 + 7 + 48, two.end());
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(std::get<swf::GifFailure>(swf::DecodeGif(two, limits)), swf::GifFailure::kTooLarge);
  // With firstImageOnly set, only the first 60 pixels count and the file comes back with one
  // image.
  limits.firstImageOnly = true;
  EXPECT_EQ(Images(std::get<swf::GifFile>(swf::DecodeGif(two, limits))).size(), 1u);
  // The default holds 16384 x 16384; a 65535 x 65535 picture is refused without allocating.
  EXPECT_TRUE(std::holds_alternative<swf::GifFile>(swf::DecodeGif(Gif(16384, 16384, data))));
  EXPECT_EQ(std::get<swf::GifFailure>(swf::DecodeGif(Gif(65535, 65535, data))),
            swf::GifFailure::kTooLarge);
}

}  // namespace
