// Reads arbitrary bytes as a BMP banner, with and without a colour key, and saves each
// bitmap that loads, as the banner would be.
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/Errors.h"
#include "swf/ImageImport.h"
#include "swf/TagImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  swf::ImageLimits limits;
  limits.maxPixels = 1 << 22;
  for (const int32_t key : {-1, 0x00FF00}) {
    swf::TagImage tag(nullptr);
    tag.SetId(1);
    swf::ImageRecord record;
    const swf::ImageLoad load = swf::LoadBmpData(std::span<const uint8_t>(data, size), tag,
                                                 record, key, size % 256);
    if (!load) continue;
    tag.SetFormat(load.format);
    tag.SetImage(record);
    try {
      swf::Data out;
      tag.Save(out);
    } catch (const swf::Error&) {
    }
  }
  return 0;
}
