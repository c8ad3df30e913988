// Frame headers decoded from their four bytes: one table of real header values, valid and
// not, with what each field must read.
#include <gtest/gtest.h>

#include <cstdint>

#include "swf/Mp3FrameHeader.h"

namespace {

// One table row: the header bytes and each field's expected value. −1 marks a field that was not
// decoded, and frameLength is 0 for an invalid header.
struct Row {
  const char* name;
  uint8_t bytes[4];
  int32_t version, layer, bitrate, sampleRate;
  uint32_t frameLength;
  int32_t mono;
  bool valid;
};

// Lengths follow the MPEG formulas with the fraction dropped. For MPEG-1 layer 3, 144 × 128000 /
// 44100 = 417.96 gives 417, or 418 padded. MPEG-2 and 2.5 layer 3 use 72: 72 × 32000 / 22050 gives
// 104. Layer 2 uses 144 in both versions, so 64 kbit/s at 22050 Hz gives 417. Layer 1 counts
// 4-byte slots: 12 × 128000 / 44100 gives 34, × 4 = 136, and padding adds one slot.
const Row kRows[] = {
    // sync | version | layer | no CRC; bitrate | rate | padding; channel mode...
    {"MPEG-1 layer 3, 128 kbit/s, 44100 Hz", {0xFF, 0xFB, 0x90, 0x00}, 1, 3, 128, 44100, 417, 0,
     true},
    {"the same, padded", {0xFF, 0xFB, 0x92, 0x00}, 1, 3, 128, 44100, 418, 0, true},
    {"the same, single channel", {0xFF, 0xFB, 0x90, 0xC0}, 1, 3, 128, 44100, 417, 1, true},
    {"the same, dual channel", {0xFF, 0xFB, 0x90, 0x80}, 1, 3, 128, 44100, 417, 0, true},
    {"MPEG-1 layer 3, 128 kbit/s, 48000 Hz", {0xFF, 0xFB, 0x94, 0x00}, 1, 3, 128, 48000, 384, 0,
     true},
    {"MPEG-1 layer 3, 320 kbit/s, 32000 Hz", {0xFF, 0xFB, 0xE8, 0x00}, 1, 3, 320, 32000, 1440, 0,
     true},
    {"MPEG-2 layer 3, 32 kbit/s, 22050 Hz", {0xFF, 0xF3, 0x40, 0xC0}, 2, 3, 32, 22050, 104, 1,
     true},
    {"MPEG-2 layer 3, 32 kbit/s, 24000 Hz", {0xFF, 0xF3, 0x44, 0xC0}, 2, 3, 32, 24000, 96, 1,
     true},
    {"MPEG-2.5 layer 3, 16 kbit/s, 11025 Hz", {0xFF, 0xE3, 0x20, 0x00}, 25, 3, 16, 11025, 104, 0,
     true},
    {"MPEG-2.5 layer 3, 16 kbit/s, 8000 Hz", {0xFF, 0xE3, 0x28, 0x00}, 25, 3, 16, 8000, 144, 0,
     true},
    {"MPEG-1 layer 1, 128 kbit/s, 44100 Hz", {0xFF, 0xFF, 0x40, 0x00}, 1, 1, 128, 44100, 136, 0,
     true},
    {"the same, padded by a slot of four bytes", {0xFF, 0xFF, 0x42, 0x00}, 1, 1, 128, 44100, 140,
     0, true},
    {"MPEG-1 layer 2, 128 kbit/s, 44100 Hz", {0xFF, 0xFD, 0x80, 0x00}, 1, 2, 128, 44100, 417, 0,
     true},
    {"MPEG-2 layer 2, 64 kbit/s, 22050 Hz", {0xFF, 0xF5, 0x80, 0x00}, 2, 2, 64, 22050, 417, 0,
     true},
    // Not headers.
    {"no sync: top bit clear", {0x7F, 0xFB, 0x90, 0x00}, -1, -1, -1, -1, 0, 0, false},
    {"no sync: eleventh bit clear", {0xFF, 0xDB, 0x90, 0x00}, -1, -1, -1, -1, 0, 0, false},
    {"reserved version", {0xFF, 0xEB, 0x90, 0x00}, -1, -1, -1, -1, 0, 0, false},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, 1, -1, -1, -1, 0, 0, false},
    {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x00}, 1, 3, -1, 44100, 0, 0, false},
    {"rate index 3", {0xFF, 0xFB, 0x9C, 0x00}, 1, 3, 128, -1, 0, 0, false},
    {"free format: no length", {0xFF, 0xFB, 0x00, 0x00}, 1, 3, 0, 44100, 0, 0, false},
};

// A bad version or layer leaves the later fields at −1. A bad bitrate or rate index still lets the
// other be read. A free-format bitrate of 0 decodes but yields no length, so that header is
// invalid.
TEST(Mp3FrameHeader_decode, every_field_of_the_table) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const swf::Mp3FrameHeader h = swf::DecodeFrameHeader(swf::FrameHeaderWord(row.bytes));
    EXPECT_EQ(h.version, row.version);
    EXPECT_EQ(h.layer, row.layer);
    EXPECT_EQ(h.bitrate, row.bitrate);
    EXPECT_EQ(h.sampleRate, row.sampleRate);
    EXPECT_EQ(h.frameLength, row.frameLength);
    EXPECT_EQ(h.mono, row.mono);
    EXPECT_EQ(h.Valid(), row.valid);
    // Only valid headers must keep the whole word in raw.
    if (row.valid) {
      EXPECT_EQ(h.raw, swf::FrameHeaderWord(row.bytes));
    }
  }
}

TEST(Mp3FrameHeader_stream, frames_of_one_stream_may_differ_in_bitrate_padding_and_mode_extension) {
  const uint8_t base[4] = {0xFF, 0xFB, 0x90, 0x44};
  const swf::Mp3FrameHeader first = swf::DecodeFrameHeader(swf::FrameHeaderWord(base));
  const struct {
    const char* name;
    uint8_t bytes[4];
    bool same;
  } cases[] = {
      {"another bitrate, padded", {0xFF, 0xFB, 0xA2, 0x44}, true},
      {"another mode extension, private bit", {0xFF, 0xFB, 0x91, 0x74}, true},
      {"another rate", {0xFF, 0xFB, 0x94, 0x44}, false},
      {"another version", {0xFF, 0xF3, 0x90, 0x44}, false},
      {"another layer", {0xFF, 0xFD, 0x90, 0x44}, false},
      {"with a CRC", {0xFF, 0xFA, 0x90, 0x44}, false},
      {"another channel mode", {0xFF, 0xFB, 0x90, 0xC4}, false},
      {"copyright", {0xFF, 0xFB, 0x90, 0x4C}, false},
      {"not original", {0xFF, 0xFB, 0x90, 0x40}, false},
      {"emphasis", {0xFF, 0xFB, 0x90, 0x45}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first.SameStreamAs(swf::DecodeFrameHeader(swf::FrameHeaderWord(c.bytes))), c.same);
  }
}

}  // namespace
