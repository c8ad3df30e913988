/*
 * Loads installed faces into a TagFont through LoadSystemFont and checks what comes out: names,
 * metrics, glyph shapes, advances, encoding, the wide-code flag, synthesised styles and kerning
 * pairs. Tests whose font file is absent are skipped. Loaded builds one text request from a face,
 * style and string, runs the loader once in its constructor, and finds a loaded glyph by
 * character. Further cases cover fallback to the desktop default face, paths given directly, paths
 * that are not plain files, and ChooseFaceIndex's style matching over the faces in a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fonts/FontLookup.h"
#include "fonts/FreeTypeHandles.h"
#include "fonts/SystemFont.h"
#include "swf/TagHeader.h"

namespace {

using swf::TagFont;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

// This is a macro rather than a function because GTEST_SKIP must return from the test body itself.
#define REQUIRE_FONT(path) \
  if (!std::filesystem::exists(path)) GTEST_SKIP() << (path) << " is not installed"

// request is both input and output: after loading, its fontName holds the path of the file the
// face came from.
struct Loaded {
  swf::TagHeader header;
  TagFont* font = new TagFont(&header);
  swf::TextDefinition request;
  bool ok = false;

  Loaded(const std::string& face, std::u16string text, bool bold = false, bool italic = false) {
    request.SetFont(face, bold, italic);
    request.AddEntry(text, 240, 0xFF000000, 0, 0, swf::TextDefinition::kNoAdvance);
    ok = fonts::LoadSystemFont(*font, request);
  }
  const TagFont::font_glyph_t* Find(char16_t code) const {
    for (int32_t i = 0; i < font->GlyphCount(); ++i) {
      if (font->Glyph(i)->code == code) return font->Glyph(i);
    }
    return nullptr;
  }
};

TEST(SystemFont_LoadSystemFont, fills_the_font_from_a_face) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans.ttf");
  // Stderr is captured around the load so that any warning about the repeated 'l' fails the test.
  testing::internal::CaptureStderr();
  Loaded l("DejaVu Sans", u"Hello");
  // Repeated letters are converted once, without a warning.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.request.fontName, kDejaVu + "DejaVuSans.ttf");
  EXPECT_STREQ(l.font->GetName(), "DejaVu Sans");
  // "Hello" has five characters but only four distinct ones, hence four glyphs.
  ASSERT_EQ(l.font->GlyphCount(), 4);
  // 2048 units per EM: ascender 1901, descender -483, height 2384.
  EXPECT_EQ(l.font->Ascent(), 950);
  EXPECT_EQ(l.font->Descent(), 241);
  EXPECT_EQ(l.font->Leading(), 0);
  // The first character map is Unicode (platform 0).
  EXPECT_EQ(l.font->GetEncoding(), TagFont::kEncodingUnicode);
  EXPECT_EQ(l.font->Language(), swf::LOCALE);
  // No unit of "Hello" lies above U+00FF, so wide codes are not wanted; compare the Greek case
  // below.
  EXPECT_FALSE(l.font->WideCodesWanted());

  const auto* h = l.Find(u'H');
  ASSERT_TRUE(h);
  EXPECT_GT(h->glyphIndex, 0);
  const swf::Rectangle& b = h->shape->Bounds(0);
  // Cap height 1493 units: about 746 above the baseline, drawn with y down.
  EXPECT_LT(b.xmin, b.xmax);
  // 1493/2 is about 746. y is drawn downward, so the top of the cap is near -746 and the baseline
  // is ymax 0.
  EXPECT_NEAR(b.ymin, -746, 2);
  EXPECT_EQ(b.ymax, 0);
  EXPECT_EQ(h->shape->FillStyles().Count(), 1);
}

TEST(SystemFont_LoadSystemFont, advance_of_a_2048_unit_face_is_scaled_to_1024) {
  REQUIRE_FONT(kLiberation + "LiberationMono-Regular.ttf");
  Loaded l("Liberation Mono", u"iW");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.font->GlyphCount(), 2);
  // Every glyph of this monospaced face advances 1229 font units.
  EXPECT_EQ(l.font->Glyph(0)->advance, 614);
  EXPECT_EQ(l.font->Glyph(1)->advance, 614);
}

TEST(SystemFont_LoadSystemFont, converts_the_cubic_outlines_of_a_cff_face) {
  const std::string path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
  REQUIRE_FONT(path);
  // A file path may stand in place of a face name. This CFF face has cubic outlines, and every
  // glyph must still come out non-empty.
  Loaded l(path, u"Hello");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.font->GlyphCount(), 4);  // no character is silently dropped
  for (int32_t i = 0; i < l.font->GlyphCount(); ++i) {
    EXPECT_FALSE(l.font->Glyph(i)->IsEmpty()) << char(l.font->Glyph(i)->code);
  }
}

struct NameCase {
  const char* name;
  std::string face;
};

class SystemFont_names : public testing::TestWithParam<NameCase> {};

// "system", its upper-case form, the empty name and an unknown face must all load the file that
// FindFontFile returns for the system face name with no style.
TEST_P(SystemFont_names, fall_back_to_the_desktop_default_face) {
  const std::string system = fonts::SystemFaceName();
  if (system.empty()) GTEST_SKIP() << "no default sans-serif face";
  const auto expected = fonts::FindFontFile(system, false, false);
  ASSERT_TRUE(expected);
  Loaded l(GetParam().face, u"A");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.request.fontName, expected->file);
  EXPECT_EQ(l.font->GlyphCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemFont_names,
                         testing::Values(NameCase{"system", "system"},
                                         NameCase{"system_upper_case", "SYSTEM"},
                                         NameCase{"empty", ""},
                                         NameCase{"unknown_face", "No Such Face Anywhere"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemFont_LoadSystemFont, opens_a_path_directly) {
  REQUIRE_FONT(kLiberation + "LiberationSerif-Regular.ttf");
  Loaded l(kLiberation + "LiberationSerif-Regular.ttf", u"x");
  ASSERT_TRUE(l.ok);
  EXPECT_STREQ(l.font->GetName(), "Liberation Serif");
  // A missing file leaves ok false and the font untouched, with no glyphs and no name.
  Loaded missing("/nonexistent/Face.ttf", u"x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.font->GlyphCount(), 0);
  EXPECT_EQ(missing.font->GetName(), nullptr);
}

// A movie may name its font by any path: only plain files are opened, so a pipe (which
// would block until a writer comes) or a device is not a font.
TEST(SystemFont_LoadSystemFont, a_path_that_is_not_a_plain_file_is_not_opened) {
  // The process id keeps parallel runs apart. A leftover path is removed first because mkfifo
  // fails when the path already exists.
  const auto fifo = std::filesystem::temp_directory_path() /
                    ("tallis-font-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The three paths are a FIFO, a character device and a directory. Each one must fail and add no
  // glyphs.
  for (const std::string& path : {fifo.string(), std::string("/dev/zero"), std::string("/tmp/")}) {
    SCOPED_TRACE(path);
    Loaded l(path, u"x");
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.font->GlyphCount(), 0);
  }
  std::filesystem::remove(fifo);
}

TEST(SystemFont_AddFaceGlyphs, skips_unmapped_characters_and_flags_wide_codes) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans.ttf");
  // U+E000 is a private-use character the face does not map.
  Loaded l("DejaVu Sans", u"a\uE000b");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.font->GlyphCount(), 2);
  EXPECT_TRUE(l.font->WideCodesWanted());  // set by the unit above U+00FF all the same

  // é (U+00E9) fits in eight bits, so Latin-1 text keeps narrow codes. Ω (U+03A9) does not fit.
  Loaded latin("DejaVu Sans", u"\u00E9t\u00E9");
  EXPECT_FALSE(latin.font->WideCodesWanted());
  Loaded greek("DejaVu Sans", u"\u03A9");
  EXPECT_TRUE(greek.font->WideCodesWanted());
  EXPECT_TRUE(greek.Find(u'\u03A9'));
}

TEST(SystemFont_AddFaceGlyphs, space_is_an_empty_glyph_with_an_advance) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans.ttf");
  Loaded l("DejaVu Sans", u" ");
  ASSERT_EQ(l.font->GlyphCount(), 1);
  EXPECT_TRUE(l.font->Glyph(0)->IsEmpty());
  // 651/2 = 325.5, truncated to 325.
  EXPECT_EQ(l.font->Glyph(0)->advance, 325);  // 651 units
}

// The plain file is opened by path while bold or italic is requested, so the loader must
// synthesise the style. Bold widens the advance by 85 units, (569+85)/2 = 327 against 569/2 = 284.
// The ink widens by about 85/2 = 42 units.
TEST(SystemFont_AddFaceGlyphs, synthesises_bold_and_oblique_for_a_plain_face) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans.ttf");
  const std::string path = kDejaVu + "DejaVuSans.ttf";
  Loaded plain(path, u"l");
  Loaded bold(path, u"l", true, false);
  Loaded oblique(path, u"l", false, true);
  ASSERT_TRUE(plain.ok && bold.ok && oblique.ok);
  EXPECT_TRUE(bold.font->Bold());
  EXPECT_TRUE(oblique.font->Italic());
  const auto* p = plain.Find(u'l');
  const auto* b = bold.Find(u'l');
  const auto* o = oblique.Find(u'l');
  ASSERT_TRUE(p && b && o);
  // Thickened by 1/24 EM (85 of 2048 units), which the advance grows by too.
  EXPECT_EQ(b->advance, (569 + 85) / 2);
  EXPECT_EQ(p->advance, 569 / 2);
  const auto width = [](const TagFont::font_glyph_t* g) {
    return g->shape->Bounds(0).xmax - g->shape->Bounds(0).xmin;
  };
  EXPECT_NEAR(width(b), width(p) + 42, 2);
  // Slanted: the top of the stem leans right.
  EXPECT_GT(o->shape->Bounds(0).xmax, p->shape->Bounds(0).xmax + 100);
  EXPECT_EQ(o->advance, p->advance);
}

// Asking for bold by name resolves to the bold file. That file must not be emboldened again, so
// its advance equals the one from opening the file directly.
TEST(SystemFont_AddFaceGlyphs, does_not_embolden_a_bold_face) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans-Bold.ttf");
  Loaded viaName("DejaVu Sans", u"l", true, false);
  Loaded direct(kDejaVu + "DejaVuSans-Bold.ttf", u"l", true, false);
  ASSERT_TRUE(viaName.ok && direct.ok);
  EXPECT_EQ(viaName.request.fontName, kDejaVu + "DejaVuSans-Bold.ttf");
  EXPECT_EQ(viaName.Find(u'l')->advance, direct.Find(u'l')->advance);
}

// wanted holds FreeType style flags. index is the face index the chooser must return, or -1 when
// no face in the file is acceptable.
struct IndexCase {
  const char* name;
  const char* file;
  FT_Long wanted;
  FT_Long index;
};

class SystemFont_ChooseFaceIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(SystemFont_ChooseFaceIndex, accepts_equal_or_fewer_style_flags) {
  const std::string path = kDejaVu + GetParam().file;
  // The missing-file case expects -1 and must run without its file, so only cases that expect a
  // face require the file.
  if (GetParam().index >= 0) REQUIRE_FONT(path);
  fonts::LibraryHandle library = fonts::OpenLibrary();
  ASSERT_TRUE(library);
  EXPECT_EQ(fonts::ChooseFaceIndex(library.get(), path.c_str(), GetParam().wanted),
            GetParam().index);
}

constexpr FT_Long kB = FT_STYLE_FLAG_BOLD, kI = FT_STYLE_FLAG_ITALIC;

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemFont_ChooseFaceIndex,
    testing::Values(IndexCase{"bold_face_for_bold", "DejaVuSans-Bold.ttf", kB, 0},
                    IndexCase{"bold_face_for_bold_italic", "DejaVuSans-Bold.ttf", kB | kI, 0},
                    IndexCase{"plain_face_for_italic", "DejaVuSans.ttf", kI, 0},
                    // no style wanted: only a face without style flags will do
                    IndexCase{"bold_face_for_plain", "DejaVuSans-Bold.ttf", 0, -1},
                    IndexCase{"bold_face_for_italic", "DejaVuSans-Bold.ttf", kI, -1},
                    IndexCase{"missing_file", "NoSuchFile.ttf", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every pair must join two glyphs loaded for this text and carry a nonzero adjustment. A followed
// by V must be drawn closer, with a negative adjustment.
TEST(SystemFont_AddFaceKerning, copies_pairs_between_glyphs_of_the_font) {
  REQUIRE_FONT(kDejaVu + "DejaVuSans.ttf");
  Loaded l("DejaVu Sans", u"AVx");
  ASSERT_TRUE(l.ok);
  bool av = false;
  for (int32_t k = 0; k < l.font->KernCount(); ++k) {
    const TagFont::font_kern_t* kern = l.font->Kern(k);
    EXPECT_TRUE(l.Find(kern->code1) && l.Find(kern->code2));
    EXPECT_NE(kern->adjustment, 0);
    if (kern->code1 == u'A' && kern->code2 == u'V') av = kern->adjustment < 0;
  }
  EXPECT_TRUE(av);

  // Loading the font again for a second text adds no pair twice.
  const int32_t pairs = l.font->KernCount();
  // The same request is loaded again into the same font; the pair count must not change.
  ASSERT_TRUE(fonts::LoadSystemFont(*l.font, l.request));
  EXPECT_EQ(l.font->KernCount(), pairs);
}

}  // namespace
