// The banner: its three tags read back from the saved movie, where they stand, the ids and
// depth it takes, and the files it refuses.
#include "movie/Banner.h"

#include <gtest/gtest.h>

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
using testing_support::SplitTag;
using testing_support::TagRecord;
using testing_support::U16;
using testing_support::U8;

// Mirrors the processor's banner settings. A scale1000 of 500 stands for a scale of 0.5, and a
// mask of -1 means no colour key (see Banner_pixels).
struct BannerFile {
  std::string path;
  int32_t scale1000 = 1000;  // the scale in thousandths
  int32_t mask = -1;
  int32_t alpha = 255;
};

struct Loaded {
  std::vector<SplitTag> tags;  // of the saved movie
  std::string warnings;
};

// Copies the settings into a fresh processor, loads the movie in `mode` and saves it. It then
// returns every top-level tag of the saved movie, together with all warnings joined into one
// string.
Loaded Load(const Bytes& movie, const BannerFile& banner,
            int mode = CSwfProcessor::kModeWalk) {
  CSwfProcessor processor;
  processor.bannerSettings.path = banner.path.c_str();
  processor.bannerSettings.scale = banner.scale1000 / 1000.0;
  processor.bannerSettings.mask = banner.mask;
  processor.bannerSettings.alpha = banner.alpha;
  Loaded loaded;
  swf::DiagnosticScope scope([&](std::string_view line) { loaded.warnings += line; });
  EXPECT_EQ(processor.LoadMovieFromMemory(movie, mode), 1);
  loaded.tags = testing_support::MovieTagRecords(processor.SaveToMemory(0));
  return loaded;
}

std::string Write(const std::string& name, const Bytes& bytes) {
  const auto path = testing_support::TempPath(name);
  testing_support::WriteFile(path, bytes);
  return path.string();
}

// A 24-bit BMP of `width` x `height`, red but for a green first pixel (top left).
Bytes RedBmp(int width, int height) {
  Bytes rows;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const bool green = x == 0 && y == 0;
      rows.insert(rows.end(), {0, uint8_t(green ? 255 : 0), uint8_t(green ? 0 : 255)});
    }
    while (rows.size() % 4) rows.push_back(0);
  }
  return testing_support::MakeBmp({.width = width, .height = height, .rows = rows});
}

// A shape with id 1 and nine zero bytes; only its id and position matter to these tests.
const Bytes kShape = TagRecord(swf::kTagDefineShape, Cat({U16(1), Bytes(9, 0)}));
const Bytes kFrame = TagRecord(swf::kTagShowFrame, {});
const Bytes kEnd = TagRecord(swf::kTagEnd, {});
// Flag byte 0x08 marks the movie as ActionScript 3, which decides which placement tag the banner
// uses.
const Bytes kFileAttributes = TagRecord(swf::kTagFileAttributes, {0x08, 0, 0, 0});

// Flags 0x02 (a character follows), then the depth, then character 1.
Bytes Place2(uint16_t depth) { return TagRecord(swf::kTagPlaceObject2, Cat({U8(0x02), U16(depth), U16(1)})); }

struct Shape {
  uint16_t id;
  movie::RawRect bounds;
  uint8_t fillType;
  uint16_t bitmapId;
  movie::RawMatrix fill;
};

// Walks a DefineShape body field by field: the id, then the bounds rect, realigned to a byte
// afterwards. Then come a fill-style count that must be 1, the fill type, the fill's bitmap id and
// the fill matrix.
Shape ReadShape(const Bytes& body) {
  movie::ByteReader r(body);
  Shape s;
  s.id = r.ReadU16();
  s.bounds = r.ReadRect();
  r.DiscardBits();
  EXPECT_EQ(r.ReadU8(), 1);  // one fill style
  s.fillType = r.ReadU8();
  s.bitmapId = r.ReadU16();
  s.fill = r.ReadMatrix();
  EXPECT_FALSE(r.Overrun());
  return s;
}

struct Placement {
  uint16_t id;
  uint16_t depth;
  movie::RawMatrix matrix;
};

// PlaceObject2 stores its flags, then the depth, then the id, while PlaceObject stores the id
// before the depth. Both must end right after the matrix.
Placement ReadPlace(const Bytes& body, int code = swf::kTagPlaceObject) {
  movie::ByteReader r(body);
  Placement p;
  if (code == swf::kTagPlaceObject2) {
    EXPECT_EQ(r.ReadU8(), 0x06);  // a character and a matrix, nothing else
    p.depth = r.ReadU16();
    p.id = r.ReadU16();
  } else {
    p.id = r.ReadU16();
    p.depth = r.ReadU16();
  }
  p.matrix = r.ReadMatrix();
  r.DiscardBits();
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Overrun());
  return p;
}

constexpr int32_t kOne = 1 << 16;  // 16.16 fixed point

TEST(Banner_layout, a_100_by_40_banner_at_half_scale_covers_1000_by_400_twips) {
  const BannerFile banner{Write("banner-100x40.bmp", RedBmp(100, 40)), 500};
  const Loaded loaded = Load(testing_support::PlainMovie(Cat({kShape, kFrame, kEnd})), banner);
  // Three banner tags first, then the movie's own shape, ShowFrame and End.
  ASSERT_EQ(loaded.tags.size(), 6u);
  EXPECT_EQ(loaded.warnings, "");

  const auto bitmap = testing_support::DecodeBitmapTag(loaded.tags[0].code, loaded.tags[0].body);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->code, swf::kTagDefineBitsLossless);
  EXPECT_EQ(bitmap->id, movie::kBannerBitmapId);
  EXPECT_EQ(bitmap->width, 100);
  EXPECT_EQ(bitmap->height, 40);
  EXPECT_EQ(bitmap->pixels.at(0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(bitmap->pixels.at(1) & 0xFFFFFF, 0xFF0000u);

  ASSERT_EQ(loaded.tags[1].code, swf::kTagDefineShape);
  const Shape shape = ReadShape(loaded.tags[1].body);
  EXPECT_EQ(shape.id, movie::kBannerShapeId);
  EXPECT_EQ(shape.bounds.xmin, 0);
  // The shape is sized in twips at 20 per pixel: 100 pixels give 2000 and 40 give 800. The fill's
  // scale of 20 maps one bitmap pixel onto those 20 twips.
  EXPECT_EQ(shape.bounds.xmax, 2000);
  EXPECT_EQ(shape.bounds.ymin, 0);
  EXPECT_EQ(shape.bounds.ymax, 800);
  // A clipped bitmap fill: a repeating one wraps the far edge into the near one when smoothed.
  EXPECT_EQ(shape.fillType, 0x41);
  EXPECT_EQ(shape.bitmapId, movie::kBannerBitmapId);
  EXPECT_EQ(shape.fill.scaleX, 20 * kOne);
  EXPECT_EQ(shape.fill.scaleY, 20 * kOne);
  EXPECT_FALSE(shape.fill.hasRotate);
  EXPECT_EQ(shape.fill.translateX, 0);

  ASSERT_EQ(loaded.tags[2].code, swf::kTagPlaceObject);
  const Placement place = ReadPlace(loaded.tags[2].body);
  EXPECT_EQ(place.id, movie::kBannerShapeId);
  EXPECT_EQ(place.depth, movie::kBannerDepth);
  // The placement carries the banner scale: 0.5 in 16.16 fixed point is 32768.
  EXPECT_EQ(place.matrix.scaleX, kOne / 2);
  EXPECT_EQ(place.matrix.scaleY, kOne / 2);
  EXPECT_EQ(place.matrix.translateX, 0);
  EXPECT_EQ(place.matrix.translateY, 0);
  // 2000 x 800 twips at 0.5.
  EXPECT_EQ(int64_t{shape.bounds.xmax} * place.matrix.scaleX / kOne, 1000);
  EXPECT_EQ(int64_t{shape.bounds.ymax} * place.matrix.scaleY / kOne, 400);
  EXPECT_EQ(loaded.tags[3].code, swf::kTagDefineShape);
}

// The banner goes at index 1 when FileAttributes is the first tag, and at index 0 otherwise. Only
// the ActionScript 3 flag switches the placement to PlaceObject2.
TEST(Banner_order, the_banner_goes_after_a_leading_file_attributes_tag) {
  const BannerFile banner{Write("banner-order.bmp", RedBmp(3, 2))};
  const Bytes label = TagRecord(swf::kTagFrameLabel, {'x', 0});
  const Bytes as2Attributes = TagRecord(swf::kTagFileAttributes, {0x01, 0, 0, 0});
  // Players of ActionScript 3 movies read a PlaceObject record past its end.
  const struct {
    const char* name;
    Bytes tags;
    size_t bannerAt;
    int placeCode;
  } cases[] = {
      {"no FileAttributes", Cat({kShape, kFrame, kEnd}), 0, swf::kTagPlaceObject},
      {"FileAttributes first", Cat({kFileAttributes, kShape, kFrame, kEnd}), 1,
       swf::kTagPlaceObject2},
      {"ActionScript 2 FileAttributes first", Cat({as2Attributes, kShape, kFrame, kEnd}), 1,
       swf::kTagPlaceObject},
      {"FileAttributes not first", Cat({label, kFileAttributes, kFrame, kEnd}), 0,
       swf::kTagPlaceObject},
  };
  // Both walk modes must place the banner in the same way.
  for (const int mode : {CSwfProcessor::kModeWalk, CSwfProcessor::kModeReplaceImages}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode ? ", replacement walk" : ", full walk"));
      const auto original = testing_support::SplitTagRecords(c.tags);
      const Loaded loaded = Load(testing_support::PlainMovie(c.tags), banner, mode);
      ASSERT_EQ(loaded.tags.size(), original.size() + 3);
      EXPECT_EQ(loaded.tags[c.bannerAt].code, swf::kTagDefineBitsLossless);
      EXPECT_EQ(loaded.tags[c.bannerAt + 1].code, swf::kTagDefineShape);
      ASSERT_EQ(loaded.tags[c.bannerAt + 2].code, c.placeCode);
      const Placement place = ReadPlace(loaded.tags[c.bannerAt + 2].body, c.placeCode);
      EXPECT_EQ(place.id, movie::kBannerShapeId);
      EXPECT_EQ(place.depth, movie::kBannerDepth);
      EXPECT_FALSE(place.matrix.hasScale);  // scale 1
      // The movie's own records stay in their order around the banner.
      for (size_t i = 0, j = 0; i < original.size(); ++i, ++j) {
        if (j == c.bannerAt) j += 3;
        EXPECT_EQ(loaded.tags[j].code, original[i].code) << i;
        EXPECT_EQ(loaded.tags[j].body, original[i].body) << i;
      }
    }
  }
}

// By default the bitmap takes 50000, the shape 50001 and the depth 50000. An id the movie defines
// or imports is skipped. A main-timeline depth at or above 50000 moves the banner one above it.
TEST(Banner_ids, ids_and_depth_keep_clear_of_the_movies_own) {
  const auto define = [](int code, uint16_t id) {
    return TagRecord(code, Cat({U16(id), Bytes(9, 0)}));
  };
  // ImportAssets body: the URL, a count of 1, imported id 50000 and its name.
  const Bytes importing = TagRecord(
      swf::kTagImportAssets, Cat({testing_support::Str("lib.swf"), U16(1), U16(50000),
                                  testing_support::Str("logo")}));
  // ImportAssets2 has two extra bytes after the URL; otherwise it is laid out like ImportAssets.
  const Bytes importing2 = TagRecord(
      swf::kTagImportAssets2, Cat({testing_support::Str("lib.swf"), U8(1), U8(0), U16(1),
                                   U16(50001), testing_support::Str("logo")}));
  const struct {
    const char* name;
    Bytes tags;
    uint16_t bitmapId, shapeId, depth;
  } cases[] = {
      {"a movie of small ids and depths", Cat({define(swf::kTagDefineShape, 1), Place2(3)}), 50000,
       50001, 50000},
      {"50000 defined, placed at depth 50000",
       Cat({define(swf::kTagDefineShape, 50000), Place2(50000)}), 50001, 50002, 50001},
      {"50001 defined", define(swf::kTagDefineBitsLossless, 50001), 50000, 50002, 50000},
      {"50000 imported", importing, 50001, 50002, 50000},
      {"50001 imported", importing2, 50000, 50002, 50000},
      {"every id from 50000 up taken",
       [&] {
         // 15536 shapes, one for each id from 50000 to 65535, so the expected ids fall back to 1
         // and 2.
         Bytes tags;
         for (uint32_t id = 50000; id <= 65535; ++id) {
           const Bytes record = define(swf::kTagDefineShape, uint16_t(id));
           tags.insert(tags.end(), record.begin(), record.end());
         }
         return tags;
       }(),
       1, 2, 50000},
      {"PlaceObject at depth 60000",
       TagRecord(swf::kTagPlaceObject, Cat({U16(1), U16(60000), U8(0)})), 50000, 50001, 60001},
      {"PlaceObject3 at depth 61000",
       TagRecord(swf::kTagPlaceObject3, Cat({U8(0x02), U8(0), U16(61000), U16(1)})), 50000,
       50001, 61001},
      // Only the main timeline's depths count: a sprite's are its own.
      {"a sprite placing at 65000",
       TagRecord(swf::kTagDefineSprite, Cat({U16(7), U16(1), Place2(65000), kFrame, kEnd})), 50000,
       50001, 50000},
  };
  const BannerFile banner{Write("banner-ids.bmp", RedBmp(2, 2))};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a FileAttributes tag the banner comes first, so the first three saved tags are the
    // banner's and its placement is a plain PlaceObject.
    const Loaded loaded = Load(testing_support::PlainMovie(Cat({c.tags, kFrame, kEnd})), banner,
                               CSwfProcessor::kModeReplaceImages);
    ASSERT_GE(loaded.tags.size(), 3u);
    EXPECT_EQ(loaded.warnings, "");
    const auto bitmap = testing_support::DecodeBitmapTag(loaded.tags[0].code, loaded.tags[0].body);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->id, c.bitmapId);
    const Shape shape = ReadShape(loaded.tags[1].body);
    EXPECT_EQ(shape.id, c.shapeId);
    EXPECT_EQ(shape.bitmapId, c.bitmapId);
    const Placement place = ReadPlace(loaded.tags[2].body);
    EXPECT_EQ(place.id, c.shapeId);
    EXPECT_EQ(place.depth, c.depth);
  }
}

// Nothing is placed above depth 65535, so the banner is left out. Only the movie's own three tags
// remain, yet the load still reports success.
TEST(Banner_ids, no_room_above_the_movies_depths_leaves_the_banner_out_with_a_warning) {
  const BannerFile banner{Write("banner-full.bmp", RedBmp(2, 2))};
  const Bytes movie = testing_support::PlainMovie(Cat({Place2(65535), kFrame, kEnd}));
  const Loaded loaded = Load(movie, banner);
  EXPECT_EQ(loaded.tags.size(), 3u);
  EXPECT_NE(loaded.warnings.find("the banner"), std::string::npos) << loaded.warnings;
}

// A mask of -1 keeps every pixel opaque whatever alpha is set. A key turns the matching pixels
// transparent and switches to the tag kind that carries alpha.
TEST(Banner_pixels, the_key_and_alpha_take_effect_only_with_a_key) {
  const std::string bmp = Write("banner-key.bmp", RedBmp(3, 3));
  const std::string jpeg =
      Write("banner-key.jpg", testing_support::MakeJpeg(8, 8, Bytes(8 * 8 * 3, 255)));
  const struct {
    const char* name;
    std::string path;
    int32_t mask, alpha;
    int code;
    uint32_t firstPixel;  // 0xAARRGGBB, premultiplied
  } cases[] = {
      // Mask -1: fully opaque whatever the alpha says.
      {"bmp without a key", bmp, -1, 100, swf::kTagDefineBitsLossless, 0xFF00FF00},
      {"bmp keyed on green", bmp, 0x00FF00, 255, swf::kTagDefineBitsLossless2, 0},
      {"jpeg without a key", jpeg, -1, 100, swf::kTagDefineBitsJPEG2, 0xFFFFFFFF},
      // White in every byte order; transparent pixels are premultiplied to black.
      {"jpeg keyed on white", jpeg, 0xFFFFFF, 255, swf::kTagDefineBitsJPEG3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BannerFile banner{c.path};
    banner.mask = c.mask;
    banner.alpha = c.alpha;
    const Loaded loaded = Load(testing_support::PlainMovie(Cat({kFrame, kEnd})), banner);
    ASSERT_GE(loaded.tags.size(), 3u);
    EXPECT_EQ(loaded.tags[0].code, c.code);
    const auto bitmap = testing_support::DecodeBitmapTag(loaded.tags[0].code, loaded.tags[0].body);
    ASSERT_TRUE(bitmap);
    // The JPEG's colours are lossy by a little.
    const uint32_t got = bitmap->pixels.at(0);
    // Alpha must match exactly, while each colour byte may differ by up to 3 because JPEG is
    // lossy.
    EXPECT_EQ(got >> 24, c.firstPixel >> 24);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(int(got >> shift & 0xFF), int(c.firstPixel >> shift & 0xFF), 3) << shift;
    }
  }
}

TEST(Banner_refusals, a_file_that_is_neither_bmp_nor_jpeg_fails_the_load) {
  // Four 24-bit pixels make rows of 12 bytes, and 50 rows would need 600 bytes, but only 16 are
  // given.
  const Bytes damaged = testing_support::MakeBmp({.width = 4, .height = 50, .rows = Bytes(16)});
  const struct {
    const char* name;
    std::string path;
    const char* detail;
  } cases[] = {
      {"missing", "/nonexistent/banner.bmp", "cannot open the file"},
      {"a BMP with too few rows", Write("banner-damaged.bmp", damaged), "rows of 12 bytes"},
      {"a PNG", Write("banner.png", testing_support::MakePng(2, 2, 3, Bytes(12))),
       "not a JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSwfProcessor processor;
    processor.bannerSettings.path = c.path.c_str();
    // Every refusal throws a swf::Error with the out-of-memory code and message. Only the detail
    // names the banner path and the reason.
    try {
      processor.LoadMovieFromMemory(testing_support::PlainMovie(Cat({kFrame, kEnd})),
                                    CSwfProcessor::kModeWalk);
      // Reached only if the load returns instead of throwing.
      ADD_FAILURE() << "loaded";
    } catch (const swf::Error& e) {
      EXPECT_EQ(e.Code(), swf::kErrOutOfMemory);
      EXPECT_STREQ(e.what(), "Out of memory.");
      EXPECT_NE(e.Detail().find("banner " + c.path), std::string::npos) << e.Detail();
      EXPECT_NE(e.Detail().find(c.detail), std::string::npos) << e.Detail();
    }
  }
}

}  // namespace
