// Loads arbitrary bytes as an image file of every kind a bitmap can be replaced from (a
// file whose extension lies is as likely as an honest one), then scales and saves each
// bitmap that loads, as the walk would.
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/Errors.h"
#include "swf/ImageImport.h"
#include "swf/TagImage.h"

namespace {

enum Loader { kStoredJpeg, kDecodedJpeg, kPng, kGifKeepingMap, kGifExpanded, kLoaders };

void Try(Loader loader, std::span<const uint8_t> file) {
  swf::ImageLimits limits;
  limits.maxPixels = 1 << 22;
  swf::TagImage tag(nullptr);
  tag.SetId(1);
  swf::ImageRecord record;
  swf::ImageLoad load;
  switch (loader) {
    case kStoredJpeg: load = swf::LoadJpegData(file, tag, record, limits); break;
    case kDecodedJpeg: load = swf::DecodeJpegData(file, tag, record, limits); break;
    case kPng: load = swf::LoadPngData(file, tag, record, limits); break;
    default: load = swf::LoadGifData(file, tag, record, loader == kGifKeepingMap, limits); break;
  }
  if (!load) return;
  tag.SetFormat(load.format);
  tag.SetImage(record);
  tag.SetQuality(static_cast<int32_t>(file.size() % 101));
  try {
    if (file.size() % 2) tag.ScaleImage(7, 5);
    swf::Data out;
    tag.Save(out);
  } catch (const swf::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int loader = 0; loader < kLoaders; ++loader) {
    Try(static_cast<Loader>(loader), std::span<const uint8_t>(data, size));
  }
  return 0;
}
