/*
 * Checks the fontconfig lookup of font files by face name and style against the Debian font
 * packages. A case whose expected file is not installed is skipped. Each parameterised case gives
 * a face, the bold and italic wishes, and the folder and file the lookup must return. Further
 * tests check three things: an unknown face resolves to the same file as the system face name, the
 * system face name is itself found, and only some spellings count as the system name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fonts/FontLookup.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
const char* kCrosextra = "/usr/share/fonts/truetype/crosextra/";

// One expected lookup. name becomes the test's suffix, face and the two flags go to FindFontFile,
// and folder plus file is the full path it must return.
struct InstalledCase {
  const char* name;
  const char* face;
  bool bold, italic;
  const char* folder;
  const char* file;
};

class FontLookup_FindFontFile : public testing::TestWithParam<InstalledCase> {};

TEST_P(FontLookup_FindFontFile, finds_installed_debian_fonts_by_style) {
  const InstalledCase& c = GetParam();
  const std::string expected = std::string(c.folder) + c.file;
  // The expected path only makes sense when that package is present, so a missing file skips the
  // case rather than failing it.
  if (!std::filesystem::exists(expected)) GTEST_SKIP() << expected << " is not installed";
  const auto match = fonts::FindFontFile(c.face, c.bold, c.italic);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->file, expected);
}

// Some face names are written in lower or upper case ("dejavu sans", "LIBERATION MONO"), so these
// cases also require the match to ignore letter case. The naming lambda turns each case's name
// into its test suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontLookup_FindFontFile,
    testing::Values(
        // not DejaVu Sans Mono, Condensed or ExtraLight, which also begin with the name
        InstalledCase{"dejavu_sans", "DejaVu Sans", false, false, kDejaVu, "DejaVuSans.ttf"},
        InstalledCase{"dejavu_sans_bold", "DejaVu Sans", true, false, kDejaVu,
                      "DejaVuSans-Bold.ttf"},
        InstalledCase{"dejavu_sans_oblique", "dejavu sans", false, true, kDejaVu,
                      "DejaVuSans-Oblique.ttf"},
        InstalledCase{"dejavu_sans_mono_bold", "DejaVu Sans Mono", true, false, kDejaVu,
                      "DejaVuSansMono-Bold.ttf"},
        InstalledCase{"dejavu_serif_bold_italic", "DejaVu Serif", true, true, kDejaVu,
                      "DejaVuSerif-BoldItalic.ttf"},
        InstalledCase{"liberation_sans", "Liberation Sans", false, false, kLiberation,
                      "LiberationSans-Regular.ttf"},
        InstalledCase{"liberation_serif_italic", "Liberation Serif", false, true, kLiberation,
                      "LiberationSerif-Italic.ttf"},
        InstalledCase{"liberation_mono_bold_italic", "LIBERATION MONO", true, true, kLiberation,
                      "LiberationMono-BoldItalic.ttf"},
        // Windows names resolve to the metric-compatible faces through fontconfig's aliases
        InstalledCase{"arial", "Arial", false, false, kLiberation, "LiberationSans-Regular.ttf"},
        InstalledCase{"arial_bold", "arial", true, false, kLiberation, "LiberationSans-Bold.ttf"},
        InstalledCase{"helvetica", "Helvetica", false, false, kLiberation,
                      "LiberationSans-Regular.ttf"},
        InstalledCase{"times_new_roman_italic", "Times New Roman", false, true, kLiberation,
                      "LiberationSerif-Italic.ttf"},
        InstalledCase{"courier_new_bold_italic", "Courier New", true, true, kLiberation,
                      "LiberationMono-BoldItalic.ttf"},
        InstalledCase{"calibri", "Calibri", false, false, kCrosextra, "Carlito-Regular.ttf"},
        InstalledCase{"cambria_bold", "Cambria", true, false, kCrosextra, "Caladea-Bold.ttf"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback file depends on the machine's configuration, so the unknown face is compared with
// the system face at the same bold style rather than with a fixed path.
TEST(FontLookup_FindFontFile, unknown_face_gives_the_default_face) {
  const std::string system = fonts::SystemFaceName();
  if (system.empty()) GTEST_SKIP() << "fontconfig knows no sans-serif face";
  const auto unknown = fonts::FindFontFile("No Such Face Anywhere", true, false);
  const auto fallback = fonts::FindFontFile(system, true, false);
  ASSERT_TRUE(unknown);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(unknown->file, fallback->file);
}

TEST(FontLookup_SystemFaceName, names_an_installed_family) {
  const std::string name = fonts::SystemFaceName();
  if (name.empty()) GTEST_SKIP() << "fontconfig knows no sans-serif face";
  EXPECT_TRUE(fonts::FindFontFile(name, false, false)) << name;
}

// The empty name counts as the system name, and so does "system" in any mix of letter case; a
// longer word, a prefix or another face name does not.
TEST(FontLookup_IsSystemFaceName, accepts_system_in_any_case_and_the_empty_name) {
  for (const char* name : {"system", "SYSTEM", "SyStEm", ""}) {
    EXPECT_TRUE(fonts::IsSystemFaceName(name)) << name;
  }
  for (const char* name : {"systems", "sys", "Arial"}) {
    EXPECT_FALSE(fonts::IsSystemFaceName(name)) << name;
  }
}

}  // namespace
