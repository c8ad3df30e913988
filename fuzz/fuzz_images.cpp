// Loads arbitrary bytes as an image file of each kind a bitmap can be replaced from (the
// last byte picks the kind and whether a GIF keeps its colour map), then scales and saves
// the bitmap as the walk would.
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/Errors.h"
#include "swf/ImageImport.h"
#include "swf/TagImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[size - 1];
  const std::span<const uint8_t> file(data, size - 1);
  swf::ImageLimits limits;
  limits.maxPixels = 1 << 22;
  swf::TagImage tag(nullptr);
  tag.SetId(1);
  swf::ImageRecord record;
  swf::ImageLoad load;
  switch (mode % 5) {
    case 0: load = swf::LoadJpegData(file, tag, record, limits); break;
    case 1: load = swf::DecodeJpegData(file, tag, record, limits); break;
    case 2: load = swf::LoadPngData(file, tag, record, limits); break;
    default: load = swf::LoadGifData(file, tag, record, mode % 5 == 3, limits); break;
  }
  if (!load) return 0;
  tag.SetFormat(load.format);
  tag.SetImage(record);
  tag.SetQuality(mode >> 4);
  try {
    if (mode & 8) tag.ScaleImage(7, 5);
    swf::Data out;
    tag.Save(out);
  } catch (const swf::Error&) {
  }
  return 0;
}
