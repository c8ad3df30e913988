// Image files the tests make themselves, with the libraries (libpng, libjpeg, giflib's
// encoder) rather than with the code under test; and the decoding of bitmap tags back into
// pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// `channels` bytes per pixel at 8 bits (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA), rows top to
// bottom. `transparentGrey` adds a tRNS chunk to a grey picture.
Bytes MakePng(int width, int height, int channels, const Bytes& pixels,
              std::optional<uint8_t> transparentGrey = {}, bool interlaced = false);
// A PNG whose header announces this size and whose data is one empty row's worth (for
// size checks that must refuse it before decoding).
Bytes MakePngHeaderOnly(uint32_t width, uint32_t height);

// RGB pixels (3 bytes each), or CMYK ones (4 bytes) when `cmyk`.
Bytes MakeJpeg(int width, int height, const Bytes& pixels, int quality = 95, bool cmyk = false);
// RGB pixels of a decoded JPEG (libjpeg), empty on failure.
Bytes DecodeJpeg(const Bytes& jpeg, int* width = nullptr, int* height = nullptr);

// The size a JPEG's header gives (libjpeg), without decoding; nothing when it does not
// parse. A tables stream in front (ending 0xFF 0xD9 0xFF 0xD8) is joined to the picture.
std::optional<std::pair<int, int>> JpegSize(const Bytes& jpeg);

// One-image GIF: index per pixel, colour map of RGB triples (its size a power of two,
// 2..256); `transparent` adds a graphic control extension.
Bytes MakeGif(int width, int height, const Bytes& indices, const Bytes& colorMap,
              std::optional<int> transparent = {});

// A BMP file laid out by hand: the file header, a 40-byte information header (or the
// 12-byte OS/2 one when `core`), `extra` (masks, colour table) and `rows` as given. The
// pixels start right after `extra` unless `pixelOffset` says otherwise.
struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  bool core = false;
  Bytes extra{};
  Bytes rows{};
  int64_t pixelOffset = -1;
};
Bytes MakeBmp(const BmpLayout& layout);

// zlib inflate; empty on failure.
Bytes Inflate(const uint8_t* data, size_t size, size_t expected);

// A bitmap tag's body read back: the tag code, id, size and the pixels as 0xAARRGGBB (the
// alpha of a tag without alpha is 255). JPEG data is decoded with libjpeg.
struct DecodedBitmap {
  int code = 0;
  uint16_t id = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
std::optional<DecodedBitmap> DecodeBitmapTag(int code, const Bytes& body);

}  // namespace testing_support
