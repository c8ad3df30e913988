/*
 * Tests DefineEditText records: which flag bits a TagEditText sets, and which optional fields
 * follow them. It also covers the movie version each field needs and how an edit field marks
 * glyphs in its font. One table of rows is run in both directions. Reading turns bytes into values
 * offered through CSwfProcessor hooks and a re-saved record. Writing turns values into bytes
 * through the setters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/TagEditText.h"
#include "swf/TagFlags.h"
#include "swf/TagFont.h"
#include "swf/TagHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using swf::TagEditText;
using swf::TagFont;

// Saves the record alone, header included, and expects the save to return 0.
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

// The field gets id 5 and the font id 3, both on one header; each case's setup then sets only what
// it needs.
TEST_P(TagEditText_Save, writes_flags_and_the_fields_they_announce) {
  swf::TagHeader header;
  auto* font = new TagFont(&header);
  font->SetId(3);
  auto* edit = new TagEditText(&header);
  edit->SetId(5);
  GetParam().setup(*edit, *font);
  const Bytes bytes = Saved(*edit);
  ASSERT_GE(bytes.size(), 6u);
  // The tag code sits above the 6-bit length in the little-endian header word.
  EXPECT_EQ((bytes[0] | bytes[1] << 8) >> 6, swf::kTagDefineEditText);
  // A length equal to the rest of the bytes shows the short header form was used.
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
                   // Zero margins set no layout flag, so only the variable name follows the two
                   // zero flag bytes.
                   e.SetMargins(0, 0);
                   e.SetVariableName("v");
                 },
                 {0x00, 0x00, 'v', 0x00}},
        SaveCase{"every_field",
                 [](TagEditText& e, TagFont& f) {
                   // Every setter is called once. The bytes come out as font id and height,
                   // colour, max length, layout, variable name, then initial text, whatever the
                   // order of the calls.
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
                   // A negative leading is written as a signed 16-bit value: -2 becomes 0xFE,
                   // 0xFF.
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

// ---- one {version, value, bytes} table for reading and writing ----
//
// Fields without a font: with one, reading would load a system font. The record header is
// spelled as its two bytes in binary: the code's two low bits and the 6-bit length, then the
// code's eight high bits. The two flag bytes are written as they stand in the file; the value
// holds them as one little-endian word.

struct EditTextValue {
  // The low byte is the first flag byte in the file: for 0b01111011'11111110 the file holds 0xFE,
  // then 0x7B.
  uint16_t flags;
  int32_t maxLength = 0;
  uint32_t color = 0;  // 0xAARRGGBB
  int32_t align = 0;
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;
  int32_t indent = 0;
  int32_t leading = 0;
  std::string variable;
  std::string text;
  bool operator==(const EditTextValue&) const = default;
};

struct EditTextCase {
  const char* name;
  uint8_t version;
  EditTextValue value;  // of field 5 with empty bounds
  Bytes bytes;
};

// Each header length counts id, bounds, flags and the fields after them. The bare row is 2 + 2 + 2
// + 1 = 7 bytes, and the full row is 6 + 4 + 2 + 9 + 5 + 3 = 29. Only the row with auto size needs
// version 6.
const EditTextCase kEditTexts[] = {
    {"bare",
     4,
     {0b00000000'00000000, 0, 0, 0, 0, 0, 0, 0, "", ""},
     {0b01'000111, 0b00001001,  // DefineEditText (37), 7 bytes
      5, 0,                     // id
      0x08, 0x00,               // bounds: 1-bit fields, all 0
      0b0000'0000, 0b0000'0000,  // no flags
      0}},                       // variable name: empty
    {"every_field_but_the_font",
     6,
     {0b01111011'11111110, 20, 0x80FF0000, 2, 40, 60, 10, -2, "name", "Hi"},
     {0b01'011101, 0b00001001,  // DefineEditText, 29 bytes
      5, 0, 0x08, 0x00,
      0b1111'1110,  // text, wrap, multiline, password, read only, colour, max length, no font
      0b0111'1011,  // no font class, auto size, layout, no select, border, 0, HTML, outlines
      0xFF, 0x00, 0x00, 0x80,                                // colour RGBA
      0x14, 0x00,                                            // max length 20
      0x02, 0x28, 0x00, 0x3C, 0x00, 0x0A, 0x00, 0xFE, 0xFF,  // centred, 40, 60, 10, -2
      'n', 'a', 'm', 'e', 0, 'H', 'i', 0}},
    {"only_leading",
     4,
     {0b00100000'00000000, 0, 0, 0, 0, 0, 0, 3, "", ""},
     {0b01'010000, 0b00001001,  // DefineEditText, 16 bytes
      5, 0, 0x08, 0x00,
      0b0000'0000, 0b0010'0000,                              // layout
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,  // left, 0, 0, 0, leading 3
      0}},
    {"html_text_read_only",
     4,
     {0b00000010'10001000, 0, 0, 0, 0, 0, 0, 0, "t", "<b>x</b>"},
     {0b01'010001, 0b00001001,  // DefineEditText, 17 bytes
      5, 0, 0x08, 0x00,
      0b1000'1000,  // text, read only
      0b0000'0010,  // HTML
      't', 0, '<', 'b', '>', 'x', '<', '/', 'b', '>', 0}},
};

// Sets the text, colour, max length and layout only when their flag bits are set. Every other
// listed flag is taken straight from its bit, and the variable name is always set. No font, font
// class or was-static bit is ever set, so rows that go through this function keep those bits
// clear.
void Apply(const EditTextValue& v, TagEditText& e) {
  namespace flag = swf::EditTextFlag;
  if (v.flags & flag::kHasText) e.SetInitialText(v.text.c_str());
  e.SetWordWrap(v.flags & flag::kWordWrap);
  e.SetMultiline(v.flags & flag::kMultiline);
  e.SetPassword(v.flags & flag::kPassword);
  e.SetReadOnly(v.flags & flag::kReadOnly);
  if (v.flags & flag::kHasTextColor) {
    // 0xAARRGGBB is split into red, green, blue, alpha: 0x80FF0000 gives {0xFF, 0x00, 0x00, 0x80}.
    e.SetColor({static_cast<uint8_t>(v.color >> 16), static_cast<uint8_t>(v.color >> 8),
                static_cast<uint8_t>(v.color), static_cast<uint8_t>(v.color >> 24)});
  }
  if (v.flags & flag::kHasMaxLength) e.SetMaxLength(v.maxLength);
  e.SetAutoSize(v.flags & flag::kAutoSize);
  if (v.flags & flag::kHasLayout) {
    e.SetAlign(v.align);
    e.SetMargins(v.leftMargin, v.rightMargin);
    e.SetIndent(v.indent);
    e.SetLeading(v.leading);
  }
  e.SetNoSelect(v.flags & flag::kNoSelect);
  e.SetBorder(v.flags & flag::kBorder);
  e.SetHtml(v.flags & flag::kHTML);
  e.SetUseOutlines(v.flags & flag::kUseOutlines);
  e.SetVariableName(v.variable.c_str());
}

int32_t Rebuild(void*) { return 1; }

// Appends every field the reader offers to the vector passed as the hook context, leaves the
// unnamed arguments unread, and returns 0.
int32_t Offered(uint16_t* flags, CString&, CString&, int32_t*, int32_t*, int32_t*,
                int32_t* maxLength, int32_t* color, int32_t* align, int32_t* leftMargin,
                int32_t* rightMargin, int32_t* indent, int32_t* leading, CString& variable,
                CString& text, void* context) {
  static_cast<std::vector<EditTextValue>*>(context)->push_back(
      {*flags, *maxLength, static_cast<uint32_t>(*color), *align, *leftMargin, *rightMargin,
       *indent, *leading, variable.str(), text.str()});
  return 0;
}

// Each row becomes a movie made of its record, a ShowFrame and an End, at the row's version. The
// reader must offer the field exactly once, with the row's value, and the loaded edit tag must
// save back to the row's bytes.
TEST(TagEditText_table, reading_offers_the_fields_and_rebuilds_the_same_record) {
  for (const auto& c : kEditTexts) {
    SCOPED_TRACE(c.name);
    CSwfProcessor p;
    std::vector<EditTextValue> offered;
    p.hookContext = &offered;
    p.HookBeforeSubText = Rebuild;
    p.HookEditText = Offered;
    const Bytes movie = testing_support::PlainMovie(
        testing_support::Cat({c.bytes, testing_support::TagRecord(swf::kTagShowFrame, {}),
                              testing_support::TagRecord(swf::kTagEnd, {})}),
        c.version);
    ASSERT_EQ(p.LoadMovieFromMemory(movie, 0), 1);
    EXPECT_EQ(offered, std::vector<EditTextValue>{c.value});
    // The loaded tags are walked in order until the first one that is an edit.
    swf::TagBase* found = p.Model().Children();
    while (found && !found->IsA("edit")) found = found->Next();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Saved(static_cast<TagEditText&>(*found)), c.bytes);
  }
}

TEST(TagEditText_table, writing_saves_the_bytes) {
  for (const auto& c : kEditTexts) {
    SCOPED_TRACE(c.name);
    swf::TagHeader header;
    auto* edit = new TagEditText(&header);
    edit->SetId(5);
    // Apply sets only the fields that the row's flags announce, so the save must come out as the
    // row's bytes.
    Apply(c.value, *edit);
    ASSERT_EQ(header.PrepareSave(), 0);
    // The row's version is an upper bound: the record may need no more than it.
    EXPECT_LE(header.MinimumVersion(), c.version);
    EXPECT_EQ(Saved(*edit), c.bytes);
  }
}

struct VersionCase {
  const char* name;
  bool autoSize;
  uint8_t version;
};

class TagEditText_PrepareSave : public testing::TestWithParam<VersionCase> {};

// A plain field needs version 4, and auto size raises it to 6.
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

// A font named "Face" with glyphs for H, i, é and z, and an edit field using it at height 240, for
// checking which glyphs the field marks.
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

// Carriage return, line feed and tab are not reported as missing, although the font has no glyph
// for any of them.
TEST(TagEditText_PrepareSave, line_breaks_are_not_missing_characters) {
  Fonted f;
  f.edit->SetUseOutlines(true);
  f.edit->SetInitialText("H\r\nH\t");
  // The font's PrepareSave runs before the edit's, and PrepareSaveFinal, where it is used, runs
  // after it, as in the other tests here.
  f.font->PrepareSave();
  testing::internal::CaptureStderr();
  f.edit->PrepareSave();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TagEditText_PrepareSave, with_outlines_keeps_every_glyph_and_reports_missing_characters) {
  Fonted f;
  // Setting the font on the edit field has already marked it as referenced.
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
  // All four glyphs count as used, not only the H and é the text contains.
  EXPECT_EQ(f.UsedCount(), 4);
  f.font->PrepareSaveFinal();
  // Being needed by an edit field puts the font in DefineFont2 form.
  EXPECT_TRUE(f.font->DefineFont2Mode());
}

TEST(TagEditText_PrepareSave, without_outlines_marks_no_glyph_but_still_needs_define_font2) {
  Fonted f;
  f.edit->SetInitialText("Hi");
  f.font->PrepareSave();
  f.edit->PrepareSave();
  // Without outlines no glyph is marked and the font writes none, yet it is still saved in
  // DefineFont2 form.
  EXPECT_EQ(f.UsedCount(), 0);
  f.font->PrepareSaveFinal();
  EXPECT_TRUE(f.font->DefineFont2Mode());
  EXPECT_EQ(f.font->WrittenGlyphCount(), 0);
}

}  // namespace
