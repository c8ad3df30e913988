// Image files turned into bitmap data for a TagImage: JPEG (stored as it is, or decoded),
// PNG and GIF, and BMP for the banner. Every loader reads its whole input through a bounded reader, refuses what a
// bitmap tag cannot hold or what would exceed the limits below, and on failure allocates
// nothing and says why.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "swf/TagImage.h"

namespace swf {

enum ImageKind : int { kImageNone = 0, kImageJpeg = 1, kImagePng = 2, kImageGif = 3 };

// The kind the path's extension names, compared without regard to case: "jpg" and "jpeg",
// "png", "gif"; kImageNone for anything else or no extension.
int ImageKindFromName(const char* path);

struct ImageLimits {
  // Pixels of one decoded picture (4 bytes each): 16384 x 16384, a 1 GiB pixel buffer.
  uint64_t maxPixels = uint64_t{16384} * 16384;
  // Bytes of an image file read into memory.
  uint64_t maxFileBytes = uint64_t{1} << 30;
};

// The widest and tallest picture a bitmap tag can hold.
inline constexpr int32_t kMaxBitmapSide = 65535;

// What a loader made of its input: the TagImage format to set and the record filled, or
// format 0 (kFormatNone) with the reason in `problem`.
struct ImageLoad {
  int32_t format = TagImage::kFormatNone;
  std::string problem;
  explicit operator bool() const { return format != TagImage::kFormatNone; }
};

// The file's bytes unchanged (kFormatStoredJpeg), once its JPEG header parses: width is the
// byte length, height 0.
ImageLoad LoadJpegFile(const char* path, TagImage& tag, ImageRecord& record,
                       const ImageLimits& limits = {});
// 32-bit pixels, alpha 255 (kFormatJpeg).
ImageLoad DecodeJpegFile(const char* path, TagImage& tag, ImageRecord& record,
                         const ImageLimits& limits = {});
// 32-bit pixels, premultiplied where transparent (kFormatRgb32).
ImageLoad LoadPngFile(const char* path, TagImage& tag, ImageRecord& record,
                      const ImageLimits& limits = {});
// The first picture: its colour table and indices when `keepColorMap` (kFormatColorMapped),
// else 32-bit pixels (kFormatRgb32).
ImageLoad LoadGifFile(const char* path, TagImage& tag, ImageRecord& record, bool keepColorMap,
                      const ImageLimits& limits = {});
// A BMP file: kFormatRgb32 for more than 8 bits per pixel, else kFormatColorMapped. With a
// colour key (a Windows colour 0x00BBGGRR, red in the low byte; negative: none) pixels of
// that colour become transparent and all others take the low byte of `alpha`, and
// `hasAlpha` is set; 32-bit pixels then have their alpha softened at the key's edges
// (each pixel not of the key's colour takes the mean alpha of its 3 x 3 neighbourhood).
ImageLoad LoadBmpFile(const char* path, TagImage& tag, ImageRecord& record, int32_t colorKey,
                      int32_t alpha, const ImageLimits& limits = {});

// The same from bytes in memory.
ImageLoad LoadJpegData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                       const ImageLimits& limits = {});
ImageLoad DecodeJpegData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                         const ImageLimits& limits = {});
ImageLoad LoadPngData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      const ImageLimits& limits = {});
ImageLoad LoadGifData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      bool keepColorMap, const ImageLimits& limits = {});
ImageLoad LoadBmpData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      int32_t colorKey, int32_t alpha, const ImageLimits& limits = {});

// On decoded 32-bit pixels: those whose colour is the key (0x00BBGGRR) become transparent,
// all others take the low byte of `alpha` when it is below 255; `hasAlpha` is set when
// either happens, and the colours are premultiplied. A negative key changes nothing.
void ApplyColourKey(int32_t colorKey, ImageRecord& record, int32_t alpha);

}  // namespace swf
