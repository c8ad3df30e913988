/*
 * Tests how swf::Style writes its fill and line records, what it prints to stderr when a style
 * does not fit how it is saved, how SetBitmap and SetMatrix change the kind, which fields equality
 * compares, and what a copy keeps. Styles are built by small helpers that set a kind first and
 * then only the fields that kind writes. The save cases feed Style::Save the alpha and morph
 * switches and compare the exact bytes written.
 */
#include "swf/Style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/Data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::Style;

// Copies the written bytes into a vector so EXPECT_EQ can compare and print them.
Bytes Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// Alpha defaults to 255, so Solid(1, 2, 3) is opaque.
Style Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Style s;
  s.SetKind(Style::kSolidFill);
  s.color = {r, g, b, a};
  return s;
}

Style Line(uint16_t width, swf::Color color) {
  Style s;
  s.SetKind(Style::kLine);
  s.lineWidth = width;
  s.color = color;
  return s;
}

// Fills only the first gradient row, entries 0 to last, capped at eight: last 1 gives ratios 0, 32
// and colours (0,0,0,128), (1,0,0,128). A last of -1 skips the loop, and 20 stops at eight
// entries. The second row, the one the equality cases treat as end colours, is left as
// constructed.
Style Gradient(int32_t kind, int8_t last) {
  Style s;
  s.SetKind(kind);
  s.lastGradientIndex = last;
  for (int i = 0; i <= last && i < 8; ++i) {
    s.gradientRatios[0][i] = static_cast<uint8_t>(i * 32);
    s.gradientColors[0][i] = {static_cast<uint8_t>(i), 0, 0, 128};
  }
  return s;
}

// Also builds the kinds that carry no data, kNoFill and kMatrixOnly, with an unused id of 0.
Style Bitmap(int32_t kind, uint16_t id) {
  Style s;
  s.SetKind(kind);
  s.bitmapId = id;
  return s;
}

struct SaveCase {
  const char* name;
  Style style;
  bool withAlpha;
  bool morph;
  Bytes bytes;
};

// One test per SaveCase, named after its name field by the instantiation's name generator.
class Style_save : public testing::TestWithParam<SaveCase> {};

TEST_P(Style_save, writes_record) {
  swf::Data d;
  // Save may print warnings, and these cases don't check them. Capturing stderr keeps the test
  // output quiet, and the capture must be read back at once, which the next line does.
  testing::internal::CaptureStderr();
  GetParam().style.Save(d, GetParam().withAlpha, GetParam().morph);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Written(d), GetParam().bytes);
}

// The morph flag matches the morph switch in the line_morph case, so no mismatch warning is
// printed. The end width of 40 is written as 0x28, 0x00.
Style MorphLine() {
  Style s = Line(20, {1, 2, 3, 4});
  s.morph = 1;
  s.endLineWidth = 40;
  s.endColor = {5, 6, 7, 8};
  return s;
}

// Traced examples: a line writes its width as a little-endian word, 20 giving 0x14, 0x00, and then
// RGB, or RGBA only when withAlpha is set. A morph line writes both colours with alpha even
// without withAlpha. A gradient writes its count as lastGradientIndex + 1. A bitmap writes its
// type, then its id low byte first (0x1234 gives 0x34, 0x12), then one matrix, or two when saved
// for morph. Kinds not set, no fill and matrix only write nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Style_save,
    testing::Values(
        SaveCase{"line_rgb", Line(20, {1, 2, 3, 4}), false, false, {0x14, 0x00, 1, 2, 3}},
        SaveCase{"line_rgba", Line(20, {1, 2, 3, 4}), true, false, {0x14, 0x00, 1, 2, 3, 4}},
        // width, end width, both colours with alpha
        SaveCase{"line_morph", MorphLine(), false, true,
                 {0x14, 0x00, 0x28, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
        SaveCase{"solid_rgb", Solid(9, 8, 7, 6), false, false, {0x00, 9, 8, 7}},
        SaveCase{"solid_rgba", Solid(9, 8, 7, 6), true, false, {0x00, 9, 8, 7, 6}},
        // type, identity matrix (0x02, 0x00), count, ratio + colour per entry
        SaveCase{"linear_two_entries", Gradient(Style::kLinearGradient, 1), false, false,
                 {0x10, 0x02, 0x00, 2, 0, 0, 0, 0, 32, 1, 0, 0}},
        SaveCase{"radial_rgba", Gradient(Style::kRadialGradient, 0), true, false,
                 {0x12, 0x02, 0x00, 1, 0, 0, 0, 0, 128}},
        SaveCase{"gradient_without_entries", Gradient(Style::kLinearGradient, -1), false, false,
                 {0x10, 0x02, 0x00, 0}},
        // an index past the eight entries the record holds writes eight
        SaveCase{"gradient_index_beyond_eight", Gradient(Style::kLinearGradient, 20), false,
                 false,
                 {0x10, 0x02, 0x00, 8,   0,  0, 0, 0,  32, 1, 0, 0,  64, 2, 0, 0,  96, 3, 0, 0,
                  128,  4,    0,    0,   160, 5, 0, 0, 192, 6, 0, 0, 224, 7, 0, 0}},
        SaveCase{"repeating_bitmap", Bitmap(Style::kRepeatingBitmap, 0x1234), false, false,
                 {0x40, 0x34, 0x12, 0x02, 0x00}},
        SaveCase{"clipped_bitmap_morph", Bitmap(Style::kClippedBitmap, 7), false, true,
                 {0x41, 0x07, 0x00, 0x02, 0x00, 0x02, 0x00}},
        SaveCase{"not_set", Style{}, true, false, {}},
        SaveCase{"no_fill", Bitmap(Style::kNoFill, 0), true, false, {}},
        SaveCase{"matrix_only", Bitmap(Style::kMatrixOnly, 0), true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A morph mismatch in either direction gives the same warning. A style flagged as transparent
// warns only when saved without alpha.
TEST(Style_save, warns_about_morph_mismatch_and_lost_transparency) {
  const struct {
    bool styleMorph;
    bool transparent;
    bool withAlpha;
    bool asMorph;
    std::string err;
  } cases[] = {
      {false, false, false, false, ""},
      {true, false, false, false,
       "WARNING: a style is used with(out) morph information (not) for a DefineMorphShape.\n"},
      {false, false, false, true,
       "WARNING: a style is used with(out) morph information (not) for a DefineMorphShape.\n"},
      {false, true, false, false,
       "WARNING: a style using transparency is saved using solid colors.\n"},
      {false, true, true, false, ""},
  };
  // The colour's alpha of 100 by itself never warns. Only the usesTransparency flag decides, as
  // the first case with an empty message shows.
  for (const auto& c : cases) {
    Style s = Solid(1, 2, 3, 100);
    s.morph = c.styleMorph;
    s.usesTransparency = c.transparent;
    swf::Data d;
    testing::internal::CaptureStderr();
    s.Save(d, c.withAlpha, c.asMorph);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_GT(d.BitPosition(), 0u);  // written anyway
  }
}

// SetBitmap turns any kind but a bitmap into kRepeatingBitmap and keeps kClippedBitmap. SetMatrix
// turns a kind that is not set, or a solid fill, into kMatrixOnly, and keeps bitmap and gradient
// kinds.
TEST(Style_kind, bitmap_and_matrix_setters) {
  const struct {
    int32_t before;
    int32_t afterBitmap;
    int32_t afterMatrix;
  } cases[] = {
      {Style::kNotSet, Style::kRepeatingBitmap, Style::kMatrixOnly},
      {Style::kSolidFill, Style::kRepeatingBitmap, Style::kMatrixOnly},
      {Style::kClippedBitmap, Style::kClippedBitmap, Style::kClippedBitmap},
      {Style::kRepeatingBitmap, Style::kRepeatingBitmap, Style::kRepeatingBitmap},
      {Style::kLinearGradient, Style::kRepeatingBitmap, Style::kLinearGradient},
      {Style::kRadialGradient, Style::kRepeatingBitmap, Style::kRadialGradient},
  };
  for (const auto& c : cases) {
    Style b;
    b.SetKind(c.before);
    b.SetBitmap(42);
    EXPECT_EQ(b.kind, c.afterBitmap) << c.before;
    EXPECT_EQ(b.bitmapId, 42);
    Style m;
    m.SetKind(c.before);
    swf::Matrix scale;
    scale.scaleX = 20;
    // Index 1 selects the end matrix: only endMatrix takes the scale, and matrix stays the
    // default.
    m.SetMatrix(1, scale);
    EXPECT_EQ(m.kind, c.afterMatrix) << c.before;
    EXPECT_EQ(m.endMatrix, scale);
    EXPECT_EQ(m.matrix, swf::Matrix{});
  }
}

// Equality always compares kind, usesTransparency and morph, then only what the kind writes. A
// solid fill compares colour and end colour but not width, a bitmap compares id and matrix but not
// colour, and a gradient compares only entries up to lastGradientIndex, in both rows, plus the end
// matrix. kNoLine styles are equal whatever their width.
TEST(Style_equality, compares_what_the_kind_writes) {
  swf::Matrix scaled;
  scaled.scaleX = 2;
  // Takes the style by value, applies the change and returns the changed copy, so each case builds
  // its variant inline.
  auto with = [](Style s, auto change) {
    change(s);
    return s;
  };
  const struct {
    const char* name;
    Style a;
    Style b;
    bool equal;
  } cases[] = {
      {"same solid", Solid(1, 2, 3), Solid(1, 2, 3), true},
      {"solid colour", Solid(1, 2, 3), Solid(1, 2, 4), false},
      {"solid end colour", Solid(1, 2, 3), with(Solid(1, 2, 3), [](Style& s) { s.endColor.red = 0; }),
       false},
      {"solid ignores width", Solid(1, 2, 3), with(Solid(1, 2, 3), [](Style& s) { s.lineWidth = 9; }),
       true},
      {"kind", Solid(1, 2, 3), Line(0, {1, 2, 3, 255}), false},
      {"transparency flag", Solid(1, 2, 3),
       with(Solid(1, 2, 3), [](Style& s) { s.usesTransparency = 1; }), false},
      {"morph flag", Solid(1, 2, 3), with(Solid(1, 2, 3), [](Style& s) { s.morph = 1; }), false},
      {"line width", Line(20, {}), Line(40, {}), false},
      {"line end width", Line(20, {}), with(Line(20, {}), [](Style& s) { s.endLineWidth = 1; }),
       false},
      {"line colour", Line(20, {}), Line(20, {0, 0, 0, 255}), false},
      {"bitmap id", Bitmap(Style::kRepeatingBitmap, 1), Bitmap(Style::kRepeatingBitmap, 2), false},
      {"bitmap matrix", Bitmap(Style::kRepeatingBitmap, 1),
       with(Bitmap(Style::kRepeatingBitmap, 1), [&](Style& s) { s.matrix = scaled; }), false},
      {"bitmap ignores colour", Bitmap(Style::kClippedBitmap, 1),
       with(Bitmap(Style::kClippedBitmap, 1), [](Style& s) { s.color.red = 0; }), true},
      {"gradient same", Gradient(Style::kLinearGradient, 2), Gradient(Style::kLinearGradient, 2),
       true},
      {"gradient count", Gradient(Style::kLinearGradient, 2), Gradient(Style::kLinearGradient, 1),
       false},
      {"gradient ratio", Gradient(Style::kLinearGradient, 2),
       with(Gradient(Style::kLinearGradient, 2), [](Style& s) { s.gradientRatios[0][2] = 1; }),
       false},
      {"gradient end colour", Gradient(Style::kRadialGradient, 2),
       with(Gradient(Style::kRadialGradient, 2), [](Style& s) { s.gradientColors[1][0].blue = 1; }),
       false},
      {"gradient ignores unused entries", Gradient(Style::kRadialGradient, 2),
       with(Gradient(Style::kRadialGradient, 2), [](Style& s) { s.gradientRatios[0][5] = 1; }),
       true},
      {"gradient end matrix", Gradient(Style::kRadialGradient, 0),
       with(Gradient(Style::kRadialGradient, 0), [&](Style& s) { s.endMatrix = scaled; }), false},
      {"no line always equal", with(Style{}, [](Style& s) { s.kind = Style::kNoLine; }),
       with(Style{}, [](Style& s) { s.kind = Style::kNoLine, s.lineWidth = 5; }), true},
  };
  // Both orders are checked, so a comparison that looked at only one side's kind or count would
  // fail.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    EXPECT_EQ(c.b == c.a, c.equal) << c.name;
  }
}

// The original is attached to a MemoryManager and so has a Record. The copy compares equal but has
// no Record, so its lifetime is not tied to that manager.
TEST(Style_copy, copies_values_not_ownership) {
  swf::MemoryManager owner;
  Style* original = owner.AttachObject(new Style(Gradient(Style::kLinearGradient, 3)));
  Style copy(*original);
  EXPECT_EQ(copy, *original);
  EXPECT_EQ(copy.Record(), nullptr);
  EXPECT_NE(original->Record(), nullptr);
}

}  // namespace
