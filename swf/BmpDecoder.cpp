/*
 * Decodes a BMP file into a BmpImage, or returns a sentence saying why it cannot. DecodeBmp reads
 * the headers into a Header and rejects what CheckHeader refuses. For indexed images it reads the
 * colour table, then it hands the pixels to the run-length reader or the uncompressed reader.
 * Every helper returns an empty string on success and a message otherwise, and DecodeBmp stops at
 * the first message. Output rows run top to bottom: indexed images keep one index byte per pixel,
 * and others keep three bytes, red, green, blue.
 */
#include "swf/BmpDecoder.h"

#include <bit>
#include <new>

#include "movie/ByteReader.h"
#include "swf/Errors.h"

namespace swf {
namespace {

// The file header: "BM", the file size, two reserved words, where the pixels start.
constexpr uint8_t kSignature[2] = {'B', 'M'};
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelOffsetAt = 10;
// The OS/2 core header (16-bit sizes, 3-byte colour entries) and the Windows one; later
// Windows headers only add fields after these 40 bytes.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Three 32-bit masks, red, green and blue, that follow a 40-byte header when the compression is
// kBitFields.
constexpr size_t kMaskBytes = 12;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Escapes of run-length data: a zero count, then one of these.
constexpr uint8_t kRleEndOfLine = 0;
constexpr uint8_t kRleEndOfBitmap = 1;
constexpr uint8_t kRleDelta = 2;

// A picture wider or taller than this cannot become a bitmap.
constexpr int64_t kMaxSide = 65535;

// Filled by ReadHeader; the core form leaves compression at kRgb and colorsUsed at 0.
struct Header {
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top to bottom
  uint16_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  uint32_t headerSize = 0;
  uint32_t pixelOffset = 0;
};

// One colour component of a bit-field pixel, widened or narrowed to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // shift is the lowest set bit and bits the span from there to the highest set bit: 0x7C00 gives
  // shift 10 and bits 5. A zero mask gives a channel that always reads 0.
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    bits = std::bit_width(m >> shift);
  }
  uint8_t Of(uint32_t pixel) const {
    if (!bits) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    // Fields of 8 bits or more keep their top 8 bits. Narrower fields are scaled so the largest
    // value maps to 255: a 5-bit value of 16 becomes 16 * 255 / 31 = 131.
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    const uint32_t top = (uint32_t{1} << bits) - 1;
    return static_cast<uint8_t>(value * 255 / top);
  }
};

// RLE8 and RLE4 are accepted only at their own depth, and bit fields only at 16 or 32 bits.
bool Supported(uint16_t bits, uint32_t compression) {
  switch (compression) {
    case kRgb: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRle8: return bits == 8;
    case kRle4: return bits == 4;
    case kBitFields: return bits == 16 || bits == 32;
    default: return false;
  }
}

std::string ReadHeader(std::span<const uint8_t> file, Header& h) {
  // The 14-byte file header plus the 4-byte header size after it are the least the reads below
  // need.
  if (file.size() < kFileHeaderSize + 4 || file[0] != kSignature[0] || file[1] != kSignature[1]) {
    return "not a BMP file";
  }
  movie::ByteReader r(file);
  r.Seek(kPixelOffsetAt);
  h.pixelOffset = r.ReadU32();
  h.headerSize = r.ReadU32();
  // Sizes 13 to 39 are rejected. Sizes of 40 or more are read as the 40-byte form, and their extra
  // fields are ignored.
  if (h.headerSize != kCoreHeaderSize && h.headerSize < kInfoHeaderSize) {
    return Detail("an information header of %u bytes, neither 12 nor 40 or more", h.headerSize);
  }
  // Checked before any field is read, so every read below lies inside the file.
  if (kFileHeaderSize + uint64_t{h.headerSize} > file.size()) {
    return Detail("the %u-byte information header runs past the end of the file", h.headerSize);
  }
  if (h.headerSize == kCoreHeaderSize) {
    // Core sizes are unsigned 16-bit values, so a core picture is never stored top to bottom.
    h.width = r.ReadU16();
    h.height = r.ReadU16();
    r.ReadU16();  // planes
    h.bits = r.ReadU16();
    return {};
  }
  // The casts make the 32-bit fields signed, so a negative height keeps its sign in the 64-bit
  // field.
  h.width = static_cast<int32_t>(r.ReadU32());
  h.height = static_cast<int32_t>(r.ReadU32());
  r.ReadU16();  // planes
  h.bits = r.ReadU16();
  h.compression = r.ReadU32();
  r.Skip(12);  // image size, resolution
  h.colorsUsed = r.ReadU32();
  return {};
}

std::string CheckHeader(const Header& h, const BmpLimits& limits) {
  if (!Supported(h.bits, h.compression)) {
    return Detail("%u bits per pixel with compression %u cannot be read", unsigned{h.bits},
                  h.compression);
  }
  // Negating in 64 bits cannot overflow, even for the most negative 32-bit height.
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  if (h.width <= 0 || rows == 0) return "the picture has no pixels";
  if (h.width > kMaxSide || rows > kMaxSide) {
    return Detail("%lld x %lld pixels: a bitmap is at most %lld pixels wide and tall",
                  static_cast<long long>(h.width), static_cast<long long>(rows),
                  static_cast<long long>(kMaxSide));
  }
  // Both sides are at most 65535 here, so the product fits easily.
  if (uint64_t(h.width) * uint64_t(rows) > limits.maxPixels) {
    return Detail("%lld x %lld pixels exceed the limit of %llu pixels",
                  static_cast<long long>(h.width), static_cast<long long>(rows),
                  static_cast<unsigned long long>(limits.maxPixels));
  }
  // ReadRunLength takes h.height itself as the row count, so this check keeps it positive there.
  if (h.height < 0 && (h.compression == kRle8 || h.compression == kRle4)) {
    return "run-length data stored top to bottom";
  }
  return {};
}

// Colour table entries are blue, green, red (and a reserved byte in the Windows form).
std::string ReadColors(std::span<const uint8_t> file, const Header& h, BmpImage& image) {
  const bool core = h.headerSize == kCoreHeaderSize;
  size_t at = kFileHeaderSize + h.headerSize;
  // With a header larger than 40 bytes, no mask bytes are skipped here.
  if (h.headerSize == kInfoHeaderSize && h.compression == kBitFields) at += kMaskBytes;
  const uint32_t depthColors = uint32_t{1} << h.bits;
  // The core form always has a full table. Otherwise colorsUsed, when non-zero, sets the size,
  // capped at 1 << bits, which is 256 for 8 bits.
  uint32_t count = core || h.colorsUsed == 0 ? depthColors : h.colorsUsed;
  if (count > depthColors) count = depthColors;
  const size_t entry = core ? 3 : 4;
  // Dividing rather than multiplying keeps the bound check from overflowing.
  if (at > file.size() || (file.size() - at) / entry < count) {
    return Detail("the colour table of %u entries runs past the end of the file", count);
  }
  image.colors.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = file.data() + at + i * entry;
    // Packed as 0xRRGGBB: entry bytes 10 20 30 give 0x302010.
    image.colors[i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
  }
  return {};
}

// The row of the picture that the n-th row of the file is.
size_t PictureRow(const Header& h, size_t fileRow, size_t rows) {
  // Bottom-up files store the last picture row first: with 4 rows, file row 0 is picture row 3.
  return h.height < 0 ? fileRow : rows - 1 - fileRow;
}

std::string ReadUncompressed(std::span<const uint8_t> file, const Header& h, BmpImage& image) {
  const size_t width = size_t(h.width);
  const size_t rows = size_t(h.height < 0 ? -h.height : h.height);
  const uint64_t rowBits = uint64_t{width} * h.bits;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, or 9 bytes, which pad to a stride
  // of 12.
  const uint64_t stride = (rowBits + 31) / 32 * 4;
  // The last row may lack its padding: some writers leave it out.
  const uint64_t needed = stride * (rows - 1) + (rowBits + 7) / 8;
  // rows is at least 1 after CheckHeader, so rows - 1 does not wrap.
  if (h.pixelOffset > file.size() || file.size() - h.pixelOffset < needed) {
    return Detail("%zu rows of %llu bytes need more than the %zu bytes after offset %u", rows,
                  static_cast<unsigned long long>(stride),
                  h.pixelOffset > file.size() ? size_t{0} : file.size() - h.pixelOffset,
                  h.pixelOffset);
  }
  const uint8_t* data = file.data() + h.pixelOffset;
  // Default masks when no bit fields are given: 5-5-5 for 16 bits and 8-8-8 for 32.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (h.bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (h.compression == kBitFields) {
    movie::ByteReader r(file);
    // The masks are read just past the first 40 bytes of the information header, whatever its
    // size.
    r.Seek(kFileHeaderSize + kInfoHeaderSize);
    for (uint32_t& m : masks) m = r.ReadU32();
    if (r.Overrun()) return "the bit-field masks run past the end of the file";
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const size_t outPixel = image.Indexed() ? 1 : 3;
  image.pixels.resize(width * rows * outPixel);
  for (size_t fileRow = 0; fileRow < rows; ++fileRow) {
    const uint8_t* in = data + fileRow * stride;
    uint8_t* out = image.pixels.data() + PictureRow(h, fileRow, rows) * width * outPixel;
    switch (h.bits) {
      case 1:
      case 4:
      case 8: {
        // Most significant bits first.
        const unsigned per = 8 / h.bits;
        const uint8_t lowMask = static_cast<uint8_t>((1u << h.bits) - 1);
        for (size_t x = 0; x < width; ++x) {
          // For 4 bits, per is 2: pixel 0 takes the high nibble (shift 4) and pixel 1 the low
          // nibble (shift 0).
          const unsigned shift = (per - 1 - x % per) * h.bits;
          out[x] = static_cast<uint8_t>(in[x / per] >> shift & lowMask);
        }
        break;
      }
      case 24:
        for (size_t x = 0; x < width; ++x, in += 3, out += 3) {
          // The file holds blue, green, red; the output holds red, green, blue.
          out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
        break;
      default: {
        const size_t bytes = h.bits / 8;
        for (size_t x = 0; x < width; ++x, in += bytes, out += 3) {
          // Pixels are little-endian; a 16-bit pixel uses only its first two bytes.
          uint32_t pixel = uint32_t{in[0]} | uint32_t{in[1]} << 8;
          if (bytes == 4) pixel |= uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
          out[0] = red.Of(pixel), out[1] = green.Of(pixel), out[2] = blue.Of(pixel);
        }
        break;
      }
    }
  }
  return {};
}

// Run-length data of 8 or 4 bits; rows bottom to top. Runs that reach past a row or a
// delta that leaves the picture are cut off there; pixels the data never reaches keep
// index 0.
std::string ReadRunLength(std::span<const uint8_t> file, const Header& h, BmpImage& image) {
  if (h.pixelOffset > file.size()) {
    return Detail("the pixels start at offset %u, past the end of the file", h.pixelOffset);
  }
  const size_t width = size_t(h.width);
  // h.height is positive here, because CheckHeader rejects top-down run-length data.
  const size_t rows = size_t(h.height);
  const bool four = h.compression == kRle4;
  image.pixels.assign(width * rows, 0);
  movie::ByteReader r(file.subspan(h.pixelOffset));
  size_t x = 0, y = 0;  // y counts from the bottom row
  // put drops pixels outside the picture but still advances x, so a delta that moves x past the
  // edge is handled safely.
  auto put = [&](uint8_t index) {
    if (x < width && y < rows) image.pixels[(rows - 1 - y) * width + x] = index;
    ++x;
  };
  while (y < rows) {
    if (r.Remaining() < 2) return "the run-length data ends before the end-of-bitmap marker";
    const uint8_t count = r.ReadU8();
    const uint8_t value = r.ReadU8();
    if (count > 0) {
      for (unsigned i = 0; i < count && x < width; ++i) {
        // RLE4 alternates the two nibbles of value, high first: count 3 with 0x12 gives 1, 2, 1.
        put(four ? static_cast<uint8_t>(i % 2 ? value & 0x0F : value >> 4) : value);
      }
      continue;
    }
    if (value == kRleEndOfLine) {
      x = 0, ++y;
    } else if (value == kRleEndOfBitmap) {
      break;
    } else if (value == kRleDelta) {
      if (r.Remaining() < 2) return "the run-length data ends inside a delta";
      x += r.ReadU8();
      // A delta can move y past the last row, which ends the loop as the end-of-bitmap marker
      // would.
      y += r.ReadU8();
    } else {
      // Absolute run of `value` pixels, padded to a 16-bit boundary.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      const auto run = r.ReadBytes(bytes + bytes % 2);
      // A missing final padding byte is tolerated; only the pixel bytes themselves must be
      // present.
      if (run.size() < bytes) return "the run-length data ends inside an absolute run";
      for (unsigned i = 0; i < value && x < width; ++i) {
        put(four ? static_cast<uint8_t>(i % 2 ? run[i / 2] & 0x0F : run[i / 2] >> 4) : run[i]);
      }
    }
  }
  return {};
}

}  // namespace

std::variant<BmpImage, std::string> DecodeBmp(std::span<const uint8_t> file,
                                              const BmpLimits& limits) {
  Header h;
  if (std::string problem = ReadHeader(file, h); !problem.empty()) return problem;
  if (std::string problem = CheckHeader(h, limits); !problem.empty()) return problem;
  BmpImage image;
  image.width = static_cast<int32_t>(h.width);
  // The height is kept positive; the row order has already been applied to the pixels by the
  // readers.
  image.height = static_cast<int32_t>(h.height < 0 ? -h.height : h.height);
  image.bitsPerPixel = h.bits;
  // Catches bad_alloc from sizing the colour table and pixel buffers and returns a message
  // instead.
  try {
    if (image.Indexed()) {
      if (std::string problem = ReadColors(file, h, image); !problem.empty()) return problem;
    }
    std::string problem = h.compression == kRle8 || h.compression == kRle4
                              ? ReadRunLength(file, h, image)
                              : ReadUncompressed(file, h, image);
    if (!problem.empty()) return problem;
  } catch (const std::bad_alloc&) {
    return std::string("out of memory");
  }
  return image;
}

}  // namespace swf
