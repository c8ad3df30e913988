/*
 * Checks how text tags turn strings into glyph records. Movie builds one font with a few glyphs,
 * and strings are added to a text tag. The passes then run in tag order: the font's PrepareSave,
 * the text's PrepareSave, the font's PrepareSaveFinal, then the text's Save. Decode reads the
 * written DefineText or DefineText2 bytes back with a local bit reader. The tests then compare the
 * style flags, offsets, colours, glyph numbers and advances of each record with values worked out
 * from the font's 1024-unit advances and the text height.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "swf/Errors.h"
#include "swf/TagFont.h"
#include "swf/TagHeader.h"
#include "swf/TagText.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::TagFont;
using swf::TagShape;
using swf::TagText;

// Reads a DefineText / DefineText2 record back.
class BitReader {
 public:
  // Positions count bits from the most significant bit of each byte, and `from` is a byte offset.
  // The reader keeps a reference, so `bytes` must outlive it.
  explicit BitReader(const Bytes& bytes, size_t from) : bytes_(bytes), pos_(from * 8) {}
  // Reads n bits, most significant first. It throws once a bit lies past the last byte, so a
  // truncated record fails the test instead of reading stray memory.
  uint32_t U(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++pos_) {
      if (pos_ / 8 >= bytes_.size()) throw std::out_of_range("past the end");
      v = v << 1 | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
    }
    return v;
  }
  // Sign-extends an n-bit field. With n = 4 and bits 1110, the value 14 becomes 14 - 16 = -2; n =
  // 0 reads nothing and gives 0.
  int32_t S(unsigned n) {
    const uint32_t v = U(n);
    return n && (v >> (n - 1)) ? int32_t(int64_t(v) - (int64_t{1} << n)) : int32_t(v);
  }
  // Rounds up to the next byte boundary; a position already on one stays where it is.
  void Align() { pos_ = (pos_ + 7) / 8 * 8; }
  // Aligns first, then reads a little-endian 16-bit value: the low byte, then the high byte
  // shifted by 8.
  uint16_t U16() {
    Align();
    const uint32_t lo = U(8);
    return uint16_t(lo | U(8) << 8);
  }
  size_t BytePos() const { return pos_ / 8; }

 private:
  const Bytes& bytes_;
  size_t pos_;
};

// One glyph entry of a text record, compared field by field so that a whole run can be checked
// with one EXPECT_EQ.
struct Glyph {
  uint32_t number;
  int32_t advance;
  bool operator==(const Glyph&) const = default;
};

// The decoded fields of one style-and-glyph record. Fields whose flag bit is clear keep their zero
// defaults.
struct Record {
  uint8_t flags = 0;  // the style byte
  uint16_t fontId = 0;
  Bytes color;
  int32_t x = 0, y = 0;
  uint16_t height = 0;
  std::vector<Glyph> glyphs;
};

// The whole tag: its code, its character id, the bit widths of glyph numbers and advances, and its
// records in order.
struct DecodedText {
  int code = 0;
  uint16_t id = 0;
  unsigned glyphBits = 0, advanceBits = 0;
  std::vector<Record> records;
};

// Walks the tag body in the order the format lays it out: id, bounds rectangle, matrix, the two
// field widths, then records until a zero flags byte.
DecodedText Decode(const Bytes& bytes) {
  DecodedText t;
  const auto records = testing_support::SplitTagRecords(bytes);
  // Only the first tag record in the bytes is decoded.
  if (records.empty()) throw std::out_of_range("no tag record");
  t.code = records[0].code;
  const Bytes& body = records[0].body;
  BitReader r(body, 0);
  t.id = r.U16();
  // A rectangle stores its field width in 5 bits, followed by four fields of that width.
  const unsigned n = r.U(5);  // bounds
  // Skips the four bounds fields; the value is discarded and only the position matters.
  r.U(4 * n);
  r.Align();
  // Matrix: an optional scale pair, then an optional rotate pair, each behind a flag bit and each
  // two fields of a 5-bit width.
  if (r.U(1)) {
    const unsigned k = r.U(5);
    r.U(2 * k);
  }
  if (r.U(1)) {
    const unsigned k = r.U(5);
    r.U(2 * k);
  }
  // The translate pair has no flag bit and is always present.
  const unsigned k = r.U(5);
  r.U(2 * k);
  r.Align();
  // These two widths apply to every glyph entry in all records.
  t.glyphBits = r.U(8);
  t.advanceBits = r.U(8);
  for (;;) {
    r.Align();
    // Each record starts on a byte boundary. A zero flags byte ends the list, so an empty text
    // decodes to no records.
    const uint8_t flags = uint8_t(r.U(8));
    if (flags == 0) break;
    Record rec;
    rec.flags = flags;
    // Flag 0x08 puts the font id before the colour, while its height comes after the offsets.
    if (flags & 0x08) rec.fontId = r.U16();
    if (flags & 0x04) {
      // DefineText2 stores RGBA colours and DefineText only RGB, so the channel count follows the
      // tag code.
      const int channels = t.code == swf::kTagDefineText2 ? 4 : 3;
      for (int i = 0; i < channels; ++i) rec.color.push_back(uint8_t(r.U(8)));
    }
    // Offsets are signed 16-bit values, hence the cast through int16_t.
    if (flags & 0x01) rec.x = int16_t(r.U16());
    if (flags & 0x02) rec.y = int16_t(r.U16());
    if (flags & 0x08) rec.height = r.U16();
    r.Align();
    // The glyph count is a byte of its own, read after aligning.
    const uint32_t count = r.U(8);
    for (uint32_t g = 0; g < count; ++g) {
      // Glyph numbers are unsigned and advances signed, both at the tag-wide widths.
      const uint32_t number = r.U(t.glyphBits);
      rec.glyphs.push_back({number, r.S(t.advanceBits)});
    }
    t.records.push_back(rec);
  }
  return t;
}

// A movie with one font: 'a' (advance 512), 'b' (600), 'c' (700) and a space of 256
// units, an empty glyph or, with `spaceGlyph` false, only the font's space advance.
struct Movie {
  swf::TagHeader header;
  TagFont* font;
  TagText* text = nullptr;

  // Font id 4 is the id the style records are later checked for.
  explicit Movie(uint8_t version = 8, bool spaceGlyph = true) {
    header.SetForcedVersion(version);
    font = new TagFont(&header);
    font->SetId(4);
    font->SetName("Test Face");
    AddGlyph('a', 512);
    AddGlyph('b', 600);
    AddGlyph('c', 700);
    if (spaceGlyph)
      AddGlyph(' ', 256, true);
    else
      font->SetSpaceAdvance(256);
  }
  // A glyph that is not `empty` gets a single 100-unit line so it has an outline to write; the
  // space is left without one.
  void AddGlyph(uint16_t code, int32_t advance, bool empty = false) {
    auto* shape = new TagShape(font);
    if (!empty) {
      shape->MoveTo(0, 0);
      shape->AddEdge(swf::Edges::edge_t::Line(100, 0));
    }
    font->AddGlyph(code, shape, advance, code);
  }
  // Height is in twips, and it scales the font's 1024-unit advances: at the default 240, an
  // advance of 512 becomes 120.
  TagText* NewText(uint16_t height = 240) {
    text = new TagText(&header);
    text->SetId(9);
    text->SetFont(font, height);
    return text;
  }
  // Both passes in tag order (font first), then the text.
  DecodedText Save() {
    EXPECT_EQ(font->PrepareSave(), 0);
    EXPECT_EQ(text->PrepareSave(), 0);
    // The font's final pass runs after the text has been prepared, so the glyphs the text used are
    // known before the font numbers what it writes.
    EXPECT_EQ(font->PrepareSaveFinal(), 0);
    swf::Data d;
    EXPECT_EQ(text->Save(d), 0);
    const auto b = d.Bytes();
    // Decodes only the bytes written by this save.
    return Decode(Bytes(b.begin(), b.end()));
  }
};

// One parametrised case: the text, its height, and either a fixed advance or kNoAdvance to use the
// font's own advances.
struct AdvanceCase {
  const char* name;
  uint16_t height;
  std::u16string text;
  int32_t fixedAdvance;
  std::vector<int32_t> advances;
};

class TagText_advances : public testing::TestWithParam<AdvanceCase> {};

// Only the first record's advances are compared, in glyph order.
TEST_P(TagText_advances, scale_font_units_to_the_height) {
  const AdvanceCase& c = GetParam();
  Movie m;
  m.NewText(c.height)->SetPosition(0, 0);
  m.text->AddText(c.text, c.fixedAdvance);
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 1u);
  std::vector<int32_t> advances;
  for (const Glyph& g : t.records[0].glyphs) advances.push_back(g.advance);
  EXPECT_EQ(advances, c.advances);
}

// For example, 'b' at 240 twips is 600*240/1024 = 140.6, written as 140; the space is 256*240/1024
// = 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagText_advances,
    testing::Values(
        // 512 EM units at 240 twips are 120 twips; the last glyph keeps its advance too,
        // so a run that follows without an x offset starts after it.
        AdvanceCase{"height_240", 240, u"aab", TagText::kNoAdvance, {120, 120, 140}},
        // 700*100/1024 and 600*100/1024
        AdvanceCase{"truncated", 100, u"cb", TagText::kNoAdvance, {68, 58}},
        AdvanceCase{"fixed_advance_replaces_the_font", 240, u"abc", 333, {333, 333, 333}},
        // a space with a glyph of its own is stored with its advance
        AdvanceCase{"inner_spaces", 240, u"a  b", TagText::kNoAdvance, {120, 60, 60, 140}},
        AdvanceCase{"trailing_space", 240, u"ab ", TagText::kNoAdvance, {120, 140, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

// Spaces known only by the font's space advance have no glyph to store.
TEST(TagText_spaces, spaces_without_glyph_widen_the_glyph_before_them) {
  // Without a space glyph, each space's 60 twips is added to the glyph before it instead of taking
  // an entry, so 'a' gets 120 + 60 + 60.
  Movie m(8, false);
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"a  b ");
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 1u);
  ASSERT_EQ(t.records[0].glyphs.size(), 2u);
  EXPECT_EQ(t.records[0].glyphs[0].advance, 120 + 2 * 60);
  EXPECT_EQ(t.records[0].glyphs[1].advance, 140 + 60);  // the trailing space too
}

// A text read back from the saved movie must still spell its spaces.
TEST(TagText_spaces, a_space_glyph_is_written_and_referenced) {
  // With a space glyph, spaces are written as glyphs of their own. The space is glyph 0 because it
  // has the lowest code, and both spaces share that number.
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u" a b");
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 1u);
  ASSERT_EQ(t.records[0].glyphs.size(), 4u);
  EXPECT_EQ(t.records[0].x, 0);  // the leading space is not an x offset
  const auto& g = t.records[0].glyphs;
  EXPECT_EQ(g[0].number, g[2].number);
  EXPECT_NE(g[0].number, g[1].number);
  // Every number a record references must lie below the count of glyphs the font writes.
  ASSERT_LT(g[0].number, static_cast<uint32_t>(m.font->WrittenGlyphCount()));
  EXPECT_EQ(m.font->Glyph(0)->code, u' ');  // codes are kept in order
  EXPECT_TRUE(m.font->Glyph(0)->used);
}

TEST(TagText_spaces, leading_spaces_move_the_first_glyph_through_the_x_offset) {
  // Leading spaces have no glyph before them to widen, so they move the record's x instead: 100 +
  // 2 * 60 = 220.
  Movie m(8, false);
  m.NewText()->SetPosition(100, 200);
  m.text->AddText(u"  ab");
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].x, 100 + 2 * 60);  // two spaces of 256 units at 240 twips
  EXPECT_EQ(t.records[0].y, 200);
  EXPECT_EQ(t.records[0].glyphs.size(), 2u);
  // Saving again measures the spaces again rather than adding them twice.
  EXPECT_EQ(m.Save().records[0].x, 220);
}

// 300 glyphs split as 127 + 127 + 46. Only the first record carries font, colour and height; later
// ones have just the type bit 0x80.
TEST(TagText_records, long_strings_are_split_into_records_of_127_glyphs) {
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->SetColor({10, 20, 30, 255});
  m.text->AddText(std::u16string(300, u'b'));
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].glyphs.size(), 127u);
  EXPECT_EQ(t.records[1].glyphs.size(), 127u);
  EXPECT_EQ(t.records[2].glyphs.size(), 46u);
  EXPECT_EQ(t.records[0].flags, 0x8C);  // font and colour; x and y are already 0
  EXPECT_EQ(t.records[0].fontId, 4);
  EXPECT_EQ(t.records[0].height, 240);
  // An alpha of 255 is opaque, so DefineText is used and only RGB is stored.
  EXPECT_EQ(t.records[0].color, (Bytes{10, 20, 30}));
  EXPECT_EQ(t.records[1].flags, 0x80);
  EXPECT_EQ(t.records[2].flags, 0x80);
  EXPECT_EQ(t.records[2].glyphs.back().advance, 140);  // the string's end advances too
  EXPECT_EQ(t.records[1].glyphs.back().advance, 140);
}

// Alpha of the text colour, with the tag code and the stored colour bytes it should produce.
struct AlphaCase {
  const char* name;
  uint8_t alpha;
  int code;
  Bytes color;
};

class TagText_alpha : public testing::TestWithParam<AlphaCase> {};

TEST_P(TagText_alpha, chooses_define_text2_for_transparent_colours) {
  // Forcing version 0 lets MinimumVersion reflect the text tag: 3 is expected for DefineText2 and
  // 1 for DefineText.
  Movie m(3);
  m.header.SetForcedVersion(0);
  m.NewText()->SetColor({1, 2, 3, GetParam().alpha});
  m.text->AddText(u"a");
  const DecodedText t = m.Save();
  EXPECT_EQ(t.code, GetParam().code);
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].color, GetParam().color);
  EXPECT_EQ(m.header.MinimumVersion(), GetParam().code == swf::kTagDefineText2 ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagText_alpha,
                         testing::Values(AlphaCase{"opaque", 255, swf::kTagDefineText, {1, 2, 3}},
                                         AlphaCase{
                                             "half", 128, swf::kTagDefineText2, {1, 2, 3, 128}}),
                         [](const auto& info) { return std::string(info.param.name); });

// 'b' becomes glyph 0 and 'c' glyph 1. 'c' advances 700*240/1024 = 164 and 'b' 140, and two glyphs
// need only one bit per number.
TEST(TagText_glyphs, refer_to_the_written_glyphs_of_the_font) {
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"cb");
  const DecodedText t = m.Save();
  // Only b and c are written, numbered in code order.
  EXPECT_EQ(m.font->WrittenGlyphCount(), 2);
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].glyphs, (std::vector<Glyph>{{1, 164}, {0, 140}}));
  EXPECT_EQ(t.glyphBits, 1u);
}

// The missing 'x' is reported on stderr and gets glyph 0 with a zero advance; the save still
// succeeds.
TEST(TagText_glyphs, missing_characters_are_reported_and_drawn_as_glyph_0) {
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"bxc");
  testing::internal::CaptureStderr();
  const DecodedText t = m.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: the character 'x' (120) doesn't exist in the font named \"Test Face\".\n");
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].glyphs, (std::vector<Glyph>{{0, 140}, {0, 0}, {1, 164}}));
}

// A line feed or other control character has no glyph and draws nothing.
TEST(TagText_glyphs, control_characters_draw_nothing_and_are_not_reported) {
  // '\n', U+0001 and U+0085 produce no glyph entries and no messages, so only 'b' and 'c' are
  // written.
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"b\nc\u0001\u0085");
  testing::internal::CaptureStderr();
  const DecodedText t = m.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_EQ(t.records[0].glyphs, (std::vector<Glyph>{{0, 140}, {1, 164}}));
}

// A non-ASCII character is printed as itself in the message, followed by its code point 233.
TEST(TagText_glyphs, missing_characters_outside_ascii_are_shown_as_themselves) {
  Movie m;
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"b\u00e9");
  testing::internal::CaptureStderr();
  m.Save();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: the character '\u00e9' (233) doesn't exist in the font named \"Test Face\".\n");
}

// Record 0 sets x, y, font and colour (0x8F). The second changes colour and position but keeps the
// font, so it is 0x87 without the font bit. The trailing "a" joins the second record instead of
// starting a third.
TEST(TagText_runs, each_string_gets_its_own_style_record) {
  Movie m;
  m.NewText()->SetPosition(40, 300);
  m.text->SetColor({255, 0, 0, 255});
  m.text->AddText(u"ab");
  m.text->SetPosition(40, 600);
  m.text->SetColor({0, 0, 255, 255});
  m.text->AddText(u"c");
  // A string directly after another continues its run.
  m.text->AddText(u"a");
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0].flags, 0x8F);
  EXPECT_EQ(t.records[0].x, 40);
  EXPECT_EQ(t.records[0].y, 300);
  // Same x as the running position would have been 40 + 120: it differs, so it is written.
  EXPECT_EQ(t.records[1].flags, 0x87);
  EXPECT_EQ(t.records[1].x, 40);
  EXPECT_EQ(t.records[1].y, 600);
  EXPECT_EQ(t.records[1].color, (Bytes{0, 0, 255}));
  EXPECT_EQ(t.records[1].glyphs, (std::vector<Glyph>{{2, 164}, {0, 120}}));
}

// The first AddText, made before any font, is dropped with an error. SetColor then starts a setup
// record, which is refused as a first record without a font but still stored. Two records remain,
// and PrepareSave throws kErrLoadFont.
TEST(TagText_errors, text_without_font_is_refused) {
  swf::TagHeader header;
  auto* text = new TagText(&header);
  testing::internal::CaptureStderr();
  text->AddText(u"lost");
  text->SetColor({0, 0, 0, 255});
  text->AddText(u"ab");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: can't record the glyph/string \"lost\" without a font definition.\n"
            "ERROR: the very first text record must be a setup with a font definition.\n");
  ASSERT_EQ(text->Records().Count(), 2);  // the setup and "ab"
  try {
    text->PrepareSave();
    FAIL() << "no error";
  } catch (const swf::Error& e) {
    EXPECT_EQ(e.Code(), swf::kErrLoadFont);
  }
}

// With no strings the tag is still DefineText, and only the terminating zero byte follows the
// header fields.
TEST(TagText_errors, empty_text_saves_an_empty_record_list) {
  Movie m;
  m.NewText();
  const DecodedText t = m.Save();
  EXPECT_EQ(t.code, swf::kTagDefineText);
  EXPECT_TRUE(t.records.empty());
}

// The packed colour 0x80332211 is written as red 0x11, green 0x22, blue 0x33 and alpha 0x80; its
// partial alpha makes the tag a DefineText2.
TEST(TagText_FillFromDefinition, copies_bounds_matrix_and_entries) {
  Movie m;
  swf::TextDefinition def;
  def.xmin = -20, def.ymin = -40, def.xmax = 2000, def.ymax = 400;
  def.matrix.scaleX = 2.0;
  def.matrix.translateX = 300;
  def.AddEntry(u"ab", 240, 0x80332211, 10, 20, swf::TextDefinition::kNoAdvance);
  def.AddEntry(u"c", 240, 0xFF000000, 10, 320, 50);
  m.NewText()->FillFromDefinition(def);
  // Rectangle is listed as xmin, xmax, ymin, ymax.
  EXPECT_EQ(m.text->GetBounds(), (swf::Rectangle{-20, 2000, -40, 400}));
  EXPECT_EQ(m.text->GetMatrix(), def.matrix);
  const DecodedText t = m.Save();
  EXPECT_EQ(t.code, swf::kTagDefineText2);
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0].color, (Bytes{0x11, 0x22, 0x33, 0x80}));
  EXPECT_EQ(t.records[1].color, (Bytes{0, 0, 0, 0xFF}));
  EXPECT_EQ(t.records[1].y, 320);
  EXPECT_EQ(t.records[1].glyphs, (std::vector<Glyph>{{2, 50}}));  // the fixed advance
}

// A kerned pair moves the second glyph by the pair's adjustment, scaled like advances.
TEST(TagText_kerning, pairs_adjust_the_first_glyphs_advance) {
  // -128*240/1024 = -30 is applied to 'a' before each 'b', so 120 - 30 = 90.
  Movie m;
  m.font->AddKern('a', 'b', -128);  // -30 twips at 240
  m.NewText()->SetPosition(0, 0);
  m.text->AddText(u"abab");
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 1u);
  std::vector<int32_t> advances;
  for (const Glyph& g : t.records[0].glyphs) advances.push_back(g.advance);
  EXPECT_EQ(advances, (std::vector<int32_t>{90, 140, 90, 140}));
}

// A font kept as the movie defined it: a string given with the movie's own glyphs is written
// with those glyph numbers and advances; a new string is resolved by code in the font's EM
// square (20480 for a DefineFont3).
TEST(TagText_movie_font, kept_glyphs_are_written_as_they_were) {
  // Kept glyphs bypass the font lookup, so their numbers and advances are written as given. The
  // second entry has none and is resolved by code against the kept font's numbering: b = 0, a = 1.
  swf::TagHeader header;
  header.SetForcedVersion(8);
  auto* font = new TagFont(&header);
  font->SetId(4);
  font->KeepMovieDefinition({swf::kTagDefineFont3, {4, 0, 0, 0, 0, 0, 0}, false}, {}, 20480);
  font->AddGlyph('b', nullptr, 12000, 0);
  font->AddGlyph('a', nullptr, 10240, 1);
  auto* text = new TagText(&header);
  text->SetId(9);
  swf::TextDefinition def;
  def.AddEntry(u"ab", 200, 0xFF000000, 0, 0, swf::TextDefinition::kNoAdvance);
  def.entries[0].font = font;
  def.entries[0].keptGlyphs = {{1, 77}, {0, 88}};
  def.AddEntry(u"ba", 400, 0xFF000000, 0, 300, swf::TextDefinition::kNoAdvance);
  def.entries[1].font = font;
  text->FillFromDefinition(def);
  EXPECT_EQ(font->PrepareSave(), 0);
  EXPECT_EQ(text->PrepareSave(), 0);
  EXPECT_EQ(font->PrepareSaveFinal(), 0);
  swf::Data d;
  EXPECT_EQ(text->Save(d), 0);
  const auto b = d.Bytes();
  const DecodedText t = Decode(Bytes(b.begin(), b.end()));
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0].height, 200);
  EXPECT_EQ(t.records[0].glyphs, (std::vector<Glyph>{{1, 77}, {0, 88}}));
  EXPECT_EQ(t.records[1].height, 400);
  // 12000 * 400 / 20480 and 10240 * 400 / 20480
  EXPECT_EQ(t.records[1].glyphs, (std::vector<Glyph>{{0, 234}, {1, 200}}));

  // The font itself is written back byte for byte.
  swf::Data f;
  EXPECT_EQ(font->Save(f), 0);
  const auto fb = f.Bytes();
  EXPECT_EQ(Bytes(fb.begin(), fb.end()),
            (Bytes{0xC7, 0x12, 4, 0, 0, 0, 0, 0, 0}));  // code 75, 7 bytes
}

// Entries that name their own fonts switch font and height record by record.
TEST(TagText_FillFromDefinition, each_entry_keeps_its_font_and_height) {
  // The second font's 'a' advances 1024 units in a 1024-unit square, so at height 600 it advances
  // 600 twips.
  Movie m;
  auto* other = new TagFont(&m.header);
  other->SetId(6);
  auto* shape = new TagShape(other);
  shape->MoveTo(0, 0);
  shape->AddEdge(swf::Edges::edge_t::Line(100, 0));
  other->AddGlyph('a', shape, 1024, 1);
  swf::TextDefinition def;
  def.AddEntry(u"a", 240, 0xFF000000, 0, 0, swf::TextDefinition::kNoAdvance);
  def.AddEntry(u"a", 600, 0xFF000000, 120, 0, swf::TextDefinition::kNoAdvance);
  def.entries[1].font = other;
  def.AddEntry(u"a", 240, 0xFF000000, 720, 0, swf::TextDefinition::kNoAdvance);
  def.entries[2].font = m.font;
  m.NewText()->FillFromDefinition(def);
  // Movie::Save runs only the first font's passes, so the second font needs its own PrepareSave.
  EXPECT_EQ(other->PrepareSave(), 0);
  const DecodedText t = m.Save();
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].fontId, 4);
  EXPECT_EQ(t.records[0].height, 240);
  EXPECT_EQ(t.records[1].fontId, 6);
  EXPECT_EQ(t.records[1].height, 600);
  EXPECT_EQ(t.records[1].glyphs.at(0).advance, 600);
  EXPECT_EQ(t.records[2].fontId, 4);
  EXPECT_EQ(t.records[2].height, 240);
}

}  // namespace
