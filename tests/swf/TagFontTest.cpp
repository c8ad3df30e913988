#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/TagFont.h"
#include "swf/TagHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::TagFont;
using swf::TagShape;

Bytes Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

// A glyph drawn as a square of `size` units (size 0: an empty glyph such as a space).
TagShape* Square(TagFont& font, int32_t size, bool withBounds = false) {
  auto* shape = new TagShape(&font);
  if (size == 0) return shape;
  swf::Style fill;
  fill.SetKind(swf::Style::kSolidFill);
  shape->AddStyle(fill, 1);
  shape->MoveTo(0, -size);
  shape->AddEdge(swf::Edges::edge_t::Line(size, 0));
  shape->AddEdge(swf::Edges::edge_t::Line(0, size));
  shape->AddEdge(swf::Edges::edge_t::Line(-size, 0));
  shape->AddEdge(swf::Edges::edge_t::Line(0, -size));
  if (withBounds) shape->SetBounds(0, swf::Rectangle{0, size, -size, 0});
  return shape;
}

struct Movie {
  swf::TagHeader header;
  TagFont* font;
  explicit Movie(uint8_t version) {
    header.SetForcedVersion(version);
    font = new TagFont(&header);
    font->SetId(1);
  }
  // The font's part of a save, with `use` standing for the texts that follow it.
  Bytes Save(const char* use = "*") {
    font->PrepareSave();
    if (use) font->UseGlyphs(use, 1);
    font->PrepareSaveFinal();
    swf::Data d;
    EXPECT_EQ(font->Save(d), 0);
    return Written(d);
  }
};

TEST(TagFont_FindGlyph, finds_codes_and_insertion_points) {
  // Three glyphs are searched from the end, more by bisection: both must agree.
  for (const std::vector<uint16_t>& codes :
       {std::vector<uint16_t>{'b', 'd', 'f'},
        std::vector<uint16_t>{'b', 'd', 'f', 'h', 'j', 'l', 'n'}}) {
    Movie m(6);
    for (uint16_t c : codes) m.font->AddGlyph(c, Square(*m.font, 10), 100 + c, c);
    for (uint16_t probe = 'a'; probe <= 'o'; ++probe) {
      TagFont::glyph_info_t info;
      const bool found = m.font->FindGlyph(probe, 0, info);
      int32_t expected = 0;
      while (expected < int32_t(codes.size()) && codes[expected] < probe) ++expected;
      const bool present = expected < int32_t(codes.size()) && codes[expected] == probe;
      EXPECT_EQ(found, present) << char(probe) << " among " << codes.size();
      EXPECT_EQ(info.position, expected) << char(probe) << " among " << codes.size();
      if (present) {
        EXPECT_EQ(info.listIndex, expected);
        EXPECT_EQ(info.advance, 100 + probe);
      }
    }
  }
}

TEST(TagFont_FindGlyph, marks_visible_glyphs_used_and_empty_ones_with_the_mark) {
  Movie m(6);
  m.font->AddGlyph(' ', Square(*m.font, 0), 300, 3);
  m.font->AddGlyph('A', Square(*m.font, 10), TagFont::kNoAdvance, 36);
  m.font->SetDefaultAdvance(512);
  TagFont::glyph_info_t info;
  ASSERT_TRUE(m.font->FindGlyph(' ', 0, info));
  EXPECT_TRUE(info.empty);
  EXPECT_EQ(m.font->Glyph(0)->used, 0);
  ASSERT_TRUE(m.font->FindGlyph(' ', 1, info));
  EXPECT_EQ(m.font->Glyph(0)->used, 1);
  ASSERT_TRUE(m.font->FindGlyph('A', 0, info));
  EXPECT_FALSE(info.empty);
  EXPECT_EQ(info.advance, 512);  // no advance of its own: the default
  EXPECT_EQ(m.font->Glyph(1)->used, 1);
}

TEST(TagFont_FindGlyph, space_without_glyph_uses_the_space_advance) {
  Movie m(6);
  m.font->AddGlyph('A', Square(*m.font, 10), 600, 36);
  TagFont::glyph_info_t info;
  EXPECT_FALSE(m.font->FindGlyph(' ', 1, info));
  m.font->SetSpaceAdvance(280);
  ASSERT_TRUE(m.font->FindGlyph(' ', 1, info));
  EXPECT_EQ(info.listIndex, -1);
  EXPECT_EQ(info.advance, 280);
  EXPECT_TRUE(info.empty);
  EXPECT_EQ(info.position, 0);
}

TEST(TagFont_AddGlyph, keeps_code_order_and_ignores_a_second_glyph_for_a_code) {
  Movie m(6);
  for (uint16_t c : {'m', 'c', 'x', 'a'}) m.font->AddGlyph(c, Square(*m.font, 10), c, c);
  testing::internal::CaptureStderr();
  m.font->AddGlyph('c', Square(*m.font, 10), 999, 999);
  m.font->AddGlyph(0x8001, Square(*m.font, 10), 1, 1);
  m.font->AddGlyph(0x8001, Square(*m.font, 10), 2, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: character 'u99' defined twice. Second instance ignored\n"
            "WARNING: character 'u-32767' defined twice. Second instance ignored\n");
  ASSERT_EQ(m.font->GlyphCount(), 5);
  const uint16_t expected[] = {'a', 'c', 'm', 'x', 0x8001};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.font->Glyph(i)->code, expected[i]);
  EXPECT_EQ(m.font->Glyph(1)->advance, 'c');  // the first stays
}

struct UseCase {
  const char* name;
  const char* selection;
  std::string used;  // codes marked
  std::string diagnostics;
};

class TagFont_UseGlyphs : public testing::TestWithParam<UseCase> {};

TEST_P(TagFont_UseGlyphs, marks_the_selected_characters_and_ranges) {
  Movie m(6);
  m.font->SetName("Face");
  for (char c : std::string("abcdxyz-")) m.font->AddGlyph(uint8_t(c), Square(*m.font, 10), 0, 0);
  testing::internal::CaptureStderr();
  m.font->UseGlyphs(GetParam().selection, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().diagnostics);
  std::string used;
  for (int i = 0; i < m.font->GlyphCount(); ++i) {
    if (m.font->Glyph(i)->used) used += char(m.font->Glyph(i)->code);
  }
  EXPECT_EQ(used, GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagFont_UseGlyphs,
    testing::Values(UseCase{"null_marks_all", nullptr, "-abcdxyz", ""},
                    UseCase{"star_marks_all", "*", "-abcdxyz", ""},
                    UseCase{"range", "b-d", "bcd", ""},
                    UseCase{"descending_range", "d-b", "bcd", ""},
                    UseCase{"singles_and_range", "ax-z", "axyz", ""},
                    UseCase{"trailing_dash_is_a_character", "a-", "-a", ""},
                    UseCase{"missing_character_reported", "aq", "a",
                            "ERROR: the character 'q' (113) doesn't exist in the font named "
                            "\"Face\".\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagFont_UseGlyphs, does_nothing_on_a_font_without_glyphs) {
  Movie m(6);
  testing::internal::CaptureStderr();
  m.font->UseGlyphs("abc", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// One glyph 'A' whose shape is empty, name "F": small enough to spell out byte by byte.
struct SaveCase {
  const char* name;
  uint8_t version;
  bool editText;
  bool layout;
  Bytes bytes;
};

class TagFont_Save : public testing::TestWithParam<SaveCase> {};

TEST_P(TagFont_Save, writes_the_chosen_form) {
  const SaveCase& c = GetParam();
  Movie m(c.version);
  m.font->SetName("F");
  m.font->SetEncoding(TagFont::kEncodingUnicode);
  m.font->AddGlyph('A', Square(*m.font, 0), 500, 36);
  if (c.layout) m.font->SetLayout(900, 200, 10);
  m.font->PrepareSave();
  m.font->SetNeededByEditText(c.editText);
  m.font->UseGlyphs(nullptr, 1);
  m.font->PrepareSaveFinal();
  swf::Data d;
  ASSERT_EQ(m.font->Save(d), 0);
  EXPECT_EQ(Written(d), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagFont_Save,
    testing::Values(SaveCase{"static_text_font_v5",
                             5,
                             false,
                             false,
                             {0x86, 0x02,  // DefineFont (10), 6 bytes
                              0x01, 0x00,  // id
                              0x02, 0x00,  // offset of glyph 0 (past the 2-byte table)
                              0x11, 0x00,  // glyph: bit sizes, end record
                              0x46, 0x03,  // DefineFontInfo (13), 6 bytes
                              0x01, 0x00,  // id
                              0x01, 'F',   // name
                              0x20,  // Unicode encoding bit; not italic, not bold, 8-bit codes
                              'A'}},
                    SaveCase{"static_text_font_v6_uses_info2_and_wide_codes",
                             6,
                             false,
                             true,
                             {0x86, 0x02, 0x01, 0x00, 0x02, 0x00, 0x11, 0x00,  // DefineFont
                              0x88, 0x0F,  // DefineFontInfo2 (62), 8 bytes
                              0x01, 0x00, 0x01, 'F',
                              0x01,  // no encoding bits; wide codes
                              0xFF,  // language: none
                              'A', 0x00}},
                    SaveCase{"edit_text_font_v5",
                             5,
                             true,
                             false,
                             {0x0F, 0x0C,  // DefineFont2 (48), 15 bytes
                              0x01, 0x00,  // id
                              0x20,        // no layout, Unicode, 16-bit offsets, 8-bit codes
                              0x00,        // language (not written before version 6)
                              0x01, 'F',   // name
                              0x01, 0x00,  // one glyph
                              0x04, 0x00, 0x06, 0x00,  // offsets: glyph 0, code table
                              0x11, 0x00,              // glyph
                              'A'}},
                    SaveCase{
                        "edit_text_font_with_layout_v6",
                        6,
                        true,
                        true,
                        {0x1C, 0x0C,  // DefineFont2 (48), 28 bytes
                         0x01, 0x00,
                         0x84,  // layout, wide codes, no encoding bits
                         0xFF,  // language
                         0x01, 'F',  0x01, 0x00, 0x04, 0x00,
                         0x06, 0x00, 0x11, 0x00, 'A',  0x00,  // 16-bit code
                         0x84, 0x03, 0xC8, 0x00, 0x0A, 0x00,  // ascent 900, descent 200, leading 10
                         0xF4, 0x01,                          // advance 500
                         0x08, 0x00,                          // bounds: an all-zero rectangle
                         0x00, 0x00}}),                       // no kerning pairs
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagFont_Save, unused_font_writes_no_glyph_and_a_font_info) {
  Movie m(5);
  m.font->AddGlyph('A', Square(*m.font, 10), 500, 36);
  EXPECT_EQ(m.Save(nullptr),
            (Bytes{0x84, 0x02, 0x01, 0x00, 0x00, 0x00,     // the 2-byte offset table of no glyph
                   0x44, 0x03, 0x01, 0x00, 0x00, 0x00}));  // info: no name
  EXPECT_EQ(m.font->WrittenGlyphCount(), 0);
}

TEST(TagFont_Save, writes_only_used_glyphs_numbered_in_code_order) {
  Movie m(6);
  for (uint16_t c : {'d', 'a', 'c', 'b'}) m.font->AddGlyph(c, Square(*m.font, 10 * c), c, c);
  m.Save("bd");
  EXPECT_EQ(m.font->WrittenGlyphCount(), 2);
  EXPECT_EQ(m.font->Glyph(1)->glyphNumber, 0);  // b
  EXPECT_EQ(m.font->Glyph(3)->glyphNumber, 1);  // d
}

TEST(TagFont_Save, language_other_than_locale_raises_version_6) {
  swf::TagHeader header;
  auto* font = new TagFont(&header);
  font->SetLanguage(swf::JAPANESE);
  font->PrepareSave();
  EXPECT_EQ(header.MinimumVersion(), 6);
  font->SetLanguage(42);
  EXPECT_EQ(font->Language(), swf::LANGUAGE_NONE);
}

TEST(TagFont_Save, large_glyph_data_switches_to_define_font2_with_32_bit_offsets) {
  swf::TagHeader header;
  header.RaiseVersion(1);
  auto* font = new TagFont(&header);
  font->SetId(7);
  // 64 glyphs of about 1.2 KB each: more than the 16-bit offsets reach.
  for (uint16_t c = 0; c < 64; ++c) {
    auto* shape = new TagShape(font);
    shape->MoveTo(0, 0);
    for (int e = 0; e < 200; ++e) shape->AddEdge(swf::Edges::edge_t::Line(60000 - e, 50000 + e));
    font->AddGlyph(c, shape, 1000, c);
  }
  font->PrepareSave();
  font->UseGlyphs(nullptr, 1);
  font->PrepareSaveFinal();
  ASSERT_TRUE(font->WideOffsets());
  EXPECT_TRUE(font->DefineFont2Mode());
  EXPECT_GE(header.MinimumVersion(), 3);

  swf::Data d;
  ASSERT_EQ(font->Save(d), 0);
  const Bytes bytes = Written(d);
  ASSERT_GT(bytes.size(), 65535u);
  EXPECT_EQ((bytes[0] | bytes[1] << 8) >> 6, swf::kTagDefineFont2);
  const uint8_t* body = bytes.data() + 6;  // long header
  EXPECT_EQ(body[2] & 0x08, 0x08);         // wide offsets
  EXPECT_EQ(body[5] | body[6] << 8, 64);   // glyph count (after an empty name)
  auto offset = [&](int i) {
    const uint8_t* p = body + 7 + 4 * i;
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  };
  EXPECT_EQ(offset(0), 4u * 65);  // the glyphs follow the 65 entries of the table
  for (int i = 0; i < 64; ++i) EXPECT_LT(offset(i), offset(i + 1));
  EXPECT_EQ(body[7 + offset(0)], 0x11);  // first glyph starts where its offset says
  // The code table begins at the last offset: 64 one-byte codes, then the end.
  EXPECT_EQ(7 + size_t{offset(64)} + 64, bytes.size() - 6);
}

TEST(TagFont_Save, kerning_pairs_are_kept_only_for_used_glyphs) {
  Movie m(6);
  for (uint16_t c : {'A', 'V', 'W', 'o'}) m.font->AddGlyph(c, Square(*m.font, 10), 600, c);
  m.font->AddKern('A', 'V', -70);
  m.font->AddKern('A', 'W', -50);  // W unused
  m.font->AddKern('W', 'o', -20);
  m.font->AddKern('V', 'o', -30);
  m.font->AddKern('A', 'Z', -10);  // Z not in the font
  m.font->PrepareSave();
  m.font->SetNeededByEditText(true);
  m.font->UseGlyphs("AVo", 1);
  m.font->PrepareSaveFinal();
  ASSERT_TRUE(m.font->HasLayout());
  swf::Data d;
  ASSERT_EQ(m.font->Save(d), 0);
  const Bytes bytes = Written(d);
  // The body ends with the pair count and the pairs: 16-bit codes and adjustment each.
  const Bytes tail(bytes.end() - 14, bytes.end());
  EXPECT_EQ(tail, (Bytes{0x02, 0x00, 'A', 0x00, 'V', 0x00, 0xBA, 0xFF,  // -70
                         'V', 0x00, 'o', 0x00, 0xE2, 0xFF}));           // -30
}

TEST(TagFont_Save, true_glyph_bounds_give_an_edit_text_font_its_layout) {
  Movie m(6);
  m.font->AddGlyph('A', Square(*m.font, 100, true), 600, 36);
  m.font->PrepareSave();
  m.font->SetNeededByEditText(true);
  m.font->UseGlyphs(nullptr, 1);
  m.font->PrepareSaveFinal();
  EXPECT_TRUE(m.font->HasLayout());
  // The same font for static texts only carries no layout block.
  m.Save();
  EXPECT_FALSE(m.font->HasLayout());
  EXPECT_FALSE(m.font->DefineFont2Mode());
}

TEST(TagFont_Identifies, compares_the_id_only) {
  Movie m(6);
  m.font->SetId(5);
  EXPECT_TRUE(m.font->Identifies(swf::kTagDefineFont, 5));
  EXPECT_TRUE(m.font->Identifies(swf::kTagEnd, 5));
  EXPECT_FALSE(m.font->Identifies(swf::kTagDefineFont2, 6));
}

}  // namespace
