/*
 * Checks the bounded byte reader. Bit-field reads (rectangles, matrices, colour transforms) take
 * the most significant bit first, and a byte read that follows them resumes at the next whole
 * byte. A read past the limit yields zero and sets an overrun flag that stays set until
 * ClearOverrun. Sub carves the next bytes into a child reader with its own position, flag and Base
 * offset into the outermost buffer, and moves the parent past them. Seek, SetLimit, Slice and
 * ReadBytes all clamp to the piece they work on.
 */
#include "movie/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The first 5 bits (01100 = 12) give the field width, and four 12-bit fields follow: 53 bits fill
// the 7 bytes without overrun. The second field, 011111010000, is 2000.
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
  // 0x800 has its top bit set in 12 bits, so sign extension gives -2048.
  EXPECT_EQ(r.ReadSignedBits(12), -2048);
  // These are the two high bits of 0x0F's low nibble, 11. The two bits left in that byte are
  // skipped by the byte read below.
  EXPECT_EQ(r.ReadBits(2), 3u);
  EXPECT_EQ(r.ReadU8(), 0xAB);
}

TEST(ByteReader_bits, matrix_and_color_transform_defaults) {
  // Matrix: no scale, no rotate, 5-bit n = 0 (no translation).
  // CXFORM with alpha: has-add only, n = 9, add terms 255, -1, 0, 128.
  Bytes bytes = {0x00};
  // One zero byte clears both the scale and rotate flags and gives a translation width of 0, so
  // every field keeps its default.
  movie::ByteReader rm(bytes);
  const auto m = rm.ReadMatrix();
  EXPECT_EQ(m.scaleX, 1);
  EXPECT_EQ(m.rotateSkew0, 0);
  EXPECT_EQ(m.translateY, 0);

  // 1 0 1001 | 011111111 | 111111111 | 000000000 | 010000000
  const Bytes cx = {0xA5, 0xFF, 0xFF, 0x00, 0x20, 0x00};
  // 0xA5 = 1010 0101: has-add 1, has-multiply 0, width 1001 = 9. The second 9-bit term is all
  // ones, so sign extension makes it -1.
  movie::ByteReader rc(cx);
  const auto c = rc.ReadColorTransform(true);
  EXPECT_TRUE(c.hasAdd);
  EXPECT_FALSE(c.hasMultiply);
  // With no multiply terms read, each multiplier keeps its default of 256.
  EXPECT_EQ(c.multiply[0], 256);
  EXPECT_EQ(c.add[0], 255);
  EXPECT_EQ(c.add[1], -1);
  EXPECT_EQ(c.add[2], 0);
  EXPECT_EQ(c.add[3], 128);
}

TEST(ByteReader_bounds, reads_past_the_limit_return_zero_and_flag) {
  const Bytes bytes = {1, 2, 3};
  movie::ByteReader r(bytes);
  // Little-endian: bytes 1, 2 give 0x0201. The next ReadU16 finds one byte left, so it returns 0
  // rather than a partial value and sets the flag.
  EXPECT_EQ(r.ReadU16(), 0x0201);
  EXPECT_EQ(r.ReadU16(), 0u);
  EXPECT_TRUE(r.Overrun());
  EXPECT_EQ(r.ReadU32(), 0u);
  EXPECT_EQ(r.ReadBits(8), 0u);
  // Reads after an overrun return 0 without moving Position beyond the buffer size.
  EXPECT_LE(r.Position(), bytes.size());
}

TEST(ByteReader_bounds, wide_bit_reads_past_the_end_read_zero) {
  const Bytes one = {0xFF};
  for (const unsigned n : {9u, 31u, 32u}) {
    movie::ByteReader r(one);
    // Bits past the one real byte read as zero: n = 9 gives 0xFF << 1 = 0x1FE, and n = 32 gives
    // 0xFF000000.
    EXPECT_EQ(r.ReadBits(n), 0xFFu << (n - 8)) << n;
    EXPECT_TRUE(r.Overrun());
    movie::ByteReader empty{std::span<const uint8_t>()};
    // An empty span has no bits, so every width reads 0.
    EXPECT_EQ(empty.ReadBits(n), 0u) << n;
  }
}

TEST(ByteReader_bounds, limit_confines_strings_and_skips) {
  const Bytes bytes = {'a', 'b', 'c', 0, 'x', 'y'};
  movie::ByteReader r(bytes);
  r.SetLimit(2);
  // A limit of 2 stops the string before 'c', although its terminator sits at index 3.
  EXPECT_EQ(r.ReadCString(), "ab");  // cut at the limit
  EXPECT_TRUE(r.Overrun());
  // The flag stays set, so it is cleared before the checks that follow.
  r.ClearOverrun();
  r.SetLimit(100);  // clamped to the buffer
  EXPECT_EQ(r.Limit(), bytes.size());
  r.Seek(0);
  EXPECT_EQ(r.ReadCString(), "abc");
  // The reader reaches the end without a terminator, returns what it read and sets the flag.
  EXPECT_EQ(r.ReadCString(), "xy");  // no terminator before the end
  EXPECT_TRUE(r.Overrun());
  r.Seek(1000);
  EXPECT_EQ(r.Position(), bytes.size());
}

TEST(ByteReader_colors, packed_with_and_without_alpha) {
  const Bytes bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  movie::ByteReader r(bytes);
  // Without alpha the alpha byte is 0xFF and the value packs as 0xAARRGGBB. With alpha the fourth
  // byte, 0x77, becomes the top byte.
  EXPECT_EQ(r.ReadColor(false), 0xFF112233u);
  EXPECT_EQ(r.ReadColor(true), 0x77445566u);
}

struct SubCase {
  const char* name;
  size_t skip;   // bytes the parent reads first
  size_t count;  // asked of Sub
  size_t size;   // the piece's size
  size_t after;  // the parent's position afterwards
  bool parentOverrun;
};

TEST(ByteReader_sub, takes_the_next_bytes_and_moves_the_parent_past_them) {
  const Bytes bytes = {10, 11, 12, 13, 14, 15};
  // In "cut short", 5 bytes are asked for at position 4 with only 2 left. In "count that would
  // wrap", position 1 plus SIZE_MAX still yields the 5 remaining bytes rather than a wrapped size.
  const SubCase cases[] = {
      {"inside", 1, 3, 3, 4, false},
      {"to the end", 2, 4, 4, 6, false},
      {"empty", 3, 0, 0, 3, false},
      {"cut short", 4, 5, 2, 6, true},
      {"at the end", 6, 1, 0, 6, true},
      {"count that would wrap", 1, SIZE_MAX, 5, 6, true},
  };
  for (const SubCase& c : cases) {
    movie::ByteReader parent(bytes);
    parent.Skip(c.skip);
    movie::ByteReader sub = parent.Sub(c.count);
    EXPECT_EQ(sub.Size(), c.size) << c.name;
    EXPECT_EQ(sub.Base(), c.skip) << c.name;
    EXPECT_EQ(sub.Position(), 0u) << c.name;
    EXPECT_EQ(sub.Remaining(), c.size) << c.name;
    // The piece starts with a clear flag even when the short request set the parent's.
    EXPECT_FALSE(sub.Overrun()) << c.name;
    EXPECT_EQ(parent.Position(), c.after) << c.name;
    EXPECT_EQ(parent.Overrun(), c.parentOverrun) << c.name;
    if (c.size > 0) {
      EXPECT_EQ(sub.ReadU8(), bytes[c.skip]) << c.name;
    }
  }
}

TEST(ByteReader_sub, reads_stop_at_the_piece_with_its_own_flag) {
  const Bytes bytes = {'a', 'b', 'c', 0, 0x34, 0x12};
  movie::ByteReader parent(bytes);
  // The piece covers only 'a' and 'b'. The parent has already moved past them, so it continues at
  // 'c' with its flag clear.
  movie::ByteReader sub = parent.Sub(2);
  EXPECT_EQ(sub.ReadCString(), "ab");  // its terminator lies outside the piece
  EXPECT_TRUE(sub.Overrun());
  EXPECT_EQ(sub.ReadU16(), 0u);
  EXPECT_EQ(sub.Position(), 2u);
  EXPECT_FALSE(parent.Overrun());
  EXPECT_EQ(parent.ReadU8(), 'c');
  parent.Skip(1);
  EXPECT_EQ(parent.ReadU16(), 0x1234u);
  EXPECT_FALSE(parent.Overrun());
}

TEST(ByteReader_sub, nested_pieces_know_their_offset_in_the_movie) {
  const Bytes bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  movie::ByteReader movie(bytes);
  movie.Skip(2);
  movie::ByteReader tag = movie.Sub(6);  // 2..7
  tag.Skip(1);
  // Base adds up through the nesting. The tag starts at 2 and the record at 2 + 1 = 3 of the whole
  // buffer, which moves the tag to 1 + 3 = 4.
  movie::ByteReader record = tag.Sub(3);  // 3..5
  EXPECT_EQ(record.Base(), 3u);
  EXPECT_EQ(tag.Position(), 4u);
  record.Seek(2);
  EXPECT_EQ(record.ReadU8(), 5);
  // The piece has 3 bytes, so Base() + Position() lands at 6, one past the record's last byte.
  record.Seek(100);  // clamped to the piece
  EXPECT_EQ(record.Position(), 3u);
  EXPECT_EQ(record.Base() + record.Position(), 6u);
  // A count of 100 from position 1 is cut at the piece's end, which leaves its last two bytes.
  const auto slice = record.Slice(1, 100);
  EXPECT_EQ(Bytes(slice.begin(), slice.end()), (Bytes{4, 5}));
  // Bytes returns the whole piece, however far it has been read.
  const auto all = tag.Bytes();
  EXPECT_EQ(Bytes(all.begin(), all.end()), (Bytes{2, 3, 4, 5, 6, 7}));
}

TEST(ByteReader_sub, starts_at_a_whole_byte_and_respects_the_limit) {
  const Bytes bytes = {0xE0, 0x42, 0x43, 0x44};
  movie::ByteReader parent(bytes);
  // 0xE0 begins with 111, so the reader stops partway into byte 0.
  EXPECT_EQ(parent.ReadBits(3), 7u);
  parent.SetLimit(3);
  // Sub starts at the next whole byte, 1. The limit of 3 leaves 2 of the 5 bytes asked for, which
  // sets the parent's flag.
  movie::ByteReader sub = parent.Sub(5);
  EXPECT_TRUE(parent.Overrun());
  EXPECT_EQ(sub.Base(), 1u);
  EXPECT_EQ(sub.Size(), 2u);  // the limit, not the buffer, ends the piece
  EXPECT_EQ(sub.ReadBits(8), 0x42u);
}

struct ReadBytesCase {
  const char* name;
  size_t skip;
  size_t count;
  Bytes read;
  size_t after;
  bool overrun;
};

TEST(ByteReader_bounds, read_bytes_stops_at_the_limit) {
  const Bytes bytes = {1, 2, 3, 4};
  // In "huge", SIZE_MAX from position 0 gets the 4 bytes there and ends at the buffer's end with
  // the flag set.
  const ReadBytesCase cases[] = {
      {"inside", 1, 2, {2, 3}, 3, false},
      {"none", 4, 0, {}, 4, false},
      {"cut short", 2, 3, {3, 4}, 4, true},
      {"huge", 0, SIZE_MAX, {1, 2, 3, 4}, 4, true},
  };
  for (const ReadBytesCase& c : cases) {
    movie::ByteReader r(bytes);
    r.Skip(c.skip);
    const auto read = r.ReadBytes(c.count);
    EXPECT_EQ(Bytes(read.begin(), read.end()), c.read) << c.name;
    EXPECT_EQ(r.Position(), c.after) << c.name;
    EXPECT_EQ(r.Overrun(), c.overrun) << c.name;
  }
}

}  // namespace
