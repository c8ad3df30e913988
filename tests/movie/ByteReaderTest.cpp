#include "movie/ByteReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteReader_bits, rect_with_12_bit_fields) {
  // 01100, then 0, 2000, 0, 2000 in 12 bits each.
  const Bytes bytes = {0x60, 0x00, 0x3E, 0x80, 0x00, 0x3E, 0x80};
  movie::ByteReader r(bytes);
  const auto rect = r.ReadRect();
  EXPECT_EQ(rect.xmin, 0);
  EXPECT_EQ(rect.xmax, 2000);
  EXPECT_EQ(rect.ymin, 0);
  EXPECT_EQ(rect.ymax, 2000);
  EXPECT_FALSE(r.Overrun());
}

TEST(ByteReader_bits, sign_extension_and_byte_read_after_bits) {
  // 12 bits 0x800, then 4 bits: the next byte read starts at a boundary.
  const Bytes bytes = {0x80, 0x0F, 0xAB};
  movie::ByteReader r(bytes);
  EXPECT_EQ(r.ReadSignedBits(12), -2048);
  EXPECT_EQ(r.ReadBits(2), 3u);
  EXPECT_EQ(r.ReadU8(), 0xAB);
}

TEST(ByteReader_bits, matrix_and_color_transform_defaults) {
  // Matrix: no scale, no rotate, 5-bit n = 0 (no translation).
  // CXFORM with alpha: has-add only, n = 9, add terms 255, -1, 0, 128.
  Bytes bytes = {0x00};
  movie::ByteReader rm(bytes);
  const auto m = rm.ReadMatrix();
  EXPECT_EQ(m.scaleX, 1);
  EXPECT_EQ(m.rotateSkew0, 0);
  EXPECT_EQ(m.translateY, 0);

  // 1 0 1001 | 011111111 | 111111111 | 000000000 | 010000000
  const Bytes cx = {0xA5, 0xFF, 0xFF, 0x00, 0x20, 0x00};
  movie::ByteReader rc(cx);
  const auto c = rc.ReadColorTransform(true);
  EXPECT_TRUE(c.hasAdd);
  EXPECT_FALSE(c.hasMultiply);
  EXPECT_EQ(c.multiply[0], 256);
  EXPECT_EQ(c.add[0], 255);
  EXPECT_EQ(c.add[1], -1);
  EXPECT_EQ(c.add[2], 0);
  EXPECT_EQ(c.add[3], 128);
}

TEST(ByteReader_bounds, reads_past_the_limit_return_zero_and_flag) {
  const Bytes bytes = {1, 2, 3};
  movie::ByteReader r(bytes);
  EXPECT_EQ(r.ReadU16(), 0x0201);
  EXPECT_EQ(r.ReadU16(), 0u);
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.ReadU32(), 0u);
  EXPECT_EQ(r.ReadBits(8), 0u);
  EXPECT_LE(r.Position(), bytes.size());
}

TEST(ByteReader_bounds, wide_bit_reads_past_the_end_read_zero) {
  const Bytes one = {0xFF};
  for (const unsigned n : {9u, 31u, 32u}) {
    movie::ByteReader r(one);
    EXPECT_EQ(r.ReadBits(n), 0xFFu << (n - 8)) << n;
    EXPECT_TRUE(r.Overrun());
    movie::ByteReader empty{std::span<const uint8_t>()};
    EXPECT_EQ(empty.ReadBits(n), 0u) << n;
  }
}

TEST(ByteReader_bounds, limit_confines_strings_and_skips) {
  const Bytes bytes = {'a', 'b', 'c', 0, 'x', 'y'};
  movie::ByteReader r(bytes);
  r.SetLimit(2);
  EXPECT_EQ(r.ReadCString(), "ab");  // cut at the limit
  EXPECT_TRUE(r.Overrun());
  r.ClearOverrun();
  r.SetLimit(100);  // clamped to the buffer
  EXPECT_EQ(r.Limit(), bytes.size());
  r.Seek(0);
  EXPECT_EQ(r.ReadCString(), "abc");
  EXPECT_EQ(r.ReadCString(), "xy");  // no terminator before the end
  EXPECT_TRUE(r.Overrun());
  r.Seek(1000);
  EXPECT_EQ(r.Position(), bytes.size());
}

TEST(ByteReader_colors, packed_with_and_without_alpha) {
  const Bytes bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  movie::ByteReader r(bytes);
  EXPECT_EQ(r.ReadColor(false), 0xFF112233u);
  EXPECT_EQ(r.ReadColor(true), 0x77445566u);
}

}  // namespace
