#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "swf/TagEditText.h"
#include "swf/TagFont.h"
#include "swf/TagHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::TagEditText;
using swf::TagFont;

Bytes Saved(TagEditText& edit) {
  swf::Data d;
  EXPECT_EQ(edit.Save(d), 0);
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

struct SaveCase {
  const char* name;
  std::function<void(TagEditText&, TagFont&)> setup;
  Bytes bytes;  // after the header, id and (all-zero) bounds
};

class TagEditText_Save : public testing::TestWithParam<SaveCase> {};

TEST_P(TagEditText_Save, writes_flags_and_the_fields_they_announce) {
  swf::TagHeader header;
  auto* font = new TagFont(&header);
  font->SetId(3);
  auto* edit = new TagEditText(&header);
  edit->SetId(5);
  GetParam().setup(*edit, *font);
  const Bytes bytes = Saved(*edit);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ((bytes[0] | bytes[1] << 8) >> 6, swf::kTagDefineEditText);
  EXPECT_EQ(size_t(bytes[0] & 63), bytes.size() - 2);
  EXPECT_EQ(bytes[2], 5);     // id
  EXPECT_EQ(bytes[4], 0x08);  // all-zero bounds: 5 bits of size 1, four 1-bit zeros
  EXPECT_EQ(bytes[5], 0x00);
  EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.end()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagEditText_Save,
    testing::Values(
        SaveCase{"bare_field_writes_one_zero_byte_for_the_variable",
                 [](TagEditText&, TagFont&) {},
                 {0x00, 0x00,  // no flags
                  0x00}},      // variable name: empty
        SaveCase{"layout_all_zero_writes_no_layout",
                 [](TagEditText& e, TagFont&) {
                   e.SetMargins(0, 0);
                   e.SetVariableName("v");
                 },
                 {0x00, 0x00, 'v', 0x00}},
        SaveCase{"every_field",
                 [](TagEditText& e, TagFont& f) {
                   e.SetInitialText("Hi");
                   e.SetWordWrap(true);
                   e.SetMultiline(true);
                   e.SetPassword(true);
                   e.SetReadOnly(true);
                   e.SetColor({0xFF, 0x00, 0x00, 0x80});
                   e.SetMaxLength(20);
                   e.SetFont(&f, 240);
                   e.SetAutoSize(true);
                   e.SetAlign(2);
                   e.SetMargins(40, 60);
                   e.SetIndent(10);
                   e.SetLeading(-2);
                   e.SetNoSelect(true);
                   e.SetBorder(true);
                   e.SetHtml(true);
                   e.SetUseOutlines(true);
                   e.SetVariableName("name");
                 },
                 {0xFF,  // text, wrap, multiline, password, read only, colour, max, font
                  0x7B,  // 0, auto size, layout, no select, border, 0, HTML, outlines
                  0x03, 0x00, 0xF0, 0x00,                                // font id 3, height 240
                  0xFF, 0x00, 0x00, 0x80,                                // colour
                  0x14, 0x00,                                            // max length 20
                  0x02, 0x28, 0x00, 0x3C, 0x00, 0x0A, 0x00, 0xFE, 0xFF,  // layout
                  'n',  'a',  'm',  'e',  0x00, 'H',  'i',  0x00}},
        SaveCase{"only_leading_sets_layout",
                 [](TagEditText& e, TagFont&) { e.SetLeading(3); },
                 {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
  const char* name;
  bool autoSize;
  uint8_t version;
};

class TagEditText_PrepareSave : public testing::TestWithParam<VersionCase> {};

TEST_P(TagEditText_PrepareSave, raises_the_version) {
  swf::TagHeader header;
  auto* edit = new TagEditText(&header);
  edit->SetAutoSize(GetParam().autoSize);
  ASSERT_EQ(edit->PrepareSave(), 0);
  EXPECT_EQ(header.MinimumVersion(), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagEditText_PrepareSave,
                         testing::Values(VersionCase{"plain", false, 4},
                                         VersionCase{"auto_size", true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Fonted {
  swf::TagHeader header;
  TagFont* font;
  TagEditText* edit;
  Fonted() {
    font = new TagFont(&header);
    font->SetName("Face");
    for (uint16_t c : {u'H', u'i', u'é', u'z'}) font->AddGlyph(c, new swf::TagShape(font), 500, c);
    edit = new TagEditText(&header);
    edit->SetFont(font, 240);
  }
  int UsedCount() const {
    int used = 0;
    for (int i = 0; i < font->GlyphCount(); ++i) used += font->Glyph(i)->used;
    return used;
  }
};

TEST(TagEditText_PrepareSave, with_outlines_keeps_every_glyph_and_reports_missing_characters) {
  Fonted f;
  EXPECT_TRUE(f.font->Referenced());
  f.edit->SetUseOutlines(true);
  f.edit->SetInitialText("Hé?");
  f.font->PrepareSave();
  testing::internal::CaptureStderr();
  f.edit->PrepareSave();
  // Characters, not the bytes of their UTF-8 form, are looked up.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: the character '?' (63) doesn't exist in the font named \"Face\".\n");
  EXPECT_TRUE(f.font->NeededByEditText());
  EXPECT_EQ(f.UsedCount(), 4);
  f.font->PrepareSaveFinal();
  EXPECT_TRUE(f.font->DefineFont2Mode());
}

TEST(TagEditText_PrepareSave, without_outlines_marks_no_glyph_but_still_needs_define_font2) {
  Fonted f;
  f.edit->SetInitialText("Hi");
  f.font->PrepareSave();
  f.edit->PrepareSave();
  EXPECT_EQ(f.UsedCount(), 0);
  f.font->PrepareSaveFinal();
  EXPECT_TRUE(f.font->DefineFont2Mode());
  EXPECT_EQ(f.font->WrittenGlyphCount(), 0);
}

}  // namespace
