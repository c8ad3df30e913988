// Our own BMP reader, for the banner: Windows (40-byte and longer information header) and
// OS/2 (12-byte core header) bitmaps of 1, 4 and 8 bits with a colour table, uncompressed or
// run-length encoded, and of 16, 24 and 32 bits, uncompressed or with bit-field masks.
// Every read stays inside the file; a header that claims more than the file holds fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace swf {

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  // 1, 4 or 8: `pixels` holds one colour index per pixel and `colors` the table (at most
  // 256 entries as 0x00RRGGBB). Deeper: `pixels` holds 3 bytes red, green, blue per pixel.
  uint16_t bitsPerPixel = 0;
  std::vector<uint32_t> colors;
  // Rows top to bottom, without padding.
  std::vector<uint8_t> pixels;

  bool Indexed() const { return bitsPerPixel <= 8; }
};

struct BmpLimits {
  // Pixels of the picture; larger files are refused before anything is allocated.
  uint64_t maxPixels = uint64_t{16384} * 16384;
};

// The picture, or why the file cannot be read.
std::variant<BmpImage, std::string> DecodeBmp(std::span<const uint8_t> file,
                                              const BmpLimits& limits = {});

}  // namespace swf
