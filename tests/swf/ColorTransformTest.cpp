/*
 * Checks how ColorTransform writes its terms as bit fields and when it counts as the identity.
 * Each case saves into a swf::Data, and Bits turns the written bits into '0'/'1' text without the
 * alignment padding. The expected patterns are grouped with spaces for reading, and NoSpaces
 * removes them before comparing. Offsets and Multipliers each build a transform that changes only
 * one group of terms and leaves the other group at its defaults. IsIdentity is asked twice per
 * transform, once ignoring alpha and once counting it.
 */
#include "swf/ColorTransform.h"

#include <gtest/gtest.h>

#include "swf/BitStrings.h"

#include <string>

#include "swf/Data.h"

namespace {

using bit_strings::Bits;
using bit_strings::NoSpaces;

swf::ColorTransform Offsets(double r, double g, double b, double a) {
  swf::ColorTransform t;
  t.redOffset = r, t.greenOffset = g, t.blueOffset = b, t.alphaOffset = a;
  return t;
}

swf::ColorTransform Multipliers(double r, double g, double b, double a) {
  swf::ColorTransform t;
  t.redMultiplier = r, t.greenMultiplier = g, t.blueMultiplier = b, t.alphaMultiplier = a;
  return t;
}

// The name also becomes the test's parameter name in the instantiation below, so it must stay a
// valid identifier and unique among the cases.
struct TransformCase {
  const char* name;
  swf::ColorTransform transform;
  bool withAlpha;
  const char* bits;  // has add, has mult, n, [mult r g b (a)], [add r g b (a)]
};

class ColorTransform_save : public testing::TestWithParam<TransformCase> {};

TEST_P(ColorTransform_save, writes_bit_pattern) {
  swf::Data d;
  // withAlpha decides whether a fourth term is written in each group.
  GetParam().transform.Save(d, GetParam().withAlpha);
  EXPECT_EQ(Bits(d), NoSpaces(GetParam().bits));
}

// In red_halved, 0.5 becomes 128 in 8.8 fixed point, and the unchanged 1.0 becomes 256, which
// needs 10 signed bits; that sets n to 1010, and every term in the group is then written in 10
// bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTransform_save,
    testing::Values(
        TransformCase{"identity", {}, false, "0 0 0000"},
        TransformCase{"identity_with_alpha", {}, true, "0 0 0000"},
        // 0.5 is 128 in 8.8; the untouched 256 needs 10 bits
        TransformCase{"red_halved", Multipliers(0.5, 1, 1, 1), false,
                      "0 1 1010 0010000000 0100000000 0100000000"},
        // alpha terms are ignored without alpha
        TransformCase{"alpha_only_without_alpha", Multipliers(1, 1, 1, 0.5), false, "0 0 0000"},
        TransformCase{"alpha_halved", Multipliers(1, 1, 1, 0.5), true,
                      "0 1 1010 0100000000 0100000000 0100000000 0010000000"},
        // offsets are colour units, written as they are
        TransformCase{"red_plus_10", Offsets(10, 0, 0, 0), false, "1 0 0101 01010 00000 00000"},
        TransformCase{"alpha_minus_255", Offsets(0, 0, 0, -255), true,
                      "1 0 1001 000000000 000000000 000000000 100000001"},
        TransformCase{"both", [] {
                        // The multiplier 2 becomes 512, which needs 11 signed bits. Because one n
                        // covers both groups, the offset -1 is also written in 11 bits, as all
                        // ones.
                        auto t = Multipliers(2, 1, 1, 1);
                        t.blueOffset = -1;
                        return t;
                      }(),
                      false, "1 1 1011 01000000000 00100000000 00100000000 "
                             "00000000000 00000000000 11111111111"},
        // n has 4 bits: terms stop at 15 bits instead of wrapping the count to 0
        TransformCase{"huge_multiplier_clamps_to_15_bits", Multipliers(100, 1, 1, 1), false,
                      "0 1 1111 011111111111111 000000100000000 000000100000000"},
        TransformCase{"huge_offset_clamps_to_15_bits", Offsets(-1e9, 0, 0, 0), false,
                      "1 0 1111 100000000000000 000000000000000 000000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// rgb is the expected answer to IsIdentity(false) and rgba to IsIdentity(true); changing only the
// alpha terms makes the two answers differ.
TEST(ColorTransform_identity, alpha_terms_count_only_when_asked) {
  const struct {
    swf::ColorTransform t;
    bool rgb;
    bool rgba;
  } cases[] = {
      {{}, true, true},
      {Multipliers(1, 1, 1, 0.5), true, false},
      {Offsets(0, 0, 0, 3), true, false},
      {Offsets(0, 1, 0, 0), false, false},
      {Multipliers(1, 1, 0.999, 1), false, false},
      // below 1/65536 the difference rounds away
      {Multipliers(1 + 1e-6, 1, 1, 1), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.IsIdentity(false), c.rgb);
    EXPECT_EQ(c.t.IsIdentity(true), c.rgba);
  }
}

}  // namespace
