// Bitmaps replaced from image files: the host names a JPEG, PNG or GIF file for a bitmap
// tag, and a TagImage built from it takes the tag's place, scaled to the old bitmap's size.
// A file that cannot be used leaves the tag exactly as it was, with a warning.
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/ImageImport.h"
#include "swf/TagCode.h"
#include "swf/TagImage.h"

namespace {

struct BitmapSize {
  int32_t width;
  int32_t height;
};

constexpr uint8_t kJpegMarkerPrefix = 0xFF;
// Start-of-frame markers: 0xC0 to 0xCF but for the Huffman (0xC4), arithmetic-coding (0xCC)
// tables and the JPEG extensions (0xC8). All lay out precision, height and width alike.
constexpr uint8_t kJpegFirstFrame = 0xC0;
constexpr uint8_t kJpegLastFrame = 0xCF;
constexpr uint8_t kJpegHuffmanTables = 0xC4;
constexpr uint8_t kJpegExtension = 0xC8;
constexpr uint8_t kJpegArithmeticTables = 0xCC;

bool IsFrameMarker(uint8_t marker) {
  return marker >= kJpegFirstFrame && marker <= kJpegLastFrame && marker != kJpegHuffmanTables &&
         marker != kJpegExtension && marker != kJpegArithmeticTables;
}

uint16_t BigU16(movie::ByteReader& r) {
  const uint8_t high = r.ReadU8();
  return static_cast<uint16_t>(high << 8 | r.ReadU8());
}

uint32_t BigU32(movie::ByteReader& r) {
  const uint32_t high = BigU16(r);
  return high << 16 | BigU16(r);
}

// From version 8 on, DefineBitsJPEG2 and 3 may hold a PNG or a GIF89a instead of a JPEG.
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kGifSignature[] = {'G', 'I', 'F', '8'};

std::optional<BitmapSize> EmbeddedPictureSize(movie::ByteReader data) {
  const auto head = data.Slice(data.Position(), data.Position() + sizeof kPngSignature);
  if (head.size() == sizeof kPngSignature && std::equal(head.begin(), head.end(), kPngSignature)) {
    data.Skip(sizeof kPngSignature + 8);  // the IHDR chunk's length and type
    const uint32_t width = BigU32(data), height = BigU32(data);
    if (data.Overrun() || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
    return BitmapSize{int32_t(width), int32_t(height)};
  }
  if (head.size() >= sizeof kGifSignature &&
      std::equal(kGifSignature, kGifSignature + sizeof kGifSignature, head.begin())) {
    data.Skip(6);
    const uint16_t width = data.ReadU16(), height = data.ReadU16();
    if (data.Overrun()) return std::nullopt;
    return BitmapSize{width, height};
  }
  // The first frame header of JPEG data: markers stand alone or carry a big-endian length
  // that counts itself.
  for (;;) {
    while (!data.AtEnd() && data.ReadU8() != kJpegMarkerPrefix) {
    }
    if (data.AtEnd()) return std::nullopt;
    const uint8_t marker = data.ReadU8();
    if (data.Overrun()) return std::nullopt;
    if (marker == kJpegMarkerPrefix) {
      // The marker stood alone: this 0xFF starts the next one.
      data.Seek(data.Position() - 1);
      continue;
    }
    if (IsFrameMarker(marker)) {
      if (data.Remaining() < 7) return std::nullopt;
      data.Skip(3);  // length, precision
      const uint16_t height = BigU16(data);
      const uint16_t width = BigU16(data);
      return BitmapSize{width, height};
    }
    const size_t at = data.Position();
    // A marker without a segment (start or end of image) is followed by the next 0xFF.
    if (data.Remaining() >= 1 && data.Slice(at, at + 1)[0] == kJpegMarkerPrefix) continue;
    if (data.Remaining() < 2) return std::nullopt;
    const uint16_t length = BigU16(data);
    data.Seek(at + length);
    if (at + length >= data.Size()) return std::nullopt;
  }
}

// The size of the bitmap a tag defines, when its body tells it.
std::optional<BitmapSize> OldBitmapSize(int code, const movie::ByteReader& body) {
  movie::ByteReader data = body;
  data.Seek(2);  // the id
  switch (code) {
    case swf::kTagDefineBitsLossless:
    case swf::kTagDefineBitsLossless2: {
      data.ReadU8();  // the bitmap format
      const uint16_t width = data.ReadU16(), height = data.ReadU16();
      if (data.Overrun()) return std::nullopt;
      return BitmapSize{width, height};
    }
    case swf::kTagDefineBitsJPEG3:
      data.ReadU32();  // where the alpha data starts
      [[fallthrough]];
    case swf::kTagDefineBits:
    case swf::kTagDefineBitsJPEG2:
      if (data.Overrun()) return std::nullopt;
      return EmbeddedPictureSize(data);
    default:
      return std::nullopt;
  }
}

// Loads the host's file (and mask) into `bitmap`; empty on success, else why not and the
// file to blame.
std::string LoadBitmap(swf::TagImage& bitmap, const std::string& image, const std::string& mask,
                       int32_t quality, bool noscale, std::string& blamed) {
  blamed = image;
  const int kind = swf::ImageKindFromName(image.c_str());
  swf::ImageRecord record;
  swf::ImageLoad load;
  switch (kind) {
    case swf::kImageJpeg:
      if (noscale && mask.empty()) {
        load = swf::LoadJpegFile(image.c_str(), bitmap, record);
        break;
      }
      load = swf::DecodeJpegFile(image.c_str(), bitmap, record);
      bitmap.SetQuality(quality);
      break;
    case swf::kImagePng: load = swf::LoadPngFile(image.c_str(), bitmap, record); break;
    case swf::kImageGif: load = swf::LoadGifFile(image.c_str(), bitmap, record, noscale); break;
    default: return "the name does not end in .jpg, .jpeg, .png or .gif";
  }
  if (!load) return load.problem;
  bitmap.SetFormat(load.format);
  bitmap.SetImage(record);
  if (kind != swf::kImageJpeg || mask.empty() || load.format != swf::TagImage::kFormatJpeg) {
    return {};
  }
  // The mask's grey levels become the alpha channel; it must be a JPEG of the same size.
  blamed = mask;
  swf::ImageRecord maskRecord;
  if (swf::ImageKindFromName(mask.c_str()) != swf::kImageJpeg) {
    return "a mask must be a JPEG file (.jpg or .jpeg)";
  }
  const swf::ImageLoad maskLoad = swf::DecodeJpegFile(mask.c_str(), bitmap, maskRecord);
  if (!maskLoad) return maskLoad.problem;
  const int applied = bitmap.ApplyMaskImage(maskRecord);
  bitmap.FreeBlock(maskRecord.data);
  if (applied != 0) {
    return swf::Detail("the mask is %d x %d pixels, the picture %d x %d", maskRecord.width,
                       maskRecord.height, bitmap.Width(), bitmap.Height());
  }
  return {};
}

}  // namespace

CSwfProcessor::TagResult CSwfProcessor::ProcessBitmap(swf::TagBase* parent, TagRecord& tag) {
  if (!HookImage) return KeepRaw(parent, tag);
  movie::ByteReader& body = tag.body;
  const uint16_t id = body.ReadU16();
  if (body.Overrun()) return KeepRaw(parent, tag);
  CString image, mask;
  int32_t quality = 0, noscale = 0;
  if (!HookImage(id, image, mask, &quality, &noscale, hookContext) || image.empty()) {
    return KeepRaw(parent, tag);
  }

  auto* bitmap = new swf::TagImage(parent);
  bitmap->SetId(id);
  std::string blamed;
  std::string problem =
      LoadBitmap(*bitmap, image.str(), mask.str(), quality, noscale != 0, blamed);
  if (problem.empty() && !noscale) {
    const std::optional<BitmapSize> old = OldBitmapSize(tag.code, body);
    if (old && old->width > 0 && old->height > 0 &&
        (old->width != bitmap->Width() || old->height != bitmap->Height())) {
      // A damaged tag may claim any size; the scaled copy keeps to what a bitmap tag holds
      // and to the loaders' limit.
      if (old->width > swf::kMaxBitmapSide || old->height > swf::kMaxBitmapSide) {
        problem = swf::Detail("the old bitmap claims %d x %d pixels, more than a bitmap holds",
                              old->width, old->height);
      } else if (uint64_t(old->width) * uint64_t(old->height) > swf::ImageLimits{}.maxPixels) {
        problem = swf::Detail("the old bitmap's %d x %d pixels exceed the limit", old->width,
                              old->height);
      } else if (!bitmap->ScaleImage(old->width, old->height)) {
        problem = swf::Detail("out of memory scaling it to %d x %d pixels", old->width,
                              old->height);
      }
    }
  }
  if (!problem.empty()) {
    swf::Diagnose("WARNING: bitmap %u kept: %s: %s\n", unsigned{id}, blamed.c_str(),
                  problem.c_str());
    bitmap->Detach();
    bitmap->ClearLinks();
    delete bitmap;
    return KeepRaw(parent, tag);
  }
  // The old picture's bytes are replaced as a whole, not lost.
  body.Skip(body.Remaining());
  return TagResult::kRebuilt;
}
