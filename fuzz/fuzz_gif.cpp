// Decodes arbitrary bytes as a GIF file, every block and raster, within a pixel limit that
// keeps each run quick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  swf::GifLimits limits;
  limits.maxPixels = 1 << 22;
  swf::DecodeGif(std::span<const uint8_t>(data, size), limits);
  return 0;
}
