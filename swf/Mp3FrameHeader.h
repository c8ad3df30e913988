// One MPEG audio frame header, decoded from its four bytes. Sounds are never decoded: the
// header only tells where a frame ends, how many samples it holds and how it is sampled.
#pragma once

#include <cstdint>

namespace swf {

// The header's bit fields, counted from the least significant bit of the 32 bits read with
// the first file byte most significant.
namespace Mp3HeaderBits {
inline constexpr uint32_t kSync = 0xFFE00000;  // eleven bits, all set
inline constexpr unsigned kVersionShift = 19;  // 2 bits: 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
inline constexpr unsigned kLayerShift = 17;    // 2 bits: 1 layer 3, 2 layer 2, 3 layer 1
inline constexpr uint32_t kProtection = 1u << 16;
inline constexpr unsigned kBitrateShift = 12;  // 4 bits, an index into the bitrate table
inline constexpr unsigned kRateShift = 10;     // 2 bits, an index into the rate table
inline constexpr uint32_t kPadding = 1u << 9;
inline constexpr unsigned kChannelShift = 6;  // 2 bits; 3 is a single channel
inline constexpr uint32_t kCopyright = 1u << 3;
inline constexpr uint32_t kOriginal = 1u << 2;
inline constexpr uint32_t kEmphasis = 0b11;
// What every frame of one stream shares: version, layer, protection, sample rate, channel
// mode, copyright, original and emphasis.
inline constexpr uint32_t kStreamFields = 0b11u << kVersionShift | 0b11u << kLayerShift |
                                          kProtection | 0b11u << kRateShift |
                                          0b11u << kChannelShift | kCopyright | kOriginal |
                                          kEmphasis;
}  // namespace Mp3HeaderBits

struct Mp3FrameHeader {
  uint32_t raw = 0;        // the 32 bits, first file byte most significant
  int32_t version = -1;    // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
  int32_t layer = -1;      // 1, 2 or 3
  int32_t bitrate = -1;    // kbit/s; 0 for the free format
  int32_t sampleRate = -1;  // Hz
  uint32_t frameLength = 0;  // bytes, header included
  int32_t mono = 0;          // 1 for a single channel

  // Version, layer, rate and length known, bitrate not invalid. Free-format frames (bitrate
  // 0) have no length and so are never valid.
  bool Valid() const {
    return version > 0 && layer > 0 && sampleRate > 0 && frameLength > 0 && bitrate >= 0;
  }
  // True when `other` may belong to the same stream as this header.
  bool SameStreamAs(const Mp3FrameHeader& other) const {
    return ((raw ^ other.raw) & Mp3HeaderBits::kStreamFields) == 0;
  }
};

// The header of the four bytes `raw` (first byte most significant); the invalid values of
// the fields where it is not a header.
Mp3FrameHeader DecodeFrameHeader(uint32_t raw);

// The header's bytes as they stand in a file.
inline uint32_t FrameHeaderWord(const uint8_t bytes[4]) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace swf
