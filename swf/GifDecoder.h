// Our own GIF reader (87a and 89a): the screen descriptor with its global colour map, then
// every image and extension block in file order, each image with its colour map and its
// raster of colour indices. No colour conversion happens here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace swf {

// Entries as 0xAARRGGBB, alpha 255 for every entry read from a file.
struct GifColorMap {
  std::vector<uint32_t> entries;
};

struct GifScreen {
  uint16_t width = 0;
  uint16_t height = 0;
  bool hasGlobalMap = false;
  uint8_t colorResolution = 1;  // 1..8
  bool sorted = false;
  uint8_t bitsPerPixel = 1;  // 1..8
  uint8_t background = 0;
  uint8_t aspect = 0;
  GifColorMap globalMap;
};

struct GifImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool hasLocalMap = false;
  bool interlaced = false;
  bool sorted = false;
  uint8_t reserved = 0;      // the two reserved bits of the packed byte
  uint8_t bitsPerPixel = 1;  // of the local map
  GifColorMap localMap;      // no entries when there is none
  // `height` rows of `width` colour indices, rows top to bottom; pixels the code stream
  // never reached are 0. Zeroed pages are only touched once written.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> raster;

  std::span<const uint8_t> Pixels() const {
    return {raster.get(), raster ? size_t{width} * height : 0};
  }
  std::span<const uint8_t> Row(size_t y) const { return Pixels().subspan(y * width, width); }
};

struct GifExtension {
  uint8_t label = 0;
  std::vector<std::vector<uint8_t>> subBlocks;  // each 1..255 bytes
};

struct GifBlock {
  uint8_t separator = 0;  // ',' image, '!' extension
  std::variant<GifImage, GifExtension> content;
};

struct GifFile {
  uint8_t signature[6] = {'G', 'I', 'F', '8', '7', 'a'};
  GifScreen screen;
  std::vector<GifBlock> blocks;
};

struct GifLimits {
  // Pixels of all rasters together; a file that needs more is refused. The default holds
  // a 16384 x 16384 picture.
  uint64_t maxPixels = uint64_t{16384} * 16384;
  // Stops after the first image (the bitmap loader needs no more).
  bool firstImageOnly = false;
};

enum class GifFailure { kNotGif, kTooLarge, kOutOfMemory };

// Decodes a whole file held in memory. Bytes past the end read as 0, so a truncated file
// yields what it holds. Fails only when the signature is not "GIF", the rasters would
// need more pixels than `limits` allow, or memory runs out.
std::variant<GifFile, GifFailure> DecodeGif(std::span<const uint8_t> file,
                                            const GifLimits& limits = {});

}  // namespace swf
