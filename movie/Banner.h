// The banner a host lays over every movie it loads: a bitmap from a BMP or JPEG file, a
// rectangle filled with it, and its placement at the top-left corner of the stage, above the
// movie's own content from the first frame on.
#pragma once

#include <cstdint>
#include <optional>

#include "movie/ByteReader.h"

namespace swf {
class TagBase;
}

namespace movie {

struct BannerIds {
  uint16_t bitmapId = 0;
  uint16_t shapeId = 0;
  uint16_t depth = 0;
};

// The ids the banner takes when they are free.
inline constexpr uint16_t kBannerBitmapId = 50000;
inline constexpr uint16_t kBannerShapeId = 50001;
inline constexpr uint16_t kBannerDepth = 50000;

// Ids and a depth for the banner in the movie whose tag records `tags` reads from its
// position: the usual ones, or when the movie uses them the next free ids (from 50000 up,
// then from 1) and the depth above the deepest one its main timeline places. Nothing when no
// two ids or no such depth are free.
std::optional<BannerIds> FindBannerIds(ByteReader tags);

// The complete FileAttributes record at the reader's position (length 0 when the first
// record is another tag). Players read that tag only as a movie's first.
struct FileAttributes {
  size_t length = 0;
  bool actionScript3 = false;
};
FileAttributes LeadingFileAttributes(ByteReader tags);

// Appends the banner's bitmap, shape and placement to `root`: the picture of the BMP or
// JPEG file `path`, drawn one pixel to 20 twips and placed at `scale`. `mask` is a Windows
// colour 0x00BBGGRR shown transparent (negative: none), and with it every other pixel takes
// the low byte of `alpha`. `actionScript3` places it with a record such movies' players read
// right. Throws error 5 ("Out of memory.", the detail naming the file and
// the reason) when the file is neither a BMP nor a JPEG that can be read.
void InsertBanner(swf::TagBase* root, const char* path, double scale, int32_t mask,
                  int32_t alpha, const BannerIds& ids, bool actionScript3);

}  // namespace movie
