/*
 * Checks the bit and byte writer that SWF output is built from. Bits are packed most significant
 * first, and a byte-sized write after loose bits starts at the next byte boundary. Integers go out
 * little-endian, and strings end in a zero byte after conversion to the thread's current string
 * form. Each test reads back through Written, so every expectation is the exact byte sequence
 * held. Growth, Contents on an untouched buffer, patching and appending other Data are covered,
 * along with SignedBitSize and the Rectangle record whose field width it picks.
 */
#include "swf/Data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/Rectangle.h"
#include "swf/StringForm.h"

namespace {

// Copies the view that Bytes returns so it compares with a plain vector. A partial last byte
// counts as a whole byte, as the 257-byte result in the growth test shows.
std::vector<uint8_t> Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// 5 in 3 bits is 101, placed at the top of the first byte: 1010 0000 is 0xA0. The 0xFF then starts
// a fresh byte instead of filling the five spare bits.
TEST(Data_bits, byte_after_bits_starts_at_next_boundary) {
  swf::Data d;
  d.AppendBits(5, 3);
  d.AppendByte(0xFF);
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0xA0, 0xFF}));
}

// A count of 0 must leave BitPosition at 0, and a count of 32 writes the whole word, so both ends
// of the 0 to 32 range are exercised.
TEST(Data_bits, zero_count_writes_nothing_and_32_writes_all) {
  swf::Data d;
  d.AppendBits(0xFFFFFFFF, 0);
  EXPECT_EQ(d.BitPosition(), 0u);
  d.AppendBits(0xFFFFFFFF, 32);
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

// The cast gives 0xFFFFFFFE. Only its low 4 bits, 1110, are kept, and they land at the top of the
// byte as 0xE0.
TEST(Data_bits, signed_values_write_their_low_bits) {
  swf::Data d;
  d.AppendBits(static_cast<uint32_t>(-2), 4);  // 1110
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0xE0}));
}

// 0x1234 goes out low byte first as 34 12, and 258 is 0x00000102, written as 02 01 00 00.
TEST(Data_bytes, little_endian_integers) {
  swf::Data d;
  d.AppendU16(0x1234);
  d.AppendU32(258);
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0x34, 0x12, 0x02, 0x01, 0x00, 0x00}));
}

// A null pointer still writes the terminator, so readers see an empty string. Valid UTF-8 passes
// through byte for byte.
TEST(Data_strings, null_writes_one_zero_and_text_is_utf8_with_terminator) {
  swf::Data d;
  d.AppendCString(nullptr);
  d.AppendCString("Gr\xC3\xBC\xC3\x9F");  // "Grüß"
  d.AppendCString("\xF0\x9F\x98\x80");    // U+1F600 stays one four-byte sequence
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0x00, 'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 0x00,
                                              0xF0, 0x9F, 0x98, 0x80, 0x00}));
}

// 0xE9 on its own is not a valid UTF-8 sequence, yet it is copied as it stands instead of being
// rejected or replaced.
TEST(Data_strings, unconvertible_bytes_are_written_unchanged) {
  swf::Data d;
  d.AppendCString("a\xE9z");  // not UTF-8
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{'a', 0xE9, 'z', 0x00}));
}

// Encodes each text three ways: with no scope, inside a UTF-8 scope and inside a Windows-1252
// scope. The first two must agree, which shows that the default form is UTF-8.
TEST(Data_strings, each_string_form_writes_what_its_readers_expect) {
  const struct {
    const char* text;
    std::string utf8;     // as written in UTF-8
    std::string cp1252;   // as written in Windows-1252
    bool lossy;           // Windows-1252 lacks a character
  } cases[] = {
      {"plain", "plain", "plain", false},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80", false},
      {"\xC2\x81", "\xC2\x81", "\x81", false},  // an unassigned byte keeps its value
      {"a\xCE\xA9z", "a\xCE\xA9z", "a?z", true},
      {"a\xE9z", "a\xE9z", "a\xE9z", false},  // not UTF-8: as it stands in both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(swf::EncodeModelString(c.text), c.utf8);
    {
      // This scope sets the form only until the closing brace. The Windows-1252 scope below is
      // opened fresh for each case, so lossiness never carries over between cases.
      swf::StringFormScope utf8(swf::StringForm::kUtf8);
      EXPECT_EQ(swf::EncodeModelString(c.text), c.utf8);
    }
    swf::StringFormScope scope(swf::StringForm::kWindows1252);
    EXPECT_EQ(swf::EncodeModelString(c.text), c.cp1252);
    // Lossy and FirstLossy report on this scope alone. FirstLossy gives the whole input text that
    // lost a character, or an empty string when nothing was lost.
    EXPECT_EQ(scope.Lossy(), c.lossy);
    EXPECT_EQ(scope.FirstLossy(), c.lossy ? std::string(c.text) : std::string());
  }
}

// The first append allocates 2048 bits, which is 256 bytes. Filling all 256 bytes does not grow
// the buffer; the first bit of byte 257 does, and the new capacity stays a multiple of 2048 bits.
TEST(Data_growth, first_write_allocates_256_bytes_and_growth_zeroes) {
  swf::Data d;
  d.AppendByte(1);
  EXPECT_EQ(d.CapacityBits(), 2048u);
  for (int i = 1; i < 256; ++i) d.AppendByte(0xFF);
  EXPECT_EQ(d.CapacityBits(), 2048u);
  d.AppendBits(0, 1);  // 257th byte begins: the buffer grows and the new bits are zero
  EXPECT_GT(d.CapacityBits(), 2048u);
  EXPECT_EQ(d.CapacityBits() % 2048, 0u);
  // Bit 0 of byte 257 was written as 0 and this 1 goes next, so the byte reads 0100 0000, or 0x40.
  // This only holds if the grown region starts zeroed.
  d.AppendBits(1, 1);
  const auto bytes = Written(d);
  ASSERT_EQ(bytes.size(), 257u);
  EXPECT_EQ(bytes[256], 0x40);
}

// p and n start as non-null, non-zero values so the test can see Contents overwrite both with null
// and 0 for a Data that was never written.
TEST(Data_contents, partial_byte_counts_and_untouched_buffer_is_null) {
  swf::Data empty;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(1);
  uint32_t n = 7;
  empty.Contents(p, n);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(n, 0u);

  swf::Data d;
  d.AppendBits(7, 3);
  // Three bits count as one whole byte in both ByteSize and Contents.
  EXPECT_EQ(d.ByteSize(), 1u);
  d.Contents(p, n);
  EXPECT_EQ(n, 1u);
}

// The three bytes shrink back to two. PatchU16 rewrites offset 0 little-endian as EF BE, and the
// other Data's single 1 bit arrives as the byte 0x80.
TEST(Data_edit, patch_drop_and_append_data) {
  swf::Data d;
  d.AppendU16(0);
  d.AppendByte(0);
  d.DropLastByte();
  d.PatchU16(0, 0xBEEF);
  swf::Data other;
  other.AppendBits(1, 1);  // half a byte: appended as one whole byte
  d.AppendData(other);
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0xEF, 0xBE, 0x80}));
}

// One row of the SignedBitSize table: a value and the width of the smallest two's-complement field
// that holds it.
struct BitSizeCase {
  int32_t value;
  unsigned bits;
};

class SignedBitSizeTest : public ::testing::TestWithParam<BitSizeCase> {};

TEST_P(SignedBitSizeTest, smallest_signed_field) {
  EXPECT_EQ(swf::SignedBitSize(GetParam().value), GetParam().bits);
}

// Boundary values: -2048 through 2047 fit in 12 bits, so 2048 needs 13. Both 0 and -1 still take
// one bit, and each 32-bit extreme takes all 32.
INSTANTIATE_TEST_SUITE_P(Table, SignedBitSizeTest,
                         ::testing::Values(BitSizeCase{0, 1}, BitSizeCase{-1, 1},
                                           BitSizeCase{1, 2}, BitSizeCase{-2, 2},
                                           BitSizeCase{2, 3}, BitSizeCase{2000, 12},
                                           BitSizeCase{-2048, 12}, BitSizeCase{2048, 13},
                                           BitSizeCase{INT32_MAX, 32},
                                           BitSizeCase{INT32_MIN, 32}));

// 2000 needs 12 signed bits, so the record is a 5-bit count, 01100, followed by four 12-bit
// fields. That is 5 + 48 = 53 bits, or seven bytes with the last one padded.
TEST(Rectangle_save, frame_of_2000_uses_12_bit_fields) {
  swf::Data d;
  swf::Rectangle{0, 2000, 0, 2000}.Save(d);
  EXPECT_EQ(d.BitPosition(), 53u);
  EXPECT_EQ(Written(d), (std::vector<uint8_t>{0x60, 0x00, 0x3E, 0x80, 0x00, 0x3E, 0x80}));
}

// A 5-bit count can name at most 31, so values needing 32 bits are clamped into the 31-bit range
// instead of losing their top bit.
TEST(Rectangle_save, values_needing_32_bits_are_clamped_not_wrapped) {
  swf::Data d;
  swf::Rectangle{INT32_MIN, 0, 0, INT32_MAX}.Save(d);
  // 5-bit count 31, then -2^30, 0, 0, 2^30-1.
  EXPECT_EQ(d.BitPosition(), 5u + 4 * 31);
  const auto b = Written(d);
  // The top five bits of the first byte hold the field width.
  EXPECT_EQ(b[0] >> 3, 31);
}

// Each pair is stored smaller value first, whatever order it was given in: 300, -100 becomes -100,
// 300 and 250, 50 becomes 50, 250.
TEST(Rectangle_set, ordered_setter_sorts_each_pair) {
  swf::Rectangle r;
  r.SetOrdered(300, -100, 250, 50);
  EXPECT_EQ(r, (swf::Rectangle{-100, 300, 50, 250}));
}

}  // namespace
