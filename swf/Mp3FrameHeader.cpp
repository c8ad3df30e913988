/*
 * Decodes a frame header's fields in order: sync, version, layer, bitrate, sample rate and channel
 * mode. It stops at the first field with a reserved value, leaving that field and all later ones
 * at their invalid defaults. The frame length is computed only when both bitrate and rate are
 * known. Example: MPEG-1 layer 3 at 128 kbit/s and 44100 Hz gives 144000*128/44100 = 417 bytes, or
 * 418 with padding.
 */
#include "swf/Mp3FrameHeader.h"

namespace swf {
namespace {

// Bitrates in kbit/s by bitrate index 0..15 (0: free format; 15: invalid, -1). MPEG-2.5
// uses the MPEG-2 rows.
constexpr int16_t kBitratesMpeg1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // layer 3
};
constexpr int16_t kBitratesMpeg2[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},  // layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // layer 2
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // layer 3
};

// Sample rates by rate index 0..2; index 3 is invalid.
constexpr int32_t kRatesMpeg1[3] = {44100, 48000, 32000};
constexpr int32_t kRatesMpeg2[3] = {22050, 24000, 16000};
constexpr int32_t kRatesMpeg25[3] = {11025, 12000, 8000};

// The version field's values, and the layer field's.
constexpr uint32_t kVersionField25 = 0, kVersionField2 = 2, kVersionField1 = 3;
constexpr uint32_t kLayerField3 = 1, kLayerField2 = 2, kLayerField1 = 3;
constexpr uint32_t kSingleChannel = 3;

}  // namespace

Mp3FrameHeader DecodeFrameHeader(uint32_t raw) {
  namespace bits = Mp3HeaderBits;
  Mp3FrameHeader h;
  // Without all eleven sync bits the result keeps `raw` at 0 and every field invalid.
  if ((raw & bits::kSync) != bits::kSync) return h;
  h.raw = raw;
  switch (raw >> bits::kVersionShift & 0b11) {
    case kVersionField1: h.version = 1; break;
    case kVersionField2: h.version = 2; break;
    case kVersionField25: h.version = 25; break;
    // Field value 1 is reserved, so the header stays invalid.
    default: return h;
  }
  switch (raw >> bits::kLayerShift & 0b11) {
    case kLayerField1: h.layer = 1; break;
    case kLayerField2: h.layer = 2; break;
    case kLayerField3: h.layer = 3; break;
    // Layer field 0 is reserved.
    default: return h;
  }
  const uint32_t bitrateIndex = raw >> bits::kBitrateShift & 0b1111;
  // Index 0 yields 0 (free format) and index 15 yields -1, both of which stop the length
  // computation below.
  h.bitrate = (h.version == 1 ? kBitratesMpeg1 : kBitratesMpeg2)[h.layer - 1][bitrateIndex];
  const uint32_t rateIndex = raw >> bits::kRateShift & 0b11;
  // Rate index 3 leaves `sampleRate` at -1.
  if (rateIndex < 3) {
    h.sampleRate = (h.version == 1 ? kRatesMpeg1 : h.version == 2 ? kRatesMpeg2 : kRatesMpeg25)[rateIndex];
  }
  h.mono = (raw >> bits::kChannelShift & 0b11) == kSingleChannel ? 1 : 0;
  // Free-format or invalid frames keep `frameLength` 0, so Valid() rejects them.
  if (h.bitrate <= 0 || h.sampleRate <= 0) return h;
  const uint32_t padding = (raw & bits::kPadding) ? 1 : 0;
  const auto bitrate = static_cast<uint32_t>(h.bitrate);
  const auto rate = static_cast<uint32_t>(h.sampleRate);
  if (h.layer == 1) {
    // Layer 1 counts in 4-byte slots: 32 kbit/s at 44100 Hz gives 12000*32/44100 = 8 slots, 32
    // bytes.
    h.frameLength = (12000 * bitrate / rate + padding) * 4;
  } else if (h.layer == 2 || h.version == 1) {
    // MPEG-2 and MPEG-2.5 layer 3 use half the factor: 64 kbit/s at 22050 Hz gives 72000*64/22050
    // = 208 bytes.
    h.frameLength = 144000 * bitrate / rate + padding;
  } else {
    h.frameLength = 72000 * bitrate / rate + padding;
  }
  return h;
}

}  // namespace swf
