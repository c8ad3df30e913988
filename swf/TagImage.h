// One bitmap character built from an image file, written as DefineBitsLossless(2) or
// DefineBitsJPEG2/3. The movie's own bitmaps are never decoded: they stay raw tags.
#pragma once

#include <cstdint>

#include "swf/TagBase.h"

namespace swf {

// What a loader fills: the pixels in a block of the TagImage's manager.
struct ImageRecord {
  uint8_t hasAlpha = 0;
  int32_t width = 0;   // pixels; for a stored JPEG the byte length of `data`
  int32_t height = 0;  // rows; 0 for a stored JPEG
  uint8_t* data = nullptr;
};

class TagImage : public TagBaseID {
 public:
  // How `data` is laid out, and so which tag Save writes.
  enum Format : int32_t {
    kFormatNone = 0,
    // 32-bit pixels written in the smallest lossless form.
    kFormatLossless = 1,
    // A 256-entry colour table (RGB, or premultiplied RGBA with alpha), then index rows
    // padded to a multiple of 4.
    kFormatColorMapped = 2,
    kFormatRgb15 = 3,   // 32-bit pixels written as 15-bit RGB
    kFormatRgb32 = 4,   // 32-bit pixels written as they are
    kFormatJpeg = 5,    // 32-bit pixels encoded as JPEG (with an alpha channel when set)
    kFormatStoredJpeg = 6,  // a complete JPEG file, written unchanged
  };

  // 32-bit pixels are 4 bytes alpha, red, green, blue, rows top to bottom without padding;
  // where alpha is below 255 the colours are premultiplied (c * alpha / 255).
  static constexpr int kPixelBytes = 4;

  explicit TagImage(TagBase* parent);

  int32_t GetFormat() const { return format_; }
  void SetFormat(int32_t format) { format_ = format; }
  // JPEG quality 1..100 for kFormatJpeg; 0 takes the JPEG library's default.
  int32_t Quality() const { return quality_; }
  void SetQuality(int32_t quality) { quality_ = quality; }
  bool HasAlpha() const { return hasAlpha_ != 0; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const uint8_t* Pixels() const { return data_; }

  // Releases the previous data and takes `data` (a block of this tag's manager).
  void SetImage(int32_t width, int32_t height, uint8_t* data, bool hasAlpha);
  void SetImage(const ImageRecord& record) {
    SetImage(record.width, record.height, record.data, record.hasAlpha != 0);
  }
  // Nearest-neighbour resampling of 32-bit pixels; 1, or 0 (nothing changed) when a size is
  // 0 or not positive, or the format holds no 32-bit pixels.
  int ScaleImage(int32_t newWidth, int32_t newHeight);
  // The alpha of every pixel becomes the mean of the mask pixel's red, green and blue, and
  // the colours are premultiplied by it; 0, or -1 (nothing changed) when the sizes differ.
  int ApplyMaskImage(const ImageRecord& mask);
  // Encodes the 32-bit pixels as JPEG, split the SWF way: `tables` receives a complete
  // stream of the tables (start, tables, end) and `image` the frame and scan.
  void EncodeJpeg(Data& tables, Data& image);

  int PrepareSave() override;
  // Writes the bitmap tag for the format (nothing for kFormatNone); always 0.
  int Save(Data& data) override;

 private:
  void SaveLossless(Data& data);
  void SaveColorMapped(Data& data, const uint8_t* table, int32_t tableEntries,
                       const uint8_t* indices, size_t indicesSize);
  void SaveRgb15(Data& data);
  void SaveRgb32(Data& data);
  void SaveJpeg(Data& data);
  void SaveStoredJpeg(Data& data);

  int32_t format_ = kFormatNone;
  uint8_t hasAlpha_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t* data_ = nullptr;
  int32_t quality_ = 0;
};

}  // namespace swf
