#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fonts/FontLookup.h"

namespace {

using fonts::FontCandidate;

FontCandidate Face(std::vector<std::string> families, std::string style, int weight, int slant,
                   std::string file, int width = FC_WIDTH_NORMAL) {
  return {std::move(families), std::move(style), weight, slant, width, std::move(file)};
}

constexpr int kRegular = FC_WEIGHT_REGULAR;
constexpr int kBold = FC_WEIGHT_BOLD;
constexpr int kRoman = FC_SLANT_ROMAN;
constexpr int kItalic = FC_SLANT_ITALIC;

// A family with a plain, a bold and a bold italic cut, and a longer family that begins with
// the same name.
const std::vector<FontCandidate> kFaces = {
    Face({"Arial Narrow"}, "Regular", kRegular, kRoman, "narrow.ttf", FC_WIDTH_CONDENSED),
    Face({"Arial"}, "Bold Italic", kBold, kItalic, "arialbi.ttf"),
    Face({"Arial"}, "Bold", kBold, kRoman, "arialbd.ttf"),
    Face({"Arial"}, "Regular", kRegular, kRoman, "arial.ttf"),
    Face({"Arial", "Arial Light"}, "Light", FC_WEIGHT_LIGHT, kRoman, "ariall.ttf"),
    Face({"Gothic"}, "Bold", kBold, kRoman, "gothicb.ttf"),
    Face({"Slanted"}, "Oblique", kRegular, FC_SLANT_OBLIQUE, "slanted.ttf"),
};

struct MatchCase {
  const char* name;
  const char* face;
  bool bold, italic;
  const char* file;  // null: no match
  const char* valueName;
};

class FontLookup_MatchFontFile : public testing::TestWithParam<MatchCase> {};

TEST_P(FontLookup_MatchFontFile, follows_the_matching_rules) {
  const MatchCase& c = GetParam();
  const auto match = fonts::MatchFontFile(kFaces, c.face, c.bold, c.italic);
  if (!c.file) {
    EXPECT_FALSE(match) << match->file;
    return;
  }
  ASSERT_TRUE(match);
  EXPECT_EQ(match->file, c.file);
  if (c.valueName) {
    EXPECT_EQ(match->valueName, c.valueName);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontLookup_MatchFontFile,
    testing::Values(
        MatchCase{"bold_finds_bold_not_bold_italic", "Arial", true, false, "arialbd.ttf",
                  "Arial Bold"},
        MatchCase{"bold_italic", "Arial", true, true, "arialbi.ttf", "Arial Bold Italic"},
        // the regular cut comes before the light one and the narrow family
        MatchCase{"plain", "Arial", false, false, "arial.ttf", "Arial Regular"},
        // no italic cut: the plain face, whose style can be synthesised
        MatchCase{"italic_falls_back_to_plain", "Arial", false, true, "arial.ttf", nullptr},
        MatchCase{"case_insensitive_prefix", "aRiAl n", false, false, "narrow.ttf", nullptr},
        MatchCase{"oblique_counts_as_italic", "Slanted", false, true, "slanted.ttf", nullptr},
        // only a bold cut: neither exact nor plain
        MatchCase{"no_plain_variant", "Gothic", false, false, nullptr, nullptr},
        MatchCase{"unknown_family", "Helvetica", false, false, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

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
  if (!std::filesystem::exists(expected)) GTEST_SKIP() << expected << " is not installed";
  const auto match = fonts::FindFontFile(c.face, c.bold, c.italic);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->file, expected);
}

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
        // a prefix of a family name matches, the shortest family first
        InstalledCase{"prefix", "Liberation", false, false, kLiberation,
                      "LiberationMono-Regular.ttf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontLookup_FindFontFile, unknown_face_is_not_found) {
  EXPECT_FALSE(fonts::FindFontFile("No Such Face Anywhere", false, false));
}

TEST(FontLookup_SystemFaceName, names_an_installed_family) {
  const std::string name = fonts::SystemFaceName();
  if (name.empty()) GTEST_SKIP() << "fontconfig knows no sans-serif face";
  EXPECT_TRUE(fonts::FindFontFile(name, false, false)) << name;
}

TEST(FontLookup_IsSystemFaceName, accepts_system_in_any_case_and_the_empty_name) {
  for (const char* name : {"system", "SYSTEM", "SyStEm", ""}) {
    EXPECT_TRUE(fonts::IsSystemFaceName(name)) << name;
  }
  for (const char* name : {"systems", "sys", "Arial"}) {
    EXPECT_FALSE(fonts::IsSystemFaceName(name)) << name;
  }
}

}  // namespace
