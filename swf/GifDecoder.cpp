#include "swf/GifDecoder.h"

#include <algorithm>
#include <array>
#include <memory>

#include "movie/ByteReader.h"

namespace swf {
namespace {

constexpr uint8_t kImageSeparator = ',';
constexpr uint8_t kExtensionIntroducer = '!';

// Packed byte of the screen descriptor.
constexpr uint8_t kScreenGlobalMap = 0b1000'0000;
constexpr uint8_t kScreenResolution = 0b0111'0000;
constexpr uint8_t kScreenSorted = 0b0000'1000;
constexpr uint8_t kScreenBits = 0b0000'0111;
// Packed byte of an image descriptor.
constexpr uint8_t kImageLocalMap = 0b1000'0000;
constexpr uint8_t kImageInterlaced = 0b0100'0000;
constexpr uint8_t kImageSorted = 0b0010'0000;
constexpr uint8_t kImageReserved = 0b0001'1000;
constexpr uint8_t kImageBits = 0b0000'0111;

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;
// Marks a table entry not yet defined, and "no previous code".
constexpr uint16_t kNoCode = 4098;
// The next free code stops here once the table is full: a stream may go on without a
// clear code (a "deferred clear") and then adds no entries.
constexpr int kNextFreeCap = kTableSize + 1;
// Minimum code sizes above this leave the raster blank: the codes would not fit 12 bits.
constexpr int kMaxMinimumCodeSize = 11;

// Interlaced rows come in four passes: first row and step of each.
constexpr std::array<std::pair<int, int>, 4> kInterlacePasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

GifColorMap ReadColorMap(movie::ByteReader& in, int bits) {
  GifColorMap map;
  map.entries.resize(size_t{1} << bits);
  for (uint32_t& entry : map.entries) {
    const uint32_t red = in.ReadU8(), green = in.ReadU8(), blue = in.ReadU8();
    entry = 0xFF000000u | red << 16 | green << 8 | blue;
  }
  return map;
}

// The data sub-blocks up to the empty one (or the end of the file), joined; a sub-block cut
// off by the end of the file is filled with zeros to its declared length.
std::vector<uint8_t> ReadSubBlocks(movie::ByteReader& in) {
  std::vector<uint8_t> data;
  for (;;) {
    const uint8_t length = in.ReadU8();
    if (length == 0) return data;
    const auto bytes = in.ReadBytes(length);
    data.insert(data.end(), bytes.begin(), bytes.end());
    data.resize(data.size() + (length - bytes.size()));
  }
}

// Codes of a raster, least significant bit first; past the data every bit is 0.
class CodeReader {
 public:
  explicit CodeReader(std::vector<uint8_t> data) : data_(std::move(data)) {}

  int Read(int width) {
    while (count_ < width) {
      const uint32_t byte = pos_ < data_.size() ? data_[pos_++] : 0;
      bits_ |= byte << count_;
      count_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    count_ -= width;
    return code;
  }
  // Nothing but zero bits left: every later code is the colour index 0.
  bool Drained() const { return pos_ >= data_.size() && bits_ == 0; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// The GIF variant of LZW. A fault in the code stream ends the current row only; the next
// row goes on with the stream as it stands.
class RasterDecoder {
 public:
  RasterDecoder(int minimumCodeSize, CodeReader& codes)
      : codes_(codes),
        minimumSize_(minimumCodeSize),
        clear_(1 << minimumCodeSize),
        end_(clear_ + 1) {
    Reset();
    nextFree_ = clear_ + 2;
  }

  // Fills one row as far as the stream allows. False once the stream holds nothing but
  // zeros, so that the caller may stop: every pixel left is already 0.
  bool FillRow(uint8_t* row, size_t width) {
    size_t x = 0;
    while (x < width) {
      if (top_ > 0) {
        const size_t n = std::min<size_t>(top_, width - x);
        for (size_t i = 0; i < n; ++i) row[x++] = stack_[--top_];
        continue;
      }
      if (codes_.Drained()) return false;
      const int code = codes_.Read(codeWidth_);
      if (nextFree_ < kNextFreeCap && ++nextFree_ > limit_ && codeWidth_ < kMaxCodeBits) {
        limit_ <<= 1;
        ++codeWidth_;
      }
      // The end code ends the row wherever it stands (at the last pixel, which it then
      // leaves unchanged, or before).
      if (code == end_) return true;
      if (code == clear_) {
        Reset();
        continue;
      }
      uint8_t first;
      const int length = Length(code);
      if (length > 0 && size_t(length) <= width - x) {
        // A known string that fits the row is written straight into it, last pixel first.
        size_t at = x + size_t(length) - 1;
        int c = code;
        for (; c >= clear_; c = prefix_[c]) row[at--] = suffix_[c];
        row[at] = static_cast<uint8_t>(c);
        first = static_cast<uint8_t>(c);
        x += size_t(length);
      } else {
        if (!Expand(code)) return true;
        first = stack_[top_ - 1];
      }
      if (!AddEntry(first)) {
        top_ = 0;
        return true;
      }
      previous_ = code;
      previousFirst_ = first;
    }
    return true;
  }

 private:
  // Pixels in the string of a literal or defined code; 0 for a code not defined.
  int Length(int code) const {
    if (code < clear_) return 1;
    return prefix_[code] == kNoCode ? 0 : length_[code];
  }

  // Defines the entry that follows the previous code with `first`, the first pixel of the
  // current string. False when the entry cannot be (which ends the row).
  bool AddEntry(uint8_t first) {
    if (previous_ == kNoCode) return true;
    const int entry = nextFree_ - 2;
    if (entry < 2) return false;
    if (entry < kTableSize && prefix_[entry] == kNoCode) {
      prefix_[entry] = static_cast<uint16_t>(previous_);
      suffix_[entry] = first;
      // Entries only ever extend an earlier code, so chains end and stay below 4097.
      length_[entry] = static_cast<uint16_t>(Length(previous_) + 1);
    }
    return true;
  }

  void Reset() {
    prefix_.fill(kNoCode);
    nextFree_ = end_ + 1;
    codeWidth_ = minimumSize_ + 1;
    limit_ = 1 << codeWidth_;
    previous_ = kNoCode;
  }

  // Pushes the code's string onto the stack, last pixel first. False (and nothing pushed)
  // for a code the table cannot give yet.
  bool Expand(int code) {
    if (code < clear_) {
      stack_[top_++] = static_cast<uint8_t>(code);
      return true;
    }
    int c = code;
    if (prefix_[code] == kNoCode) {
      // Only the code being defined right now: the previous string and its own first pixel.
      if (previous_ == kNoCode || code != nextFree_ - 2) return false;
      stack_[top_++] = previousFirst_;
      c = previous_;
    }
    const int bottom = top_ - (c == code ? 0 : 1);
    for (int steps = 0; c >= clear_; ++steps) {
      if (steps >= kTableSize - 1 || c >= kTableSize || prefix_[c] == kNoCode) {
        top_ = bottom;
        return false;
      }
      stack_[top_++] = suffix_[c];
      c = prefix_[c];
    }
    stack_[top_++] = static_cast<uint8_t>(c);
    return true;
  }

  CodeReader& codes_;
  const int minimumSize_;
  const int clear_;
  const int end_;
  int nextFree_ = 0;
  int codeWidth_ = 0;
  int limit_ = 0;
  int previous_ = kNoCode;
  uint8_t previousFirst_ = 0;
  std::array<uint16_t, kTableSize + 2> prefix_{};
  std::array<uint8_t, kTableSize + 2> suffix_{};
  std::array<uint16_t, kTableSize + 2> length_{};
  // A string is at most a chain of 4095 links, its literal and one pixel more.
  std::array<uint8_t, kTableSize + 2> stack_{};
  int top_ = 0;
};

void DecodeRaster(movie::ByteReader& in, GifImage& image) {
  const int minimumCodeSize = in.ReadU8();
  CodeReader codes(ReadSubBlocks(in));
  if (minimumCodeSize > kMaxMinimumCodeSize || image.width == 0) return;
  auto decoder = std::make_unique<RasterDecoder>(minimumCodeSize, codes);
  auto fill = [&](size_t y) { return decoder->FillRow(image.raster.get() + y * image.width, image.width); };
  if (!image.interlaced) {
    for (size_t y = 0; y < image.height; ++y) {
      if (!fill(y)) return;
    }
    return;
  }
  for (const auto& [start, step] : kInterlacePasses) {
    for (size_t y = start; y < image.height; y += step) {
      if (!fill(y)) return;
    }
  }
}

}  // namespace

std::variant<GifFile, GifFailure> DecodeGif(std::span<const uint8_t> bytes,
                                            const GifLimits& limits) {
  movie::ByteReader in(bytes);
  GifFile file;
  for (uint8_t& c : file.signature) c = in.ReadU8();
  if (file.signature[0] != 'G' || file.signature[1] != 'I' || file.signature[2] != 'F') {
    return GifFailure::kNotGif;
  }

  GifScreen& screen = file.screen;
  screen.width = in.ReadU16();
  screen.height = in.ReadU16();
  const uint8_t packed = in.ReadU8();
  screen.hasGlobalMap = (packed & kScreenGlobalMap) != 0;
  screen.colorResolution = static_cast<uint8_t>(((packed & kScreenResolution) >> 4) + 1);
  screen.sorted = (packed & kScreenSorted) != 0;
  screen.bitsPerPixel = static_cast<uint8_t>((packed & kScreenBits) + 1);
  screen.background = in.ReadU8();
  screen.aspect = in.ReadU8();
  if (screen.hasGlobalMap) screen.globalMap = ReadColorMap(in, screen.bitsPerPixel);

  uint64_t pixels = 0;
  for (;;) {
    const uint8_t separator = in.AtEnd() ? 0 : in.ReadU8();
    if (separator == kImageSeparator) {
      GifImage image;
      image.left = in.ReadU16();
      image.top = in.ReadU16();
      image.width = in.ReadU16();
      image.height = in.ReadU16();
      const uint8_t flags = in.ReadU8();
      image.hasLocalMap = (flags & kImageLocalMap) != 0;
      image.interlaced = (flags & kImageInterlaced) != 0;
      image.sorted = (flags & kImageSorted) != 0;
      image.reserved = static_cast<uint8_t>((flags & kImageReserved) >> 3);
      image.bitsPerPixel = static_cast<uint8_t>((flags & kImageBits) + 1);
      if (image.hasLocalMap) image.localMap = ReadColorMap(in, image.bitsPerPixel);
      pixels += uint64_t{image.width} * image.height;
      if (pixels > limits.maxPixels) return GifFailure::kTooLarge;
      image.raster.reset(
          static_cast<uint8_t*>(std::calloc(size_t{image.width} * image.height + 1, 1)));
      if (!image.raster) return GifFailure::kOutOfMemory;
      DecodeRaster(in, image);
      file.blocks.push_back({separator, std::move(image)});
      if (limits.firstImageOnly) break;
    } else if (separator == kExtensionIntroducer) {
      GifExtension extension;
      extension.label = in.ReadU8();
      for (;;) {
        const uint8_t length = in.ReadU8();
        if (length == 0) break;
        const auto bytes = in.ReadBytes(length);
        std::vector<uint8_t>& block = extension.subBlocks.emplace_back(bytes.begin(), bytes.end());
        block.resize(length);
      }
      file.blocks.push_back({separator, std::move(extension)});
    } else {
      // The trailer (';'), the end of the file or any other byte ends the blocks.
      break;
    }
  }
  return file;
}

}  // namespace swf
