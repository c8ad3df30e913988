/*
 * Writes one bitmap definition tag into the movie from pixels of 4 bytes each (alpha, red, green,
 * blue, as PixelAt and the savers read them). Save picks a path by format_: SaveLossless tries a
 * colour table of at most 256 entries and otherwise falls back to 15-bit or 32-bit lossless,
 * SaveJpeg runs libjpeg and splits its output into a tables stream and an image stream with
 * JpegStreamSplitter, and SaveStoredJpeg copies bytes as they are. Every path opens a BitmapRecord
 * before its body and calls Finish after it, so the record's length is patched once the whole body
 * is in the buffer.
 */
#include "swf/TagImage.h"

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "swf/Compression.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/TagFlags.h"

namespace swf {
namespace {

// JPEG markers the stream split tells apart (the byte after 0xFF).
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kMarkerStartOfImage = 0xD8;
constexpr uint8_t kMarkerEndOfImage = 0xD9;
constexpr uint8_t kMarkerStartOfScan = 0xDA;
constexpr uint8_t kMarkerBaselineFrame = 0xC0;
constexpr uint8_t kMarkerJfif = 0xE0;

// Pieces the JPEG compressor hands over at a time.
constexpr size_t kJpegPiece = 4096;

// A 257th colour ends the search for a colour table.
constexpr int kMaxTableColors = 256;

// Negative sizes count as 0, so a -5 x 10 image has no pixels; the product is taken in size_t so
// large sizes do not overflow int32_t.
size_t PixelCount(int32_t width, int32_t height) {
  return size_t(std::max(width, 0)) * size_t(std::max(height, 0));
}

// Rounds up to a multiple, e.g. Padded(13, 4) = 16; lossless rows are padded this way.
size_t Padded(size_t n, size_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// Zlib-compressed `input`, or an error when the compressor fails.
void AppendCompressed(Data& body, std::span<const uint8_t> input) {
  if (!CompressZlib(input, body)) Raise(kErrOutOfMemory, "the bitmap could not be compressed");
}

// A bitmap record written straight into the movie's buffer, so that its compressed data is
// not copied once more: the header first (long, whatever the size, as authoring tools write
// bitmap tags), its length patched in once the body is complete.
class BitmapRecord {
 public:
  // The header goes out with length 0 in its long form, and bodyStart_ records where the body
  // begins.
  BitmapRecord(Data& data, int code) : data_(data) {
    WriteTagHeader(data_, code, 0, true);
    bodyStart_ = data_.ByteSize();
  }
  // The 32-bit length sits in the four bytes just before the body, written as two 16-bit halves,
  // low half first: 70000 (0x00011170) puts 0x1170 at bodyStart_-4 and 0x0001 at bodyStart_-2.
  void Finish() {
    const uint32_t length = data_.ByteSize() - bodyStart_;
    data_.PatchU16(bodyStart_ - 4, static_cast<uint16_t>(length));
    data_.PatchU16(bodyStart_ - 2, static_cast<uint16_t>(length >> 16));
  }

 private:
  Data& data_;
  uint32_t bodyStart_ = 0;
};

uint8_t Red(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
uint8_t Green(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
uint8_t Blue(uint32_t argb) { return static_cast<uint8_t>(argb); }

// Packs the bytes big-endian, so the alpha byte lands in the top 8 bits and Red, Green and Blue
// pick the rest.
uint32_t PixelAt(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Divides the compressor's marker stream between the tables and the image streams; fed
// piece by piece, so its state carries across pieces.
class JpegStreamSplitter {
 public:
  JpegStreamSplitter(Data& tables, Data& image) : tables_(tables), image_(image) {}

  // Works byte by byte from kPrefix; a byte other than 0xFF where a marker should start is
  // reported and skipped.
  void Feed(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    while (i < size) {
      const uint8_t b = bytes[i];
      switch (state_) {
        case State::kPrefix:
          if (b == kMarkerPrefix) {
            state_ = State::kMarker;
          } else {
            Diagnose("WARNING: at offset %ld the JPEG format didn't send us 0xFF when "
                     "expected! (Got 0x%02X instead)\n",
                     static_cast<long>(offset_ + i), b);
          }
          ++i;
          break;
        case State::kMarker:
          ++i;
          if (b == kMarkerPrefix) break;  // a fill byte
          // A start-of-image marker opens both streams, so each of them becomes a stream of its
          // own.
          if (b == kMarkerStartOfImage) {
            Marker(tables_, b);
            Marker(image_, b);
            state_ = State::kPrefix;
          } else if (b == kMarkerStartOfScan || b == kMarkerEndOfImage) {
            Marker(tables_, kMarkerEndOfImage);
            Marker(image_, b);
            state_ = State::kScan;
          } else {
            // Baseline frame and JFIF segments belong to the image stream; every other segment,
            // such as quantisation or Huffman tables, goes to the tables stream.
            target_ = (b == kMarkerBaselineFrame || b == kMarkerJfif) ? &image_ : &tables_;
            Marker(*target_, b);
            state_ = State::kLengthHigh;
          }
          break;
        case State::kLengthHigh:
          target_->AppendByte(b);
          // Segment lengths are big-endian and are copied to the same stream as their marker.
          remaining_ = size_t{b} << 8;
          state_ = State::kLengthLow;
          ++i;
          break;
        case State::kLengthLow:
          target_->AppendByte(b);
          remaining_ |= b;
          // The length counts its own two bytes.
          remaining_ = remaining_ >= 2 ? remaining_ - 2 : 0;
          state_ = remaining_ ? State::kSegment : State::kPrefix;
          ++i;
          break;
        case State::kSegment: {
          // A segment can straddle two pieces; remaining_ keeps the part still owed for the next
          // Feed.
          const size_t n = std::min(remaining_, size - i);
          target_->AppendBytes(bytes + i, n);
          i += n;
          remaining_ -= n;
          if (remaining_ == 0) state_ = State::kPrefix;
          break;
        }
        case State::kScan:
          image_.AppendBytes(bytes + i, size - i);
          i = size;
          break;
      }
    }
    // offset_ counts the bytes of earlier pieces, so warning offsets are counted from the start of
    // the whole stream.
    offset_ += size;
  }

 private:
  enum class State { kPrefix, kMarker, kLengthHigh, kLengthLow, kSegment, kScan };

  static void Marker(Data& to, uint8_t marker) {
    to.AppendByte(kMarkerPrefix);
    to.AppendByte(marker);
  }

  Data& tables_;
  Data& image_;
  Data* target_ = nullptr;
  State state_ = State::kPrefix;
  size_t remaining_ = 0;
  size_t offset_ = 0;
};

// manager must stay the first member: the callbacks cast cinfo->dest back to this struct.
struct JpegDestination {
  jpeg_destination_mgr manager;
  JpegStreamSplitter* splitter;
  uint8_t piece[kJpegPiece];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  dest->manager.next_output_byte = dest->piece;
  dest->manager.free_in_buffer = kJpegPiece;
}

// libjpeg calls this only when the buffer is full, so the whole piece is fed; TRUE tells it the
// buffer was emptied.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  dest->splitter->Feed(dest->piece, kJpegPiece);
  InitDestination(cinfo);
  return TRUE;
}

// At the end only the filled part of the last piece is fed.
void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
  dest->splitter->Feed(dest->piece, kJpegPiece - dest->manager.free_in_buffer);
}

struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Jumps back to the setjmp in CompressJpeg instead of the library's default exit.
void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Compresses `height` rows of 32-bit pixels; false when the library fails. Nothing with a
// destructor lives in this frame, so the library's error exit may jump back into it.
bool CompressJpeg(const uint8_t* pixels, int32_t width, int32_t height, int32_t quality,
                  uint8_t* row, JpegDestination& destination) {
  jpeg_compress_struct cinfo;
  JpegErrorJump error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  error.manager.output_message = IgnoreMessage;
  // A nonzero return means JumpOnError fired; destroying the struct releases the library's memory
  // before reporting failure.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  destination.manager.init_destination = InitDestination;
  destination.manager.empty_output_buffer = EmptyOutputBuffer;
  destination.manager.term_destination = TermDestination;
  cinfo.dest = &destination.manager;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  // Only the three colour channels are encoded; SaveJpeg writes alpha separately.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Quality 0 keeps the library's default; any other value is clamped, so 150 becomes 100 and -3
  // becomes 1.
  if (quality != 0) jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* in = pixels + size_t{cinfo.next_scanline} * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x, in += 4) {
      // Byte 0 of each pixel (alpha) is dropped and red, green, blue are copied into the 3-byte
      // row.
      row[x * 3] = in[1];
      row[x * 3 + 1] = in[2];
      row[x * 3 + 2] = in[3];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

TagImage::TagImage(TagBase* parent) : TagBaseID("image", parent) {}

// The image takes ownership of `data`; the old block is freed unless the same pointer is passed
// again.
void TagImage::SetImage(int32_t width, int32_t height, uint8_t* data, bool hasAlpha) {
  if (data_ != data) FreeBlock(data_);
  width_ = width;
  height_ = height;
  data_ = data;
  hasAlpha_ = hasAlpha ? 1 : 0;
}

// Nearest-neighbour scaling. It returns 0 and keeps the image when a size is not positive, there
// are no pixels, the format does not hold 4-byte pixels, or the allocation fails. For 100 to 40
// columns, rx is 2.5 and column 3 reads source column 7.
int TagImage::ScaleImage(int32_t newWidth, int32_t newHeight) {
  const bool pixels32 = format_ == kFormatLossless || format_ == kFormatRgb15 ||
                        format_ == kFormatRgb32 || format_ == kFormatJpeg;
  if (newWidth <= 0 || newHeight <= 0 || width_ <= 0 || height_ <= 0 || !data_ || !pixels32) {
    return 0;
  }
  uint8_t* scaled;
  try {
    scaled = static_cast<uint8_t*>(
        AllocateBlock(PixelCount(newWidth, newHeight) * kPixelBytes, "Image for scale"));
  } catch (const Error&) {
    return 0;
  }
  const float rx = static_cast<float>(width_) / static_cast<float>(newWidth);
  const float ry = static_cast<float>(height_) / static_cast<float>(newHeight);
  std::vector<int32_t> columns(static_cast<size_t>(newWidth));
  for (int32_t j = 0; j < newWidth; ++j) {
    // Clamps float rounding so no column index goes past the last source column.
    columns[j] = std::min(static_cast<int32_t>(static_cast<float>(j) * rx), width_ - 1);
  }
  uint8_t* out = scaled;
  for (int32_t i = 0; i < newHeight; ++i) {
    const int32_t y = std::min(static_cast<int32_t>(static_cast<float>(i) * ry), height_ - 1);
    const uint8_t* row = data_ + size_t(y) * size_t(width_) * kPixelBytes;
    for (int32_t j = 0; j < newWidth; ++j, out += kPixelBytes) {
      std::memcpy(out, row + size_t(columns[j]) * kPixelBytes, kPixelBytes);
    }
  }
  SetImage(newWidth, newHeight, scaled, hasAlpha_ != 0);
  return 1;
}

// Alpha is the mean of the mask's colour bytes, e.g. (200, 100, 0) gives 100, and the colours are
// premultiplied, so red 255 becomes 100. Returns -1 when the sizes differ or either buffer is
// null.
int TagImage::ApplyMaskImage(const ImageRecord& mask) {
  if (mask.width != width_ || mask.height != height_ || !mask.data || !data_) return -1;
  const size_t n = PixelCount(width_, height_);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* m = mask.data + i * kPixelBytes;
    uint8_t* p = data_ + i * kPixelBytes;
    const auto alpha = static_cast<uint8_t>((unsigned{m[1]} + m[2] + m[3]) / 3);
    p[0] = alpha;
    // Fully opaque pixels stay as they are; any other pixel turns hasAlpha_ on.
    if (alpha == 255) continue;
    hasAlpha_ = 1;
    for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>(p[c] * alpha / 255);
  }
  return 0;
}

// The row holds at least one pixel of 3 bytes. The destination sits on the heap because it holds a
// 4096-byte piece, and the row is freed before raising, so the failure path does not keep it.
void TagImage::EncodeJpeg(Data& tables, Data& image) {
  auto* row = static_cast<uint8_t*>(AllocateBlock(size_t(std::max(width_, 1)) * 3,
                                                  "row used to read a JPEG image"));
  JpegStreamSplitter splitter(tables, image);
  auto destination = std::make_unique<JpegDestination>();
  destination->splitter = &splitter;
  const bool done = CompressJpeg(data_, width_, height_, quality_, row, *destination);
  FreeBlock(row);
  if (!done) Raise(kErrOutOfMemory, Detail("bitmap %u could not be encoded as JPEG", Id()));
}

int TagImage::PrepareSave() {
  // Bitmaps with alpha need version 3, others 2; this applies only to formats whose value lies
  // from kFormatLossless to kFormatJpeg.
  if (format_ >= kFormatLossless && format_ <= kFormatJpeg) RaiseVersion(hasAlpha_ ? 3 : 2);
  return TagBase::PrepareSave();
}

int TagImage::Save(Data& data) {
  switch (format_) {
    case kFormatLossless: SaveLossless(data); break;
    case kFormatColorMapped: {
      // In this form data_ already holds a 256-entry table followed by rows padded to 4 bytes.
      const int32_t entrySize = hasAlpha_ ? 4 : 3;
      const size_t rows = Padded(size_t(std::max(width_, 0)), 4) * size_t(std::max(height_, 0));
      SaveColorMapped(data, data_, kMaxTableColors, data_ + kMaxTableColors * entrySize, rows);
      break;
    }
    case kFormatRgb15: SaveRgb15(data); break;
    case kFormatRgb32: SaveRgb32(data); break;
    case kFormatJpeg: SaveJpeg(data); break;
    case kFormatStoredJpeg: SaveStoredJpeg(data); break;
    default: break;
  }
  return 0;
}

void TagImage::SaveLossless(Data& data) {
  // Rows are padded to 4 bytes, and room for 256 four-byte entries is kept in front of them, so
  // the real table can be placed right before the rows and compressed with them as one block.
  const size_t pitch = Padded(size_t(width_), 4);
  auto* indices = static_cast<uint8_t*>(AllocateBlock(
      kMaxTableColors * 4 + pitch * size_t(height_), "8 bits image & space for palette"));
  std::unordered_map<uint32_t, uint8_t> seen;
  std::vector<uint32_t> colors;
  bool tooMany = false;
  for (int32_t y = 0; y < height_ && !tooMany; ++y) {
    uint8_t* out = indices + kMaxTableColors * 4 + size_t(y) * pitch;
    // The padding bytes at the end of each row are zeroed.
    std::memset(out + width_, 0, pitch - size_t(width_));
    const uint8_t* in = data_ + size_t(y) * size_t(width_) * kPixelBytes;
    for (int32_t x = 0; x < width_; ++x, in += kPixelBytes) {
      const uint32_t pixel = PixelAt(in);
      // A new colour gets the next index; the 257th distinct colour stops the scan and gives up on
      // a table.
      auto [it, added] = seen.try_emplace(pixel, static_cast<uint8_t>(colors.size()));
      if (added) {
        if (colors.size() == kMaxTableColors) {
          tooMany = true;
          break;
        }
        colors.push_back(pixel);
      }
      out[x] = it->second;
    }
  }
  // With alpha the image goes to 32-bit. Otherwise 15-bit is chosen when at most a tenth of the
  // pixels would lose bits: 1000 pixels with 100 such pixels gives 100 <= 100, so 15-bit.
  if (tooMany) {
    FreeBlock(indices);
    if (hasAlpha_) return SaveRgb32(data);
    // Colours that lose nothing in 15 bits are written so when few pixels would change.
    size_t lossy = 0;
    const size_t n = PixelCount(width_, height_);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = data_ + i * kPixelBytes;
      // A pixel loses detail in 15 bits when any colour byte has one of its low 3 bits set.
      if ((p[1] | p[2] | p[3]) & 0x07) ++lossy;
    }
    return lossy <= n / 10 ? SaveRgb15(data) : SaveRgb32(data);
  }
  // The table goes right in front of the rows.
  const int32_t entrySize = hasAlpha_ ? 4 : 3;
  const size_t tableSize = colors.size() * size_t(entrySize);
  // The table ends exactly where the rows begin: 10 colours without alpha take 30 bytes and start
  // at offset 1024 - 30 = 994.
  uint8_t* table = indices + kMaxTableColors * 4 - tableSize;
  for (size_t i = 0; i < colors.size(); ++i) {
    uint8_t* e = table + i * size_t(entrySize);
    e[0] = Red(colors[i]), e[1] = Green(colors[i]), e[2] = Blue(colors[i]);
    if (hasAlpha_) e[3] = static_cast<uint8_t>(colors[i] >> 24);
  }
  SaveColorMapped(data, table, static_cast<int32_t>(colors.size()), table + tableSize,
                  pitch * size_t(height_));
  FreeBlock(indices);
}

void TagImage::SaveColorMapped(Data& data, const uint8_t* table, int32_t tableEntries,
                               const uint8_t* indices, size_t indicesSize) {
  // Table and rows are one compressed stream and lie next to each other.
  const size_t tableSize = size_t(tableEntries) * (hasAlpha_ ? 4 : 3);
  // Both parts are compressed as one span, so the rows must follow the table directly.
  if (indices != table + tableSize) Raise(kErrCorrupted, "colour table and rows apart");
  BitmapRecord record(data, hasAlpha_ ? kTagDefineBitsLossless2 : kTagDefineBitsLossless);
  data.AppendU16(Id());
  data.AppendByte(BitmapFormat::kColorMapped8);
  data.AppendU16(static_cast<uint16_t>(width_));
  data.AppendU16(static_cast<uint16_t>(height_));
  // The field holds the count minus 1, so 256 colours are stored as 255.
  data.AppendByte(static_cast<uint8_t>(tableEntries - 1));
  AppendCompressed(data, std::span<const uint8_t>(table, tableSize + indicesSize));
  record.Finish();
}

void TagImage::SaveRgb15(Data& data) {
  // Width is rounded to an even count of 2-byte pixels, so each row is a multiple of 4 bytes:
  // width 3 gives 8 bytes.
  const size_t pitch = Padded(size_t(width_), 2) * 2;
  auto* packed = static_cast<uint8_t*>(AllocateBlock(pitch * size_t(height_) + 1, "16 bits image"));
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* out = packed + size_t(y) * pitch;
    std::memset(out, 0, pitch);
    const uint8_t* in = data_ + size_t(y) * size_t(width_) * kPixelBytes;
    for (int32_t x = 0; x < width_; ++x, in += kPixelBytes, out += 2) {
      // Five bits per channel with red highest and the top bit 0, stored big-endian.
      const auto v = static_cast<uint16_t>((in[1] >> 3) << 10 | (in[2] >> 3) << 5 | (in[3] >> 3));
      out[0] = static_cast<uint8_t>(v >> 8);
      out[1] = static_cast<uint8_t>(v);
    }
  }
  // This form has no alpha, so the tag is always DefineBitsLossless.
  BitmapRecord record(data, kTagDefineBitsLossless);
  data.AppendU16(Id());
  data.AppendByte(BitmapFormat::kRgb15);
  data.AppendU16(static_cast<uint16_t>(width_));
  data.AppendU16(static_cast<uint16_t>(height_));
  AppendCompressed(data, std::span<const uint8_t>(packed, pitch * size_t(height_)));
  FreeBlock(packed);
  record.Finish();
}

void TagImage::SaveRgb32(Data& data) {
  BitmapRecord record(data, hasAlpha_ ? kTagDefineBitsLossless2 : kTagDefineBitsLossless);
  data.AppendU16(Id());
  data.AppendByte(BitmapFormat::kRgb32);
  data.AppendU16(static_cast<uint16_t>(width_));
  data.AppendU16(static_cast<uint16_t>(height_));
  // The pixels are compressed as they are stored, 4 bytes each with alpha first.
  AppendCompressed(data, std::span<const uint8_t>(data_, PixelCount(width_, height_) * kPixelBytes));
  record.Finish();
}

void TagImage::SaveJpeg(Data& data) {
  Data tables, image;
  EncodeJpeg(tables, image);
  BitmapRecord record(data, hasAlpha_ ? kTagDefineBitsJPEG3 : kTagDefineBitsJPEG2);
  data.AppendU16(Id());
  // DefineBitsJPEG3 gives the JPEG size, so the zlib alpha data can be found after it.
  if (hasAlpha_) data.AppendU32(tables.ByteSize() + image.ByteSize());
  data.AppendData(tables);
  data.AppendData(image);
  if (hasAlpha_) {
    const size_t n = PixelCount(width_, height_);
    auto* alpha = static_cast<uint8_t*>(AllocateBlock(n + 1, "alpha channel buffer"));
    // The alpha channel is one byte per pixel with no row padding.
    for (size_t i = 0; i < n; ++i) alpha[i] = data_[i * kPixelBytes];
    AppendCompressed(data, std::span<const uint8_t>(alpha, n));
    FreeBlock(alpha);
  }
  record.Finish();
}

// For this format width_ is taken as the number of bytes in data_, and those bytes are written
// unchanged.
void TagImage::SaveStoredJpeg(Data& data) {
  BitmapRecord record(data, kTagDefineBitsJPEG2);
  data.AppendU16(Id());
  data.AppendBytes(data_, size_t(std::max(width_, 0)));
  record.Finish();
}

}  // namespace swf
