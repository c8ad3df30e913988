/*
 * Checks the bits swf::Matrix::Save appends to swf::Data, the clamping of values too wide for a
 * 31-bit field, how SetRotation reduces angles, and field-by-field equality. The expected patterns
 * are built from literal bit groups, with Field for wide values. The limit tests instead read
 * signed fields back out of the rendered bits with SignedAt.
 */
#include "swf/Matrix.h"

#include <gtest/gtest.h>

#include "swf/BitStrings.h"

#include <cmath>
#include <numbers>
#include <string>

#include "swf/Data.h"

namespace {

using bit_strings::Bits;
using bit_strings::NoSpaces;

// Renders the low n bits of v in two's complement, most significant first, so Field(-1, 3) is
// "111" and Field(65536, 18) is "01" followed by sixteen zeros.
std::string Field(int64_t v, unsigned n) {
  std::string s;
  for (unsigned i = n; i-- > 0;) s += (static_cast<uint64_t>(v) >> i) & 1 ? '1' : '0';
  return s;
}

// Reads n characters as an unsigned number and subtracts 2^n when the first is '1': "111" with n =
// 3 gives 7 − 8 = −1. pos + n must stay within bits.
int64_t SignedAt(const std::string& bits, size_t pos, unsigned n) {
  int64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = v << 1 | (bits[pos + i] - '0');
  return bits[pos] == '1' ? v - (int64_t{1} << n) : v;
}

// Assigns rotation directly, so the value skips SetRotation's reduction.
swf::Matrix Make(double sx, double sy, double rot, int32_t tx, int32_t ty) {
  swf::Matrix m;
  m.scaleX = sx, m.scaleY = sy, m.rotation = rot, m.translateX = tx, m.translateY = ty;
  return m;
}

struct MatrixCase {
  const char* name;
  swf::Matrix matrix;
  std::string bits;
};

class Matrix_save : public testing::TestWithParam<MatrixCase> {};

TEST_P(Matrix_save, writes_bit_pattern) {
  swf::Data d;
  GetParam().matrix.Save(d);
  EXPECT_EQ(Bits(d), NoSpaces(GetParam().bits));
}

// 2000 is 11111010000, eleven bits, so with the sign both translation fields take width 12 (01100)
// and −1 becomes twelve ones. The quarter turn sets the scale flag with width 1 and two zero bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matrix_save,
    testing::Values(
        // no scale, no rotate, n = 1, tx = 0, ty = 0: the byte 0x02 and one more bit
        MatrixCase{"identity", {}, "0 0 00001 0 0"},
        MatrixCase{"translation_2000_needs_12_bits", Make(1, 1, 0, 2000, -1),
                   "0 0 01100 011111010000 111111111111"},
        // 20.0 in 16.16 is 0x140000: 22 bits with the sign
        MatrixCase{"scale_20", Make(20, 20, 0, 0, 0),
                   "1 10110 " + Field(20 << 16, 22) + Field(20 << 16, 22) + " 0 00001 0 0"},
        // cos(pi/2) rounds to 0; skew0 = -1.0, skew1 = +1.0 (0x10000 needs 18 bits)
        MatrixCase{"quarter_turn", Make(1, 1, std::numbers::pi / 2, 0, 0),
                   "1 00001 0 0 1 10010 " + Field(-65536, 18) + Field(65536, 18) + " 00001 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two clear flags, width 00001 and the zero tx make 00000010 = 0x02, and the zero ty bit opens
// the second byte.
TEST(Matrix_save, identity_is_byte_0x02_and_a_zero_bit) {
  swf::Data d;
  swf::Matrix{}.Save(d);
  EXPECT_EQ(d.BitPosition(), 9u);
  EXPECT_EQ(d.Bytes()[0], 0x02);
}

// Save first pads the half-written byte with zeros, so the matrix starts at the ninth bit.
TEST(Matrix_save, starts_on_a_byte_boundary) {
  swf::Data d;
  d.AppendBits(1, 1);
  swf::Matrix{}.Save(d);
  EXPECT_EQ(Bits(d), NoSpaces("10000000 0 0 00001 0 0"));
}

// 1e6 × 65536 ≈ 6.55e10 exceeds 2^30 − 1, so scaleX is clamped to that and scaleY is divided by
// the same factor.
TEST(Matrix_limits, oversized_scale_shrinks_the_whole_transform) {
  // 1e6 cannot be held in 31-bit 16.16; the drawing keeps its 1e6 : 1000 proportion.
  swf::Data d;
  Make(1e6, 1000, 0, 0, 0).Save(d);
  const std::string bits = Bits(d);
  ASSERT_EQ(bits.substr(0, 6), "111111");  // has scale, n = 31
  const int64_t sx = SignedAt(bits, 6, 31);
  const int64_t sy = SignedAt(bits, 37, 31);
  EXPECT_EQ(sx, (int64_t{1} << 30) - 1);
  EXPECT_NEAR(static_cast<double>(sx) / static_cast<double>(sy), 1000, 1000 * 1e-5);
}

// Both ends are clamped to −2^30 and 2^30 − 1 after one stderr line; the length is 2 flags + 5 +
// 31 + 31 = 69 bits.
TEST(Matrix_limits, oversized_translation_is_reported_and_clamped) {
  swf::Data d;
  testing::internal::CaptureStderr();
  Make(1, 1, 0, INT32_MIN, INT32_MAX).Save(d);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: invalid matrix - translation too large.\n");
  const std::string bits = Bits(d);
  ASSERT_EQ(bits.substr(0, 7), "0011111");  // no scale, no rotate, n = 31
  EXPECT_EQ(SignedAt(bits, 7, 31), -(int64_t{1} << 30));
  EXPECT_EQ(SignedAt(bits, 38, 31), (int64_t{1} << 30) - 1);
  EXPECT_EQ(bits.size(), 69u);
}

// The sign of the input is kept, as with std::fmod: 7 − 2π ≈ 0.7168, and −7 gives its negative.
TEST(Matrix_rotation, angle_is_kept_modulo_two_pi_with_its_sign) {
  const struct {
    double in;
    double out;
  } cases[] = {{7.0, 7.0 - 2 * std::numbers::pi},
               {-7.0, -7.0 + 2 * std::numbers::pi},
               {1.0, 1.0},
               {2 * std::numbers::pi, 0.0}};
  for (const auto& c : cases) {
    swf::Matrix m;
    m.SetRotation(c.in);
    EXPECT_NEAR(m.rotation, c.out, 1e-12) << c.in;
  }
  swf::Matrix m;
  m.SetRotation(7.0);
  EXPECT_NEAR(m.rotation, 0.7168, 1e-4);
}

TEST(Matrix_equality, compares_all_five_fields) {
  const swf::Matrix base = Make(2, 3, 0.5, 10, 20);
  EXPECT_EQ(base, Make(2, 3, 0.5, 10, 20));
  EXPECT_NE(base, Make(2.5, 3, 0.5, 10, 20));
  EXPECT_NE(base, Make(2, 3.5, 0.5, 10, 20));
  EXPECT_NE(base, Make(2, 3, 0.6, 10, 20));
  EXPECT_NE(base, Make(2, 3, 0.5, 11, 20));
  EXPECT_NE(base, Make(2, 3, 0.5, 10, 21));
}

}  // namespace
